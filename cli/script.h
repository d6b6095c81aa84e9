// Splitting a script into the statements the shell sends one at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct ScriptStatement {
  std::string text;  // the statement as sent: no terminating ';' (PL/SQL units keep theirs)
  int line = 1;      // the script line on which it starts
};

// Splits a script:
// - a statement ends at a ';' that ends a line (blanks and a trailing "--" comment may follow it),
//   or at a line holding only '/';
// - a PL/SQL unit, CREATE [OR REPLACE] [EDITIONABLE|NONEDITIONABLE] PROCEDURE|FUNCTION|PACKAGE
//   [BODY]|TRIGGER|TYPE [BODY] or an anonymous block (DECLARE/BEGIN), ends only at a line holding
//   only '/', and keeps its text whole, the ';' after its last END included;
// - ';' inside quoted strings ('...', q'[...]'), quoted names and comments does not count;
// - text left at the end of the script without a terminator is the last statement;
// - text that holds nothing but blanks and comments is no statement.
std::vector<ScriptStatement> splitScript(std::string_view script);

// True when `statement` begins a PL/SQL unit in the sense above.
bool isPlsqlUnit(std::string_view statement);

// The first `count` words of a statement, upper-cased, after blanks, comments and opening
// parentheses (stopping at anything else, such as a quoted name).
std::vector<std::string> leadingKeywords(std::string_view statement, size_t count);

// The statement's first keyword, upper-cased ("SELECT", "CREATE", ...), after blanks, comments
// and opening parentheses; empty when there is none.
std::string firstKeyword(std::string_view statement);

}  // namespace cli
