// What the Oracle SQL functions and their format models share: the error a function body throws
// and a few text helpers.
#pragma once

#include <string>
#include <string_view>

namespace engine::detail {

// A function body throws OraFail; the trampoline that SQLite calls hands its message on.
struct OraFail {
  std::string message;
};

[[noreturn]] inline void fail(std::string message) { throw OraFail{std::move(message)}; }

inline constexpr const char* kInvalidNumber = "ORA-01722: invalid number";

// True when `s` holds `word` (upper case) at `i`, letters compared without case.
inline bool startsWithCI(std::string_view s, size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char c = s[i + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != word[k]) return false;
  }
  return true;
}

// Upper case of UTF-8 text as Oracle's UPPER gives it (letters of ISO-8859-1).
std::string upperText(std::string_view s);

}  // namespace engine::detail
