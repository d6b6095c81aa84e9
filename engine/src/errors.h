// Oracle's error codes and message texts, in one table.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

namespace engine::detail {

// The message "ORA-NNNNN: text" for `code`, with each %s replaced by the next argument.
std::string oraMessage(int code, const std::vector<std::string>& args = {});
OraError oraError(int code, const std::vector<std::string>& args = {});
inline OraError oraError(int code, const std::string& a) { return oraError(code, std::vector<std::string>{a}); }
inline OraError oraError(int code, const std::string& a, const std::string& b) {
  return oraError(code, std::vector<std::string>{a, b});
}


// "NAME" with the double quotes Oracle puts around names in messages.
inline std::string dq(const std::string& s) { return "\"" + s + "\""; }

}  // namespace engine::detail
