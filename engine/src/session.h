// The session behind engine::Session, and what the DDL statements need of it.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ast.h"
#include "catalog.h"
#include "internalfunctions.h"
#include "engine/engine.h"

namespace engine::detail {

// Opens a connection to an existing database (or a new file when `create`), with the engine's
// settings and functions.
sqlite3* openConnection(const std::string& path, bool create, SessionState* state);

// The value of result column i of a statement, for a column of type t.
Value columnValue(sqlite3_stmt* st, int i, const TypeInfo& t);

// Binds a value to placeholder i of a statement: numbers as SQLite integers, as doubles up to
// 15 digits and beyond that as their exact decimal text; empty texts as NULL (Oracle's rule).
void bindValue(sqlite3* db, sqlite3_stmt* st, int i, const Value& v);

// SQLite column affinity for an Oracle data type.
std::string affinityOf(const std::string& dataType);

// Password hashing (libsodium argon2id) and checking.
std::string hashPassword(const std::string& password);
bool checkPassword(const std::string& hash, const std::string& password);

struct DdlContext {
  sqlite3* db;
  std::string user;
  ExecResult& result;
};

// Runs one DDL (or user administration) statement inside the caller's transaction. The parser
// stands at the statement's first token.
void runDdl(Parser& p, DdlContext& ctx);

// Writes again, once per database, the constraint triggers of a database made before the
// triggers raised typed errors (q_raise); inside the caller's write transaction.
void upgradeTriggers(sqlite3* db);
// Makes the NOT NULL and CHECK constraints of a database whose triggers enforced them checks of
// their tables, once per database; inside the caller's write transaction.
void upgradeChecks(sqlite3* db);
// Makes the foreign keys of a database whose triggers enforced them FOREIGN KEY clauses of their
// tables, once per database; inside the caller's write transaction.
void upgradeForeignKeys(sqlite3* db);

// Read connections for open cursors: each cursor reads from a connection of its own, so that
// statements of the session commit while a cursor is still being read.
class ReadPool {
 public:
  explicit ReadPool(std::string path) : path_(std::move(path)) {}
  ~ReadPool();
  // An idle connection, or a new one; waits for the one being opened by prepare().
  sqlite3* take();
  void give(sqlite3* db);
  // Opens a connection on a thread of its own, its schema read, when none is idle or opening.
  void prepare();

 private:
  sqlite3* open();

  std::string path_;
  std::mutex mu_;
  std::condition_variable opened_;
  std::vector<sqlite3*> free_;
  bool opening_ = false;
  std::thread opener_;
};

}  // namespace engine::detail
