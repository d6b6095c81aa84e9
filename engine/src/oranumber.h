// Oracle NUMBER values as text: Oracle's rendering of a number by TO_CHAR without a format (the
// "TM" text minimum form: ".5", "-.25", "-70", "12"), and exact decimal parsing.
//
// A number reaches the engine as a SQLite integer, a double, or a decimal text (exact values
// that a 64-bit integer cannot hold, such as 28-digit sequence values). All three are turned into
// a Decimal, and a Decimal into Oracle's text. No Qt, no SQLite here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::detail {

// A finite decimal number: value = (negative ? -1 : 1) × 0.d1d2d3... × 10^exponent.
// `digits` holds the significant digits only ('0'..'9'), with no leading and no trailing zeros;
// zero is the empty digit string (never negative).
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool isZero() const { return digits.empty(); }
  bool operator==(const Decimal&) const = default;
};

// Most significant digits an Oracle NUMBER keeps, and the longest text TO_CHAR without a format
// returns (longer values switch to the scientific form "1.2345...E+45").
constexpr int kMaxNumberDigits = 40;
constexpr int kMaxNumberTextLength = 40;

// Parses a number as Oracle reads a numeric text without a format (TO_NUMBER('...'), a numeric
// literal, a string compared with a number): optional leading and trailing blanks, an optional
// sign, digits with at most one decimal point (".5", "5.", "-0.25"), an optional exponent
// ("1E3", "2.5e-4"). nullopt when the text is not such a number (empty text included).
std::optional<Decimal> parseDecimal(std::string_view text);

Decimal decimalFromInteger(int64_t value);
Decimal decimalFromInt128(__int128 value);
// A double holds 15 significant decimal digits faithfully; the value is rounded to those, so
// 0.1 + 0.2 gives .3 as Oracle's decimal arithmetic does. Infinity and NaN give nullopt.
std::optional<Decimal> decimalFromDouble(double value);

// Rounds to `digits` significant digits (half away from zero, as Oracle rounds).
Decimal roundSignificant(const Decimal& d, int digits);
// Rounds to `places` digits after the decimal point (negative: to tens, hundreds, ...), half away
// from zero; truncates instead when `truncate` is true. ROUND(n, p) and TRUNC(n, p).
Decimal roundPlaces(const Decimal& d, int places, bool truncate = false);

// -1, 0, 1 as a is less than, equal to or greater than b.
int compareDecimal(const Decimal& a, const Decimal& b);

// The value as an int64 when it is an integer within range.
std::optional<int64_t> toInt64(const Decimal& d);
// The value as an __int128 when it is an integer within range.
std::optional<__int128> toInt128(const Decimal& d);
double toDouble(const Decimal& d);

// Oracle's TO_CHAR(n) without a format: at most 40 significant digits, no leading zero before the
// point, no trailing zeros, no '+'; fixed notation when it fits in 40 characters, else the
// scientific form Oracle gives ("1.6069380442589902755419620923411627E+60").
std::string toCharTM(const Decimal& d);
std::string numberText(int64_t value);
// Infinities and NaN (BINARY_DOUBLE results) give "Inf", "-Inf" and "Nan" as Oracle shows them.
std::string numberText(double value);
// A decimal text (any form parseDecimal accepts) rendered as TO_CHAR renders it; nullopt when
// the text is not a number.
std::optional<std::string> numberText(std::string_view decimalText);

// The canonical exact text of a value, for storage and for exchange between the engine's parts:
// plain fixed notation with a leading zero ("0.5", "-0.25", "12", "9999999999999999999999999999"),
// no exponent, no trailing zeros, "0" for zero. SQLite reads it back as a number where it can.
std::string canonicalText(const Decimal& d);
// parseDecimal followed by canonicalText; nullopt when the text is not a number.
std::optional<std::string> canonicalDecimal(std::string_view text);

}  // namespace engine::detail

namespace engine::detail {

// Decimal arithmetic as Oracle's NUMBER does it, exact on GMP integers: the results of + - *
// rounded to 40 significant digits, division to 40 significant digits (nullopt for a zero
// divisor). ORA-01426 (numeric overflow) when a result reaches 1E126.
Decimal addDecimal(const Decimal& a, const Decimal& b);
Decimal subDecimal(const Decimal& a, const Decimal& b);
Decimal mulDecimal(const Decimal& a, const Decimal& b);
std::optional<Decimal> divDecimal(const Decimal& a, const Decimal& b);
// Checks a result against NUMBER's range: ORA-01426 at 1E126 and beyond; values below 1E-130
// become zero.
Decimal checkRange(const Decimal& d);

// A text whose byte order is the numbers' order (for sorting exactly).
std::string orderKey(const Decimal& d);

}  // namespace engine::detail
