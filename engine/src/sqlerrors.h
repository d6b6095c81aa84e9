// SQLite failures as Oracle errors. An error is typed (an OraError: code and arguments) from the
// place it happens to the caller: a function or trigger inside a SQLite statement hands its
// OraError over through raiseInStatement, and the statement's failure then yields that very
// error; SQLite's own failures (a unique index, a busy database, ...) are turned into Oracle's by
// their result codes.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

#include "errors.h"

namespace engine::detail {

// Fails the SQL function call of `ctx` with `e`: the statement that called it fails with `e`.
void raiseInStatement(sqlite3_context* ctx, const OraError& e);

// The Oracle error for a SQLite failure `rc` on `db`: the error a function or trigger raised in
// the failed statement, or Oracle's error for SQLite's own failure.
OraError errorFromSqlite(sqlite3* db, int rc);
[[noreturn]] void throwSqlite(sqlite3* db, int rc);

// Forgets an error raised on `db` whose statement never reported it.
void clearRaised(sqlite3* db);

// What a connection's session holds outside the file that running a statement changes (its
// DBMS_OUTPUT lines). Finding the foreign key a failed statement violates runs that statement
// again: `keep`, registered for `db`, is called before that run, and the function it returns
// after it, to put back what the run changed.
void keepAcrossRerun(sqlite3* db, std::function<std::function<void()>()> keep);
void forgetAcrossRerun(sqlite3* db);

// Registers q_raise(code, arg...) on `db`: fails the statement with ORA-<code> and its arguments
// (text), as the constraint triggers do.
void registerRaise(sqlite3* db);

}  // namespace engine::detail
