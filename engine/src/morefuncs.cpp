// Oracle's regular expression functions, EXTRACT, DUMP, LENGTHB, VSIZE and LISTAGG as SQLite
// functions (see morefuncs.h).
#include "morefuncs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "errors.h"
#include "oraclefunctions.h"
#include "oranumber.h"
#include "sqlerrors.h"

namespace engine::detail {

namespace {

void fail(sqlite3_context* ctx, const OraError& e) { raiseInStatement(ctx, e); }

bool isNull(sqlite3_value* v) {
  int t = sqlite3_value_type(v);
  return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

std::string text(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_INTEGER) return numberText(static_cast<int64_t>(sqlite3_value_int64(v)));
  if (sqlite3_value_type(v) == SQLITE_FLOAT) return numberText(sqlite3_value_double(v));
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
           : std::string();
}

int64_t integer(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
  auto d = parseDecimal(text(v));
  if (!d) throw oraError(1722);
  auto i = toInt64(roundPlaces(*d, 0, true));
  return i ? *i : 0;
}

void resultText(sqlite3_context* ctx, const std::string& s) {
  if (s.empty()) return sqlite3_result_null(ctx);
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Character positions (1-based) and byte offsets of UTF-8 text.
size_t byteOfChar(const std::string& s, int64_t pos) {
  size_t i = 0;
  for (int64_t c = 1; c < pos && i < s.size(); ++c) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}
int64_t charOfByte(const std::string& s, size_t byte) {
  int64_t c = 1;
  for (size_t i = 0; i < byte && i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++c;
  return c;
}

// ---------------------------------------------------------------------------------------------
// Regular expressions (Oracle's POSIX syntax with its Perl extensions, read by std::regex as
// ECMAScript, which has both).

std::regex compile(const std::string& pattern, const std::string& flags) {
  auto f = std::regex::ECMAScript;
  for (char c : flags) {
    if (c == 'i') f |= std::regex::icase;
    else if (c == 'c') f &= ~std::regex::icase;
    else if (c == 'm') f |= std::regex::multiline;
    else if (c != 'n' && c != 'x') throw oraError(1760);
  }
  try {
    return std::regex(pattern, f);
  } catch (const std::regex_error& e) {
    switch (e.code()) {
      case std::regex_constants::error_paren:
        throw oraError(12725);
      case std::regex_constants::error_brack:
        throw oraError(12726);
      case std::regex_constants::error_backref:
        throw oraError(12727);
      case std::regex_constants::error_range:
        throw oraError(12728);
      default:
        throw oraError(12722);
    }
  }
}

std::string flagsAt(int argc, sqlite3_value** a, int i) {
  return argc > i && !isNull(a[i]) ? text(a[i]) : std::string();
}

// REGEXP_LIKE(source, pattern [, match]): 1 or 0.
void regexpLike(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  try {
    std::regex re = compile(text(a[1]), flagsAt(argc, a, 2));
    std::string s = text(a[0]);
    sqlite3_result_int(ctx, std::regex_search(s, re) ? 1 : 0);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// The `occurrence`-th match at or after character `position`.
std::optional<std::smatch> nthMatch(const std::string& s, const std::regex& re, int64_t position,
                                    int64_t occurrence) {
  if (position < 1 || occurrence < 1) throw oraError(1428, std::to_string(position < 1 ? position : occurrence));
  size_t from = byteOfChar(s, position);
  auto it = std::sregex_iterator(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), re);
  for (int64_t n = 1; it != std::sregex_iterator(); ++it, ++n)
    if (n == occurrence) return *it;
  return std::nullopt;
}

// REGEXP_SUBSTR(source, pattern [, position [, occurrence [, match [, subexpr]]]])
void regexpSubstr(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  try {
    int64_t pos = argc > 2 ? integer(a[2]) : 1, occ = argc > 3 ? integer(a[3]) : 1;
    int64_t sub = argc > 5 ? integer(a[5]) : 0;
    std::regex re = compile(text(a[1]), flagsAt(argc, a, 4));
    std::string s = text(a[0]);
    auto m = nthMatch(s, re, pos, occ);
    if (!m || sub < 0 || static_cast<size_t>(sub) >= m->size()) return sqlite3_result_null(ctx);
    resultText(ctx, (*m)[static_cast<size_t>(sub)].str());
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// REGEXP_INSTR(source, pattern [, position [, occurrence [, return_option [, match [, subexpr]]]]])
void regexpInstr(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  try {
    int64_t pos = argc > 2 ? integer(a[2]) : 1, occ = argc > 3 ? integer(a[3]) : 1;
    int64_t after = argc > 4 ? integer(a[4]) : 0, sub = argc > 6 ? integer(a[6]) : 0;
    std::regex re = compile(text(a[1]), flagsAt(argc, a, 5));
    std::string s = text(a[0]);
    auto m = nthMatch(s, re, pos, occ);
    if (!m || sub < 0 || static_cast<size_t>(sub) >= m->size()) return sqlite3_result_int(ctx, 0);
    size_t from = byteOfChar(s, pos);
    size_t b = from + static_cast<size_t>(m->position(static_cast<size_t>(sub)));
    if (after) b += static_cast<size_t>(m->length(static_cast<size_t>(sub)));
    sqlite3_result_int64(ctx, charOfByte(s, b));
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// REGEXP_COUNT(source, pattern [, position [, match]])
void regexpCount(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (isNull(a[0]) || isNull(a[1])) return sqlite3_result_null(ctx);
  try {
    int64_t pos = argc > 2 ? integer(a[2]) : 1;
    if (pos < 1) throw oraError(1428, std::to_string(pos));
    std::regex re = compile(text(a[1]), flagsAt(argc, a, 3));
    std::string s = text(a[0]);
    size_t from = byteOfChar(s, pos);
    auto it = std::sregex_iterator(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), re);
    sqlite3_result_int64(ctx, std::distance(it, std::sregex_iterator()));
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// REGEXP_REPLACE(source, pattern [, replacement [, position [, occurrence [, match]]]]):
// occurrence 0 (the default) replaces every match; \1 ... \9 in the replacement are the groups.
void regexpReplace(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (isNull(a[0])) return sqlite3_result_null(ctx);
  if (isNull(a[1])) return sqlite3_result_value(ctx, a[0]);
  try {
    std::string rep = argc > 2 && !isNull(a[2]) ? text(a[2]) : std::string();
    int64_t pos = argc > 3 ? integer(a[3]) : 1, occ = argc > 4 ? integer(a[4]) : 0;
    if (pos < 1 || occ < 0)
      throw oraError(1428, std::to_string(pos < 1 ? pos : occ));
    std::regex re = compile(text(a[1]), flagsAt(argc, a, 5));
    std::string s = text(a[0]);
    size_t from = byteOfChar(s, pos);
    std::string out = s.substr(0, from);
    auto begin = s.cbegin() + static_cast<std::ptrdiff_t>(from);
    size_t last = from;
    int64_t n = 0;
    for (auto it = std::sregex_iterator(begin, s.cend(), re); it != std::sregex_iterator(); ++it) {
      ++n;
      if (occ && n != occ) continue;
      const std::smatch& m = *it;
      size_t at = from + static_cast<size_t>(m.position(0));
      out += s.substr(last, at - last);
      for (size_t i = 0; i < rep.size(); ++i) {
        if (rep[i] == '\\' && i + 1 < rep.size() && rep[i + 1] >= '0' && rep[i + 1] <= '9') {
          size_t g = static_cast<size_t>(rep[i + 1] - '0');
          if (g < m.size()) out += m[g].str();
          ++i;
        } else if (rep[i] == '\\' && i + 1 < rep.size() && rep[i + 1] == '\\') {
          out += '\\';
          ++i;
        } else {
          out += rep[i];
        }
      }
      last = at + static_cast<size_t>(m.length(0));
      if (occ) break;
    }
    out += s.substr(last);
    resultText(ctx, out);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// ---------------------------------------------------------------------------------------------
// EXTRACT(part FROM value), parts as Oracle names them.
void extractPart(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[1])) return sqlite3_result_null(ctx);
  std::string part = text(a[0]);
  auto d = parseIsoDate(text(a[1]));
  if (!d) return fail(ctx, oraError(1858));
  if (part == "YEAR") return sqlite3_result_int(ctx, d->year);
  if (part == "MONTH") return sqlite3_result_int(ctx, d->month);
  if (part == "DAY") return sqlite3_result_int(ctx, d->day);
  if (part == "HOUR") return sqlite3_result_int(ctx, d->hour);
  if (part == "MINUTE") return sqlite3_result_int(ctx, d->minute);
  if (part == "SECOND") {
    if (d->nanos == 0) return sqlite3_result_int(ctx, d->second);
    Decimal s = decimalFromInteger(static_cast<int64_t>(d->second) * 1000000000 + d->nanos);
    s.exponent -= 9;
    std::string t = canonicalText(s);
    return sqlite3_result_double(ctx, std::strtod(t.c_str(), nullptr));
  }
  fail(ctx, oraError(907));
}

// ---------------------------------------------------------------------------------------------
// The bytes Oracle keeps for a value: NUMBER in its base-100 form, DATE in 7 bytes, character
// data in the database character set (one byte a character; two for national character data).

std::vector<int> numberBytes(const Decimal& d) {
  if (d.isZero()) return {128};
  // base-100 digits: pad the digit string so that the point falls between pairs
  int e = d.exponent;
  std::string digits = d.digits;
  if (e % 2 != 0) {
    digits.insert(0, "0");
    ++e;
  }
  if (digits.size() % 2 != 0) digits += "0";
  int exp100 = e / 2;
  std::vector<int> pairs;
  for (size_t i = 0; i < digits.size(); i += 2) pairs.push_back((digits[i] - '0') * 10 + (digits[i + 1] - '0'));
  while (!pairs.empty() && pairs.back() == 0) pairs.pop_back();
  if (pairs.size() > 20) pairs.resize(20);
  std::vector<int> out;
  if (!d.negative) {
    out.push_back(192 + exp100);
    for (int p : pairs) out.push_back(p + 1);
  } else {
    out.push_back(63 - exp100);
    for (int p : pairs) out.push_back(101 - p);
    if (pairs.size() < 20) out.push_back(102);
  }
  return out;
}

std::optional<Decimal> numberArg(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return decimalFromInteger(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return decimalFromDouble(sqlite3_value_double(v));
    default: return parseDecimal(text(v));
  }
}

// The value's bytes for its Oracle type code (1 VARCHAR2, 2 NUMBER, 12 DATE, 23 RAW, 96 CHAR,
// 180 TIMESTAMP); national character data is marked by `national`.
std::vector<int> storedBytes(sqlite3_value* v, int type, bool national) {
  std::vector<int> out;
  if (type == 2) {
    auto d = numberArg(v);
    if (!d) throw oraError(1722);
    return numberBytes(*d);
  }
  if (type == 12 || type == 180) {
    auto d = parseIsoDate(text(v));
    if (!d) throw oraError(1858);
    out = {d->year / 100 + 100, d->year % 100 + 100, d->month, d->day, d->hour + 1, d->minute + 1,
           d->second + 1};
    if (type == 180 && d->nanos) {
      for (int s = 24; s >= 0; s -= 8) out.push_back((d->nanos >> s) & 0xFF);
    }
    return out;
  }
  if (sqlite3_value_type(v) == SQLITE_BLOB) {
    const auto* p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
    for (int i = 0; i < sqlite3_value_bytes(v); ++i) out.push_back(p[i]);
    return out;
  }
  // UTF-8 text: code points, one byte each (ISO-8859-1) or two (national, AL16UTF16)
  std::string s = text(v);
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (len > 1) {
      cp = c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += len;
    if (national) {
      if (cp > 0xFFFF) {
        uint32_t x = cp - 0x10000;
        uint32_t hi = 0xD800 + (x >> 10), lo = 0xDC00 + (x & 0x3FF);
        out.insert(out.end(), {static_cast<int>(hi >> 8), static_cast<int>(hi & 0xFF),
                               static_cast<int>(lo >> 8), static_cast<int>(lo & 0xFF)});
      } else {
        out.push_back(static_cast<int>(cp >> 8));
        out.push_back(static_cast<int>(cp & 0xFF));
      }
    } else {
      out.push_back(static_cast<int>(cp & 0xFF));
    }
  }
  return out;
}

// q_dump(value, type, national [, format]): DUMP, with the type the statement knows.
void dumpValue(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL) return resultText(ctx, "NULL");
  try {
    int type = sqlite3_value_int(a[1]);
    bool national = sqlite3_value_int(a[2]) != 0;
    int64_t fmt = argc > 3 && !isNull(a[3]) ? integer(a[3]) : 10;
    auto bytes = storedBytes(a[0], type, national);
    std::string out = "Typ=" + std::to_string(type) + " Len=" + std::to_string(bytes.size()) + ": ";
    int base = static_cast<int>(fmt % 1000);
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i) out += ",";
      char buf[8];
      if (base == 16) std::snprintf(buf, sizeof buf, "%x", bytes[i]);
      else if (base == 8) std::snprintf(buf, sizeof buf, "%o", bytes[i]);
      else std::snprintf(buf, sizeof buf, "%d", bytes[i]);
      out += buf;
    }
    resultText(ctx, out);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// q_vsize(value, type, national): VSIZE.
void vsizeValue(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0])) return sqlite3_result_null(ctx);
  try {
    sqlite3_result_int64(ctx, static_cast<int64_t>(
                                  storedBytes(a[0], sqlite3_value_int(a[1]), sqlite3_value_int(a[2]) != 0).size()));
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// q_lengthb(value, national): LENGTHB of character data (numbers and dates as their text).
void lengthbValue(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (isNull(a[0])) return sqlite3_result_null(ctx);
  try {
    sqlite3_result_int64(ctx, static_cast<int64_t>(storedBytes(a[0], 1, sqlite3_value_int(a[1]) != 0).size()));
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// ---------------------------------------------------------------------------------------------
// q_listagg(value, separator, key1, desc1, key2, desc2, ...): LISTAGG ... WITHIN GROUP (ORDER BY
// key1 [DESC], ...): the values joined in the keys' order (NULL keys last ascending).

struct ListRow {
  std::string value;
  std::vector<sqlite3_value*> keys;
};

struct ListState {
  std::string separator;
  std::vector<bool> desc;
  std::vector<ListRow> rows;
  ~ListState() {
    for (auto& r : rows)
      for (auto* k : r.keys) sqlite3_value_free(k);
  }
};

int compareValues(sqlite3_value* x, sqlite3_value* y) {
  int tx = sqlite3_value_type(x), ty = sqlite3_value_type(y);
  bool nx = tx == SQLITE_NULL, ny = ty == SQLITE_NULL;
  if (nx || ny) return nx == ny ? 0 : nx ? 1 : -1;
  auto dx = tx == SQLITE_INTEGER || tx == SQLITE_FLOAT ? numberArg(x) : std::optional<Decimal>{};
  auto dy = ty == SQLITE_INTEGER || ty == SQLITE_FLOAT ? numberArg(y) : std::optional<Decimal>{};
  if (dx && !dy && ty == SQLITE_TEXT) dy = parseDecimal(text(y));
  if (dy && !dx && tx == SQLITE_TEXT) dx = parseDecimal(text(x));
  if (dx && dy) return compareDecimal(*dx, *dy);
  std::string a = text(x), b = text(y);
  return a < b ? -1 : a > b ? 1 : 0;
}

void listaggStep(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  auto** slot = static_cast<ListState**>(sqlite3_aggregate_context(ctx, sizeof(ListState*)));
  if (!slot) return sqlite3_result_error_nomem(ctx);
  if (!*slot) {
    *slot = new ListState();
    (*slot)->separator = isNull(a[1]) ? std::string() : text(a[1]);
    for (int i = 3; i < argc; i += 2) (*slot)->desc.push_back(sqlite3_value_int(a[i]) != 0);
  }
  if (isNull(a[0])) return;
  ListRow r;
  r.value = text(a[0]);
  for (int i = 2; i < argc; i += 2) r.keys.push_back(sqlite3_value_dup(a[i]));
  (*slot)->rows.push_back(std::move(r));
}

void listaggFinal(sqlite3_context* ctx) {
  auto** slot = static_cast<ListState**>(sqlite3_aggregate_context(ctx, 0));
  std::unique_ptr<ListState> st(slot ? *slot : nullptr);
  if (!st || st->rows.empty()) return sqlite3_result_null(ctx);
  std::stable_sort(st->rows.begin(), st->rows.end(), [&](const ListRow& x, const ListRow& y) {
    for (size_t k = 0; k < x.keys.size(); ++k) {
      int c = compareValues(x.keys[k], y.keys[k]);
      // descending: values reversed, NULLs first (Oracle's default)
      if (st->desc[k]) c = -c;
      if (c) return c < 0;
    }
    return false;
  });
  std::string out;
  for (size_t i = 0; i < st->rows.size(); ++i) {
    if (i) out += st->separator;
    out += st->rows[i].value;
  }
  if (out.size() > 4000) return fail(ctx, oraError(1489));
  resultText(ctx, out);
}

}  // namespace

void registerMoreFunctions(sqlite3* db) {
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  for (int n = 2; n <= 3; ++n)
    sqlite3_create_function_v2(db, "REGEXP_LIKE", n, det, nullptr, regexpLike, nullptr, nullptr, nullptr);
  for (int n = 2; n <= 6; ++n)
    sqlite3_create_function_v2(db, "REGEXP_SUBSTR", n, det, nullptr, regexpSubstr, nullptr, nullptr, nullptr);
  for (int n = 2; n <= 7; ++n)
    sqlite3_create_function_v2(db, "REGEXP_INSTR", n, det, nullptr, regexpInstr, nullptr, nullptr, nullptr);
  for (int n = 2; n <= 4; ++n)
    sqlite3_create_function_v2(db, "REGEXP_COUNT", n, det, nullptr, regexpCount, nullptr, nullptr, nullptr);
  for (int n = 2; n <= 6; ++n)
    sqlite3_create_function_v2(db, "REGEXP_REPLACE", n, det, nullptr, regexpReplace, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "EXTRACT", 2, det, nullptr, extractPart, nullptr, nullptr, nullptr);
  for (int n = 3; n <= 4; ++n)
    sqlite3_create_function_v2(db, "q_dump", n, det, nullptr, dumpValue, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_vsize", 3, det, nullptr, vsizeValue, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_lengthb", 2, det, nullptr, lengthbValue, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_listagg", -1, SQLITE_UTF8, nullptr, nullptr, listaggStep,
                             listaggFinal, nullptr);
}

}  // namespace engine::detail
