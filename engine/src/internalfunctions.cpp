#include "internalfunctions.h"
#include "morefuncs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "errors.h"
#include "oraclefunctions.h"
#include "oranumber.h"
#include "sqlerrors.h"
#include "sqlite_util.h"
#include "transcendental.h"

namespace engine::detail {

namespace {

const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void put(std::string& out, uint64_t v, int chars) {
  std::string part(static_cast<size_t>(chars), 'A');
  for (int i = chars - 1; i >= 0; --i) {
    part[static_cast<size_t>(i)] = kAlphabet[v & 63];
    v >>= 6;
  }
  out += part;
}

std::optional<uint64_t> get(const std::string& s, size_t from, int chars) {
  uint64_t v = 0;
  for (int i = 0; i < chars; ++i) {
    const char* p = std::strchr(kAlphabet, s[from + static_cast<size_t>(i)]);
    if (!p || !*p) return std::nullopt;
    v = (v << 6) | static_cast<uint64_t>(p - kAlphabet);
  }
  return v;
}

void fail(sqlite3_context* ctx, const OraError& e) { raiseInStatement(ctx, e); }

std::string argText(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
           : std::string();
}

// A numeric argument as a Decimal; ORA-01722 for text that is no number.
Decimal argDecimal(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return decimalFromInteger(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
      auto d = decimalFromDouble(sqlite3_value_double(v));
      if (!d) throw oraError(1722);
      return *d;
    }
    default: {
      auto d = parseDecimal(argText(v));
      if (!d) throw oraError(1722);
      return *d;
    }
  }
}

void resultDecimal(sqlite3_context* ctx, const Decimal& d) {
  if (auto i = toInt64(d)) {
    sqlite3_result_int64(ctx, *i);
    return;
  }
  if (d.digits.size() <= 15) {
    sqlite3_result_double(ctx, toDouble(d));
    return;
  }
  // beyond a double's 15 digits: the exact decimal text (columns of numbers keep it as it is)
  std::string t = canonicalText(d);
  sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

void qDiv(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  try {
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
      int64_t x = sqlite3_value_int64(a[0]), y = sqlite3_value_int64(a[1]);
      if (y == 0) throw oraError(1476);
      if (!(x == INT64_MIN && y == -1) && x % y == 0) {
        sqlite3_result_int64(ctx, x / y);
        return;
      }
    }
    auto d = divDecimal(argDecimal(a[0]), argDecimal(a[1]));
    if (!d) throw oraError(1476);
    resultDecimal(ctx, *d);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// q_add, q_sub, q_mul: exact decimal + - *, 64-bit integers added at machine speed.
template <int Op>
void qArith(sqlite3_context* ctx, int, sqlite3_value** a) {
  int ta = sqlite3_value_type(a[0]), tb = sqlite3_value_type(a[1]);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
    int64_t x = sqlite3_value_int64(a[0]), y = sqlite3_value_int64(a[1]), r = 0;
    bool over = Op == 0 ? __builtin_add_overflow(x, y, &r)
                : Op == 1 ? __builtin_sub_overflow(x, y, &r)
                          : __builtin_mul_overflow(x, y, &r);
    if (!over) {
      sqlite3_result_int64(ctx, r);
      return;
    }
  }
  try {
    Decimal x = argDecimal(a[0]), y = argDecimal(a[1]);
    resultDecimal(ctx, Op == 0 ? addDecimal(x, y) : Op == 1 ? subDecimal(x, y) : mulDecimal(x, y));
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

void qNeg(sqlite3_context* ctx, int, sqlite3_value** a) {
  int t = sqlite3_value_type(a[0]);
  if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (t == SQLITE_INTEGER && sqlite3_value_int64(a[0]) != INT64_MIN)
    return sqlite3_result_int64(ctx, -sqlite3_value_int64(a[0]));
  if (t == SQLITE_FLOAT) return sqlite3_result_double(ctx, -sqlite3_value_double(a[0]));
  try {
    Decimal d = argDecimal(a[0]);
    if (!d.isZero()) d.negative = !d.negative;
    resultDecimal(ctx, d);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// q_num(x): Oracle's implicit conversion of a value to NUMBER (ORA-01722 when it does not convert).
void qNum(sqlite3_context* ctx, int, sqlite3_value** a) {
  int t = sqlite3_value_type(a[0]);
  if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_result_value(ctx, a[0]);
  if (t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(a[0]) == 0))
    return sqlite3_result_null(ctx);
  try {
    if (t == SQLITE_BLOB) throw oraError(932, "NUMBER", "BINARY");
    resultDecimal(ctx, argDecimal(a[0]));
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// Two numbers compared exactly: -1, 0, 1. 64-bit integers and doubles (values of at most 15
// digits) compare at machine speed, the exact decimal texts beyond those in decimal.
int compareNumbers(sqlite3_value* x, sqlite3_value* y) {
  int tx = sqlite3_value_type(x), ty = sqlite3_value_type(y);
  if (tx == SQLITE_INTEGER && ty == SQLITE_INTEGER) {
    int64_t a = sqlite3_value_int64(x), b = sqlite3_value_int64(y);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  constexpr int64_t exact = int64_t(1) << 53;  // integers a double holds exactly
  bool fx = tx == SQLITE_FLOAT || (tx == SQLITE_INTEGER && std::llabs(sqlite3_value_int64(x)) < exact);
  bool fy = ty == SQLITE_FLOAT || (ty == SQLITE_INTEGER && std::llabs(sqlite3_value_int64(y)) < exact);
  if (fx && fy) {
    double a = sqlite3_value_double(x), b = sqlite3_value_double(y);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  return compareDecimal(argDecimal(x), argDecimal(y));
}

// q_cmp(a, b): compareNumbers, NULL when either is NULL (range conditions on numbers that may
// be decimal texts).
void qCmp(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  try {
    sqlite3_result_int(ctx, compareNumbers(a[0], a[1]));
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// q_min(x), q_max(x): MIN and MAX of numbers, exact.
template <bool Max>
void minMaxStep(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL) return;
  auto** slot = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, sizeof(sqlite3_value*)));
  if (!slot) return sqlite3_result_error_nomem(ctx);
  try {
    if (*slot) {
      int c = compareNumbers(a[0], *slot);
      if (Max ? c <= 0 : c >= 0) return;
      sqlite3_value_free(*slot);
    }
    *slot = sqlite3_value_dup(a[0]);
    if (!*slot) sqlite3_result_error_nomem(ctx);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

void minMaxFinal(sqlite3_context* ctx) {
  auto** slot = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, 0));
  if (!slot || !*slot) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, *slot);
  sqlite3_value_free(*slot);
  *slot = nullptr;
}

// q_ord(x), q_ordx(x): the two sort keys of a number. The first is the value itself for numbers
// SQLite holds (64-bit integers, doubles of at most 15 digits) and the nearest double for the
// exact decimal texts beyond those; the second orders exactly among values whose first keys tie.
void qOrd(sqlite3_context* ctx, int, sqlite3_value** a) {
  int t = sqlite3_value_type(a[0]);
  if (t != SQLITE_TEXT) return sqlite3_result_value(ctx, a[0]);
  auto d = parseDecimal(argText(a[0]));
  if (!d) return sqlite3_result_value(ctx, a[0]);
  sqlite3_result_double(ctx, toDouble(*d));
}

void qOrdx(sqlite3_context* ctx, int, sqlite3_value** a) {
  // integers and doubles of at most 15 digits are ordered exactly by the first key
  if (sqlite3_value_type(a[0]) != SQLITE_TEXT) return sqlite3_result_null(ctx);
  std::optional<Decimal> d = parseDecimal(argText(a[0]));
  if (!d) return sqlite3_result_null(ctx);
  std::string k = orderKey(*d);
  sqlite3_result_text(ctx, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
}

// SUM and AVG, exact: 64-bit integers summed in 128 bits, doubles (which hold decimals of at
// most 15 digits) as 128-bit multiples of a power of ten, everything else in decimal.
struct SumState {
  int64_t count = 0;
  __int128 whole = 0;  // the integers
  __int128 scaled = 0;  // the doubles, in units of 10^-scale
  int scale = 0;
  Decimal* rest = nullptr;  // the others, and what 128 bits no longer hold
};

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15};

// The decimal a double stands for, as m × 10^-k with |m| < 10^15, when k <= 15 does it.
bool scaledOf(double x, int64_t* m, int* k) {
  for (int i = 0; i <= 15; ++i) {
    double y = x * kPow10[i];
    if (std::fabs(y) >= 1e15) return false;
    double r = std::nearbyint(y);
    if (r / kPow10[i] == x) {
      *m = static_cast<int64_t>(r);
      *k = i;
      return true;
    }
  }
  return false;
}

bool addScaledDouble(SumState* st, double x) {
  int64_t m;
  int k;
  if (!scaledOf(x, &m, &k)) return false;
  __int128 v = m;
  while (st->scale < k) {
    if (__builtin_mul_overflow(st->scaled, static_cast<__int128>(10), &st->scaled)) return false;
    ++st->scale;
  }
  for (int i = k; i < st->scale; ++i)
    if (__builtin_mul_overflow(v, static_cast<__int128>(10), &v)) return false;
  return !__builtin_add_overflow(st->scaled, v, &st->scaled);
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** a) {
  int t = sqlite3_value_type(a[0]);
  if (t == SQLITE_NULL) return;
  // SQLite's aggregate memory is not aligned for 128-bit integers: it holds a pointer
  auto** slot = static_cast<SumState**>(sqlite3_aggregate_context(ctx, sizeof(SumState*)));
  if (!slot) return sqlite3_result_error_nomem(ctx);
  if (!*slot) *slot = new SumState();
  SumState* st = *slot;
  ++st->count;
  if (t == SQLITE_INTEGER) {
    __int128 v = sqlite3_value_int64(a[0]);
    if (!__builtin_add_overflow(st->whole, v, &st->whole)) return;
  } else if (t == SQLITE_FLOAT) {
    SumState saved = *st;
    if (addScaledDouble(st, sqlite3_value_double(a[0]))) return;
    *st = saved;
  }
  try {
    if (t == SQLITE_TEXT && sqlite3_value_bytes(a[0]) == 0) {
      --st->count;
      return;
    }
    Decimal d = argDecimal(a[0]);
    if (!st->rest) st->rest = new Decimal();
    *st->rest = addDecimal(*st->rest, d);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

// The total so far (and the state kept: a window goes on from it).
Decimal sumTotal(const SumState& st) {
  Decimal total = decimalFromInt128(st.whole);
  if (st.scaled != 0) {
    Decimal part = decimalFromInt128(st.scaled);
    part.exponent -= st.scale;
    total = addDecimal(total, part);
  }
  if (st.rest) total = addDecimal(total, *st.rest);
  return total;
}

template <bool Avg>
void sumResult(sqlite3_context* ctx, const SumState* st) {
  if (!st || st->count == 0) return sqlite3_result_null(ctx);
  try {
    Decimal total = sumTotal(*st);
    if (Avg) total = *divDecimal(total, decimalFromInteger(st->count));
    resultDecimal(ctx, total);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

template <bool Avg>
void sumValue(sqlite3_context* ctx) {
  auto** slot = static_cast<SumState**>(sqlite3_aggregate_context(ctx, 0));
  sumResult<Avg>(ctx, slot ? *slot : nullptr);
}

template <bool Avg>
void sumFinal(sqlite3_context* ctx) {
  auto** slot = static_cast<SumState**>(sqlite3_aggregate_context(ctx, 0));
  std::unique_ptr<SumState> owned(slot ? *slot : nullptr);
  if (slot) *slot = nullptr;
  sumResult<Avg>(ctx, owned.get());
  if (owned) delete owned->rest;
}

// A row leaving a window frame.
void sumInverse(sqlite3_context* ctx, int, sqlite3_value** a) {
  int t = sqlite3_value_type(a[0]);
  if (t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(a[0]) == 0)) return;
  auto** slot = static_cast<SumState**>(sqlite3_aggregate_context(ctx, 0));
  if (!slot || !*slot) return;
  SumState* st = *slot;
  --st->count;
  if (t == SQLITE_INTEGER) {
    __int128 v = sqlite3_value_int64(a[0]);
    if (!__builtin_sub_overflow(st->whole, v, &st->whole)) return;
  }
  try {
    Decimal d = argDecimal(a[0]);
    if (!st->rest) st->rest = new Decimal();
    *st->rest = subDecimal(*st->rest, d);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

void qRowid(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string r = encodeRowid(sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]));
  sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

void qRowidDecode(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  try {
    auto r = decodeRowid(sqlite3_value_int64(a[0]), argText(a[1]));
    if (r) sqlite3_result_int64(ctx, *r);
    else sqlite3_result_null(ctx);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

std::string upperMonth(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// A date text in the forms a user types: ISO, or DD-MON-RR / DD-MON-YYYY.
std::optional<DateTime> readDate(const std::string& t) {
  if (auto d = parseIsoDate(t)) return d;
  static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  size_t d1 = t.find('-'), d2 = t.find('-', d1 + 1);
  if (d1 == std::string::npos || d2 == std::string::npos) return std::nullopt;
  std::string dd = t.substr(0, d1), mon = upperMonth(t.substr(d1 + 1, d2 - d1 - 1)),
              yy = t.substr(d2 + 1);
  if (dd.empty() || dd.size() > 2 || yy.empty() || yy.size() > 4) return std::nullopt;
  for (char c : dd + yy)
    if (c < '0' || c > '9') return std::nullopt;
  int m = 0;
  for (int i = 0; i < 12; ++i)
    if (mon == months[i]) m = i + 1;
  if (!m) return std::nullopt;
  DateTime d;
  d.day = std::stoi(dd);
  d.month = m;
  d.year = std::stoi(yy);
  if (yy.size() <= 2) d.year += d.year < 50 ? 2000 : 1900;
  static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.day < 1 || d.day > mdays[m - 1]) return std::nullopt;
  return d;
}

std::string toHex(const std::string& bytes) {
  static const char* h = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += h[c >> 4];
    out += h[c & 15];
  }
  return out;
}

std::optional<std::string> fromHex(const std::string& t) {
  std::string out;
  std::string s = t.size() % 2 ? "0" + t : t;
  for (size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = s[i + static_cast<size_t>(k)];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    out += static_cast<char>(v);
  }
  return out;
}

// q_store(value, kind, length, precision, scale, column): a value on its way into a column of
// that type, converted and checked as Oracle converts and checks it.
void qStore(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (auto* state = static_cast<SessionState*>(sqlite3_user_data(ctx)); state && state->cancel.fired()) {
    fail(ctx, oraError(1013));
    return;
  }
  sqlite3_value* v = a[0];
  int vt = sqlite3_value_type(v);
  std::string kind = argText(a[1]);
  int64_t len = sqlite3_value_int64(a[2]);
  bool hasPrec = sqlite3_value_type(a[3]) != SQLITE_NULL;
  bool hasScale = sqlite3_value_type(a[4]) != SQLITE_NULL;
  int64_t prec = sqlite3_value_int64(a[3]);
  int64_t scale = sqlite3_value_int64(a[4]);
  if (vt == SQLITE_NULL || (vt == SQLITE_TEXT && sqlite3_value_bytes(v) == 0)) {
    sqlite3_result_null(ctx);
    return;
  }
  try {
    if (kind == "N" || kind == "F" || kind == "BD") {
      if (vt == SQLITE_BLOB) throw oraError(932, "NUMBER", "BINARY");
      Decimal d = argDecimal(v);
      if (kind == "N") {
        if (hasScale) d = roundPlaces(d, static_cast<int>(scale));
        // NUMBER(p[,s]) keeps 38 digits; NUMBER alone what the type holds (39 or 40)
        d = hasPrec ? roundSignificant(d, 38) : roundToNumber(d);
        if (hasPrec && !d.isZero()) {
          int64_t intDigits = d.exponent;
          if (intDigits > prec - (hasScale ? scale : 0)) throw oraError(1438);
        }
      } else if (kind == "F") {
        int digits = hasPrec ? static_cast<int>(std::ceil(static_cast<double>(prec) * 0.30103)) : 38;
        d = roundSignificant(d, digits < 1 ? 1 : digits);
      }
      resultDecimal(ctx, d);
      return;
    }
    if (kind == "D" || kind == "T") {
      if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) throw oraError(932, "DATE", "NUMBER");
      std::string t = argText(v);
      auto d = readDate(t);
      if (!d) throw oraError(1861);
      std::string out = formatIsoDate(*d, kind == "T" && d->nanos != 0);
      sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
      return;
    }
    if (kind == "R" || kind == "B") {
      std::string bytes;
      if (vt == SQLITE_BLOB) {
        const void* p = sqlite3_value_blob(v);
        bytes.assign(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)));
      } else if (vt == SQLITE_TEXT) {
        auto b = fromHex(argText(v));
        if (!b) throw oraError(1465);
        bytes = *b;
      } else {
        throw oraError(932, "BINARY", "NUMBER");
      }
      if (kind == "R" && static_cast<int64_t>(bytes.size()) > len)
        throw oraError(12899, std::vector<std::string>{argText(a[5]), std::to_string(bytes.size()),
                                                       std::to_string(len)});
      sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      return;
    }
    // character data
    std::string t;
    if (vt == SQLITE_INTEGER) t = numberText(static_cast<int64_t>(sqlite3_value_int64(v)));
    else if (vt == SQLITE_FLOAT) t = numberText(sqlite3_value_double(v));
    else if (vt == SQLITE_BLOB) {
      const void* p = sqlite3_value_blob(v);
      t = toHex(std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))));
    } else t = argText(v);
    if (kind == "X") {
      sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      return;
    }
    size_t chars = 0;
    uint32_t maxCode = 0;
    if (!scanUtf8(t, &chars, &maxCode)) throw oraError(12713);
    bool national = kind[0] == 'N';
    if (!national && maxCode > 0xFF) throw oraError(12713);
    bool bounded = kind != "L" && kind != "NL";
    if (bounded && static_cast<int64_t>(chars) > len)
      throw oraError(12899, std::vector<std::string>{argText(a[5]), std::to_string(chars),
                                                     std::to_string(len)});
    if ((kind == "C" || kind == "Cc" || kind == "NC") && static_cast<int64_t>(chars) < len)
      t.append(static_cast<size_t>(len) - chars, ' ');
    sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

void qNextval(sqlite3_context* ctx, int, sqlite3_value** a) {
  auto* state = static_cast<SessionState*>(sqlite3_user_data(ctx));
  sqlite3* db = sqlite3_context_db_handle(ctx);
  int64_t id = sqlite3_value_int64(a[0]);
  try {
    if (!state) throw oraError(2287);
    SeqState s = loadSequence(db, id);
    Stmt n(db, "SELECT name FROM q_objects WHERE obj_id = ?1");
    n.bind(1, id);
    std::string name = n.step() ? n.text(0) : "";
    i128 v = drawNext(s, name);
    saveSequence(db, id, s);
    state->moved[id] = s;
    state->currval[id] = v;
    std::string t = i128Text(v);
    if (v >= INT64_MIN && v <= INT64_MAX) sqlite3_result_int64(ctx, static_cast<int64_t>(v));
    else sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  } catch (const OraError& e) {
    fail(ctx, e);
  }
}

void qCurrval(sqlite3_context* ctx, int, sqlite3_value** a) {
  auto* state = static_cast<SessionState*>(sqlite3_user_data(ctx));
  int64_t id = sqlite3_value_int64(a[0]);
  if (!state || !state->currval.count(id)) {
    fail(ctx, oraError(8002, argText(a[1])));
    return;
  }
  i128 v = state->currval[id];
  std::string t = i128Text(v);
  if (v >= INT64_MIN && v <= INT64_MAX) sqlite3_result_int64(ctx, static_cast<int64_t>(v));
  else sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool scanUtf8(const std::string& s, size_t* chars, uint32_t* maxCode) {
  size_t n = 0;
  uint32_t mx = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int extra;
    if (c < 0x80) cp = c, extra = 0;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, extra = 3;
    else return false;
    if (extra && i + static_cast<size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    ++n;
    if (cp > mx) mx = cp;
  }
  *chars = n;
  *maxCode = mx;
  return true;
}

std::string encodeRowid(int64_t objId, int64_t rowid) {
  std::string out;
  uint64_t r = static_cast<uint64_t>(rowid);
  put(out, static_cast<uint64_t>(objId), 6);
  put(out, 4, 3);
  put(out, r >> 18, 6);
  put(out, r & 0x3FFFF, 3);
  return out;
}

std::optional<int64_t> decodeRowid(int64_t objId, const std::string& t) {
  if (t.size() != 18) throw oraError(1410);
  auto obj = get(t, 0, 6), file = get(t, 6, 3), block = get(t, 9, 6), row = get(t, 15, 3);
  if (!obj || !file || !block || !row) throw oraError(1410);
  if (static_cast<int64_t>(*obj) != objId || *file != 4) return std::nullopt;
  return static_cast<int64_t>((*block << 18) | *row);
}

namespace {
int cancelCheck(void* p) {
  auto* w = static_cast<const CancelWatch*>(p);
  if (!w->fired()) return 0;
  // SQLite answers an interrupted statement that writes by rolling back the whole transaction
  for (sqlite3_stmt* st = sqlite3_next_stmt(w->db, nullptr); st; st = sqlite3_next_stmt(w->db, st))
    if (sqlite3_stmt_busy(st) && !sqlite3_stmt_readonly(st)) return 0;
  return 1;
}
}  // namespace

void watchForCancel(sqlite3* db, CancelWatch* watch) {
  watch->db = db;
  sqlite3_progress_handler(db, 1000, cancelCheck, watch);
}

void registerEngineFunctions(sqlite3* db, SessionState* state) {
  registerMoreFunctions(db);
  int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(db, "q_div", 2, det, nullptr, qDiv, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_add", 2, det, nullptr, qArith<0>, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_sub", 2, det, nullptr, qArith<1>, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_mul", 2, det, nullptr, qArith<2>, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_neg", 1, det, nullptr, qNeg, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_num", 1, det, nullptr, qNum, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_ord", 1, det, nullptr, qOrd, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_cmp", 2, det, nullptr, qCmp, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_min", 1, det, nullptr, nullptr, minMaxStep<false>, minMaxFinal,
                             nullptr);
  sqlite3_create_function_v2(db, "q_max", 1, det, nullptr, nullptr, minMaxStep<true>, minMaxFinal,
                             nullptr);
  sqlite3_create_function_v2(db, "q_ordx", 1, det, nullptr, qOrdx, nullptr, nullptr, nullptr);
  sqlite3_create_window_function(db, "q_sum", 1, SQLITE_UTF8, nullptr, sumStep, sumFinal<false>,
                                 sumValue<false>, sumInverse, nullptr);
  sqlite3_create_window_function(db, "q_avg", 1, SQLITE_UTF8, nullptr, sumStep, sumFinal<true>,
                                 sumValue<true>, sumInverse, nullptr);
  sqlite3_create_function_v2(db, "q_rowid", 2, det, nullptr, qRowid, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "q_rowid_decode", 2, det, nullptr, qRowidDecode, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(db, "q_store", 6, det, state, qStore, nullptr, nullptr, nullptr);
  registerRaise(db);
  sqlite3_create_function_v2(db, "q_nextval", 1, SQLITE_UTF8, state, qNextval, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(db, "q_currval", 2, SQLITE_UTF8, state, qCurrval, nullptr, nullptr,
                             nullptr);
}

}  // namespace engine::detail
