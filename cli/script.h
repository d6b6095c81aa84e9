// Splitting a script into the statements the shell sends one at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct ScriptStatement {
  std::string text;  // the statement as sent: no terminating ';' (PL/SQL units keep theirs)
  int line = 1;      // the script line on which it starts
  // A line command of the shell (SET, PROMPT, @file, ...; see cli/commands.h) rather than SQL:
  // `text` is its line, trimmed (lines joined by a '-' continuation made one).
  bool command = false;
};

// Splits a script fed to it line by line, as a terminal gives it, by the rules of splitScript().
class ScriptSplitter {
 public:
  // Takes one line (without its '\n') and returns the statements it completes, in order.
  std::vector<ScriptStatement> feed(std::string_view line);
  // Ends the script: the text left without a terminator is its last statement.
  std::vector<ScriptStatement> finish();
  // True when a statement has begun and is not complete yet (its continuation lines are due).
  bool pending() const;
  // The number of lines the pending statement holds so far (0 when none is pending).
  int pendingLines() const;
  // Drops the pending statement (the user cancelled it).
  void clear();

 private:
  enum class State { Code, String, QQuote, Ident, BlockComment };
  void finishStatement(std::vector<ScriptStatement>& out);

  std::string buffer_;
  std::string command_;  // a line command continued with '-'
  int commandLine_ = 0;
  bool hasCode_ = false;
  int startLine_ = 0;
  int lineNo_ = 0;
  int bufferLines_ = 0;
  State state_ = State::Code;
  char qClose_ = 0;
};

// Splits a script:
// - a statement ends at a ';' that ends a line (blanks and a trailing "--" comment may follow it),
//   or at a line holding only '/';
// - a PL/SQL unit, CREATE [OR REPLACE] [EDITIONABLE|NONEDITIONABLE] PROCEDURE|FUNCTION|PACKAGE
//   [BODY]|TRIGGER|TYPE [BODY] or an anonymous block (DECLARE/BEGIN), ends only at a line holding
//   only '/', and keeps its text whole, the ';' after its last END included;
// - ';' inside quoted strings ('...', q'[...]'), quoted names and comments does not count;
// - text left at the end of the script without a terminator is the last statement;
// - text that holds nothing but blanks and comments is no statement;
// - a line that begins a statement and is a line command of the shell (cli/commands.h: SET,
//   PROMPT, REM, @file, ...) is a statement of its own, marked `command`, read whole (quotes in it
//   do not open strings); a command line ending in '-' goes on in the next line.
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
