// Oracle's number format models: TO_CHAR of a number and TO_NUMBER with a format.
// Errors are Oracle's (ORA-01481, ORA-01722), thrown as OraFail.
#pragma once

#include <string>
#include <string_view>

#include "oranumber.h"

namespace engine::detail {

// `value` written by the format model `fmt`, as TO_CHAR(number, fmt) does ('#'s when it does
// not fit).
std::string formatNumber(const Decimal& value, std::string_view fmt);
// TO_NUMBER with a format: the text must fit the format.
Decimal parseNumberByFormat(std::string_view text, std::string_view fmt);

}  // namespace engine::detail
