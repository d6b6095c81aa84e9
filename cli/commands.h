// The shell's own line commands (SET, PROMPT, DEFINE, @file, ...): how a line is recognised as
// one, how it reads, and substitution variables. No Qt and no engine here, so that every editor
// of scripts (the shell, the SQL worksheet) recognises the same lines.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class CommandKind {
  Remark,      // REM[ARK] text
  Prompt,      // PRO[MPT] [text]
  Set,         // SET option value ... (not SET TRANSACTION / ROLE / CONSTRAINT[S])
  Show,        // SHO[W] option
  Spool,       // SPO[OL] [file [CRE[ATE]|REP[LACE]|APP[END]] | OFF]
  Whenever,    // WHENEVER SQLERROR|OSERROR ...
  Define,      // DEF[INE] [name [= value]]
  Undefine,    // UNDEF[INE] name ...
  Start,       // @file, STA[RT] file: relative to the current folder
  StartNested, // @@file: relative to the calling script's folder
  Execute,     // EXEC[UTE] call
  Describe,    // DESC[RIBE] object
  Connect,     // CONN[ECT] user[/password][@database]
  Disconnect,  // DISC[ONNECT]
  Exit,        // EXIT / QUIT [n|SUCCESS|FAILURE|WARNING|SQL.SQLCODE] [COMMIT|ROLLBACK]
  Help,        // HELP [topic]
  Layout,      // COL[UMN], BRE[AK], TTI[TLE], BTI[TLE], CL[EAR], COMP[UTE], REPH[EADER],
               // REPF[OOTER]: report layout, accepted and ignored
};

struct LineCommand {
  CommandKind kind = CommandKind::Remark;
  std::string name;  // the command word as the shell names it: "SET", "PROMPT", "@", "@@", ...
  // What follows the command word, blanks around it removed. A ';' ending it is dropped, except
  // for REMARK and PROMPT, whose text is taken as it is.
  std::string args;
};

// Reads `line` as a line command when it is one: its first word (any case) is a command name or
// an abbreviation the command allows, or the line begins with '@'. nullopt for SQL and PL/SQL
// (including SET TRANSACTION, SET ROLE and SET CONSTRAINT[S]).
std::optional<LineCommand> parseLineCommand(std::string_view line);

// True when `line` is a line command (the test the script splitter makes at a statement's start).
inline bool isLineCommand(std::string_view line) { return parseLineCommand(line).has_value(); }

// True when `word` (any case) is `full` or an abbreviation of it at least `minimum` long:
// abbreviates("feed", "FEEDBACK", 4).
bool abbreviates(std::string_view word, std::string_view full, size_t minimum);

// The blank-separated words of a command's arguments; text in single or double quotes is one
// word, its quotes removed (a doubled quote stands for itself).
std::vector<std::string> commandWords(std::string_view args);

// Substitution variables: `&name` and `&&name` (with `prefix` for '&'), the name made of letters,
// digits, '_', '$' and '#', ended by a '.' that is dropped. `value(name, twice)` gives a
// variable's value (name upper-cased; twice for `&&`), or nullopt when there is none, which makes
// substitute() return nullopt with `missing` set to the name. A prefix followed by anything else
// stays as it is. Everywhere in the text, quoted strings included, as Oracle's shell does.
std::optional<std::string> substitute(
    std::string_view text, char prefix,
    const std::function<std::optional<std::string>(const std::string& name, bool twice)>& value,
    std::string& missing);

// True when the statement holds text that must never reach the history: a password given with
// IDENTIFIED BY, or a CONNECT with a password.
bool holdsSecret(std::string_view statement);

}  // namespace cli
