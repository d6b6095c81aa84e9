// Oracle's lexical rules: unquoted names upper-cased, quoted names kept, '...' strings with
// doubled quotes, -- and /* */ comments, binds :1 / :name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine::detail {

enum class Tok { End, Ident, QIdent, String, NString, Number, Bind, Op };

struct Token {
  Tok kind = Tok::End;
  std::string text;   // Ident: upper-cased; QIdent: as typed; String: value; Op: the operator
  size_t begin = 0;   // byte offsets into the statement text
  size_t end = 0;
  bool is(const char* kw) const { return kind == Tok::Ident && text == kw; }
  bool isOp(const char* op) const { return kind == Tok::Op && text == op; }
  bool isName() const { return kind == Tok::Ident || kind == Tok::QIdent; }
};

// Splits a statement into tokens. In strict mode a character that SQL does not know raises
// ORA-00911; in lenient mode (PL/SQL source) it becomes an operator token.
std::vector<Token> tokenize(const std::string& sql, bool strict = true);

// ASCII upper-casing (a..z only), as Oracle does for unquoted names.
std::string upperAscii(std::string s);

// True for Oracle's reserved words, which cannot be unquoted names.
bool isReservedWord(const std::string& upperName);

}  // namespace engine::detail
