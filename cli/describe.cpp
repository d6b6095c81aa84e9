#include "cli/describe.h"

#include <cctype>

namespace cli {

namespace {

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
         c == '.' || c == '%';
}

struct Token {
  std::string text;  // words upper-cased; quoted names without their quotes
  bool word = false;
};

std::vector<Token> tokens(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '"') {
      size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) end = s.size();
      out.push_back({std::string(s.substr(i + 1, end - i - 1)), true});
      i = end + 1;
    } else if (c == '\'') {
      size_t k = i + 1;
      while (k < s.size()) {
        if (s[k] == '\'' && k + 1 < s.size() && s[k + 1] == '\'') {
          k += 2;
        } else if (s[k++] == '\'') {
          break;
        }
      }
      out.push_back({std::string(s.substr(i, k - i)), false});
      i = k;
    } else if (isNameChar(c)) {
      std::string w;
      while (i < s.size() && isNameChar(s[i])) {
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        ++i;
      }
      out.push_back({w, true});
    } else if (c == ':' && i + 1 < s.size() && s[i + 1] == '=') {
      out.push_back({":=", false});
      i += 2;
    } else {
      out.push_back({std::string(1, c), false});
      ++i;
    }
  }
  return out;
}

// Type tokens joined as written: "VARCHAR2(20)", "NUMBER(10, 2)" -> "NUMBER(10,2)".
std::string typeText(const std::vector<Token>& t, size_t from, size_t to) {
  std::string out;
  for (size_t k = from; k < to; ++k) {
    const bool glue = out.empty() || t[k].text == "(" || t[k].text == ")" || t[k].text == "," ||
                      out.back() == '(' || out.back() == ',';
    if (!glue) out += ' ';
    out += t[k].text;
  }
  return out;
}

std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

}  // namespace

std::optional<UnitSignature> parseSignature(std::string_view source) {
  const auto t = tokens(source);
  size_t k = 0;
  if (k < t.size() && t[k].text == "CREATE") {
    ++k;
    if (k + 1 < t.size() && t[k].text == "OR" && t[k + 1].text == "REPLACE") k += 2;
    if (k < t.size() && (t[k].text == "EDITIONABLE" || t[k].text == "NONEDITIONABLE")) ++k;
  }
  if (k + 1 >= t.size() || (t[k].text != "PROCEDURE" && t[k].text != "FUNCTION")) {
    return std::nullopt;
  }
  UnitSignature u;
  u.kind = t[k++].text;
  u.name = t[k++].text;
  if (size_t dot = u.name.rfind('.'); dot != std::string::npos) u.name = u.name.substr(dot + 1);
  if (k < t.size() && t[k].text == "(") {
    ++k;
    while (k < t.size() && t[k].text != ")") {
      UnitArgument a;
      a.name = t[k++].text;
      a.mode = "IN";
      if (k < t.size() && t[k].text == "IN") {
        ++k;
        if (k < t.size() && t[k].text == "OUT") {
          a.mode = "IN/OUT";
          ++k;
        }
      } else if (k < t.size() && t[k].text == "OUT") {
        a.mode = "OUT";
        ++k;
      }
      if (k < t.size() && t[k].text == "NOCOPY") ++k;
      // The type runs to DEFAULT, ':=', or the ',' or ')' that ends the argument.
      const size_t typeStart = k;
      int depth = 0;
      while (k < t.size()) {
        const std::string& x = t[k].text;
        if (depth == 0 && (x == "," || x == ")" || x == ":=" || (t[k].word && x == "DEFAULT"))) {
          break;
        }
        if (x == "(") ++depth;
        if (x == ")") --depth;
        ++k;
      }
      a.type = typeText(t, typeStart, k);
      if (k < t.size() && (t[k].text == ":=" || t[k].text == "DEFAULT")) {
        a.hasDefault = true;
        depth = 0;
        while (k < t.size() && !(depth == 0 && (t[k].text == "," || t[k].text == ")"))) {
          if (t[k].text == "(") ++depth;
          if (t[k].text == ")") --depth;
          ++k;
        }
      }
      u.arguments.push_back(std::move(a));
      if (k < t.size() && t[k].text == ",") ++k;
    }
    if (k < t.size()) ++k;  // ')'
  }
  if (u.kind == "FUNCTION" && k < t.size() && t[k].text == "RETURN") {
    ++k;
    const size_t from = k;
    while (k < t.size() && t[k].text != "IS" && t[k].text != "AS" && t[k].text != ";" &&
           t[k].text != "DETERMINISTIC" && t[k].text != "PIPELINED" &&
           t[k].text != "RESULT_CACHE" && t[k].text != "PARALLEL_ENABLE" &&
           t[k].text != "AUTHID") {
      ++k;
    }
    u.returns = typeText(t, from, k);
  }
  return u;
}

std::string describeUnit(const UnitSignature& unit) {
  std::string out = unit.kind + " " + unit.name;
  if (unit.kind == "FUNCTION" && !unit.returns.empty()) out += " RETURNS " + unit.returns;
  out += "\n";
  if (!unit.arguments.empty()) {
    out += " Argument Name                  Type                    In/Out Default?\n"
           " ------------------------------ ----------------------- ------ --------\n";
    for (const auto& a : unit.arguments) {
      std::string line = " " + padded(a.name, 30) + " " + padded(a.type, 23) + " " +
                         padded(a.mode, 6) + (a.hasDefault ? " DEFAULT" : "");
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
  }
  return out + "\n";
}

}  // namespace cli
