// The shell's work behind its input: runs SQL statements and its own line commands on one engine
// session, prints results, feedback and errors, keeps its settings and substitution variables,
// and ends the transaction when it leaves. Input (a script, a terminal) is read by the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/script.h"
#include "access/access.h"

namespace cli {

// What the shell asks a person for, and what it knows of the terminal. Without a terminal every
// question has no answer.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Asks for one line; `echo` false for a password. nullopt when there is no one to ask.
  virtual std::optional<std::string> ask(const std::string& prompt, bool echo) = 0;
  // The terminal's width and height in characters for results on standard output; 0 when
  // standard output is no terminal.
  virtual size_t width() = 0;
  virtual size_t height() = 0;
  // Runs `show` (a pager) with the terminal in its usual line mode, and gives the terminal back
  // to the shell's own mode after it.
  virtual void inLineMode(const std::function<void()>& show) { show(); }
};

// Where a statement comes from, for error messages and @@file.
struct Source {
  std::string file;    // the script file as named; empty for -e, standard input or a terminal
  std::string folder;  // the folder @@file is relative to ("" for the current folder)
  int depth = 0;       // how deep in @file calls
};

struct ShellSettings {
  bool echo = false;
  int feedback = 1;        // 0 = OFF; n: "n rows selected." from n rows on
  bool heading = true;
  int pagesize = 14;       // 0: no headings
  int linesize = 0;        // 0: not set (results fitted to the terminal, if any)
  bool serverOutput = false;
  bool define = true;
  char defineChar = '&';
  bool verify = true;
  bool timing = false;
  int autocommit = 0;      // 0 = OFF; n: commit after every n statements that change data
  std::string pager;       // SET PAGER command; "OFF" to use none; empty: $PAGER
};

class Shell {
 public:
  // `database` is the database name CONNECT signs on to when it names none (a file, a bare name
  // in the data folder, an ODBC data source or connection string, an Oracle name: as the login
  // window takes them); `terminal` may be null (no person to ask).
  Shell(std::unique_ptr<dbaccess::Provider> session, std::string database, bool csv,
        Terminal* terminal);
  ~Shell();

  // Runs one statement or line command. False when the shell is to leave (EXIT, or an error
  // under WHENEVER SQLERROR EXIT): exitStatus() says with what.
  bool run(const ScriptStatement& statement, const Source& source);

  // Runs a whole script text; false when the shell is to leave.
  bool runScript(std::string_view text, const Source& source);

  // Leaving normally: commits what is pending (nothing when disconnected). The status to exit
  // with: the one EXIT gave, else 1 when a statement failed, else 0.
  int leave();
  // Leaving with the input lost in the middle of a statement: pending work is rolled back.
  int abandon();

  int exitStatus() const { return exitStatus_; }
  ShellSettings& settings() { return settings_; }
  // Turns commit-after-each-statement on (--autocommit).
  void setAutocommit(bool on) { settings_.autocommit = on ? 1 : 0; }

  // Cancels the statement running now, from any thread (Ctrl+C): it ends with ORA-01013, and
  // the scripts (@file) it was called from stop, until clearCancel().
  void interrupt();
  void clearCancel() { cancelled_ = false; }

  // Copies what was typed at the prompt (prompt included) to the spool file, if one is open.
  void spoolInput(const std::string& text);

  // Runs the last SQL statement again (a '/' alone at the prompt).
  bool runAgain();

  // The session's dictionary names for completion: the user's tables, views, sequences,
  // procedures, functions and packages, read once and again after DDL; and a table's columns.
  const std::vector<std::string>& objectNames();
  std::vector<std::string> columnNames(const std::string& table);

 private:
  void printServerOutput();
  bool runSql(const std::string& text, const ScriptStatement& statement, const Source& source);
  bool runCommand(const LineCommand& c, const ScriptStatement& statement, const Source& source);
  void printQuery(const std::string& statement);
  void endTransaction(bool commit);
  bool sqlFailed(const std::string& message, int code, const ScriptStatement& statement,
                 const Source& source);

  void doSet(const std::string& args);
  void doShow(const std::string& args);
  void doSpool(const std::string& args);
  void doWhenever(const std::string& args);
  void doDefine(const std::string& args);
  void doUndefine(const std::string& args);
  bool doStart(const std::string& args, bool nested, const Source& source);
  void doDescribe(const std::string& args);
  void doConnect(const std::string& args);
  void doDisconnect();
  bool doExit(const std::string& args);
  void doHelp();
  void showErrors(const std::string& type, const std::string& name);
  std::string sessionUser();  // the signed-on user, as the database names him

  // Substitutes the variables of `text`; nullopt (the error printed) when one has no value.
  std::optional<std::string> substituted(const std::string& text);

  // Output: standard output (through the pager for long results at a terminal) and the spool.
  void out(const std::string& text);
  void page(const std::string& text);
  void err(const std::string& line);

  std::unique_ptr<dbaccess::Provider> session_;
  std::mutex sessionMutex_;  // held while the session is swapped, and while interrupting
  bool running_ = false;
  std::atomic<bool> cancelled_{false};
  ScriptStatement last_;  // the last SQL statement run
  Source lastSource_;
  std::string database_;
  bool csv_;
  Terminal* terminal_;
  ShellSettings settings_;
  std::map<std::string, std::string> defines_;
  std::unique_ptr<std::ofstream> spool_;
  std::string spoolName_;
  struct Whenever {
    bool exit = false;
    std::string status = "SUCCESS";  // SUCCESS, FAILURE, WARNING, SQL.SQLCODE or a number
    int action = 0;                  // 1 COMMIT, -1 ROLLBACK, 0 none
  } whenever_;
  int lastCode_ = 0;
  bool failed_ = false;
  int exitStatus_ = 0;
  bool exitGiven_ = false;
  int uncommitted_ = 0;  // statements changing data since the last commit (SET AUTOCOMMIT n)
  std::string lastUnitType_, lastUnitName_;  // the last PL/SQL unit created, for SHOW ERRORS
  std::vector<std::string> objects_;
  bool objectsLoaded_ = false;
  std::map<std::string, std::vector<std::string>> columns_;
};

}  // namespace cli
