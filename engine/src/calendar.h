// Dates as the engine keeps them ('YYYY-MM-DD HH24:MI:SS', a TIMESTAMP adds '.FFFFFF') and the
// calendar arithmetic the date functions and the date format models share (proleptic Gregorian).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::detail {

// A date or timestamp value, as the functions read and write it.
struct DateTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int nanos = 0;  // fractional seconds, for TIMESTAMP values
};

// Reads 'YYYY-MM-DD', 'YYYY-MM-DD HH24:MI:SS' or 'YYYY-MM-DD HH24:MI:SS.F...' (a 'T' may stand
// for the blank); nullopt when the text is not such a date.
std::optional<DateTime> parseIsoDate(std::string_view text);
// 'YYYY-MM-DD HH24:MI:SS', with '.FFFFFF' when `withFraction`.
std::string formatIsoDate(const DateTime& d, bool withFraction = false);

// Days since 1970-01-01 of a civil date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
void civilFromDays(int64_t z, int& y, int& m, int& d);
bool isLeap(int y);
int daysInMonth(int y, int m);
int64_t dayNumber(const DateTime& d);
int64_t secondsOf(const DateTime& d);
DateTime fromSeconds(int64_t s);
// 1 = Sunday ... 7 = Saturday.
int dayOfWeek(const DateTime& d);
int dayOfYear(const DateTime& d);
// The local date and time (with microseconds when `withFraction`).
DateTime now(bool withFraction);

inline constexpr const char* kMonthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                              "MAY",     "JUNE",     "JULY",      "AUGUST",
                                       "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
inline constexpr const char* kDayNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                     "THURSDAY", "FRIDAY", "SATURDAY"};

}  // namespace engine::detail
