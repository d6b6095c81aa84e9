#include "dateformat.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "functionsupport.h"

namespace engine::detail {

namespace {

enum class Elem {
  Literal, SYYYY, YYYY, YYY, YY, Y, RRRR, RR, MONTH, MON, MM, DDD, DD, D, DAY, DY, HH24, HH12,
  HH, MI, SSSSS, SS, AM, AMDOT, FF, Q, WW, IW, W, J, FM, FX, TH, SP
};

struct Token {
  Elem elem = Elem::Literal;
  std::string text;  // literal text, or the element as written (for its letter case)
  int ffDigits = 0;
};

std::vector<Token> tokenizeDateFormat(std::string_view f) {
  static const std::pair<const char*, Elem> words[] = {
      {"SYYYY", Elem::SYYYY}, {"YYYY", Elem::YYYY},   {"YYY", Elem::YYY},   {"YY", Elem::YY},
      {"Y", Elem::Y},         {"RRRR", Elem::RRRR},   {"RR", Elem::RR},     {"MONTH", Elem::MONTH},
      {"MON", Elem::MON},     {"MM", Elem::MM},       {"MI", Elem::MI},     {"DDD", Elem::DDD},
      {"DAY", Elem::DAY},     {"DD", Elem::DD},       {"DY", Elem::DY},     {"D", Elem::D},
      {"HH24", Elem::HH24},   {"HH12", Elem::HH12},   {"HH", Elem::HH},     {"SSSSS", Elem::SSSSS},
      {"SS", Elem::SS},       {"A.M.", Elem::AMDOT},  {"P.M.", Elem::AMDOT}, {"AM", Elem::AM},
      {"PM", Elem::AM},       {"FF", Elem::FF},       {"Q", Elem::Q},       {"WW", Elem::WW},
      {"IW", Elem::IW},       {"W", Elem::W},         {"J", Elem::J},       {"FM", Elem::FM},
      {"FX", Elem::FX},       {"TH", Elem::TH},       {"SP", Elem::SP},
      {"X", Elem::Literal},  // the local radix character
  };
  std::vector<Token> out;
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (c == '"') {
      size_t j = f.find('"', i + 1);
      if (j == std::string_view::npos) fail(1821);
      out.push_back({Elem::Literal, std::string(f.substr(i + 1, j - i - 1))});
      i = j + 1;
      continue;
    }
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      if (std::string_view("-/,.;: ").find(c) == std::string_view::npos && c != '\t' &&
          c != '\n') {
        fail(1821);
      }
      out.push_back({Elem::Literal, std::string(1, c)});
      ++i;
      continue;
    }
    bool found = false;
    for (const auto& [w, e] : words) {
      if (startsWithCI(f, i, w)) {
        Token t{e, e == Elem::Literal ? std::string(".") : std::string(f.substr(i, std::strlen(w)))};
        i += std::strlen(w);
        if (e == Elem::FF) {
          if (i < f.size() && f[i] >= '1' && f[i] <= '9') {
            t.ffDigits = f[i] - '0';
            ++i;
          } else {
            t.ffDigits = 6;
          }
        }
        out.push_back(std::move(t));
        found = true;
        break;
      }
    }
    if (!found) fail(1821);
  }
  return out;
}

// The letter case of a text element follows the element as written: "MON" JAN, "Mon" Jan,
// "mon" jan.
std::string applyCase(std::string word, const std::string& as) {
  bool firstLower = !as.empty() && as[0] >= 'a' && as[0] <= 'z';
  bool secondLower = as.size() > 1 && as[1] >= 'a' && as[1] <= 'z';
  for (size_t k = 0; k < word.size(); ++k) {
    char& c = word[k];
    bool lower = firstLower || (k > 0 && secondLower);
    if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return word;
}

std::string ordinalSuffix(int64_t n) {
  int64_t t = n % 100;
  if (t >= 11 && t <= 13) return "TH";
  switch (n % 10) {
    case 1: return "ST";
    case 2: return "ND";
    case 3: return "RD";
    default: return "TH";
  }
}

int isoWeek(const DateTime& d) {
  // The ISO week containing the Thursday of this date's week.
  int64_t n = dayNumber(d);
  int wd = (dayOfWeek(d) + 5) % 7;  // Monday 0 ... Sunday 6
  int64_t thursday = n - wd + 3;
  int y, m, dd;
  civilFromDays(thursday, y, m, dd);
  return static_cast<int>((thursday - daysFromCivil(y, 1, 1)) / 7) + 1;
}

}  // namespace

std::string formatDate(const DateTime& d, std::string_view fmt) {
  std::vector<Token> toks = tokenizeDateFormat(fmt);
  std::string out;
  bool fm = false;
  auto num = [&](int64_t v, int width) {
    char b[32];
    if (fm) {
      std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v));
    } else {
      std::snprintf(b, sizeof b, "%0*lld", width, static_cast<long long>(v));
    }
    return std::string(b);
  };
  auto padName = [&](const std::string& s, size_t width) {
    if (fm || s.size() >= width) return s;
    return s + std::string(width - s.size(), ' ');
  };
  int64_t lastNumber = -1;
  for (size_t k = 0; k < toks.size(); ++k) {
    const Token& t = toks[k];
    std::string piece;
    int64_t value = -1;
    switch (t.elem) {
      case Elem::Literal: piece = t.text; break;
      case Elem::FM: fm = !fm; break;
      case Elem::FX: break;
      case Elem::SYYYY:
      case Elem::YYYY:
      case Elem::RRRR: value = d.year; piece = num(d.year, 4); break;
      case Elem::YYY: value = d.year % 1000; piece = num(value, 3); break;
      case Elem::YY:
      case Elem::RR: value = d.year % 100; piece = num(value, 2); break;
      case Elem::Y: value = d.year % 10; piece = num(value, 1); break;
      case Elem::MM: value = d.month; piece = num(d.month, 2); break;
      case Elem::MONTH:
        piece = padName(applyCase(kMonthNames[d.month - 1], t.text), 9);
        break;
      case Elem::MON:
        piece = applyCase(std::string(kMonthNames[d.month - 1]).substr(0, 3), t.text);
        break;
      case Elem::DD: value = d.day; piece = num(d.day, 2); break;
      case Elem::DDD: value = dayOfYear(d); piece = num(value, 3); break;
      case Elem::D: value = dayOfWeek(d); piece = num(value, 1); break;
      case Elem::DAY:
        piece = padName(applyCase(kDayNames[dayOfWeek(d) - 1], t.text), 9);
        break;
      case Elem::DY:
        piece = applyCase(std::string(kDayNames[dayOfWeek(d) - 1]).substr(0, 3), t.text);
        break;
      case Elem::HH24: value = d.hour; piece = num(d.hour, 2); break;
      case Elem::HH:
      case Elem::HH12: {
        int h = d.hour % 12;
        value = h == 0 ? 12 : h;
        piece = num(value, 2);
        break;
      }
      case Elem::MI: value = d.minute; piece = num(d.minute, 2); break;
      case Elem::SS: value = d.second; piece = num(d.second, 2); break;
      case Elem::SSSSS: value = d.hour * 3600 + d.minute * 60 + d.second; piece = num(value, 5); break;
      case Elem::AM:
        piece = applyCase(d.hour < 12 ? "AM" : "PM", t.text);
        break;
      case Elem::AMDOT:
        piece = applyCase(d.hour < 12 ? "A.M." : "P.M.", t.text);
        break;
      case Elem::FF: {
        char b[16];
        std::snprintf(b, sizeof b, "%09d", d.nanos);
        piece = std::string(b).substr(0, static_cast<size_t>(t.ffDigits));
        break;
      }
      case Elem::Q: value = (d.month - 1) / 3 + 1; piece = num(value, 1); break;
      case Elem::WW: value = (dayOfYear(d) - 1) / 7 + 1; piece = num(value, 2); break;
      case Elem::IW: value = isoWeek(d); piece = num(value, 2); break;
      case Elem::W: value = (d.day - 1) / 7 + 1; piece = num(value, 1); break;
      case Elem::J: value = dayNumber(d) + 2440588; piece = num(value, 7); break;
      case Elem::TH:
        if (lastNumber >= 0) piece = applyCase(ordinalSuffix(lastNumber), t.text);
        break;
      case Elem::SP: break;
    }
    lastNumber = value >= 0 ? value : (t.elem == Elem::TH ? -1 : lastNumber);
    out += piece;
  }
  return out;
}

DateTime parseDateByFormat(std::string_view text, std::string_view fmt) {
  std::vector<Token> toks = tokenizeDateFormat(fmt);
  DateTime today = now(false);
  DateTime r;
  r.year = today.year;
  r.month = today.month;
  r.day = 1;
  bool pm = false, twelveHour = false;
  int hour12 = -1;
  int64_t julian = -1, dayOfYearValue = -1, secondsOfDay = -1;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto readNumber = [&](int maxDigits, bool allowSign = false) -> int64_t {
    skipBlanks();
    bool neg = false;
    if (allowSign && i < text.size() && (text[i] == '-' || text[i] == '+')) {
      neg = text[i] == '-';
      ++i;
    }
    size_t start = i;
    int64_t v = 0;
    while (i < text.size() && static_cast<int>(i - start) < maxDigits && text[i] >= '0' &&
           text[i] <= '9') {
      v = v * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start) {
      fail(1858);
    }
    return neg ? -v : v;
  };
  auto readName = [&](const char* const* names, int count, bool allowFull) -> int {
    skipBlanks();
    for (int pass = 0; pass < 2; ++pass) {  // full names first, then abbreviations
      if (pass == 0 && !allowFull) continue;
      for (int k = 0; k < count; ++k) {
        std::string n = names[k];
        if (pass == 1) n = n.substr(0, 3);
        if (startsWithCI(text, i, n)) {
          i += n.size();
          return k;
        }
      }
    }
    return -1;
  };
  for (const Token& t : toks) {
    if (i >= text.size() && t.elem != Elem::FM && t.elem != Elem::FX) {
      skipBlanks();
      break;  // the text ended: what is left of the format takes the defaults
    }
    switch (t.elem) {
      case Elem::Literal: {
        if (t.text.size() > 1 || std::isalnum(static_cast<unsigned char>(t.text[0]))) {
          if (startsWithCI(text, i, upperText(t.text))) i += t.text.size();
          else fail(1861);
        } else {
          // A separator of the format matches any run of separators of the text (or none).
          while (i < text.size() && !std::isalnum(static_cast<unsigned char>(text[i])) &&
                 static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
          }
        }
        break;
      }
      case Elem::FM:
      case Elem::FX:
      case Elem::TH:
      case Elem::SP:
        break;
      case Elem::SYYYY:
      case Elem::YYYY:
        r.year = static_cast<int>(readNumber(4, t.elem == Elem::SYYYY));
        break;
      case Elem::RRRR:
      case Elem::RR: {
        size_t start = i;
        skipBlanks();
        size_t digitsStart = i;
        int64_t v = readNumber(t.elem == Elem::RRRR ? 4 : 2);
        (void)start;
        if (i - digitsStart <= 2) {
          int cur = today.year % 100, century = today.year / 100 * 100;
          if (v < 50) r.year = static_cast<int>(cur < 50 ? century + v : century + 100 + v);
          else r.year = static_cast<int>(cur < 50 ? century - 100 + v : century + v);
        } else {
          r.year = static_cast<int>(v);
        }
        break;
      }
      case Elem::YYY: r.year = today.year / 1000 * 1000 + static_cast<int>(readNumber(3)); break;
      case Elem::YY: r.year = today.year / 100 * 100 + static_cast<int>(readNumber(2)); break;
      case Elem::Y: r.year = today.year / 10 * 10 + static_cast<int>(readNumber(1)); break;
      case Elem::MM: {
        int64_t m = readNumber(2);
        if (m < 1 || m > 12) fail(1843);
        r.month = static_cast<int>(m);
        break;
      }
      case Elem::MONTH:
      case Elem::MON: {
        int k = readName(kMonthNames, 12, true);
        if (k < 0) fail(1843);
        r.month = k + 1;
        break;
      }
      case Elem::DD: r.day = static_cast<int>(readNumber(2)); if (r.day < 1) fail(1847); break;
      case Elem::DDD: dayOfYearValue = readNumber(3); break;
      case Elem::D: {
        int64_t v = readNumber(1);
        if (v < 1 || v > 7) fail(1839);
        break;
      }
      case Elem::DAY:
      case Elem::DY:
        if (readName(kDayNames, 7, true) < 0) fail(1846);
        break;
      case Elem::HH24: {
        int64_t h = readNumber(2);
        if (h > 23) fail(1850);
        r.hour = static_cast<int>(h);
        break;
      }
      case Elem::HH:
      case Elem::HH12: {
        int64_t h = readNumber(2);
        if (h < 1 || h > 12) fail(1849);
        hour12 = static_cast<int>(h);
        twelveHour = true;
        break;
      }
      case Elem::MI: {
        int64_t m = readNumber(2);
        if (m > 59) fail(1851);
        r.minute = static_cast<int>(m);
        break;
      }
      case Elem::SS: {
        int64_t s = readNumber(2);
        if (s > 59) fail(1852);
        r.second = static_cast<int>(s);
        break;
      }
      case Elem::SSSSS: secondsOfDay = readNumber(5); break;
      case Elem::AM:
      case Elem::AMDOT: {
        skipBlanks();
        if (startsWithCI(text, i, "A.M.") || startsWithCI(text, i, "P.M.")) {
          pm = startsWithCI(text, i, "P.M.");
          i += 4;
        } else if (startsWithCI(text, i, "AM") || startsWithCI(text, i, "PM")) {
          pm = startsWithCI(text, i, "PM");
          i += 2;
        } else {
          fail(1855);
        }
        twelveHour = true;
        break;
      }
      case Elem::FF: {
        size_t start = i;
        int64_t v = readNumber(t.ffDigits > 0 ? 9 : 9);
        int n = static_cast<int>(i - start);
        while (n < 9) {
          v *= 10;
          ++n;
        }
        r.nanos = static_cast<int>(v);
        break;
      }
      case Elem::J: julian = readNumber(7); break;
      case Elem::Q:
      case Elem::WW:
      case Elem::IW:
      case Elem::W:
        fail(1820);
    }
  }
  skipBlanks();
  if (i < text.size()) {
    fail(1830);
  }
  if (twelveHour) {
    int h = hour12 < 0 ? 12 : hour12;
    r.hour = (h % 12) + (pm ? 12 : 0);
  }
  if (secondsOfDay >= 0) {
    if (secondsOfDay > 86399) fail(1853);
    r.hour = static_cast<int>(secondsOfDay / 3600);
    r.minute = static_cast<int>(secondsOfDay / 60 % 60);
    r.second = static_cast<int>(secondsOfDay % 60);
  }
  if (r.year == 0 || r.year < -4713 || r.year > 9999) {
    fail(1841);
  }
  if (julian >= 0) {
    civilFromDays(julian - 2440588, r.year, r.month, r.day);
  } else if (dayOfYearValue >= 0) {
    int len = isLeap(r.year) ? 366 : 365;
    if (dayOfYearValue < 1 || dayOfYearValue > len) {
      fail(1848);
    }
    civilFromDays(daysFromCivil(r.year, 1, 1) + dayOfYearValue - 1, r.year, r.month, r.day);
  }
  if (r.day > daysInMonth(r.year, r.month)) {
    fail(1847);
  }
  return r;
}

}  // namespace engine::detail
