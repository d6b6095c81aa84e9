#include "calendar.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace engine::detail {

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

int64_t dayNumber(const DateTime& d) {
  return daysFromCivil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day));
}
int64_t secondsOf(const DateTime& d) {
  return dayNumber(d) * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
}
DateTime fromSeconds(int64_t s) {
  int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  int64_t rest = s - days * 86400;
  DateTime d;
  civilFromDays(days, d.year, d.month, d.day);
  d.hour = static_cast<int>(rest / 3600);
  d.minute = static_cast<int>(rest / 60 % 60);
  d.second = static_cast<int>(rest % 60);
  return d;
}
int dayOfWeek(const DateTime& d) {
  int64_t n = dayNumber(d);  // 1970-01-01 was a Thursday
  return static_cast<int>(((n % 7) + 7 + 4) % 7) + 1;
}
int dayOfYear(const DateTime& d) {
  return static_cast<int>(dayNumber(d) - daysFromCivil(d.year, 1, 1)) + 1;
}

DateTime now(bool withFraction) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm lt;
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &lt);
  DateTime d;
  d.year = lt.tm_year + 1900;
  d.month = lt.tm_mon + 1;
  d.day = lt.tm_mday;
  d.hour = lt.tm_hour;
  d.minute = lt.tm_min;
  d.second = lt.tm_sec;
  if (withFraction) d.nanos = static_cast<int>(tv.tv_usec) * 1000;
  return d;
}

std::optional<DateTime> parseIsoDate(std::string_view s) {
  auto digits = [&](size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (size_t k = 0; k < n; ++k) {
      char c = s[at + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out = v;
    return true;
  };
  DateTime d;
  if (s.size() < 10 || !digits(0, 4, d.year) || s[4] != '-' || !digits(5, 2, d.month) ||
      s[7] != '-' || !digits(8, 2, d.day)) {
    return std::nullopt;
  }
  if (s.size() > 10) {
    if ((s[10] != ' ' && s[10] != 'T') || s.size() < 19 || !digits(11, 2, d.hour) ||
        s[13] != ':' || !digits(14, 2, d.minute) || s[16] != ':' || !digits(17, 2, d.second)) {
      return std::nullopt;
    }
    if (s.size() > 19) {
      if (s[19] != '.' || s.size() == 20 || s.size() > 29) return std::nullopt;
      int frac = 0;
      size_t n = s.size() - 20;
      if (!digits(20, n, frac)) return std::nullopt;
      for (size_t k = n; k < 9; ++k) frac *= 10;
      d.nanos = frac;
    }
  }
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > daysInMonth(d.year, d.month) || d.hour > 23 || d.minute > 59 || d.second > 59) {
    return std::nullopt;
  }
  return d;
}

std::string formatIsoDate(const DateTime& d, bool withFraction) {
  char b[48];
  if (withFraction) {
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.%06d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second, d.nanos / 1000);
  } else {
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second);
  }
  return b;
}

}  // namespace engine::detail
