/*
 * Splits SQL text into tokens in one pass from left to right. Each turn of the main loop skips
 * blanks and comments, then picks the token's kind from its first characters; literals with an N
 * or Q prefix are tried before identifiers, which could begin with the same letters. A token holds
 * its byte range in the input and a normalised text without quotes or the bind colon. Malformed
 * input leaves through oraError. Reserved words come out as ordinary identifiers, and
 * isReservedWord is a separate lookup on the upper-cased text.
 */
#include "lexer.h"

#include <set>

#include "errors.h"

namespace engine::detail {

// Changes ASCII letters only, whatever the locale, so the bytes of multibyte UTF-8 characters pass
// through intact.
std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The lookup is case-sensitive and expects upper case: "select" is not found. A quoted "SELECT"
// has the same text as the keyword, so the token's kind must be checked as well.
bool isReservedWord(const std::string& w) {
  static const std::set<std::string> words = {
      "ACCESS",  "ADD",       "ALL",       "ALTER",      "AND",       "ANY",      "AS",
      "ASC",     "AUDIT",     "BETWEEN",   "BY",         "CHAR",      "CHECK",    "CLUSTER",
      "COLUMN",  "COMMENT",   "COMPRESS",  "CONNECT",    "CREATE",    "CURRENT",  "DATE",
      "DECIMAL", "DEFAULT",   "DELETE",    "DESC",       "DISTINCT",  "DROP",     "ELSE",
      "EXCLUSIVE", "EXISTS",  "FILE",      "FLOAT",      "FOR",       "FROM",     "GRANT",
      "GROUP",   "HAVING",    "IDENTIFIED", "IMMEDIATE", "IN",        "INCREMENT", "INDEX",
      "INITIAL", "INSERT",    "INTEGER",   "INTERSECT",  "INTO",      "IS",       "LEVEL",
      "LIKE",    "LOCK",      "LONG",      "MAXEXTENTS", "MINUS",     "MLSLABEL", "MODE",
      "MODIFY",  "NOAUDIT",   "NOCOMPRESS", "NOT",       "NOWAIT",    "NULL",     "NUMBER",
      "OF",      "OFFLINE",   "ON",        "ONLINE",     "OPTION",    "OR",       "ORDER",
      "PCTFREE", "PRIOR",     "PUBLIC",    "RAW",        "RENAME",    "RESOURCE", "REVOKE",
      "ROW",     "ROWID",     "ROWNUM",    "ROWS",       "SELECT",    "SESSION",  "SET",
      "SHARE",   "SIZE",      "SMALLINT",  "START",      "SUCCESSFUL", "SYNONYM", "SYSDATE",
      "TABLE",   "THEN",      "TO",        "TRIGGER",    "UID",       "UNION",    "UNIQUE",
      "UPDATE",  "USER",      "VALIDATE",  "VALUES",     "VARCHAR",   "VARCHAR2", "VIEW",
      "WHENEVER", "WHERE",    "WITH"};
  return words.count(w) > 0;
}

namespace {
// Bytes from 0x80 up count as letters, which keeps a UTF-8 name in one piece. The parameter must
// be unsigned, or these bytes could compare as negative.
bool identStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
bool identPart(unsigned char c) {
  return identStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// With `strict` off, an unknown byte becomes a one-character Op instead of an error, and := => ..
// ** are accepted.
std::vector<Token> tokenize(const std::string& s, bool strict) {
  std::vector<Token> out;
  size_t i = 0, n = s.size();
  while (true) {
    // blanks and comments
    while (i < n) {
      char c = s[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++i;
      } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        while (i < n && s[i] != '\n') ++i;
      } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        size_t e = s.find("*/", i + 2);
        // An unclosed block comment swallows the rest of the input without an error.
        i = e == std::string::npos ? n : e + 2;
      } else {
        break;
      }
    }
    Token t;
    t.begin = i;
    // The End token is added even for empty input, so the result is never empty.
    if (i >= n) {
      t.kind = Tok::End;
      t.end = n;
      out.push_back(t);
      return out;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    // q'<d>...<d>' and Nq'...': the text between a delimiter pair, quotes taken as they are
    size_t qAt = (c == 'N' || c == 'n') && i + 1 < n && (s[i + 1] == 'q' || s[i + 1] == 'Q') ? i + 1 : i;
    if ((s[qAt] == 'q' || s[qAt] == 'Q') && qAt + 2 < n && s[qAt + 1] == '\'') {
      char open = s[qAt + 2];
      if (open == ' ' || open == '\t' || open == '\n' || open == '\r') throw oraError(911);
      char close = open == '[' ? ']' : open == '{' ? '}' : open == '(' ? ')' : open == '<' ? '>' : open;
      size_t from = qAt + 3;
      // A closing delimiter counts only with a quote right after it: q'[a]b]' gives a]b.
      size_t at = from;
      while (at + 1 < n && !(s[at] == close && s[at + 1] == '\'')) ++at;
      if (at + 1 >= n) throw oraError(1756);
      t.kind = qAt > i ? Tok::NString : Tok::String;
      t.text = s.substr(from, at - from);
      i = at + 2;
      t.end = i;
      out.push_back(t);
      continue;
    }
    if ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'') {
      // national string literal
      ++i;
      // Sends the literal into the common string branch; t.begin still points at the N.
      c = '\'';
      t.kind = Tok::NString;
    }
    if (c == '\'') {
      if (t.kind != Tok::NString) t.kind = Tok::String;
      ++i;
      std::string v;
      bool closed = false;
      while (i < n) {
        if (s[i] == '\'') {
          // A doubled quote stands for one: '''' gives a single quote, and '' an empty text.
          if (i + 1 < n && s[i + 1] == '\'') {
            v += '\'';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        v += s[i++];
      }
      if (!closed) throw oraError(1756);  // quoted string not properly terminated
      t.text = std::move(v);
    } else if (c == '"') {
      ++i;
      // A quoted name keeps its case and ends at the next double quote, with no escape.
      size_t e = s.find('"', i);
      if (e == std::string::npos) throw oraError(1740);
      if (e == i) throw oraError(1741);
      t.kind = Tok::QIdent;
      t.text = s.substr(i, e - i);
      i = e + 1;
    } else if (identStart(c)) {
      size_t b = i;
      while (i < n && identPart(static_cast<unsigned char>(s[i]))) ++i;
      t.kind = Tok::Ident;
      t.text = upperAscii(s.substr(b, i - b));
    } else if (digit(static_cast<char>(c)) || (c == '.' && i + 1 < n && digit(s[i + 1]))) {
      size_t b = i;
      while (i < n && digit(s[i])) ++i;
      // A dot followed by another dot is left for the operator branch, so 1..5 reads as 1, .. and
      // 5.
      if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
        ++i;
        while (i < n && digit(s[i])) ++i;
      }
      if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        // Looks ahead with j, so that i moves only if the exponent has a digit: 1e+5 is one
        // number, but 1e+x gives 1, E, + and X.
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && digit(s[j])) {
          i = j;
          while (i < n && digit(s[i])) ++i;
        }
      }
      t.kind = Tok::Number;
      t.text = s.substr(b, i - b);
    } else if (c == ':' && i + 1 < n && (identPart(static_cast<unsigned char>(s[i + 1])))) {
      size_t b = ++i;
      while (i < n && identPart(static_cast<unsigned char>(s[i]))) ++i;
      t.kind = Tok::Bind;
      t.text = upperAscii(s.substr(b, i - b));
    } else {
      // Pairs are tried before single characters, or <= would split into < and =.
      static const char* ops2[] = {"||", "<>", "!=", "^=", "<=", ">=", ":=", "=>", "..", "**"};
      t.kind = Tok::Op;
      bool found = false;
      for (const char* op : ops2) {
        if (i + 1 < n && s[i] == op[0] && s[i + 1] == op[1]) {
          t.text = op;
          i += 2;
          found = true;
          break;
        }
      }
      if (!found) {
        static const std::string singles = "(),.+-*/=<>;";
        if (singles.find(static_cast<char>(c)) != std::string::npos) {
          t.text = std::string(1, static_cast<char>(c));
          ++i;
        } else if (!strict) {
          t.text = std::string(1, static_cast<char>(c));
          ++i;
        } else {
          throw oraError(911);
        }
      }
      // Checked after matching because single characters alone would let ** through as two stars.
      if (strict && (t.text == ":=" || t.text == "=>" || t.text == ".." || t.text == "**"))
        throw oraError(911);
    }
    t.end = i;
    out.push_back(std::move(t));
  }
}

}  // namespace engine::detail
