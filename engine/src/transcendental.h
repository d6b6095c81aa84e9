// POWER, SQRT, EXP, LN and LOG of NUMBER values with Oracle's precision: computed on MPFR with
// far more bits than the result needs, then rounded as a NUMBER holds the value (20 base-100
// digits: 40 significant decimal digits, or 39 when the first base-100 digit has one).
#pragma once

#include <optional>

#include "oranumber.h"

namespace engine::detail {

enum class Transcendental { Power, Sqrt, Exp, Ln, Log };

// f(a) or f(a, b) (POWER(a, b), LOG(a, b) with base a). nullopt when the result is not a finite
// number (a zero divisor or an infinite result); ORA-01426 when it reaches 1E126. The caller
// checks the arguments' ranges (ORA-01428).
std::optional<Decimal> transcendental(Transcendental f, const Decimal& a, const Decimal& b = {});

// A value rounded to the digits a NUMBER keeps (see above).
Decimal roundToNumber(const Decimal& d);

}  // namespace engine::detail
