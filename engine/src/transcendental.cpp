#include "transcendental.h"

#include <mpfr.h>

#include <string>

namespace engine::detail {

namespace {

// Bits of the working precision: about 120 decimal digits, three times what a result keeps.
constexpr mpfr_prec_t kBits = 400;

struct Mp {
  mpfr_t v;
  Mp() { mpfr_init2(v, kBits); }
  explicit Mp(const Decimal& d) : Mp() {
    if (d.isZero()) {
      mpfr_set_zero(v, 1);
      return;
    }
    std::string s = std::string(d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
    mpfr_set_str(v, s.c_str(), 10, MPFR_RNDN);
  }
  ~Mp() { mpfr_clear(v); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
};

std::optional<Decimal> toDecimal(const mpfr_t x) {
  if (!mpfr_number_p(x)) return std::nullopt;
  if (mpfr_zero_p(x)) return Decimal{};
  mpfr_exp_t exp = 0;
  // 45 digits: enough to round to 40 once more without a double rounding that matters
  char* s = mpfr_get_str(nullptr, &exp, 10, 45, x, MPFR_RNDN);
  if (!s) return std::nullopt;
  Decimal d;
  std::string digits = s;
  mpfr_free_str(s);
  if (!digits.empty() && digits[0] == '-') {
    d.negative = true;
    digits.erase(0, 1);
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  d.digits = digits;
  d.exponent = static_cast<int>(exp);
  return roundToNumber(d);
}

}  // namespace

Decimal roundToNumber(const Decimal& d) {
  if (d.isZero()) return d;
  // value = 0.d1d2... x 10^exponent: with an even exponent the base-100 digits are (d1d2)(d3d4)...,
  // with an odd one the first holds d1 alone
  int keep = (d.exponent % 2 == 0) ? 40 : 39;
  return checkRange(roundSignificant(d, keep));
}

std::optional<Decimal> transcendental(Transcendental f, const Decimal& a, const Decimal& b) {
  Mp x(a), r;
  switch (f) {
    case Transcendental::Sqrt:
      mpfr_sqrt(r.v, x.v, MPFR_RNDN);
      break;
    case Transcendental::Exp:
      mpfr_exp(r.v, x.v, MPFR_RNDN);
      break;
    case Transcendental::Ln:
      mpfr_log(r.v, x.v, MPFR_RNDN);
      break;
    case Transcendental::Log: {
      Mp y(b), lx, ly;
      mpfr_log(lx.v, x.v, MPFR_RNDN);
      mpfr_log(ly.v, y.v, MPFR_RNDN);
      mpfr_div(r.v, ly.v, lx.v, MPFR_RNDN);
      break;
    }
    case Transcendental::Power: {
      Mp y(b);
      mpfr_pow(r.v, x.v, y.v, MPFR_RNDN);
      break;
    }
  }
  return toDecimal(r.v);
}

}  // namespace engine::detail
