#include "oraclefunctions.h"

#include <sqlite3.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "calendar.h"
#include "dateformat.h"
#include "functionsupport.h"
#include "numberformat.h"
#include "oranumber.h"
#include "sqlerrors.h"
#include "transcendental.h"

namespace engine::detail {

namespace {
// ---------------------------------------------------------------------------------------------
// Errors: a function body throws an OraError; the trampoline hands it to the statement.

[[noreturn]] void outOfRange(const std::string& argument) {
  fail(1428, argument);
}

using Impl = void (*)(sqlite3_context*, int, sqlite3_value**);

void trampoline(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto impl = reinterpret_cast<Impl>(sqlite3_user_data(ctx));
  try {
    impl(ctx, argc, argv);
  } catch (const OraError& e) {
    raiseInStatement(ctx, e);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading arguments.

bool isNull(sqlite3_value* v) {
  int t = sqlite3_value_type(v);
  if (t == SQLITE_NULL) return true;
  if (t == SQLITE_TEXT) return sqlite3_value_bytes(v) == 0;
  return false;
}

bool isNumeric(sqlite3_value* v) {
  int t = sqlite3_value_type(v);
  return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

std::string rawText(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  int n = sqlite3_value_bytes(v);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::string hexOf(sqlite3_value* v) {
  const unsigned char* p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
  int n = sqlite3_value_bytes(v);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += hex[p[i] >> 4];
    out += hex[p[i] & 15];
  }
  return out;
}

// Oracle's implicit conversion to character data; nullopt for NULL (and '').
std::optional<std::string> textOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_INTEGER:
      return numberText(static_cast<int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return numberText(sqlite3_value_double(v));
    case SQLITE_BLOB: {
      std::string h = hexOf(v);
      if (h.empty()) return std::nullopt;
      return h;
    }
    default: {
      std::string s = rawText(v);
      if (s.empty()) return std::nullopt;
      return s;
    }
  }
}

// Oracle's implicit conversion to NUMBER; nullopt for NULL, ORA-01722 for a text that is not one.
std::optional<Decimal> numberOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_INTEGER:
      return decimalFromInteger(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
      auto d = decimalFromDouble(sqlite3_value_double(v));
      if (!d) fail(1722);
      return d;
    }
    case SQLITE_BLOB:
      fail(932, "NUMBER", "BINARY");
    default: {
      std::string s = rawText(v);
      if (s.empty()) return std::nullopt;
      auto d = parseDecimal(s);
      if (!d) fail(1722);
      return d;
    }
  }
}

// An integer argument (positions, lengths, counts): the number truncated, as Oracle does.
std::optional<int64_t> integerOf(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
  auto d = numberOf(v);
  if (!d) return std::nullopt;
  Decimal t = roundPlaces(*d, 0, true);
  auto i = toInt64(t);
  if (!i) return t.negative ? std::numeric_limits<int64_t>::min() / 2
                            : std::numeric_limits<int64_t>::max() / 2;
  return *i;
}

// ---------------------------------------------------------------------------------------------
// Writing results.

void resultText(sqlite3_context* ctx, const std::string& s) {
  if (s.empty()) {
    sqlite3_result_null(ctx);
  } else {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
}

void resultNumber(sqlite3_context* ctx, const Decimal& d) {
  if (auto i = toInt64(d)) {
    sqlite3_result_int64(ctx, *i);
    return;
  }
  if (d.digits.size() > 15) {
    // Beyond what a double holds exactly: exact decimal text.
    std::string s = canonicalText(d);
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return;
  }
  sqlite3_result_double(ctx, toDouble(d));
}

void resultValue(sqlite3_context* ctx, sqlite3_value* v) { sqlite3_result_value(ctx, v); }

// ---------------------------------------------------------------------------------------------
// UTF-8 text as characters. A byte that is not part of valid UTF-8 is one character of its own
// and goes back out unchanged.

using Chars = std::u32string;
constexpr char32_t kRawByte = 0x110000;  // kRawByte + b stands for a stray byte b

Chars decode(std::string_view s) {
  Chars out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               cp > 0x10FFFF)) {
      ok = false;
    }
    if (!ok) {
      out += kRawByte + c;
      ++i;
    } else {
      out += cp;
      i += static_cast<size_t>(len);
    }
  }
  return out;
}

void appendChar(std::string& out, char32_t cp) {
  if (cp >= kRawByte) {
    out += static_cast<char>(cp - kRawByte);
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string encode(const Chars& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) appendChar(out, c);
  return out;
}

// Letters of ISO-8859-1 change case; other characters stay as they are.
char32_t upperChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}
char32_t lowerChar(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}
bool isAlnumChar(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
  return c > 0xFF && c < kRawByte;
}

}  // namespace

std::string upperText(std::string_view s) {
  Chars c = decode(s);
  for (auto& x : c) x = upperChar(x);
  return encode(c);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Dates.

// A DATE argument: NULL gives nullopt; a text that is no date gives ORA-01861.
std::optional<DateTime> dateOf(sqlite3_value* v) {
  if (isNull(v)) return std::nullopt;
  if (isNumeric(v)) fail(932, "DATE", "NUMBER");
  auto d = parseIsoDate(rawText(v));
  if (!d) fail(1861);
  return d;
}

void resultDate(sqlite3_context* ctx, const DateTime& d, bool withFraction = false) {
  resultText(ctx, formatIsoDate(d, withFraction));
}

// ---------------------------------------------------------------------------------------------
// Comparing values as Oracle does where a function compares them (DECODE, GREATEST, LEAST):
// the first argument decides whether they are compared as numbers or as text.

int compareAs(bool numeric, sqlite3_value* a, sqlite3_value* b) {
  if (numeric) return compareDecimal(*numberOf(a), *numberOf(b));
  std::string x = *textOf(a), y = *textOf(b);
  int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Sets the result to v converted to the kind of `model` (text or number), as Oracle converts the
// results of DECODE and NVL to the type of the first one.
void resultAs(sqlite3_context* ctx, sqlite3_value* model, sqlite3_value* v) {
  if (isNull(v)) {
    sqlite3_result_null(ctx);
  } else if (model && !isNull(model) && isNumeric(model) && !isNumeric(v)) {
    resultNumber(ctx, *numberOf(v));
  } else if (model && !isNull(model) && sqlite3_value_type(model) == SQLITE_TEXT &&
             isNumeric(v)) {
    resultText(ctx, *textOf(v));
  } else {
    resultValue(ctx, v);
  }
}

// ---------------------------------------------------------------------------------------------
// The functions.

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  if (argc == 1) {
    // Numbers as TO_CHAR without a format renders them; text (dates included) stays as it is.
    return resultText(ctx, *textOf(argv[0]));
  }
  if (isNull(argv[1])) return sqlite3_result_null(ctx);
  std::string fmt = rawText(argv[1]);
  if (isNumeric(argv[0])) return resultText(ctx, formatNumber(*numberOf(argv[0]), fmt));
  std::string text = rawText(argv[0]);
  if (auto d = parseIsoDate(text)) return resultText(ctx, formatDate(*d, fmt));
  auto n = parseDecimal(text);
  if (!n) fail(1722);
  resultText(ctx, formatNumber(*n, fmt));
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  if (argc >= 2 && !isNull(argv[1]) && !isNumeric(argv[0])) {
    return resultNumber(ctx, parseNumberByFormat(rawText(argv[0]), rawText(argv[1])));
  }
  if (argc >= 2 && isNull(argv[1])) return sqlite3_result_null(ctx);
  resultNumber(ctx, *numberOf(argv[0]));
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  std::string text = *textOf(argv[0]);
  if (argc >= 2) {
    if (isNull(argv[1])) return sqlite3_result_null(ctx);
    return resultDate(ctx, parseDateByFormat(text, rawText(argv[1])));
  }
  if (auto d = parseIsoDate(text)) {
    d->nanos = 0;
    return resultDate(ctx, *d);
  }
  resultDate(ctx, parseDateByFormat(text, "DD-MON-RR"));
}

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (!isNull(argv[0])) {
    if (isNumeric(argv[0]) && !isNull(argv[1]) && !isNumeric(argv[1])) numberOf(argv[1]);
    return resultValue(ctx, argv[0]);
  }
  if (isNull(argv[1])) return sqlite3_result_null(ctx);
  resultValue(ctx, argv[1]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* chosen = isNull(argv[0]) ? argv[2] : argv[1];
  resultAs(ctx, isNull(argv[1]) ? nullptr : argv[1], chosen);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) fail(938);
  sqlite3_value* expr = argv[0];
  sqlite3_value* firstResult = argv[2];
  const bool numeric = isNumeric(expr);
  int k = 1;
  for (; k + 1 < argc; k += 2) {
    sqlite3_value* search = argv[k];
    bool match;
    if (isNull(expr) || isNull(search)) {
      match = isNull(expr) && isNull(search);  // DECODE matches NULL with NULL
    } else {
      match = compareAs(numeric, expr, search) == 0;
    }
    if (match) return resultAs(ctx, firstResult, argv[k + 1]);
  }
  if (k < argc) return resultAs(ctx, firstResult, argv[k]);  // the default
  sqlite3_result_null(ctx);
}

void fnCoalesce(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 2) fail(938);
  for (int k = 0; k < argc; ++k) {
    if (!isNull(argv[k])) return resultValue(ctx, argv[k]);
  }
  sqlite3_result_null(ctx);
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  Chars c = decode(*s);
  for (auto& x : c) x = lowerChar(x);
  resultText(ctx, encode(c));
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  resultText(ctx, upperText(*s));
}

void fnInitcap(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  Chars c = decode(*s);
  bool start = true;
  for (auto& x : c) {
    if (isAlnumChar(x)) {
      x = start ? upperChar(x) : lowerChar(x);
      start = false;
    } else {
      start = true;
    }
  }
  resultText(ctx, encode(c));
}

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  auto pos = integerOf(argv[1]);
  if (!s || !pos) return sqlite3_result_null(ctx);
  std::optional<int64_t> len;
  if (argc >= 3) {
    len = integerOf(argv[2]);
    if (!len || *len < 1) return sqlite3_result_null(ctx);
  }
  Chars c = decode(*s);
  const int64_t n = static_cast<int64_t>(c.size());
  int64_t start;  // 0-based
  if (*pos > 0) start = *pos - 1;
  else if (*pos == 0) start = 0;
  else start = n + *pos;
  if (start < 0 || start >= n) return sqlite3_result_null(ctx);
  int64_t count = len ? std::min(*len, n - start) : n - start;
  resultText(ctx, encode(c.substr(static_cast<size_t>(start), static_cast<size_t>(count))));
}

void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  auto sub = textOf(argv[1]);
  int64_t pos = 1, occurrence = 1;
  if (argc >= 3) {
    auto p = integerOf(argv[2]);
    if (!p) return sqlite3_result_null(ctx);
    pos = *p;
  }
  if (argc >= 4) {
    auto o = integerOf(argv[3]);
    if (!o) return sqlite3_result_null(ctx);
    occurrence = *o;
    if (occurrence < 1) outOfRange(numberText(occurrence));
  }
  if (!s || !sub) return sqlite3_result_null(ctx);
  if (pos == 0) return sqlite3_result_int64(ctx, 0);
  Chars c = decode(*s), f = decode(*sub);
  const int64_t n = static_cast<int64_t>(c.size()), m = static_cast<int64_t>(f.size());
  if (pos > 0) {
    for (int64_t k = pos - 1; k + m <= n; ++k) {
      if (c.compare(static_cast<size_t>(k), static_cast<size_t>(m), f) == 0 && --occurrence == 0) {
        return sqlite3_result_int64(ctx, k + 1);
      }
    }
  } else {
    for (int64_t k = std::min(n + pos, n - m); k >= 0; --k) {
      if (c.compare(static_cast<size_t>(k), static_cast<size_t>(m), f) == 0 && --occurrence == 0) {
        return sqlite3_result_int64(ctx, k + 1);
      }
    }
  }
  sqlite3_result_int64(ctx, 0);
}

void fnLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, static_cast<int64_t>(decode(*s).size()));
}

Chars trimSet(sqlite3_value* v, bool& isNullSet) {
  auto s = textOf(v);
  isNullSet = !s;
  return s ? decode(*s) : Chars();
}

void trimImpl(sqlite3_context* ctx, sqlite3_value* value, const Chars& set, bool left, bool right) {
  auto s = textOf(value);
  if (!s) return sqlite3_result_null(ctx);
  Chars c = decode(*s);
  size_t a = 0, b = c.size();
  if (left) while (a < b && set.find(c[a]) != Chars::npos) ++a;
  if (right) while (b > a && set.find(c[b - 1]) != Chars::npos) --b;
  resultText(ctx, encode(c.substr(a, b - a)));
}

void fnTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Chars set = U" ";
  if (argc >= 2) {
    bool nullSet;
    set = trimSet(argv[1], nullSet);
    if (nullSet) return sqlite3_result_null(ctx);
    if (set.size() != 1) fail(30001);
  }
  trimImpl(ctx, argv[0], set, true, true);
}

void fnLtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Chars set = U" ";
  if (argc >= 2) {
    bool nullSet;
    set = trimSet(argv[1], nullSet);
    if (nullSet) return sqlite3_result_null(ctx);
  }
  trimImpl(ctx, argv[0], set, true, false);
}

void fnRtrim(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Chars set = U" ";
  if (argc >= 2) {
    bool nullSet;
    set = trimSet(argv[1], nullSet);
    if (nullSet) return sqlite3_result_null(ctx);
  }
  trimImpl(ctx, argv[0], set, false, true);
}

void padImpl(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
  auto s = textOf(argv[0]);
  auto n = integerOf(argv[1]);
  Chars pad = U" ";
  if (argc >= 3) {
    auto p = textOf(argv[2]);
    if (!p) return sqlite3_result_null(ctx);
    pad = decode(*p);
  }
  if (!s || !n || *n < 1) return sqlite3_result_null(ctx);
  if (*n > 32767) fail(1489);
  Chars c = decode(*s);
  const size_t want = static_cast<size_t>(*n);
  if (c.size() >= want) return resultText(ctx, encode(c.substr(0, want)));
  Chars fill;
  while (fill.size() < want - c.size()) fill += pad;
  fill.resize(want - c.size());
  resultText(ctx, encode(left ? fill + c : c + fill));
}

void fnLpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { padImpl(ctx, argc, argv, true); }
void fnRpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { padImpl(ctx, argc, argv, false); }

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  auto search = textOf(argv[1]);
  if (!search) return resultText(ctx, *s);
  std::string repl = argc >= 3 ? textOf(argv[2]).value_or("") : "";
  std::string out;
  size_t i = 0;
  while (true) {
    size_t j = s->find(*search, i);
    if (j == std::string::npos) break;
    out.append(*s, i, j - i);
    out += repl;
    i = j + search->size();
  }
  out.append(*s, i, std::string::npos);
  resultText(ctx, out);
}

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string out;
  for (int k = 0; k < argc; ++k) out += textOf(argv[k]).value_or("");
  if (out.size() > 32767) fail(1489);
  resultText(ctx, out);
}

void fnOraText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  resultText(ctx, *s);
}

// Whether a TRUNC/ROUND argument is a date: a date text (a number is never one).
bool looksLikeDate(sqlite3_value* v) {
  return sqlite3_value_type(v) == SQLITE_TEXT && !parseDecimal(rawText(v)) &&
         parseIsoDate(rawText(v)).has_value();
}

DateTime truncDate(const DateTime& d, std::string_view unitText, bool round) {
  std::string unit = upperText(unitText);
  DateTime r = d;
  r.nanos = 0;
  auto startOfDay = [](DateTime x) {
    x.hour = x.minute = x.second = 0;
    x.nanos = 0;
    return x;
  };
  auto addDays = [](const DateTime& x, int64_t n) { return fromSeconds(secondsOf(x) + n * 86400); };
  if (unit == "DD" || unit == "DDD" || unit == "J") {
    r = startOfDay(r);
    if (round && d.hour >= 12) r = addDays(r, 1);
  } else if (unit == "YYYY" || unit == "SYYYY" || unit == "YEAR" || unit == "SYEAR" ||
             unit == "YYY" || unit == "YY" || unit == "Y" || unit == "RRRR" || unit == "RR") {
    r = startOfDay(r);
    r.day = 1;
    r.month = (round && d.month >= 7) ? 1 : 1;
    if (round && d.month >= 7) r.year += 1;
  } else if (unit == "MM" || unit == "MON" || unit == "MONTH" || unit == "RM") {
    r = startOfDay(r);
    r.day = 1;
    if (round && d.day >= 16) {
      if (++r.month > 12) {
        r.month = 1;
        ++r.year;
      }
    }
  } else if (unit == "Q") {
    r = startOfDay(r);
    r.day = 1;
    int q = (d.month - 1) / 3;
    r.month = q * 3 + 1;
    if (round) {
      // Rounds up on the sixteenth day of the second month of the quarter.
      int inQuarter = d.month - r.month;
      if (inQuarter > 1 || (inQuarter == 1 && d.day >= 16)) {
        r.month += 3;
        if (r.month > 12) {
          r.month -= 12;
          ++r.year;
        }
      }
    }
  } else if (unit == "HH" || unit == "HH12" || unit == "HH24") {
    r.minute = r.second = 0;
    if (round && d.minute >= 30) r = fromSeconds(secondsOf(r) + 3600);
  } else if (unit == "MI") {
    r.second = 0;
    if (round && d.second >= 30) r = fromSeconds(secondsOf(r) + 60);
  } else if (unit == "D" || unit == "DY" || unit == "DAY" || unit == "IW" || unit == "WW" ||
             unit == "W") {
    DateTime day = startOfDay(r);
    int64_t n = dayNumber(day);
    int64_t base;
    if (unit == "D" || unit == "DY" || unit == "DAY") {
      base = n - (dayOfWeek(day) - 1);  // the Sunday before
    } else if (unit == "IW") {
      base = n - (dayOfWeek(day) + 5) % 7;  // the Monday before
    } else if (unit == "WW") {
      int64_t jan1 = daysFromCivil(day.year, 1, 1);
      base = n - (n - jan1) % 7;
    } else {
      int64_t first = daysFromCivil(day.year, static_cast<unsigned>(day.month), 1);
      base = n - (n - first) % 7;
    }
    if (round) {
      int64_t secs = secondsOf(d) - base * 86400;
      if (secs >= static_cast<int64_t>(3.5 * 86400)) base += 7;
    }
    r = fromSeconds(base * 86400);
  } else {
    fail(1899);
  }
  return r;
}

void roundOrTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool truncate) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  if (looksLikeDate(argv[0])) {
    std::string unit = "DD";
    if (argc >= 2) {
      if (isNull(argv[1])) return sqlite3_result_null(ctx);
      unit = rawText(argv[1]);
    }
    return resultDate(ctx, truncDate(*dateOf(argv[0]), unit, !truncate));
  }
  auto d = numberOf(argv[0]);
  int64_t places = 0;
  if (argc >= 2) {
    auto p = integerOf(argv[1]);
    if (!p) return sqlite3_result_null(ctx);
    places = std::clamp<int64_t>(*p, -1000, 1000);
  }
  resultNumber(ctx, roundPlaces(*d, static_cast<int>(places), truncate));
}

void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  roundOrTrunc(ctx, argc, argv, true);
}
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  roundOrTrunc(ctx, argc, argv, false);
}

void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
  auto m = numberOf(argv[0]);
  auto n = numberOf(argv[1]);
  if (n->isZero()) return resultNumber(ctx, *m);
  auto mi = toInt64(*m), ni = toInt64(*n);
  if (mi && ni) {
    if (*ni == -1) return sqlite3_result_int64(ctx, 0);
    return sqlite3_result_int64(ctx, *mi % *ni);
  }
  double r = std::fmod(toDouble(*m), toDouble(*n));
  resultNumber(ctx, decimalFromDouble(r).value_or(Decimal{}));
}

void fnAbs(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = numberOf(argv[0]);
  if (!d) return sqlite3_result_null(ctx);
  d->negative = false;
  resultNumber(ctx, *d);
}

void fnSign(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = numberOf(argv[0]);
  if (!d) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, d->isZero() ? 0 : d->negative ? -1 : 1);
}

void ceilFloor(sqlite3_context* ctx, sqlite3_value* v, bool ceil) {
  auto d = numberOf(v);
  if (!d) return sqlite3_result_null(ctx);
  Decimal t = roundPlaces(*d, 0, true);
  if (t == *d) return resultNumber(ctx, t);
  bool step = ceil ? !d->negative : d->negative;
  if (!step) return resultNumber(ctx, t);
  if (auto i = toInt128(t)) return resultNumber(ctx, decimalFromInt128(*i + (ceil ? 1 : -1)));
  double x = toDouble(*d);
  resultNumber(ctx, *decimalFromDouble(ceil ? std::ceil(x) : std::floor(x)));
}

void fnCeil(sqlite3_context* ctx, int, sqlite3_value** argv) { ceilFloor(ctx, argv[0], true); }
void fnFloor(sqlite3_context* ctx, int, sqlite3_value** argv) { ceilFloor(ctx, argv[0], false); }

void fnPower(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto m = numberOf(argv[0]);
  auto n = numberOf(argv[1]);
  if (!m || !n) return sqlite3_result_null(ctx);
  auto mi = toInt128(*m);
  auto ni = toInt64(*n);
  if (mi && ni && *ni >= 0 && *ni <= 200) {
    __int128 r = 1;
    bool ok = true;
    for (int64_t k = 0; k < *ni && ok; ++k) ok = !__builtin_mul_overflow(r, *mi, &r);
    if (ok) return resultNumber(ctx, decimalFromInt128(r));
  }
  // a negative base takes integer exponents only
  if (m->negative && !(roundPlaces(*n, 0, true) == *n)) outOfRange(toCharTM(*m));
  auto r = transcendental(Transcendental::Power, *m, *n);
  if (!r) fail(1426);
  resultNumber(ctx, *r);
}

void fnSqrt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = numberOf(argv[0]);
  if (!d) return sqlite3_result_null(ctx);
  if (d->negative) outOfRange(toCharTM(*d));
  resultNumber(ctx, *transcendental(Transcendental::Sqrt, *d));
}

void greatestLeast(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool greatest) {
  for (int k = 0; k < argc; ++k) {
    if (isNull(argv[k])) return sqlite3_result_null(ctx);
  }
  const bool numeric = isNumeric(argv[0]);
  int best = 0;
  for (int k = 1; k < argc; ++k) {
    int c = compareAs(numeric, argv[k], argv[best]);
    if (greatest ? c > 0 : c < 0) best = k;
  }
  resultAs(ctx, argv[0], argv[best]);
}

void fnGreatest(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  greatestLeast(ctx, argc, argv, true);
}
void fnLeast(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  greatestLeast(ctx, argc, argv, false);
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto n = integerOf(argv[0]);
  if (!n) return sqlite3_result_null(ctx);
  if (*n < 0) outOfRange(numberText(*n));
  // A single-byte character set: CHR(n) is the character of byte n mod 256.
  std::string out;
  appendChar(out, static_cast<char32_t>(*n % 256));
  sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void fnAscii(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  char32_t c = decode(*s)[0];
  sqlite3_result_int64(ctx, c >= kRawByte ? static_cast<int64_t>(c - kRawByte)
                                          : static_cast<int64_t>(c));
}

DateTime addMonths(const DateTime& d, int64_t months) {
  int64_t total = static_cast<int64_t>(d.year) * 12 + (d.month - 1) + months;
  DateTime r = d;
  r.nanos = 0;
  r.year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
  r.month = static_cast<int>(total - static_cast<int64_t>(r.year) * 12) + 1;
  int last = daysInMonth(r.year, r.month);
  if (d.day == daysInMonth(d.year, d.month) || d.day > last) r.day = last;
  if (r.year < -4712 || r.year > 9999 || r.year == 0) {
    fail(1841);
  }
  return r;
}

void fnAddMonths(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = dateOf(argv[0]);
  auto n = integerOf(argv[1]);
  if (!d || !n) return sqlite3_result_null(ctx);
  resultDate(ctx, addMonths(*d, *n));
}

void fnMonthsBetween(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto a = dateOf(argv[0]);
  auto b = dateOf(argv[1]);
  if (!a || !b) return sqlite3_result_null(ctx);
  int64_t months = (static_cast<int64_t>(a->year) - b->year) * 12 + (a->month - b->month);
  bool aLast = a->day == daysInMonth(a->year, a->month);
  bool bLast = b->day == daysInMonth(b->year, b->month);
  if (a->day == b->day || (aLast && bLast)) return sqlite3_result_int64(ctx, months);
  double secsA = a->day * 86400.0 + a->hour * 3600 + a->minute * 60 + a->second;
  double secsB = b->day * 86400.0 + b->hour * 3600 + b->minute * 60 + b->second;
  double r = static_cast<double>(months) + (secsA - secsB) / (31.0 * 86400.0);
  resultNumber(ctx, *decimalFromDouble(r));
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = dateOf(argv[0]);
  if (!d) return sqlite3_result_null(ctx);
  DateTime r = *d;
  r.nanos = 0;
  r.day = daysInMonth(r.year, r.month);
  resultDate(ctx, r);
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**) { resultDate(ctx, now(false)); }
void fnSystimestamp(sqlite3_context* ctx, int, sqlite3_value**) {
  resultDate(ctx, now(true), true);
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = dateOf(argv[0]);
  auto n = numberOf(argv[1]);
  if (!d || !n) return sqlite3_result_null(ctx);
  double secs = std::round(toDouble(*n) * 86400.0);
  DateTime r = fromSeconds(secondsOf(*d) + static_cast<int64_t>(secs));
  if (r.year < 1 || r.year > 9999) {
    fail(1841);
  }
  resultDate(ctx, r);
}

void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto a = dateOf(argv[0]);
  auto b = dateOf(argv[1]);
  if (!a || !b) return sqlite3_result_null(ctx);
  int64_t secs = secondsOf(*a) - secondsOf(*b);
  if (secs % 86400 == 0) return sqlite3_result_int64(ctx, secs / 86400);
  resultNumber(ctx, *decimalFromDouble(static_cast<double>(secs) / 86400.0));
}

void fnTranslate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  auto from = textOf(argv[1]);
  auto to = textOf(argv[2]);
  if (!s || !from || !to) return sqlite3_result_null(ctx);
  Chars c = decode(*s), f = decode(*from), t = decode(*to);
  Chars out;
  for (char32_t x : c) {
    size_t k = f.find(x);
    if (k == Chars::npos) out += x;
    else if (k < t.size()) out += t[k];
  }
  resultText(ctx, encode(out));
}

void fnNextDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = dateOf(argv[0]);
  auto name = textOf(argv[1]);
  if (!d || !name) return sqlite3_result_null(ctx);
  std::string n = upperText(*name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  int want = -1;
  for (int k = 0; k < 7 && want < 0; ++k) {
    std::string full = kDayNames[k];
    if (n == full || (n.size() >= 3 && full.compare(0, n.size(), n) == 0)) want = k + 1;
  }
  if (want < 0) fail(1846);
  int ahead = (want - dayOfWeek(*d) + 7) % 7;
  if (ahead == 0) ahead = 7;
  DateTime r = fromSeconds(secondsOf(*d) + static_cast<int64_t>(ahead) * 86400);
  resultDate(ctx, r);
}

void fnToTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  std::string text = *textOf(argv[0]);
  DateTime d;
  if (argc >= 2) {
    if (isNull(argv[1])) return sqlite3_result_null(ctx);
    d = parseDateByFormat(text, rawText(argv[1]));
  } else if (auto iso = parseIsoDate(text)) {
    d = *iso;
  } else {
    d = parseDateByFormat(text, "DD-MON-RR HH.MI.SSXFF AM");
  }
  resultDate(ctx, d, d.nanos != 0);
}

void fnExp(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = numberOf(argv[0]);
  if (!d) return sqlite3_result_null(ctx);
  auto r = transcendental(Transcendental::Exp, *d);
  if (!r) fail(1426);
  resultNumber(ctx, *r);
}

void fnLn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto d = numberOf(argv[0]);
  if (!d) return sqlite3_result_null(ctx);
  if (d->negative || d->isZero()) outOfRange(toCharTM(*d));
  resultNumber(ctx, *transcendental(Transcendental::Ln, *d));
}

void fnLog(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto b = numberOf(argv[0]);
  auto n = numberOf(argv[1]);
  if (!b || !n) return sqlite3_result_null(ctx);
  if (b->negative || b->isZero() || *b == decimalFromInteger(1)) outOfRange(toCharTM(*b));
  if (n->negative || n->isZero()) outOfRange(toCharTM(*n));
  resultNumber(ctx, *transcendental(Transcendental::Log, *b, *n));
}

void fnBitand(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto a = integerOf(argv[0]);
  auto b = integerOf(argv[1]);
  if (!a || !b) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, *a & *b);
}

void fnRemainder(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto m = numberOf(argv[0]);
  auto n = numberOf(argv[1]);
  if (!m || !n) return sqlite3_result_null(ctx);
  if (n->isZero()) fail(1476);
  auto mi = toInt64(*m), ni = toInt64(*n);
  if (mi && ni && *ni != -1) {
    // m - n * N, N the integer nearest m / n (the even one on a tie)
    int64_t q = *mi / *ni, r = *mi % *ni;
    int64_t twice = 2 * (r < 0 ? -r : r), an = *ni < 0 ? -*ni : *ni;
    if (twice > an || (twice == an && (q % 2 != 0))) r -= ((r < 0) == (*ni < 0) ? *ni : -*ni);
    return sqlite3_result_int64(ctx, r);
  }
  resultNumber(ctx, decimalFromDouble(std::remainder(toDouble(*m), toDouble(*n))).value_or(Decimal{}));
}

void fnNchr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto n = integerOf(argv[0]);
  if (!n) return sqlite3_result_null(ctx);
  if (*n < 0 || *n > 0x10FFFF || (*n >= 0xD800 && *n <= 0xDFFF)) outOfRange(numberText(*n));
  std::string out;
  appendChar(out, static_cast<char32_t>(*n));
  sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void fnRawToHex(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (isNull(argv[0])) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) return resultText(ctx, hexOf(argv[0]));
  // Character data: the bytes of its characters in the single-byte character set.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char32_t c : decode(*textOf(argv[0]))) {
    unsigned v = c >= kRawByte ? static_cast<unsigned>(c - kRawByte) : static_cast<unsigned>(c);
    if (v > 255) fail(1465);
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  resultText(ctx, out);
}

void fnHexToRaw(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) return resultValue(ctx, argv[0]);
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  std::string h = *s;
  if (h.size() % 2) h.insert(h.begin(), '0');
  std::string bytes;
  for (size_t i = 0; i < h.size(); i += 2) {
    int v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      char c = h[k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) fail(1465);
      v = v * 16 + d;
    }
    bytes += static_cast<char>(v);
  }
  sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void fnSoundex(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto s = textOf(argv[0]);
  if (!s) return sqlite3_result_null(ctx);
  static const char* codes = "01230120022455012623010202";  // A..Z
  std::string out;
  char last = 0;
  for (char32_t c : decode(*s)) {
    char32_t u = upperChar(c);
    if (u < 'A' || u > 'Z') continue;
    char code = codes[u - 'A'];
    if (out.empty()) {
      out += static_cast<char>(u);
      last = code;
      continue;
    }
    if (u == 'H' || u == 'W') continue;  // they do not separate equal codes
    if (code != '0' && code != last) out += code;
    last = code;
    if (out.size() == 4) break;
  }
  if (out.empty()) return sqlite3_result_null(ctx);
  out.append(4 - out.size(), '0');
  resultText(ctx, out);
}

struct FunctionDef {
  const char* name;
  int argc;  // -1: any number
  Impl impl;
  bool deterministic;
};

constexpr FunctionDef kFunctions[] = {
    {"TO_CHAR", 1, fnToChar, true},         {"TO_CHAR", 2, fnToChar, true},
    {"TO_CHAR", 3, fnToChar, true},         {"TO_NUMBER", 1, fnToNumber, true},
    {"TO_NUMBER", 2, fnToNumber, true},     {"TO_NUMBER", 3, fnToNumber, true},
    {"TO_DATE", 1, fnToDate, true},         {"TO_DATE", 2, fnToDate, true},
    {"TO_DATE", 3, fnToDate, true},         {"NVL", 2, fnNvl, true},
    {"NVL2", 3, fnNvl2, true},              {"DECODE", -1, fnDecode, true},
    {"COALESCE", -1, fnCoalesce, true},     {"LOWER", 1, fnLower, true},
    {"UPPER", 1, fnUpper, true},            {"INITCAP", 1, fnInitcap, true},
    {"SUBSTR", 2, fnSubstr, true},          {"SUBSTR", 3, fnSubstr, true},
    {"INSTR", 2, fnInstr, true},            {"INSTR", 3, fnInstr, true},
    {"INSTR", 4, fnInstr, true},            {"LENGTH", 1, fnLength, true},
    {"TRIM", 1, fnTrim, true},              {"TRIM", 2, fnTrim, true},
    {"LTRIM", 1, fnLtrim, true},            {"LTRIM", 2, fnLtrim, true},
    {"RTRIM", 1, fnRtrim, true},            {"RTRIM", 2, fnRtrim, true},
    {"LPAD", 2, fnLpad, true},              {"LPAD", 3, fnLpad, true},
    {"RPAD", 2, fnRpad, true},              {"RPAD", 3, fnRpad, true},
    {"REPLACE", 2, fnReplace, true},        {"REPLACE", 3, fnReplace, true},
    {"CONCAT", 2, fnConcat, true},          {"ORA_CONCAT", -1, fnConcat, true},
    {"ORA_TEXT", 1, fnOraText, true},       {"TRUNC", 1, fnTrunc, true},
    {"TRUNC", 2, fnTrunc, true},            {"ROUND", 1, fnRound, true},
    {"ROUND", 2, fnRound, true},            {"MOD", 2, fnMod, true},
    {"ABS", 1, fnAbs, true},                {"SIGN", 1, fnSign, true},
    {"CEIL", 1, fnCeil, true},              {"FLOOR", 1, fnFloor, true},
    {"POWER", 2, fnPower, true},            {"SQRT", 1, fnSqrt, true},
    {"GREATEST", -1, fnGreatest, true},     {"LEAST", -1, fnLeast, true},
    {"CHR", 1, fnChr, true},                {"ASCII", 1, fnAscii, true},
    {"ADD_MONTHS", 2, fnAddMonths, true},   {"MONTHS_BETWEEN", 2, fnMonthsBetween, true},
    {"LAST_DAY", 1, fnLastDay, true},       {"SYSDATE", 0, fnSysdate, false},
    {"SYSTIMESTAMP", 0, fnSystimestamp, false}, {"ORA_DATE_ADD", 2, fnDateAdd, true},
    {"ORA_DATE_DIFF", 2, fnDateDiff, true},  {"TRANSLATE", 3, fnTranslate, true},
    {"NEXT_DAY", 2, fnNextDay, true},       {"TO_TIMESTAMP", 1, fnToTimestamp, true},
    {"TO_TIMESTAMP", 2, fnToTimestamp, true}, {"EXP", 1, fnExp, true},
    {"LN", 1, fnLn, true},                  {"LOG", 2, fnLog, true},
    {"BITAND", 2, fnBitand, true},          {"REMAINDER", 2, fnRemainder, true},
    {"NCHR", 1, fnNchr, true},              {"TO_NCHAR", 1, fnToChar, true},
    {"TO_NCHAR", 2, fnToChar, true},        {"RAWTOHEX", 1, fnRawToHex, true},
    {"HEXTORAW", 1, fnHexToRaw, true},      {"SOUNDEX", 1, fnSoundex, true},
};

}  // namespace

void registerOracleFunctions(sqlite3* db) {
  for (const FunctionDef& f : kFunctions) {
    int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
    sqlite3_create_function_v2(db, f.name, f.argc, flags, reinterpret_cast<void*>(f.impl),
                               trampoline, nullptr, nullptr, nullptr);
  }
}

}  // namespace engine::detail
