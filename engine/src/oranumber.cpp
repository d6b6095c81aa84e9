#include "oranumber.h"

#include <gmp.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "errors.h"

namespace engine::detail {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Removes leading zeros (adjusting the exponent) and trailing zeros.
Decimal normalize(bool negative, std::string digits, long long exponent) {
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  exponent -= static_cast<long long>(lead);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  Decimal d;
  if (digits.empty()) return d;
  d.negative = negative;
  d.digits = std::move(digits);
  // Oracle's range ends near 1E126 and 1E-130; far beyond that nothing is meaningful, keep ints.
  if (exponent > 100000) exponent = 100000;
  if (exponent < -100000) return Decimal{};
  d.exponent = static_cast<int>(exponent);
  return d;
}

// Keeps the first `keep` digits of d, rounding half away from zero (or truncating).
Decimal keepDigits(const Decimal& d, long long keep, bool truncate) {
  if (d.isZero() || keep >= static_cast<long long>(d.digits.size())) return d;
  if (keep < 0) return Decimal{};
  bool up = !truncate && d.digits[static_cast<size_t>(keep)] >= '5';
  std::string digits = d.digits.substr(0, static_cast<size_t>(keep));
  long long exponent = d.exponent;
  if (up) {
    long long i = keep - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
      digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
      ++exponent;
    }
  }
  return normalize(d.negative, std::move(digits), exponent);
}

std::string fixedText(const Decimal& d, bool leadingZero) {
  if (d.isZero()) return "0";
  std::string out;
  if (d.negative) out += '-';
  const long long n = static_cast<long long>(d.digits.size());
  if (d.exponent <= 0) {
    if (leadingZero) out += '0';
    out += '.';
    out.append(static_cast<size_t>(-d.exponent), '0');
    out += d.digits;
  } else if (d.exponent >= n) {
    out += d.digits;
    out.append(static_cast<size_t>(d.exponent - n), '0');
  } else {
    out.append(d.digits, 0, static_cast<size_t>(d.exponent));
    out += '.';
    out.append(d.digits, static_cast<size_t>(d.exponent), std::string::npos);
  }
  return out;
}

std::string exponentText(int e) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  return buf;
}

// The scientific form filling kMaxNumberTextLength characters: "1.2345...E+45".
std::string scientificText(const Decimal& d) {
  Decimal r = d;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int e = r.exponent - 1;
    const int room = kMaxNumberTextLength - (d.negative ? 1 : 0) - 2 -
                     static_cast<int>(exponentText(e).size());
    Decimal rounded = keepDigits(d, room + 1, false);
    if (rounded.exponent != r.exponent) {  // a carry changed the exponent; measure again
      r = rounded;
      continue;
    }
    std::string out;
    if (d.negative) out += '-';
    out += rounded.digits[0];
    out += '.';
    std::string rest = rounded.digits.substr(1);
    rest.append(static_cast<size_t>(room) - rest.size(), '0');
    out += rest;
    out += exponentText(e);
    return out;
  }
  return fixedText(d, false);  // not reached
}

}  // namespace

std::optional<Decimal> parseDecimal(std::string_view text) {
  size_t i = 0, end = text.size();
  while (i < end && isBlank(text[i])) ++i;
  while (end > i && isBlank(text[end - 1])) --end;
  if (i == end) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  std::string digits;
  long long intDigits = 0;
  bool point = false, any = false;
  for (; i < end; ++i) {
    char c = text[i];
    if (isDigit(c)) {
      digits += c;
      if (!point) ++intDigits;
      any = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  long long exp = 0;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNeg = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      expNeg = text[i] == '-';
      ++i;
    }
    bool expAny = false;
    for (; i < end && isDigit(text[i]); ++i) {
      if (exp < 1000000) exp = exp * 10 + (text[i] - '0');
      expAny = true;
    }
    if (!expAny) return std::nullopt;
    if (expNeg) exp = -exp;
  }
  if (i != end) return std::nullopt;
  return normalize(negative, std::move(digits), intDigits + exp);
}

Decimal decimalFromInteger(int64_t value) { return decimalFromInt128(value); }

Decimal decimalFromInt128(__int128 value) {
  bool negative = value < 0;
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1
                                 : static_cast<unsigned __int128>(value);
  std::string rev;
  while (u > 0) {
    rev += static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  }
  std::string digits(rev.rbegin(), rev.rend());
  long long n = static_cast<long long>(digits.size());
  return normalize(negative, std::move(digits), n);
}

std::optional<Decimal> decimalFromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == std::trunc(value) && std::fabs(value) < 9.2e18) {
    return decimalFromInteger(static_cast<int64_t>(value));
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  return parseDecimal(buf);
}

Decimal roundSignificant(const Decimal& d, int digits) { return keepDigits(d, digits, false); }

Decimal roundPlaces(const Decimal& d, int places, bool truncate) {
  if (d.isZero()) return d;
  long long keep = static_cast<long long>(d.exponent) + places;
  if (keep == 0 && !truncate && d.digits[0] >= '5') {
    // Rounds up to one unit of the last kept place.
    return normalize(d.negative, "1", static_cast<long long>(d.exponent) + 1);
  }
  return keepDigits(d, keep, truncate);
}

int compareDecimal(const Decimal& a, const Decimal& b) {
  auto sign = [](const Decimal& d) { return d.isZero() ? 0 : (d.negative ? -1 : 1); };
  int sa = sign(a), sb = sign(b);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  int mag;
  if (a.exponent != b.exponent) {
    mag = a.exponent < b.exponent ? -1 : 1;
  } else {
    int c = a.digits.compare(b.digits);
    mag = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return sa < 0 ? -mag : mag;
}

std::optional<__int128> toInt128(const Decimal& d) {
  if (d.isZero()) return 0;
  if (d.exponent < static_cast<int>(d.digits.size()) || d.exponent > 39) return std::nullopt;
  unsigned __int128 u = 0;
  const unsigned __int128 limit =
      static_cast<unsigned __int128>(std::numeric_limits<__int128>::max()) + (d.negative ? 1 : 0);
  for (int i = 0; i < d.exponent; ++i) {
    int digit = i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(i)] - '0' : 0;
    if (u > (limit - static_cast<unsigned>(digit)) / 10) return std::nullopt;
    u = u * 10 + static_cast<unsigned>(digit);
  }
  if (d.negative) {
    if (u == static_cast<unsigned __int128>(std::numeric_limits<__int128>::max()) + 1) {
      return std::numeric_limits<__int128>::min();
    }
    return -static_cast<__int128>(u);
  }
  return static_cast<__int128>(u);
}

std::optional<int64_t> toInt64(const Decimal& d) {
  auto v = toInt128(d);
  if (!v || *v > std::numeric_limits<int64_t>::max() || *v < std::numeric_limits<int64_t>::min()) {
    return std::nullopt;
  }
  return static_cast<int64_t>(*v);
}

double toDouble(const Decimal& d) {
  if (d.isZero()) return 0.0;
  std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
  return std::strtod(text.c_str(), nullptr);
}

std::string toCharTM(const Decimal& value) {
  Decimal d = roundSignificant(value, kMaxNumberDigits);
  if (d.isZero()) return "0";
  std::string fixed = fixedText(d, false);
  if (static_cast<int>(fixed.size()) <= kMaxNumberTextLength) return fixed;
  // all 40 digits of a fraction below one in fixed notation (TO_CHAR(1/3))
  if (d.exponent <= 0 && -d.exponent + static_cast<int>(d.digits.size()) <= kMaxNumberDigits) return fixed;

  // Too long: either round the fraction so that the text fits, or go scientific, whichever keeps
  // more of the value's significant digits.
  const int sign = d.negative ? 1 : 0;
  const int intDigits = d.exponent > 0 ? d.exponent : 0;
  std::string sci = scientificText(d);
  if (intDigits + sign <= kMaxNumberTextLength) {
    int places = kMaxNumberTextLength - sign - intDigits - 1;
    if (places < 0) places = 0;
    // Digit positions the rounded fixed form keeps from the first significant digit on.
    const int positions = places + d.exponent;
    const int sciDigits = static_cast<int>(sci.find('E')) - 1 - sign;
    Decimal r = roundPlaces(d, places);
    std::string candidate = fixedText(r, false);
    if (positions >= sciDigits && static_cast<int>(candidate.size()) <= kMaxNumberTextLength) {
      return candidate;
    }
  }
  return sci;
}

std::string numberText(int64_t value) { return toCharTM(decimalFromInteger(value)); }

namespace {
// The text of a fraction of moderate size, written straight from its 15 significant digits:
// what toCharTM gives for decimalFromDouble's value (the digits of "%.14e", trailing zeros
// dropped, in fixed notation without a leading zero), without the steps between. False outside
// the sizes where the fixed form is sure to fit in kMaxNumberTextLength.
bool fastFractionText(double value, std::string& out) {
  const double a = std::fabs(value);
  if (!(a >= 1e-20 && a < 1e24)) return false;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  if (r.ec != std::errc() || buf[1] != '.') return false;
  // d.dddddddddddddde[+-]XX
  char digits[15];
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf + 2, 14);
  const char* e = buf + 16;
  if (e + 2 >= r.ptr || *e != 'e') return false;
  // the exponent's digits end where to_chars stopped: the buffer holds no terminating NUL
  int power = 0;
  const char* digitsFrom = e + 1 + (e[1] == '+' || e[1] == '-');
  if (std::from_chars(digitsFrom, r.ptr, power).ptr != r.ptr) return false;
  const int exponent = (e[1] == '-' ? -power : power) + 1;  // the point's place after the first digit
  int n = 15;
  while (n > 0 && digits[n - 1] == '0') --n;
  if (n == 0) return false;
  char text[64];
  char* p = text;
  if (value < 0) *p++ = '-';
  if (exponent <= 0) {
    *p++ = '.';
    for (int i = 0; i < -exponent; ++i) *p++ = '0';
    std::memcpy(p, digits, size_t(n));
    p += n;
  } else if (exponent >= n) {
    std::memcpy(p, digits, size_t(n));
    p += n;
    for (int i = n; i < exponent; ++i) *p++ = '0';
  } else {
    std::memcpy(p, digits, size_t(exponent));
    p += exponent;
    *p++ = '.';
    std::memcpy(p, digits + exponent, size_t(n - exponent));
    p += n - exponent;
  }
  out.assign(text, size_t(p - text));
  return true;
}
}  // namespace

std::string numberText(double value) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  std::string out;
  if (value != std::trunc(value) && fastFractionText(value, out)) return out;
  return toCharTM(*decimalFromDouble(value));
}

std::optional<std::string> numberText(std::string_view decimalText) {
  auto d = parseDecimal(decimalText);
  if (!d) return std::nullopt;
  return toCharTM(*d);
}

std::string canonicalText(const Decimal& d) { return fixedText(d, true); }

std::optional<std::string> canonicalDecimal(std::string_view text) {
  auto d = parseDecimal(text);
  if (!d) return std::nullopt;
  return canonicalText(*d);
}

namespace {

// An integer coefficient and a power of ten: value = coef × 10^scale.
struct Scaled {
  mpz_t coef;
  long long scale = 0;
  Scaled() { mpz_init(coef); }
  explicit Scaled(const Decimal& d) {
    mpz_init(coef);
    if (d.isZero()) return;
    mpz_set_str(coef, d.digits.c_str(), 10);
    if (d.negative) mpz_neg(coef, coef);
    scale = static_cast<long long>(d.exponent) - static_cast<long long>(d.digits.size());
  }
  ~Scaled() { mpz_clear(coef); }
  Scaled(const Scaled&) = delete;
  Scaled& operator=(const Scaled&) = delete;
  // multiplies the coefficient by 10^n, lowering the scale by n
  void widen(long long n) {
    if (n <= 0) return;
    mpz_t p;
    mpz_init(p);
    mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(n));
    mpz_mul(coef, coef, p);
    mpz_clear(p);
    scale -= n;
  }
  Decimal toDecimal() const {
    if (mpz_sgn(coef) == 0) return Decimal{};
    char* text = mpz_get_str(nullptr, 10, coef);
    std::string digits = text[0] == '-' ? std::string(text + 1) : std::string(text);
    void (*freeFn)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freeFn);
    freeFn(text, std::strlen(text) + 1);
    bool negative = mpz_sgn(coef) < 0;
    long long exponent = scale + static_cast<long long>(digits.size());
    return normalize(negative, std::move(digits), exponent);
  }
};

constexpr int kResultDigits = 40;

Decimal addScaled(const Decimal& a, const Decimal& b, bool subtract) {
  if (b.isZero()) return a;
  Decimal nb = b;
  if (subtract) nb.negative = !nb.negative;
  if (a.isZero()) return nb;
  // an addend far below the other's 40 digits only rounds it
  long long ea = a.exponent, eb = nb.exponent;
  if (ea - eb > kResultDigits + 2 || eb - ea > kResultDigits + 2) {
    const Decimal& big = ea > eb ? a : nb;
    const Decimal& small = ea > eb ? nb : a;
    Decimal tiny;
    tiny.negative = small.negative;
    tiny.digits = "1";
    tiny.exponent = static_cast<int>(std::max(ea, eb) - kResultDigits - 2);
    return addScaled(big, tiny, false);
  }
  Scaled x(a), y(nb);
  if (x.scale > y.scale) x.widen(x.scale - y.scale);
  else y.widen(y.scale - x.scale);
  Scaled r;
  mpz_add(r.coef, x.coef, y.coef);
  r.scale = x.scale;
  return checkRange(roundSignificant(r.toDecimal(), kResultDigits));
}

}  // namespace

Decimal checkRange(const Decimal& d) {
  if (d.isZero()) return d;
  if (d.exponent > 126) throw oraError(1426);
  if (d.exponent < -129) return Decimal{};
  return d;
}

Decimal addDecimal(const Decimal& a, const Decimal& b) { return addScaled(a, b, false); }
Decimal subDecimal(const Decimal& a, const Decimal& b) { return addScaled(a, b, true); }

Decimal mulDecimal(const Decimal& a, const Decimal& b) {
  if (a.isZero() || b.isZero()) return Decimal{};
  Scaled x(a), y(b), r;
  mpz_mul(r.coef, x.coef, y.coef);
  r.scale = x.scale + y.scale;
  return checkRange(roundSignificant(r.toDecimal(), kResultDigits));
}

std::optional<Decimal> divDecimal(const Decimal& a, const Decimal& b) {
  if (b.isZero()) return std::nullopt;
  if (a.isZero()) return Decimal{};
  Scaled x(a), y(b);
  // enough digits in the quotient for 40 significant ones and a rounding digit
  long long widen = kResultDigits + 2 + static_cast<long long>(b.digits.size()) -
                    static_cast<long long>(a.digits.size());
  if (widen > 0) x.widen(widen);
  Scaled r;
  mpz_tdiv_q(r.coef, x.coef, y.coef);
  r.scale = x.scale - y.scale;
  return checkRange(roundSignificant(r.toDecimal(), kResultDigits));
}

std::string orderKey(const Decimal& d) {
  // class, then the exponent, then the digits; for negatives both complemented
  if (d.isZero()) return "1";
  char e[16];
  if (!d.negative) {
    std::snprintf(e, sizeof e, "%06d", d.exponent + 200000);
    return "2" + std::string(e) + d.digits;
  }
  std::snprintf(e, sizeof e, "%06d", 200000 - d.exponent);
  std::string out = "0" + std::string(e);
  for (char c : d.digits) out += static_cast<char>('0' + ('9' - c));
  return out + "~";
}

}  // namespace engine::detail
