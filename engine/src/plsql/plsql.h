// The PL/SQL runtime of a session: compiles anonymous blocks and stored units and runs them
// on the session's connection, inside the session's statement transaction.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "lexer.h"
#include "plsql/ast.h"

namespace engine::detail {
struct SessionState;
}

namespace engine::detail::plsql {

// What a running unit needs of its session.
struct Host {
  sqlite3* db = nullptr;
  std::string user;
  SessionState* state = nullptr;
  // Runs a statement that is neither a query nor DML (EXECUTE IMMEDIATE of DDL).
  std::function<ExecResult(const std::string& sql)> other;
  // COMMIT / ROLLBACK inside a block: ends the session's transaction and opens the next.
  std::function<void()> commit;
  std::function<void()> rollback;
};

// True when the statement is an anonymous block (DECLARE ... / BEGIN ...).
bool isAnonymousBlock(const std::vector<Token>& toks);

// Checks a stored unit (text from PROCEDURE / FUNCTION on). Returns the errors USER_ERRORS
// shows (none when it compiles); `deps` receives the objects it uses.
std::vector<CompileError> compileStoredUnit(sqlite3* db, const std::string& user,
                                            const std::string& source, std::set<int64_t>* deps);

// Writes a unit's compile result: status, USER_ERRORS rows, USER_DEPENDENCIES rows.
void storeCompileResult(sqlite3* db, int64_t objId, const std::string& type,
                        const std::vector<CompileError>& errors, const std::set<int64_t>& deps);

// A user's trigger as the catalog keeps it (q_user_triggers).
struct TriggerDef {
  std::string name;
  int64_t tableObj = 0;
  bool before = false;
  bool eachRow = true;
  std::string events;   // "INSERT OR UPDATE OR DELETE", in the order written
  std::string columns;  // UPDATE OF: the column names, comma-separated
  std::string when;     // the WHEN condition's text, without its parentheses
  std::string body;     // the PL/SQL block
  std::string referencing;  // "REFERENCING NEW AS n OLD AS o" as written, empty when none
  bool enabled = true;
  // the names the body and WHEN use for the row's records (REFERENCING)
  std::string newName = "NEW", oldName = "OLD";
};

bool readTrigger(sqlite3* db, int64_t objId, TriggerDef* def, std::string* lastDdl);
std::vector<CompileError> compileTriggerBody(sqlite3* db, const std::string& user,
                                             const TriggerDef& def, std::set<int64_t>* deps);

// CREATE [OR REPLACE] TRIGGER, ALTER TRIGGER, DROP TRIGGER.
bool isTriggerStatement(const std::vector<Token>& toks);
void runTriggerDdl(sqlite3* db, const std::string& user, const std::string& sql,
                   ExecResult& result);
// The SQLite triggers that run the enabled user triggers of a table, by name: the AFTER row
// triggers and the BEFORE DELETE row triggers. The BEFORE INSERT / UPDATE row triggers, which
// may change the row, run inside the statement that writes it (q_plbefore, see DmlTriggers);
// statement triggers run around it (Runtime::beginDml / endDml).
void userTriggerSql(sqlite3* db, int64_t tableObj, std::map<std::string, std::string>& wanted);

// What an INSERT (event 'I') or UPDATE ('U') of a table writes for the table's enabled BEFORE row
// triggers: when there are any, each row goes through q_plbefore(table, event, columns set,
// [old values...,] new values...) before it is written, and the row written is the trigger's
// :NEW (q_plnew(row, column index, last)).
struct DmlTriggers {
  bool beforeRow = false;
  // the columns those triggers name through :NEW (an UPDATE writes them as well as its own)
  std::set<std::string> newColumns;
};
DmlTriggers dmlTriggers(sqlite3* db, int64_t tableObj, char event);

// A database made before BEFORE INSERT / UPDATE row triggers ran inside their statement has
// them as SQLite triggers too: its tables' triggers are written again, once.
void upgradeBeforeTriggers(sqlite3* db);

// Raised whenever a trigger is created, dropped, enabled or disabled: compiled units that write
// tables translate their statements again.
int64_t triggerGeneration(sqlite3* db);

class Runtime {
 public:
  explicit Runtime(Host host);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs an anonymous block. An error leaves as OraError whose message carries Oracle's error
  // stack (ORA-06512 lines).
  void runBlock(const std::string& source);
  // CALL name(args) [INTO :x] as SQL runs it.
  void runCall(const std::string& source);

  // A DML statement on a table begins: its BEFORE statement triggers run, for each of `events`
  // ('I', 'U', 'D'; a MERGE's "UI"); `columns` are the columns an UPDATE sets, by name,
  // comma-separated (UPDATING('column')). endDml runs the AFTER statement triggers when the
  // statement succeeded; every beginDml is followed by one endDml.
  void beginDml(int64_t table, const std::string& events, const std::string& columns);
  void endDml(bool ok);

  // DBMS_OUTPUT: the lines written since the last call.
  std::vector<std::string> takeOutput();
  void enableOutput(bool on);

  // Compiled units are forgotten after DDL (their objects may have changed).
  void forgetUnits();
  // A new top-level statement begins (or the catalog changed inside one): stored units are
  // checked against the catalog again on their next use.
  void newStatement();

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace engine::detail::plsql
