// Small RAII helpers over the SQLite C interface.
#pragma once

#include <sqlite3.h>

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>

#include "errors.h"

namespace engine::detail {

// sqlerrors.h
[[noreturn]] void throwSqlite(sqlite3* db, int rc);
void clearRaised(sqlite3* db);

// Prepared statements kept per connection. The engine runs the same catalog statements (with
// parameters) for every statement it translates; preparing one costs far more than running it.
// A connection keeps statements only once keepStatements(db) was called for it, and then must be
// closed through closeConnection (or dropStatements before sqlite3_close_v2). The most recently
// used texts are kept, each with the handles not in use; a statement still in use when its text
// is dropped is finalized when it is given back.
void keepStatements(sqlite3* db);
void dropStatements(sqlite3* db);
void closeConnection(sqlite3* db);
// A prepared statement for `sql` (kept or new; ORA- error when it does not prepare); give it back
// with giveStatement, which resets it and clears its parameters.
sqlite3_stmt* takeStatement(sqlite3* db, const std::string& sql, bool* kept);
void giveStatement(sqlite3* db, const std::string& sql, sqlite3_stmt* st, bool kept);

class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql) : db_(db), sql_(sql) {
    clearRaised(db);
    st_ = takeStatement(db, sql_, &kept_);
  }
  ~Stmt() { giveStatement(db_, sql_, st_, kept_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int i, int64_t v) {
    assertParameter(i);
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Stmt& bind(int i, int v) { return bind(i, static_cast<int64_t>(v)); }
  Stmt& bind(int i, const std::string& v) {
    assertParameter(i);
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& bind(int i, const char* v) { return bind(i, std::string(v)); }
  Stmt& bind(int i, const std::optional<std::string>& v) {
    if (v) return bind(i, *v);
    sqlite3_bind_null(st_, i);
    return *this;
  }
  Stmt& bind(int i, const std::optional<int64_t>& v) {
    if (v) return bind(i, *v);
    sqlite3_bind_null(st_, i);
    return *this;
  }
  Stmt& bindNull(int i) {
    assertParameter(i);
    sqlite3_bind_null(st_, i);
    return *this;
  }
  // true while there is a row
  bool step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwSqlite(db_, rc);
  }
  void run() {
    while (step()) {
    }
  }
  void reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  int64_t i64(int c) const {
    assertColumn(c);
    return sqlite3_column_int64(st_, c);
  }
  bool isNull(int c) const {
    assertColumn(c);
    return sqlite3_column_type(st_, c) == SQLITE_NULL;
  }
  std::string text(int c) const {
    assertColumn(c);
    const unsigned char* p = sqlite3_column_text(st_, c);
    int n = sqlite3_column_bytes(st_, c);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  std::optional<std::string> optText(int c) const {
    if (isNull(c)) return std::nullopt;
    return text(c);
  }
  std::optional<int64_t> optI64(int c) const {
    if (isNull(c)) return std::nullopt;
    return i64(c);
  }
  sqlite3_stmt* get() { return st_; }

 private:
  // A statement's parameters are numbered from 1; a row's columns from 0, read only on a row.
  void assertParameter(int i) const {
    assert(i >= 1 && i <= sqlite3_bind_parameter_count(st_));
    (void)i;
  }
  void assertColumn(int c) const {
    assert(c >= 0 && c < sqlite3_data_count(st_));
    (void)c;
  }

  sqlite3* db_;
  std::string sql_;
  sqlite3_stmt* st_ = nullptr;
  bool kept_ = false;
};

void exec(sqlite3* db, const std::string& sql);
// One statement without parameters or rows (BEGIN, COMMIT, SAVEPOINT ...) run from the
// connection's kept statements; SQLite's result code, as sqlite3_exec gives it.
int runKept(sqlite3* db, const std::string& sql);

// 'text' with inner quotes doubled, as an SQL literal.
std::string sqlQuote(const std::string& s);
// "name" with inner double quotes doubled, as an SQLite identifier.
std::string sqlIdent(const std::string& s);

}  // namespace engine::detail
