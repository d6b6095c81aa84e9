// Oracle's date format models: TO_CHAR of a date and TO_DATE / TO_TIMESTAMP with a format.
// Errors are Oracle's (ORA-01821, ORA-0183x, ORA-0184x, ...), thrown as OraFail.
#pragma once

#include <string>
#include <string_view>

#include "calendar.h"

namespace engine::detail {

// The date `d` written by the format model `fmt`, as TO_CHAR(date, fmt) does.
std::string formatDate(const DateTime& d, std::string_view fmt);
// Reads a date from `text` by the format model `fmt`, as TO_DATE does.
DateTime parseDateByFormat(std::string_view text, std::string_view fmt);

}  // namespace engine::detail
