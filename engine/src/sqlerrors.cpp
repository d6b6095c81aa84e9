#include "sqlerrors.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "lexer.h"
#include "sqlite_util.h"

namespace engine::detail {

namespace {

// The error a function or trigger raised inside the statement running on this thread, with the
// connection it ran on. SQLite runs a statement's functions on the thread that steps it, and
// the failure reaches that thread's caller before anything else runs on the connection.
struct Raised {
  sqlite3* db = nullptr;
  std::optional<OraError> error;
};
thread_local Raised raised;

void qRaise(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const int code = sqlite3_value_int(argv[0]);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const unsigned char* p = sqlite3_value_text(argv[i]);
    args.emplace_back(p ? reinterpret_cast<const char*>(p) : "");
  }
  raiseInStatement(ctx, oraError(code, args));
}

// Oracle's unique-key error for SQLite's UNIQUE failure detail ("t12.c1, t12.c2", or "index
// 'i34'" for an expression index): the key or unique index with those columns.
OraError uniqueViolation(sqlite3* db, const std::string& detail) {
  // detail: "t12.c1, t12.c2" (or an index name for expression indexes)
  std::vector<std::string> cols;
  int64_t table = 0;
  size_t pos = 0;
  while (pos < detail.size()) {
    size_t comma = detail.find(", ", pos);
    std::string part = detail.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    size_t dot = part.find('.');
    if (dot != std::string::npos && part[0] == 't') {
      table = std::atoll(part.substr(1, dot - 1).c_str());
      cols.push_back(part.substr(dot + 1));
    }
    if (comma == std::string::npos) break;
    pos = comma + 2;
  }
  if (detail.rfind("index '", 0) == 0) {
    // an expression index: its name is "i<object id>"
    std::string name = detail.substr(7, detail.find('\'', 7) - 7);
    if (name.size() > 1 && name[0] == 'i') {
      int64_t id = std::atoll(name.c_str() + 1);
      try {
        Stmt k(db, "SELECT owner, name FROM q_constraints WHERE index_obj = ?1 AND type IN ('P', 'U')");
        k.bind(1, id);
        if (k.step()) return oraError(1, k.text(0) + "." + k.text(1));
        Stmt o(db, "SELECT owner, name FROM q_objects WHERE obj_id = ?1");
        o.bind(1, id);
        if (o.step()) return oraError(1, o.text(0) + "." + o.text(1));
      } catch (const OraError&) {
      }
    }
    return oraError(1, "?");
  }
  std::string sig;
  for (const auto& c : cols) sig += c + ",";
  try {
    Stmt st(db,
            "SELECT k.owner, k.name, (SELECT group_concat(sqlname, ',') FROM (SELECT c.sqlname "
            "FROM q_cons_columns cc JOIN q_columns c ON c.obj_id = k.table_obj AND c.column_id = "
            "cc.column_id WHERE cc.cons_id = k.cons_id ORDER BY cc.position)) FROM q_constraints k "
            "WHERE k.table_obj = ?1 AND k.type IN ('P', 'U')");
    st.bind(1, table);
    while (st.step())
      if (st.text(2) + "," == sig) return oraError(1, st.text(0) + "." + st.text(1));
    Stmt ix(db,
            "SELECT o.owner, o.name, (SELECT group_concat(sqlname, ',') FROM (SELECT c.sqlname "
            "FROM q_ind_columns ic JOIN q_columns c ON c.obj_id = x.table_obj AND c.column_id = "
            "ic.column_id WHERE ic.obj_id = x.obj_id ORDER BY ic.position)) FROM q_indexes x "
            "JOIN q_objects o ON o.obj_id = x.obj_id WHERE x.table_obj = ?1 AND "
            "x.uniqueness = 'UNIQUE'");
    ix.bind(1, table);
    while (ix.step())
      if (ix.text(2) + "," == sig) return oraError(1, ix.text(0) + "." + ix.text(1));
  } catch (const OraError&) {
  }
  return oraError(1, "?");
}

// Oracle's error for a failed check of a table, which constraintddl.cpp names after what it
// checks: "n<table id>_<SQLite column>" a NOT NULL column (ORA-01400; an UPDATE reports it as
// ORA-01407), "k<constraint id>" a CHECK constraint (ORA-02290).
std::optional<OraError> checkViolation(sqlite3* db, const std::string& name) {
  try {
    if (name.size() > 1 && name[0] == 'n') {
      size_t us = name.find('_');
      if (us == std::string::npos) return std::nullopt;
      Stmt st(db,
              "SELECT o.owner, o.name, c.name FROM q_objects o JOIN q_columns c ON c.obj_id = o.obj_id "
              "WHERE o.obj_id = ?1 AND c.sqlname = ?2");
      st.bind(1, static_cast<int64_t>(std::atoll(name.c_str() + 1))).bind(2, name.substr(us + 1));
      if (st.step()) return oraError(1400, dq(st.text(0)) + "." + dq(st.text(1)) + "." + dq(st.text(2)));
    } else if (name.size() > 1 && name[0] == 'k') {
      Stmt st(db, "SELECT owner, name FROM q_constraints WHERE cons_id = ?1");
      st.bind(1, static_cast<int64_t>(std::atoll(name.c_str() + 1)));
      if (st.step()) return oraError(2290, st.text(0) + "." + st.text(1));
    }
  } catch (const OraError&) {
  }
  return std::nullopt;
}

// ---- foreign keys
//
// SQLite's foreign keys (constraintddl.cpp) fail a statement with "FOREIGN KEY constraint
// failed" once it has run, and undo it; which constraint failed, it does not say. That is found
// on this path alone: the failed statement runs again under a savepoint with the foreign keys
// checked only at the end of the transaction, PRAGMA foreign_key_check lists the rows of the
// tables it changed (and of the tables whose foreign keys reach them) that have no parent, the
// savepoint is rolled back, and the rows that were without parent before are left out. A row
// the statement wrote is missing its parent (ORA-02291); a row it did not write lost it (ORA-02292).

// The rows a statement changed, by SQLite table.
struct Written {
  std::map<std::string, std::set<int64_t>> rows;  // inserted or updated
  std::set<std::string> tables;                   // any change
};

void noteWrite(void* arg, int op, const char*, const char* table, sqlite3_int64 rowid) {
  auto* w = static_cast<Written*>(arg);
  std::string t = table;
  if (t.size() < 2 || t[0] != 't' || t.find_first_not_of("0123456789", 1) != std::string::npos) return;
  w->tables.insert(t);
  if (op != SQLITE_DELETE) w->rows[t].insert(rowid);
}

using Violation = std::tuple<std::string, int64_t, int64_t>;  // table, rowid, fkid

std::vector<Violation> orphans(sqlite3* db, const std::vector<std::string>& tables) {
  std::vector<Violation> out;
  for (const auto& t : tables) {
    Stmt st(db, "PRAGMA foreign_key_check(" + sqlIdent(t) + ")");
    while (st.step()) out.emplace_back(t, st.i64(1), st.i64(3));
  }
  return out;
}

// The tables whose foreign keys reach the tables `from` (through any number of others), with them.
std::vector<std::string> withDescendants(sqlite3* db, const std::set<std::string>& from) {
  std::vector<std::string> out(from.begin(), from.end());
  std::set<std::string> seen(from.begin(), from.end());
  Stmt st(db,
          "SELECT DISTINCT k.table_obj FROM q_constraints k JOIN q_constraints p ON p.cons_id = "
          "k.r_cons_id WHERE k.type = 'R' AND k.status = 'ENABLED' AND p.table_obj = ?1");
  for (size_t i = 0; i < out.size(); ++i) {
    st.reset();
    st.bind(1, static_cast<int64_t>(std::atoll(out[i].c_str() + 1)));
    while (st.step()) {
      std::string t = "t" + std::to_string(st.i64(0));
      if (seen.insert(t).second) out.push_back(t);
    }
  }
  return out;
}

// The constraint of the foreign key `fkid` (as SQLite numbers the clauses) of SQLite table
// `table`: the constraint of that table with the same columns towards the same table, as its id
// and "OWNER.NAME".
std::optional<std::pair<int64_t, std::string>> foreignKeyOf(sqlite3* db, const std::string& table, int64_t fkid) {
  std::string parent, from;
  {
    Stmt st(db, "SELECT \"table\", \"from\" FROM pragma_foreign_key_list(?1) WHERE id = ?2 ORDER BY seq");
    st.bind(1, table).bind(2, fkid);
    while (st.step()) {
      parent = st.text(0);
      from += st.text(1) + ",";
    }
  }
  Stmt k(db,
         "SELECT k.cons_id, k.owner || '.' || k.name, 't' || p.table_obj, (SELECT group_concat(sqlname, "
         "',') FROM (SELECT c.sqlname FROM q_cons_columns cc JOIN q_columns c ON c.obj_id = k.table_obj "
         "AND c.column_id = cc.column_id WHERE cc.cons_id = k.cons_id ORDER BY cc.position)) FROM "
         "q_constraints k JOIN q_constraints p ON p.cons_id = k.r_cons_id WHERE k.table_obj = ?1 AND "
         "k.type = 'R' ORDER BY k.status = 'ENABLED' DESC, k.cons_id");
  k.bind(1, static_cast<int64_t>(std::atoll(table.c_str() + 1)));
  while (k.step())
    if (k.text(2) == parent && k.text(3) + "," == from) return std::make_pair(k.i64(0), k.text(1));
  return std::nullopt;
}

std::mutex keepersMutex;
std::map<sqlite3*, std::function<std::function<void()>()>>& keepers() {
  static auto* m = new std::map<sqlite3*, std::function<std::function<void()>()>>();
  return *m;
}

// What puts back the session's state outside the file once the failed statement has run again.
std::function<void()> keepForRerun(sqlite3* db) {
  std::function<std::function<void()>()> keep;
  {
    std::lock_guard<std::mutex> lock(keepersMutex);
    auto it = keepers().find(db);
    if (it != keepers().end()) keep = it->second;
  }
  return keep ? keep() : std::function<void()>();
}

OraError foreignKeyViolation(sqlite3* db) {
  OraError unknown = oraError(2291, "?");
  // the statement that failed: SQLite keeps its failure until it is reset
  sqlite3_stmt* failed = nullptr;
  for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) {
    if (sqlite3_stmt_busy(st) || sqlite3_stmt_readonly(st)) continue;
    if (sqlite3_reset(st) == SQLITE_CONSTRAINT_FOREIGNKEY) {
      failed = st;
      break;
    }
  }
  // a statement run by another that writes (a trigger's) cannot be run again under a savepoint
  if (!failed || sqlite3_exec(db, "SAVEPOINT q_fk", nullptr, nullptr, nullptr) != SQLITE_OK) return unknown;
  Written w;
  std::vector<std::string> tables;
  std::vector<Violation> after, before;
  bool ran = false;
  const std::function<void()> restore = keepForRerun(db);
  try {
    exec(db, "PRAGMA defer_foreign_keys = ON");
    sqlite3_update_hook(db, noteWrite, &w);
    int rc;
    while ((rc = sqlite3_step(failed)) == SQLITE_ROW) {
    }
    sqlite3_update_hook(db, nullptr, nullptr);
    sqlite3_reset(failed);
    clearRaised(db);
    if (rc == SQLITE_DONE) {
      tables = withDescendants(db, w.tables);
      after = orphans(db, tables);
      ran = true;
    }
  } catch (const OraError&) {
    sqlite3_update_hook(db, nullptr, nullptr);
    ran = false;
  }
  sqlite3_exec(db, "ROLLBACK TO q_fk", nullptr, nullptr, nullptr);
  if (restore) restore();
  try {
    if (ran) before = orphans(db, tables);
  } catch (const OraError&) {
    ran = false;
  }
  sqlite3_exec(db, "RELEASE q_fk", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA defer_foreign_keys = OFF", nullptr, nullptr, nullptr);
  if (!ran) return unknown;
  // of the constraints violated, the first made (as Oracle checks them in that order)
  std::set<Violation> old(before.begin(), before.end());
  std::set<std::tuple<std::string, int64_t, bool>> found;  // table, fkid, a row written
  for (const Violation& v : after) {
    if (old.count(v)) continue;
    const auto& [table, rowid, fkid] = v;
    auto rows = w.rows.find(table);
    found.emplace(table, fkid, rows != w.rows.end() && rows->second.count(rowid));
  }
  std::optional<std::pair<int64_t, OraError>> first;
  try {
    for (const auto& [table, fkid, written] : found) {
      auto k = foreignKeyOf(db, table, fkid);
      if (k && (!first || k->first < first->first)) first.emplace(k->first, oraError(written ? 2291 : 2292, k->second));
    }
  } catch (const OraError&) {
  }
  return first ? first->second : unknown;
}

}  // namespace

void keepAcrossRerun(sqlite3* db, std::function<std::function<void()>()> keep) {
  std::lock_guard<std::mutex> lock(keepersMutex);
  keepers()[db] = std::move(keep);
}

void forgetAcrossRerun(sqlite3* db) {
  std::lock_guard<std::mutex> lock(keepersMutex);
  keepers().erase(db);
}

void raiseInStatement(sqlite3_context* ctx, const OraError& e) {
  raised.db = sqlite3_context_db_handle(ctx);
  raised.error = e;
  sqlite3_result_error(ctx, e.what(), -1);
}

void clearRaised(sqlite3* db) {
  if (raised.db == db) raised.error.reset();
}

OraError errorFromSqlite(sqlite3* db, int rc) {
  if (db && raised.db == db && raised.error) {
    OraError e = std::move(*raised.error);
    raised.error.reset();
    return e;
  }
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return oraError(54);
  if (primary == SQLITE_INTERRUPT) return oraError(1013);
  // SQLite names the columns of the violated unique index only in its message
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ||
      msg.rfind("UNIQUE constraint failed: ", 0) == 0) {
    const std::string prefix = "UNIQUE constraint failed: ";
    return uniqueViolation(db, msg.rfind(prefix, 0) == 0 ? msg.substr(prefix.size()) : msg);
  }
  if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) return foreignKeyViolation(db);
  if (const std::string prefix = "CHECK constraint failed: "; msg.rfind(prefix, 0) == 0)
    if (auto e = checkViolation(db, msg.substr(prefix.size()))) return *e;
  if (msg.rfind("no such function: ", 0) == 0) return oraError(904, dq(upperAscii(msg.substr(18))));
  if (msg.rfind("wrong number of arguments to function", 0) == 0) return oraError(909);
  if (msg.rfind("no such table: ", 0) == 0) return oraError(942);
  if (msg.rfind("misuse of aggregate", 0) == 0) return oraError(934);
  if (msg.rfind("aggregate functions are not allowed in the GROUP BY", 0) == 0) return oraError(934);
  if (msg.rfind("sub-select returns ", 0) == 0) {
    // "sub-select returns N columns - expected M"
    long got = std::atol(msg.c_str() + 19);
    size_t at = msg.rfind("expected ");
    long want = at == std::string::npos ? 0 : std::atol(msg.c_str() + at + 9);
    return oraError(got < want ? 947 : 913);
  }
  if (primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN) return oraError(12154);
  if (primary == SQLITE_FULL) return oraError(1653);
  if (primary == SQLITE_READONLY) return oraError(16000);
  return oraError(600, msg);
}

void throwSqlite(sqlite3* db, int rc) { throw errorFromSqlite(db, rc); }

void registerRaise(sqlite3* db) {
  sqlite3_create_function_v2(db, "q_raise", -1, SQLITE_UTF8, nullptr, qRaise, nullptr, nullptr,
                             nullptr);
}

}  // namespace engine::detail
