// What the Oracle SQL functions and their format models share: how a function body fails, and a
// few text helpers.
#pragma once

#include <string>
#include <string_view>

#include "errors.h"

namespace engine::detail {

// A function body fails with Oracle's error `code` (and its arguments); the trampoline that SQLite
// calls hands the error on to the statement (raiseInStatement).
[[noreturn]] inline void fail(int code) { throw oraError(code); }
[[noreturn]] inline void fail(int code, const std::string& a) { throw oraError(code, a); }
[[noreturn]] inline void fail(int code, const std::string& a, const std::string& b) {
  throw oraError(code, a, b);
}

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
