#include "numberformat.h"

#include <algorithm>
#include <cstdio>

#include "functionsupport.h"

namespace engine::detail {

namespace {

struct NumberFormat {
  bool fm = false, dollar = false, leadingS = false, trailingS = false, mi = false, pr = false;
  bool blankZero = false, eeee = false, hex = false, lowerHex = false, point = false;
  std::string intPattern;  // '9', '0' and ',' before the decimal point; 'X' / '0' for hex
  std::string fracPattern; // '9' and '0' after it
  size_t width = 0;        // characters of the output without FM
};

NumberFormat parseNumberFormat(std::string_view f) {
  NumberFormat nf;
  const int bad = 1481;  // invalid number format model
  size_t i = 0, end = f.size();
  if (startsWithCI(f, i, "FM")) {
    nf.fm = true;
    i += 2;
  }
  if (i < end && (f[i] == 'S' || f[i] == 's')) {
    nf.leadingS = true;
    ++i;
  }
  if (end - i >= 2 && (startsWithCI(f, end - 2, "MI"))) {
    nf.mi = true;
    end -= 2;
  } else if (end - i >= 2 && startsWithCI(f, end - 2, "PR")) {
    nf.pr = true;
    end -= 2;
  } else if (end > i && (f[end - 1] == 'S' || f[end - 1] == 's') && !nf.leadingS) {
    nf.trailingS = true;
    --end;
  }
  if (end - i >= 4 && startsWithCI(f, end - 4, "EEEE")) {
    nf.eeee = true;
    end -= 4;
  }
  for (; i < end; ++i) {
    char c = f[i];
    char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (u == '9' || u == '0') {
      (nf.point ? nf.fracPattern : nf.intPattern) += u;
    } else if (u == 'X') {
      if (nf.point) fail(bad);
      nf.hex = true;
      if (c == 'x') nf.lowerHex = true;
      nf.intPattern += 'X';
    } else if (u == ',' || u == 'G') {
      if (nf.point) fail(bad);
      nf.intPattern += ',';
    } else if (u == '.' || u == 'D') {
      if (nf.point) fail(bad);
      nf.point = true;
    } else if (u == '$' || u == 'L') {
      nf.dollar = true;
    } else if (u == 'B') {
      nf.blankZero = true;
    } else if (u == 'F' && i + 1 < end && (f[i + 1] == 'M' || f[i + 1] == 'm')) {
      nf.fm = true;
      ++i;
    } else {
      fail(bad);
    }
  }
  if (nf.hex && (nf.eeee || nf.point || nf.dollar ||
                 nf.intPattern.find_first_not_of("X0") != std::string::npos)) {
    fail(bad);
  }
  nf.width = nf.intPattern.size() + (nf.point ? 1 + nf.fracPattern.size() : 0) +
             (nf.dollar ? 1 : 0);
  return nf;
}

}  // namespace

std::string formatNumber(const Decimal& value, std::string_view fmt) {
  NumberFormat nf = parseNumberFormat(fmt);
  const size_t signWidth = (nf.leadingS || nf.trailingS || nf.mi || nf.pr) ? 0 : 1;
  auto overflow = [&] {
    size_t w = nf.width + 1 + (nf.eeee ? 4 : 0) + (nf.pr ? 1 : 0);
    return std::string(w, '#');
  };
  auto finish = [&](std::string body, bool negative) {
    // body: the digits with their blanks on the left
    std::string out;
    if (signWidth) {
      size_t first = body.find_first_not_of(' ');
      if (first == std::string::npos) first = body.size();
      body.insert(first, negative ? "-" : " ");
      out = body;
    } else if (nf.leadingS) {
      size_t first = body.find_first_not_of(' ');
      if (first == std::string::npos) first = body.size();
      body.insert(first, negative ? "-" : "+");
      out = body;
    } else if (nf.trailingS) {
      out = body + (negative ? "-" : "+");
    } else if (nf.mi) {
      out = body + (negative ? "-" : " ");
    } else {  // PR
      size_t first = body.find_first_not_of(' ');
      if (first == std::string::npos) first = body.size();
      if (negative) {
        body.insert(first, "<");
        out = body + ">";
      } else {
        out = " " + body + " ";
      }
    }
    if (nf.fm) {
      size_t a = out.find_first_not_of(' ');
      size_t b = out.find_last_not_of(' ');
      out = a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
    }
    return out;
  };

  if (nf.hex) {
    Decimal r = roundPlaces(value, 0);
    if (r.negative) return overflow();
    auto v = toInt128(r);
    if (!v) return overflow();
    std::string hex;
    unsigned __int128 u = static_cast<unsigned __int128>(*v);
    const char* digits = nf.lowerHex ? "0123456789abcdef" : "0123456789ABCDEF";
    while (u > 0) {
      hex.insert(hex.begin(), digits[static_cast<int>(u % 16)]);
      u /= 16;
    }
    if (hex.empty()) hex = "0";
    if (hex.size() > nf.intPattern.size()) return overflow();
    size_t zeroAt = nf.intPattern.find('0');
    std::string body(nf.intPattern.size() - hex.size(), ' ');
    if (zeroAt != std::string::npos) {
      for (size_t k = zeroAt; k < body.size(); ++k) body[k] = '0';
    }
    body += hex;
    std::string out = " " + body;
    if (nf.fm) out = out.substr(out.find_first_not_of(' '));
    return out;
  }

  const int intPositions =
      static_cast<int>(std::count_if(nf.intPattern.begin(), nf.intPattern.end(),
                                     [](char c) { return c != ','; }));
  const int fracPositions = static_cast<int>(nf.fracPattern.size());

  if (nf.eeee) {
    if (value.isZero()) {
      std::string body = (intPositions > 0 ? "0" : "") +
                         (nf.point ? "." + std::string(static_cast<size_t>(fracPositions), '0') : "") +
                         "E+00";
      // the exponent takes five places (E+nnn): a two-digit exponent leaves one blank in front
      return finish(" " + body, false);
    }
    Decimal r = roundSignificant(value, 1 + fracPositions);
    int e = r.exponent - 1;
    std::string digits = r.digits;
    digits.append(static_cast<size_t>(1 + fracPositions) - digits.size(), '0');
    std::string body(1, digits[0]);
    if (nf.point) body += "." + digits.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    body += eb;
    if (nf.dollar) body = "$" + body;
    if (e > -100 && e < 100) body = " " + body;
    return finish(body, r.negative);
  }

  Decimal r = roundPlaces(value, fracPositions);
  const bool negative = r.negative;
  if (nf.blankZero && r.isZero()) {
    return nf.fm ? std::string() : std::string(nf.width + signWidth, ' ');
  }
  // Integer and fraction digits of |r|.
  std::string intDigits, fracDigits;
  {
    Decimal a = r;
    a.negative = false;
    std::string plain = canonicalText(a);  // "0.5", "12", "12.25"
    size_t dot = plain.find('.');
    intDigits = plain.substr(0, dot);
    if (intDigits == "0") intDigits.clear();
    if (dot != std::string::npos) fracDigits = plain.substr(dot + 1);
    fracDigits.append(static_cast<size_t>(fracPositions) - std::min(fracDigits.size(), static_cast<size_t>(fracPositions)), '0');
  }
  if (static_cast<int>(intDigits.size()) > intPositions) return overflow();
  // A value of zero shows a 0 in the last integer place when the format has no fraction digits
  // to show it (Oracle: TO_CHAR(0, '999') is "   0").
  if (intDigits.empty() && intPositions > 0 && fracPositions == 0) intDigits = "0";

  // Integer part, left to right.
  const size_t firstZero = nf.intPattern.find('0');
  std::string body;
  int digitIndex = 0;  // index over digit positions
  bool shown = false;
  const int lead = intPositions - static_cast<int>(intDigits.size());
  for (size_t k = 0; k < nf.intPattern.size(); ++k) {
    char p = nf.intPattern[k];
    if (p == ',') {
      body += shown ? "," : " ";
      continue;
    }
    if (digitIndex >= lead) {
      body += intDigits[static_cast<size_t>(digitIndex - lead)];
      shown = true;
    } else if (firstZero != std::string::npos && k >= firstZero) {
      body += '0';
      shown = true;
    } else {
      body += ' ';
    }
    ++digitIndex;
  }
  if (nf.point) {
    std::string frac = fracDigits;
    if (nf.fm) {
      // Fill mode drops trailing zeros shown by '9' places.
      size_t keep = frac.size();
      while (keep > 0 && frac[keep - 1] == '0' && nf.fracPattern[keep - 1] == '9') --keep;
      frac.resize(keep);
    }
    body += "." + frac;
  }
  if (nf.dollar) {
    size_t first = body.find_first_not_of(' ');
    if (first == std::string::npos) first = body.size();
    body.insert(first, "$");
  }
  return finish(body, negative && !r.isZero());
}

Decimal parseNumberByFormat(std::string_view text, std::string_view fmt) {
  NumberFormat nf = parseNumberFormat(fmt);
  std::string s(text);
  auto trim = [](std::string& x) {
    size_t a = x.find_first_not_of(' ');
    size_t b = x.find_last_not_of(' ');
    x = a == std::string::npos ? std::string() : x.substr(a, b - a + 1);
  };
  trim(s);
  bool negative = false;
  if (nf.hex) {
    unsigned __int128 v = 0;
    if (s.empty() || s.size() > nf.intPattern.size()) fail(1722);
    for (char c : s) {
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) fail(1722);
      v = v * 16 + static_cast<unsigned>(d);
    }
    return decimalFromInt128(static_cast<__int128>(v));
  }
  if (nf.pr && s.size() >= 2 && s.front() == '<' && s.back() == '>') {
    negative = true;
    s = s.substr(1, s.size() - 2);
  } else if ((nf.mi || nf.trailingS) && !s.empty() && (s.back() == '-' || s.back() == '+')) {
    negative = s.back() == '-';
    s.pop_back();
  }
  trim(s);
  if (!s.empty() && (s.front() == '-' || s.front() == '+') && !nf.mi && !nf.trailingS) {
    negative = s.front() == '-';
    s.erase(0, 1);
  }
  if (nf.dollar) {
    if (s.empty() || s.front() != '$') fail(1722);
    s.erase(0, 1);
  }
  std::string digits;
  size_t intCount = 0, fracCount = 0;
  bool point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digits += c;
      (point ? fracCount : intCount)++;
    } else if (c == ',' && !point) {
      continue;
    } else if (c == '.' && !point && nf.point) {
      point = true;
      digits += c;
    } else if ((c == 'E' || c == 'e' || c == '+' || c == '-') && nf.eeee) {
      digits += c;
    } else {
      fail(1722);
    }
  }
  const size_t intPositions = static_cast<size_t>(
      std::count_if(nf.intPattern.begin(), nf.intPattern.end(), [](char c) { return c != ','; }));
  if (!nf.eeee && (intCount > intPositions || fracCount > nf.fracPattern.size())) {
    fail(1722);
  }
  auto d = parseDecimal(digits);
  if (!d) fail(1722);
  if (negative && !d->isZero()) d->negative = true;
  return *d;
}

}  // namespace engine::detail
