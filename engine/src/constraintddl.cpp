// Constraints (primary, unique, foreign keys, CHECK, NOT NULL) and what enforces them. Keys are
// unique indexes. NOT NULL and CHECK are checks of the SQLite table itself, named so that a
// failure finds its constraint again (sqlerrors.cpp: ORA-01400 / 01407, 02290). Foreign keys are
// SQLite's own FOREIGN KEY clauses of the child's definition ("f<constraint id>"), ON DELETE
// CASCADE / SET NULL SQLite's actions, checked once the statement has run; SQLite does not say
// which one failed, sqlerrors.cpp finds it (ORA-02291 / 02292). So a table needs no trigger: SQLite
// reads every trigger of the file whenever a connection first reads its schema, and each CREATE or
// DROP of one scans sqlite_schema, so each trigger would cost every sign-on and every DDL
// statement. A check added to a table already there is a trigger until the definition is written
// again; adding, removing, disabling or enabling a foreign key writes the definition again.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "ddlapply.h"
#include "plsql/plsql.h"
#include "errors.h"
#include "lexer.h"
#include "sqlite_util.h"

namespace engine::detail {

namespace {

// A trigger's call that fails the statement with Oracle's error `code` about `arg` (q_raise,
// sqlerrors.h).
std::string raiseCall(int code, const std::string& arg) {
  return "q_raise(" + std::to_string(code) + ", " + sqlQuote(arg) + ")";
}

// The SQLite expression of a CHECK condition over the NEW row of table t.
std::string checkSql(sqlite3* db, const std::string& user, const TableInfo& t,
                     const std::string& cond, const std::string& rowAlias) {
  Parser p(cond, tokenize(cond));
  ExprP e = p.expr();
  p.expectEnd();
  Translator tr(db, user);
  Scope sc;
  Source src;
  src.alias = t.obj.name;
  src.sqlAlias = rowAlias;
  for (auto& c : t.cols) {
    ColDef cd;
    cd.name = c.name;
    cd.sql = c.sqlName;
    cd.type = c.type();
    src.cols.push_back(cd);
  }
  sc.sources.push_back(src);
  return tr.expr(*e, sc);
}

}  // namespace

std::vector<int> consColumnIds(sqlite3* db, int64_t consId) {
  Stmt st(db, "SELECT column_id FROM q_cons_columns WHERE cons_id = ?1 ORDER BY position, column_id");
  st.bind(1, consId);
  std::vector<int> out;
  while (st.step()) out.push_back(static_cast<int>(st.i64(0)));
  return out;
}

// The table the statement under way is making (TableInMaking): SQLite statements on it wait
// until its SQLite table exists, with the checks of its constraints in its definition, and so
// do the triggers of the tables its foreign keys touch.
struct Making {
  sqlite3* db = nullptr;
  int64_t id = 0;
  std::vector<std::string> statements;
  std::set<int64_t> triggersDue;
};

// Definitions rewritten while a batch is open (SchemaRewriteBatch): the connection reads its
// schema again once, when the batch ends.
struct Batch {
  sqlite3* db = nullptr;
  std::map<int64_t, std::string> tableSql;  // each table's definition, read once
  bool resetDue = false;
};

namespace {

thread_local Making* making = nullptr;
thread_local Batch* batch = nullptr;

// The definition of SQLite table `id` as SQLite keeps it.
std::string currentTableSql(sqlite3* db, int64_t id) {
  if (batch && batch->db == db) {
    auto it = batch->tableSql.find(id);
    return it == batch->tableSql.end() ? std::string() : it->second;
  }
  Stmt st(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  st.bind(1, tableSqlName(id));
  return st.step() ? st.text(0) : std::string();
}

// The schema of the connection is read again from the file (after definitions were rewritten).
void reloadSchema(sqlite3* db) {
  int64_t version;
  {
    Stmt st(db, "PRAGMA schema_version");
    st.step();
    version = st.i64(0);
  }
  // other connections read their schema again when they see the new version
  exec(db, "PRAGMA schema_version = " + std::to_string(version + 1));
  exec(db, "PRAGMA writable_schema = RESET");
}

// Writes the definition of SQLite table `id` as `sql`: the same columns (their storage is
// unchanged), other checks. SQLite has no ALTER TABLE for its checks; its own documented way is
// this edit of sqlite_schema, where the rows already there satisfy the new checks (the caller has
// seen to that).
void rewriteTableSql(sqlite3* db, int64_t id, const std::string& sql) {
  exec(db, "PRAGMA writable_schema = ON");
  try {
    Stmt st(db, "UPDATE sqlite_schema SET sql = ?1 WHERE type = 'table' AND name = ?2");
    st.bind(1, sql).bind(2, tableSqlName(id)).run();
  } catch (...) {
    sqlite3_exec(db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
    throw;
  }
  if (batch && batch->db == db) {
    batch->tableSql[id] = sql;
    batch->resetDue = true;
    exec(db, "PRAGMA writable_schema = OFF");
    return;
  }
  reloadSchema(db);
}

// The name of the SQLite check of a NOT NULL column: "n<table id>_<SQLite column>".
std::string notNullCheckName(int64_t table, const std::string& sqlCol) {
  return "n" + std::to_string(table) + "_" + sqlCol;
}

// A NOT NULL or CHECK constraint of a table, as a check of the SQLite table (`clause`, empty
// for a CHECK that SQLite cannot take there: a subquery) and as the bodies of the triggers that
// raise its error before a row is inserted or updated.
struct Check {
  std::string name;    // "n<table>_<column>" for NOT NULL, "k<constraint id>" for CHECK
  std::string clause;  // ", CONSTRAINT <name> CHECK (...)"
  std::string onInsert, onUpdate;
  bool foreignKey = false;  // a FOREIGN KEY clause ("f<constraint id>"), which has no trigger form
};

// The NOT NULL constraints (with the primary key's columns) and CHECK constraints of table t,
// in the order of the constraints (the order in which they fail), then its enabled foreign keys
// as SQLite's own (fkClauses).
std::vector<Check> tableChecks(sqlite3* db, const std::string& user, const TableInfo& t);

// The NOT NULL constraints (with the primary key's columns) and CHECK constraints of table t,
// in the order of the constraints (the order in which they fail).
std::vector<Check> notNullAndChecks(sqlite3* db, const std::string& user, const TableInfo& t) {
  Stmt st(db,
          "SELECT cons_id, owner, name, type, search_condition, not_null_col FROM q_constraints "
          "WHERE table_obj = ?1 AND type IN ('P', 'C') AND status = 'ENABLED' ORDER BY cons_id");
  st.bind(1, t.obj.id);
  struct K {
    int64_t id;
    std::string owner, name, type, cond;
    std::optional<int64_t> notNull;
  };
  std::vector<K> ks;
  while (st.step()) ks.push_back(K{st.i64(0), st.text(1), st.text(2), st.text(3), st.text(4), st.optI64(5)});
  std::vector<Check> out;
  std::set<int> notNullDone;
  auto notNull = [&](int colId) {
    if (!notNullDone.insert(colId).second) return;
    std::string c = colSql(t, colId);
    for (auto& col : t.cols) {
      if (col.columnId != colId) continue;
      Check k;
      k.name = notNullCheckName(t.obj.id, col.sqlName);
      k.clause = ", CONSTRAINT " + sqlIdent(k.name) + " CHECK (" + c + " IS NOT NULL)";
      std::string colRef = dq(t.obj.owner) + "." + dq(t.obj.name) + "." + dq(col.name);
      k.onInsert = "SELECT " + raiseCall(1400, colRef) + " WHERE NEW." + c + " IS NULL";
      k.onUpdate = "SELECT " + raiseCall(1407, colRef) + " WHERE NEW." + c + " IS NULL";
      out.push_back(k);
    }
  };
  for (const K& k : ks) {
    if (k.type == "P") {
      // primary key columns take no NULL, as NOT NULL columns
      for (int colId : consColumnIds(db, k.id)) notNull(colId);
    } else if (k.notNull) {
      notNull(static_cast<int>(*k.notNull));
    } else {
      Check c;
      c.name = "k" + std::to_string(k.id);
      std::string cond = checkSql(db, user, t, k.cond, sqlIdent(t.obj.sqlName));
      if (cond.find("SELECT") == std::string::npos)
        c.clause = ", CONSTRAINT " + sqlIdent(c.name) + " CHECK (" + cond + ")";
      c.onInsert = c.onUpdate = "SELECT " + raiseCall(2290, k.owner + "." + k.name) + " WHERE NOT (" +
                                checkSql(db, user, t, k.cond, "NEW") + ")";
      out.push_back(c);
    }
  }
  return out;
}

// The name of the SQLite foreign key clause of constraint `consId`: "f<constraint id>".
std::string fkClauseName(int64_t consId) { return "f" + std::to_string(consId); }

// The enabled foreign keys of table t as SQLite's own FOREIGN KEY clauses of its definition
// (", CONSTRAINT "f<id>" FOREIGN KEY (c..) REFERENCES "t<parent>" (c..) [ON DELETE ...]"), in
// the order of the constraints. SQLite checks them against a unique index over exactly the
// parent key's columns: a foreign key whose parent key is disabled (it has no index then) is
// left out, as SQLite would refuse every change of either table.
std::vector<Check> fkClauses(sqlite3* db, const TableInfo& t) {
  Stmt st(db,
          "SELECT k.cons_id, k.delete_rule, p.cons_id, p.table_obj FROM q_constraints k JOIN "
          "q_constraints p ON p.cons_id = k.r_cons_id WHERE k.table_obj = ?1 AND k.type = 'R' AND "
          "k.status = 'ENABLED' AND p.status = 'ENABLED' AND p.index_obj IS NOT NULL ORDER BY k.cons_id");
  st.bind(1, t.obj.id);
  struct K {
    int64_t id;
    std::string rule;
    int64_t rcons, parent;
  };
  std::vector<K> ks;
  while (st.step()) ks.push_back(K{st.i64(0), st.optText(1).value_or(""), st.i64(2), st.i64(3)});
  std::vector<Check> out;
  for (const K& k : ks) {
    TableInfo parentInfo;
    const TableInfo& parent = k.parent == t.obj.id ? t : (parentInfo = loadTable(db, k.parent));
    auto mine = consColumnIds(db, k.id);
    auto theirs = consColumnIds(db, k.rcons);
    if (mine.size() != theirs.size() || mine.empty()) continue;
    std::string from, to;
    for (size_t i = 0; i < mine.size(); ++i) {
      from += std::string(i ? ", " : "") + colSql(t, mine[i]);
      to += std::string(i ? ", " : "") + colSql(parent, theirs[i]);
    }
    Check c;
    c.name = fkClauseName(k.id);
    c.clause = ", CONSTRAINT " + sqlIdent(c.name) + " FOREIGN KEY (" + from + ") REFERENCES " +
               sqlIdent(parent.obj.sqlName) + " (" + to + ")";
    if (k.rule == "CASCADE") c.clause += " ON DELETE CASCADE";
    else if (k.rule == "SET NULL") c.clause += " ON DELETE SET NULL";
    c.foreignKey = true;
    out.push_back(c);
  }
  return out;
}

std::vector<Check> tableChecks(sqlite3* db, const std::string& user, const TableInfo& t) {
  std::vector<Check> out = notNullAndChecks(db, user, t);
  for (Check& c : fkClauses(db, t)) out.push_back(std::move(c));
  return out;
}

// A SQLite table definition as its columns ("CREATE TABLE t1 (c1 TEXT, ...") and the checks
// after them, by name (", CONSTRAINT <name> CHECK (...)" each).
struct Definition {
  std::string columns;
  std::map<std::string, std::string> checks;
};

Definition splitDefinition(const std::string& sql) {
  Definition d;
  // the columns are the engine's own ("c<n>" and a type): the first ", CONSTRAINT " ends them
  size_t at = sql.find(", CONSTRAINT ");
  d.columns = sql.substr(0, at == std::string::npos ? sql.rfind(')') : at);
  // then each check, found outside strings, names and parentheses
  const std::string marker = ", CONSTRAINT \"";
  while (at != std::string::npos && sql.compare(at, marker.size(), marker) == 0) {
    size_t nameEnd = sql.find('"', at + marker.size());
    if (nameEnd == std::string::npos) break;
    std::string name = sql.substr(at + marker.size(), nameEnd - at - marker.size());
    size_t i = nameEnd + 1, end = std::string::npos;
    int depth = 0;
    char quote = 0;
    for (; i < sql.size(); ++i) {
      char ch = sql[i];
      if (quote) {
        if (ch == quote) quote = 0;  // a doubled quote closes and opens again
      } else if (ch == '\'' || ch == '"') {
        quote = ch;
      } else if (ch == '(') {
        ++depth;
      } else if (ch == ')') {
        if (depth == 0) {
          end = i;
          break;
        }
        --depth;
      } else if (ch == ',' && depth == 0) {
        end = i;
        break;
      }
    }
    if (end == std::string::npos) break;
    d.checks[name] = sql.substr(at, end - at);
    at = sql[end] == ',' ? end : std::string::npos;
  }
  return d;
}

}  // namespace

void execOnTable(sqlite3* db, int64_t tableId, const std::string& sql) {
  if (making && making->db == db && making->id == tableId) {
    making->statements.push_back(sql);
    return;
  }
  exec(db, sql);
}

TableInMaking::TableInMaking(sqlite3* db, int64_t id) : state_(std::make_unique<Making>()) {
  state_->db = db;
  state_->id = id;
  making = state_.get();
}

TableInMaking::~TableInMaking() {
  if (making == state_.get()) making = nullptr;
}

void TableInMaking::finish(const std::string& user, const std::string& columns,
                           const std::vector<std::string>& after) {
  making = nullptr;
  sqlite3* db = state_->db;
  int64_t id = state_->id;
  TableInfo t = loadTable(db, id);
  std::string checks;
  for (const Check& c : tableChecks(db, user, t)) checks += c.clause;
  exec(db, "CREATE TABLE " + sqlIdent(tableSqlName(id)) + " (" + columns + checks + ")");
  for (const auto& sql : after) exec(db, sql);
  for (const auto& sql : state_->statements) exec(db, sql);
  state_->triggersDue.insert(id);
  // the new table has its checks, and the others' own constraints are as they were
  for (int64_t t2 : state_->triggersDue) rebuildTriggers(db, user, t2, false);
}

SchemaRewriteBatch::SchemaRewriteBatch(sqlite3* db) : state_(std::make_unique<Batch>()) {
  state_->db = db;
  Stmt st(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name GLOB 't[0-9]*'");
  while (st.step()) state_->tableSql[std::atoll(st.text(0).c_str() + 1)] = st.text(1);
  batch = state_.get();
}

SchemaRewriteBatch::~SchemaRewriteBatch() {
  if (batch == state_.get()) batch = nullptr;
}

void SchemaRewriteBatch::finish() {
  batch = nullptr;
  if (state_->resetDue) reloadSchema(state_->db);
}

// Writes what enforces the constraints of table `id` from the catalog: the checks and foreign
// keys of its SQLite table (tableChecks) and the triggers of the checks added since it was
// written. What is unchanged is left alone.
void rebuildTriggers(sqlite3* db, const std::string& user, int64_t id, bool ownChecks) {
  if (making && making->db == db) {
    // the table being made: once the table exists
    making->triggersDue.insert(id);
    return;
  }
  auto obj = objectById(db, id);
  std::string sqlTable = tableSqlName(id);
  std::map<std::string, std::string> existing;
  {
    // the catalog keeps each trigger's text: sqlite_schema has no index to find them by
    Stmt st(db, "SELECT name, sql FROM q_triggers WHERE table_obj = ?1");
    st.bind(1, id);
    while (st.step()) existing[st.text(0)] = st.text(1);
  }
  // the checks of each event that are triggers, one trigger per event (few schema changes)
  std::map<std::string, std::vector<std::string>> events;
  if (obj && obj->type == "TABLE") {
    TableInfo t = loadTable(db, id);
    auto& bi = events["BEFORE INSERT"];
    auto& bu = events["BEFORE UPDATE"];
    // the table's own checks: those of its SQLite table stay while they are all still wanted,
    // and checks added since are triggers, so that no statement but one that removes a check
    // or changes a foreign key makes the connections read the schema again; once one goes,
    // they all become the table's (and a batch makes them all the table's at once). A foreign
    // key is always the table's own.
    std::string current = ownChecks ? currentTableSql(db, id) : std::string();
    if (!ownChecks) {
      // as they stand: a check in the trigger before insert stays there, the others are the
      // table's own
      std::vector<Check> checks = notNullAndChecks(db, user, t);
      std::string name = "q" + std::to_string(id) + "_bi";
      auto it = existing.find(name);
      for (const Check& c : checks) {
        if (it == existing.end() || it->second.find(" " + c.onInsert + "; ") == std::string::npos) continue;
        bi.push_back(c.onInsert);
        bu.push_back(c.onUpdate);
      }
    } else if (!current.empty()) {
      std::vector<Check> checks = tableChecks(db, user, t);
      Definition d = splitDefinition(current);
      bool keep = !(batch && batch->db == db);
      for (const auto& [name, clause] : d.checks) {
        auto it = std::find_if(checks.begin(), checks.end(), [&](const Check& c) { return c.name == name; });
        if (it == checks.end() || it->clause != clause) keep = false;
      }
      for (const Check& c : checks)
        if (c.foreignKey && !d.checks.count(c.name)) keep = false;
      if (keep) {
        for (const Check& c : checks) {
          if (d.checks.count(c.name)) continue;
          bi.push_back(c.onInsert);
          bu.push_back(c.onUpdate);
        }
      } else {
        std::string wanted = d.columns;
        for (const Check& c : checks) {
          wanted += c.clause;
          if (!c.clause.empty()) continue;
          bi.push_back(c.onInsert);
          bu.push_back(c.onUpdate);
        }
        wanted += ")";
        if (wanted != current) rewriteTableSql(db, id, wanted);
      }
    }
  }
  std::string tq = sqlIdent(sqlTable);
  std::map<std::string, std::string> wanted;
  for (auto& [event, bodies] : events) {
    if (bodies.empty()) continue;
    std::string name = "q" + std::to_string(id) + "_" + (event[0] == 'B' ? "b" : "a") +
                       static_cast<char>(event[event.find(' ') + 1] + 32);
    std::string sql = "CREATE TRIGGER " + sqlIdent(name) + " " + event + " ON " + tq + " BEGIN ";
    for (auto& b : bodies) sql += b + "; ";
    wanted[name] = sql + "END";
  }
  // the user's own triggers on the table (PL/SQL), rebuilt with the table's columns
  if (obj && obj->type == "TABLE") plsql::userTriggerSql(db, id, wanted);
  for (auto& [name, sql] : existing) {
    auto w = wanted.find(name);
    if (w == wanted.end() || w->second != sql) {
      exec(db, "DROP TRIGGER " + sqlIdent(name));
      Stmt del(db, "DELETE FROM q_triggers WHERE name = ?1");
      del.bind(1, name).run();
    }
  }
  for (auto& [name, sql] : wanted) {
    auto e = existing.find(name);
    if (e == existing.end() || e->second != sql) {
      exec(db, sql);
      Stmt add(db, "INSERT INTO q_triggers (name, table_obj, sql) VALUES (?1, ?2, ?3)");
      add.bind(1, name).bind(2, id).bind(3, sql).run();
    }
  }
}

void refreshNullable(sqlite3* db, int64_t id) {
  std::string s = std::to_string(id);
  exec(db,
       "UPDATE q_columns SET nullable = CASE WHEN EXISTS (SELECT 1 FROM q_constraints k JOIN "
       "q_cons_columns cc ON cc.cons_id = k.cons_id WHERE k.table_obj = q_columns.obj_id AND "
       "cc.column_id = q_columns.column_id AND (k.type = 'P' OR k.not_null_col IS NOT NULL) AND "
       "k.status = 'ENABLED') "
       "THEN 'N' ELSE 'Y' END WHERE obj_id = " + s);
}

namespace {

// The index that enforces a primary or unique key: an index over the same columns is reused
// (with a unique SQLite index beside it when it is not unique itself), else one of the key's
// own is made.
struct KeyIndex {
  std::optional<int64_t> indexObj;
  bool own = false;
  std::string enforce;
};

KeyIndex keyIndex(sqlite3* db, const TableInfo& t, const std::string& name, bool generated,
                  char type, const std::vector<int>& colIds, const std::string& full) {
  KeyIndex k;
  if (auto existing = findIndexWithColumns(db, t.obj.id, colIds)) {
    k.indexObj = existing;
    std::string uniq;
    {
      Stmt u(db, "SELECT uniqueness FROM q_indexes WHERE obj_id = ?1");
      u.bind(1, *existing);
      u.step();
      uniq = u.text(0);
    }
    if (uniq != "UNIQUE") k.enforce = "k_" + std::to_string(t.obj.id) + "_" + name;
  } else {
    std::vector<std::string> asc(colIds.size(), "ASC");
    try {
      k.indexObj = createIndexObject(db, t, name, generated, true, "NORMAL", colIds, asc, type == 'U');
    } catch (const OraError& e) {
      if (e.code() == 1452) throw oraError(type == 'P' ? 2437 : 2299, full);
      throw;
    }
    k.own = true;
  }
  if (!k.enforce.empty()) {
    std::string cols;
    for (size_t i = 0; i < colIds.size(); ++i) cols += std::string(i ? ", " : "") + colSql(t, colIds[i]);
    try {
      execOnTable(db, t.obj.id, "CREATE UNIQUE INDEX " + sqlIdent(k.enforce) + " ON " + sqlIdent(t.obj.sqlName) + " (" + cols + ")");
    } catch (const OraError& e) {
      if (e.code() == 1) throw oraError(type == 'P' ? 2437 : 2299, full);
      throw;
    }
  }
  return k;
}

// The rows already in table t that a constraint would refuse: Oracle's error about the first.
void validateRows(sqlite3* db, const std::string& user, const TableInfo& t, char type, bool notNull,
                  const std::vector<int>& colIds, const std::string& cond, const TableInfo* parent,
                  const std::vector<int>& pIds, const std::string& full) {
  std::string tq = sqlIdent(t.obj.sqlName);
  if (type == 'P' || type == 'U') {
    std::string cols, notNullAll, anyNull;
    for (size_t i = 0; i < colIds.size(); ++i) {
      cols += std::string(i ? ", " : "") + colSql(t, colIds[i]);
      notNullAll += std::string(i ? " AND " : "") + colSql(t, colIds[i]) + " IS NOT NULL";
      anyNull += std::string(i ? " OR " : "") + colSql(t, colIds[i]) + " IS NULL";
    }
    if (type == 'P') {
      Stmt st(db, "SELECT 1 FROM " + tq + " WHERE " + anyNull + " LIMIT 1");
      if (st.step()) throw oraError(1449);
    }
    Stmt st(db, "SELECT 1 FROM " + tq + " WHERE " + notNullAll + " GROUP BY " + cols +
                    " HAVING count(*) > 1 LIMIT 1");
    if (st.step()) throw oraError(type == 'P' ? 2437 : 2299, full);
  } else if (type == 'R') {
    std::string nn, match;
    for (size_t i = 0; i < colIds.size(); ++i) {
      nn += " AND q_c." + colSql(t, colIds[i]) + " IS NOT NULL";
      match += std::string(i ? " AND " : "") + "q_p." + colSql(*parent, pIds[i]) + " = q_c." + colSql(t, colIds[i]);
    }
    Stmt st(db, "SELECT 1 FROM " + tq + " AS q_c WHERE 1" + nn + " AND NOT EXISTS (SELECT 1 FROM " +
                    sqlIdent(parent->obj.sqlName) + " AS q_p WHERE " + match + ") LIMIT 1");
    if (st.step()) throw oraError(2298, full);
  } else if (notNull) {
    Stmt st(db, "SELECT 1 FROM " + tq + " WHERE " + colSql(t, colIds[0]) + " IS NULL LIMIT 1");
    if (st.step()) throw oraError(2296, full);
  } else {
    std::string expr = checkSql(db, user, t, cond, "q_t");
    Stmt st(db, "SELECT 1 FROM " + tq + " AS q_t WHERE NOT (" + expr + ") LIMIT 1");
    if (st.step()) throw oraError(2293, full);
  }
}

// SQLite finds the parent row of a foreign key through a unique index over exactly the columns
// of the parent key. A unique index of several columns is one over expressions (so that NULLs
// collide as in Oracle), which SQLite cannot use: a key referenced by a foreign key then gets a
// plain unique index beside it, its enforcing index, which goes with the key.
void ensureParentIndex(sqlite3* db, int64_t keyId) {
  int64_t table;
  std::string name;
  {
    Stmt st(db,
            "SELECT table_obj, name FROM q_constraints k WHERE cons_id = ?1 AND type IN ('P', 'U') AND "
            "status = 'ENABLED' AND index_obj IS NOT NULL AND enforce_index IS NULL AND (type = 'U' OR "
            "own_index = 0) AND (SELECT count(*) FROM q_cons_columns c WHERE c.cons_id = k.cons_id) > 1");
    st.bind(1, keyId);
    if (!st.step()) return;
    table = st.i64(0);
    name = st.text(1);
  }
  TableInfo t = loadTable(db, table);
  std::string enforce = "k_" + std::to_string(table) + "_" + name, cols;
  auto colIds = consColumnIds(db, keyId);
  for (size_t i = 0; i < colIds.size(); ++i) cols += std::string(i ? ", " : "") + colSql(t, colIds[i]);
  execOnTable(db, table, "CREATE UNIQUE INDEX " + sqlIdent(enforce) + " ON " + sqlIdent(t.obj.sqlName) + " (" + cols + ")");
  Stmt up(db, "UPDATE q_constraints SET enforce_index = ?2 WHERE cons_id = ?1");
  up.bind(1, keyId).bind(2, enforce).run();
}

}  // namespace

void addConstraint(sqlite3* db, const std::string& user, int64_t tableId, ConstraintDesc c,
                   bool existingRows) {
  TableInfo t = loadTable(db, tableId);
  bool generated = c.name.empty();
  if (!generated) {
    Stmt st(db, "SELECT 1 FROM q_constraints WHERE owner = ?1 AND name = ?2");
    st.bind(1, user).bind(2, c.name);
    if (st.step()) throw oraError(2264);
  }
  std::vector<int> colIds;
  for (const Name& n : c.cols) {
    const ColumnMeta* cm = t.col(n.v);
    if (!cm) throw oraError(904, dq(n.v));
    if (std::find(colIds.begin(), colIds.end(), cm->columnId) != colIds.end()) throw oraError(957);
    colIds.push_back(cm->columnId);
  }
  std::string name = generated ? nextSysName(db) : c.name;
  std::string full = user + "." + name;
  // ENABLE VALIDATE unless said otherwise; DISABLE is NOVALIDATE unless said otherwise
  bool enabled = c.enabled;
  bool validated = c.validate.value_or(enabled);
  bool checkRows = existingRows && enabled && validated;
  std::optional<int64_t> rcons;
  KeyIndex key;
  std::string cond;
  std::optional<int64_t> notNullCol;
  if (c.type == 'P' || c.type == 'U') {
    if (c.type == 'P') {
      Stmt st(db, "SELECT 1 FROM q_constraints WHERE table_obj = ?1 AND type = 'P'");
      st.bind(1, tableId);
      if (st.step()) throw oraError(2260);
    }
    {
      Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1 AND type IN ('P', 'U')");
      st.bind(1, tableId);
      std::vector<int64_t> keys;
      while (st.step()) keys.push_back(st.i64(0));
      auto sorted = colIds;
      std::sort(sorted.begin(), sorted.end());
      for (int64_t k : keys) {
        auto kc = consColumnIds(db, k);
        std::sort(kc.begin(), kc.end());
        if (kc == sorted) throw oraError(2261);
      }
    }
    if (checkRows) validateRows(db, user, t, c.type, false, colIds, "", nullptr, {}, full);
    if (enabled) key = keyIndex(db, t, name, generated, c.type, colIds, full);
  } else if (c.type == 'R') {
    std::string owner = c.refTable.size() == 2 ? c.refTable[0].v : user;
    if (owner != user) throw oraError(942);
    auto parentObj = findObject(db, user, c.refTable.back().v);
    if (!parentObj || parentObj->type != "TABLE") throw oraError(942);
    TableInfo parent = parentObj->id == tableId ? t : loadTable(db, parentObj->id);
    std::vector<int> pIds;
    if (c.refCols.empty()) {
      Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1 AND type = 'P'");
      st.bind(1, parent.obj.id);
      if (!st.step()) throw oraError(2268);
      rcons = st.i64(0);
      pIds = consColumnIds(db, *rcons);
    } else {
      for (const Name& n : c.refCols) {
        const ColumnMeta* cm = parent.col(n.v);
        if (!cm) throw oraError(904, dq(n.v));
        pIds.push_back(cm->columnId);
      }
      auto sorted = pIds;
      std::sort(sorted.begin(), sorted.end());
      Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1 AND type IN ('P', 'U') ORDER BY type");
      st.bind(1, parent.obj.id);
      std::vector<int64_t> keys;
      while (st.step()) keys.push_back(st.i64(0));
      for (int64_t k : keys) {
        auto kc = consColumnIds(db, k);
        auto ks = kc;
        std::sort(ks.begin(), ks.end());
        if (ks == sorted && !rcons) {
          rcons = k;
          // pair the referencing columns with the key's own order
          std::vector<int> reordered;
          for (int keyCol : kc)
            for (size_t i = 0; i < pIds.size(); ++i)
              if (pIds[i] == keyCol) reordered.push_back(colIds.size() > i ? colIds[i] : 0);
          if (reordered.size() == colIds.size()) colIds = reordered;
          pIds = kc;
        }
      }
      if (!rcons) throw oraError(2270);
    }
    if (pIds.size() != colIds.size()) throw oraError(2256);
    if (checkRows) validateRows(db, user, t, 'R', false, colIds, "", &parent, pIds, full);
  } else if (c.notNull) {
    notNullCol = colIds[0];
    cond = dq(t.col(c.cols[0].v)->name) + " IS NOT NULL";
    if (checkRows) validateRows(db, user, t, 'C', true, colIds, cond, nullptr, {}, user + ".");
  } else {
    cond = c.condition;
    checkSql(db, user, t, cond, "q_t");  // the condition must translate
    // the column ids a CHECK names
    for (auto& col : t.cols) {
      auto toks = tokenize(cond);
      for (auto& tk : toks)
        if (tk.isName() && tk.text == col.name) {
          if (std::find(colIds.begin(), colIds.end(), col.columnId) == colIds.end())
            colIds.push_back(col.columnId);
          break;
        }
    }
    if (checkRows) validateRows(db, user, t, 'C', false, colIds, cond, nullptr, {}, full);
  }
  Stmt ins(db,
           "INSERT INTO q_constraints (owner, name, type, table_obj, search_condition, r_cons_id, "
           "delete_rule, index_obj, own_index, enforce_index, generated, last_change, not_null_col, "
           "status, validated) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  ins.bind(1, user).bind(2, name).bind(3, std::string(1, c.type)).bind(4, tableId);
  ins.bind(5, cond.empty() && c.type != 'C' ? std::optional<std::string>() : std::optional<std::string>(cond));
  ins.bind(6, rcons);
  ins.bind(7, c.type == 'R' ? std::optional<std::string>(c.deleteRule) : std::nullopt);
  ins.bind(8, key.indexObj).bind(9, key.own ? 1 : 0);
  ins.bind(10, key.enforce.empty() ? std::optional<std::string>() : std::optional<std::string>(key.enforce));
  ins.bind(11, generated ? "GENERATED NAME" : "USER NAME").bind(12, nowText());
  ins.bind(13, notNullCol ? std::optional<int64_t>(*notNullCol) : std::nullopt);
  ins.bind(14, enabled ? "ENABLED" : "DISABLED").bind(15, validated ? "VALIDATED" : "NOT VALIDATED");
  ins.run();
  int64_t consId = sqlite3_last_insert_rowid(db);
  for (size_t i = 0; i < colIds.size(); ++i) {
    Stmt cc(db, "INSERT INTO q_cons_columns (cons_id, column_id, position) VALUES (?1, ?2, ?3)");
    cc.bind(1, consId).bind(2, colIds[i]);
    if (c.type == 'C') cc.bindNull(3);
    else cc.bind(3, static_cast<int64_t>(i + 1));
    cc.run();
  }
  if (c.type == 'R' && enabled) ensureParentIndex(db, *rcons);
  refreshNullable(db, tableId);
  rebuildTriggers(db, user, tableId);
}

void setConstraintState(sqlite3* db, const std::string& user, int64_t tableId, int64_t consId,
                        bool enable, std::optional<bool> validate, bool cascade) {
  std::string owner, name, type, status, cond;
  std::optional<int64_t> rcons, notNullCol, indexObj;
  bool own = false;
  std::optional<std::string> enforce;
  {
    Stmt st(db,
            "SELECT owner, name, type, status, search_condition, r_cons_id, not_null_col, index_obj, "
            "own_index, enforce_index FROM q_constraints WHERE cons_id = ?1");
    st.bind(1, consId);
    if (!st.step()) return;
    owner = st.text(0);
    name = st.text(1);
    type = st.text(2);
    status = st.text(3);
    cond = st.optText(4).value_or("");
    rcons = st.optI64(5);
    notNullCol = st.optI64(6);
    indexObj = st.optI64(7);
    own = st.i64(8) != 0;
    enforce = st.optText(9);
  }
  std::string full = owner + "." + name;
  bool validated = validate.value_or(enable);
  std::set<int64_t> touched = {tableId};
  TableInfo t = loadTable(db, tableId);
  std::vector<int> colIds = consColumnIds(db, consId);
  if (!enable) {
    if ((type == "P" || type == "U") && status == "ENABLED") {
      // the enabled foreign keys that reference the key go with it, or keep it
      std::vector<std::pair<int64_t, int64_t>> children;
      {
        Stmt ch(db, "SELECT cons_id, table_obj FROM q_constraints WHERE r_cons_id = ?1 AND status = 'ENABLED'");
        ch.bind(1, consId);
        while (ch.step()) children.emplace_back(ch.i64(0), ch.i64(1));
      }
      if (!children.empty() && !cascade) throw oraError(2297, full);
      for (auto& [k, table] : children) {
        Stmt up(db, "UPDATE q_constraints SET status = 'DISABLED', validated = 'NOT VALIDATED', last_change = ?2 WHERE cons_id = ?1");
        up.bind(1, k).bind(2, nowText()).run();
        touched.insert(table);
      }
      if (enforce) exec(db, "DROP INDEX IF EXISTS " + sqlIdent(*enforce));
      Stmt up(db, "UPDATE q_constraints SET index_obj = NULL, own_index = 0, enforce_index = NULL WHERE cons_id = ?1");
      up.bind(1, consId).run();
      if (indexObj && own) dropIndexRows(db, *indexObj);
    }
  } else {
    std::optional<int64_t> parentId;
    if (rcons && type == "R") {
      Stmt p(db, "SELECT table_obj FROM q_constraints WHERE cons_id = ?1");
      p.bind(1, *rcons);
      if (p.step()) parentId = p.i64(0);
    }
    if (parentId) ensureParentIndex(db, *rcons);
    if (validated) {
      if (parentId) {
        TableInfo parent = *parentId == tableId ? t : loadTable(db, *parentId);
        validateRows(db, user, t, 'R', false, colIds, "", &parent, consColumnIds(db, *rcons), full);
      } else {
        validateRows(db, user, t, type[0], notNullCol.has_value(), colIds, cond, nullptr, {}, full);
      }
    }
    if (type == "P" || type == "U") {
      // the enabled foreign keys that reference the key are SQLite's again once it has its index
      Stmt ch(db, "SELECT table_obj FROM q_constraints WHERE r_cons_id = ?1 AND status = 'ENABLED'");
      ch.bind(1, consId);
      while (ch.step()) touched.insert(ch.i64(0));
    }
    if ((type == "P" || type == "U") && !indexObj) {
      KeyIndex key = keyIndex(db, t, name, false, type[0], colIds, full);
      Stmt up(db, "UPDATE q_constraints SET index_obj = ?2, own_index = ?3, enforce_index = ?4 WHERE cons_id = ?1");
      up.bind(1, consId).bind(2, key.indexObj).bind(3, key.own ? 1 : 0);
      up.bind(4, key.enforce.empty() ? std::optional<std::string>() : std::optional<std::string>(key.enforce));
      up.run();
    }
  }
  Stmt up(db, "UPDATE q_constraints SET status = ?2, validated = ?3, last_change = ?4 WHERE cons_id = ?1");
  up.bind(1, consId).bind(2, enable ? "ENABLED" : "DISABLED").bind(3, validated ? "VALIDATED" : "NOT VALIDATED");
  up.bind(4, nowText()).run();
  for (int64_t x : touched) {
    refreshNullable(db, x);
    rebuildTriggers(db, user, x);
  }
}

void dropConstraintRows(sqlite3* db, int64_t consId) {
  std::optional<int64_t> indexObj;
  bool own;
  std::optional<std::string> enforce;
  {
    Stmt st(db, "SELECT index_obj, own_index, enforce_index FROM q_constraints WHERE cons_id = ?1");
    st.bind(1, consId);
    if (!st.step()) return;
    indexObj = st.optI64(0);
    own = st.i64(1) != 0;
    enforce = st.optText(2);
  }
  if (enforce) exec(db, "DROP INDEX IF EXISTS " + sqlIdent(*enforce));
  std::string s = std::to_string(consId);
  exec(db, "DELETE FROM q_cons_columns WHERE cons_id = " + s + "; DELETE FROM q_constraints WHERE cons_id = " + s);
  if (indexObj && own) dropIndexRows(db, *indexObj);
}

void dropConstraint(sqlite3* db, const std::string& user, int64_t tableId, int64_t consId, bool cascade) {
  std::vector<std::pair<int64_t, int64_t>> children;
  Stmt st(db, "SELECT cons_id, table_obj FROM q_constraints WHERE r_cons_id = ?1");
  st.bind(1, consId);
  while (st.step()) children.emplace_back(st.i64(0), st.i64(1));
  if (!children.empty() && !cascade) throw oraError(2273);
  std::set<int64_t> touched = {tableId};
  for (auto& [c, t] : children) {
    dropConstraintRows(db, c);
    touched.insert(t);
  }
  dropConstraintRows(db, consId);
  for (int64_t t : touched) {
    refreshNullable(db, t);
    rebuildTriggers(db, user, t);
  }
}

std::vector<int64_t> referencingConstraints(sqlite3* db, int64_t tableId, bool excludeSelf) {
  Stmt st(db,
          "SELECT k.cons_id, k.table_obj FROM q_constraints k JOIN q_constraints p ON p.cons_id = "
          "k.r_cons_id WHERE p.table_obj = ?1");
  st.bind(1, tableId);
  std::vector<int64_t> out;
  while (st.step())
    if (!excludeSelf || st.i64(1) != tableId) out.push_back(st.i64(0));
  return out;
}

void dropTableTriggers(sqlite3* db, int64_t id) {
  std::vector<std::string> names;
  {
    Stmt st(db, "SELECT name FROM q_triggers WHERE table_obj = ?1");
    st.bind(1, id);
    while (st.step()) names.push_back(st.text(0));
  }
  for (auto& n : names) exec(db, "DROP TRIGGER " + sqlIdent(n));
  exec(db, "DELETE FROM q_triggers WHERE table_obj = " + std::to_string(id));
}

std::optional<int64_t> notNullConstraintOf(sqlite3* db, int64_t table, int colId) {
  Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1 AND not_null_col = ?2");
  st.bind(1, table).bind(2, colId);
  if (st.step()) return st.i64(0);
  return std::nullopt;
}

void upgradeTriggers(sqlite3* db) {
  {
    Stmt done(db, "SELECT 1 FROM q_meta WHERE key = 'raise'");
    if (done.step()) return;
  }
  // Triggers written before errors were raised typed (RAISE(ABORT, '<message>')) are written
  // again, each table's by its owner's rules.
  std::vector<std::pair<int64_t, std::string>> tables;
  {
    Stmt st(db,
            "SELECT DISTINCT o.obj_id, o.owner FROM sqlite_schema s JOIN q_objects o ON "
            "'t' || o.obj_id = s.tbl_name WHERE s.type = 'trigger' AND s.sql LIKE '%RAISE(ABORT%'");
    while (st.step()) tables.emplace_back(st.i64(0), st.text(1));
  }
  SchemaRewriteBatch rewrite(db);
  for (const auto& [id, owner] : tables) rebuildTriggers(db, owner, id);
  rewrite.finish();
  exec(db, "INSERT INTO q_meta (key, value) VALUES ('raise', 'typed')");
}

void upgradeChecks(sqlite3* db) {
  {
    Stmt done(db, "SELECT 1 FROM q_meta WHERE key = 'checks'");
    if (done.step()) return;
  }
  // NOT NULL and CHECK constraints enforced by triggers (as an earlier version wrote them) become
  // checks of their tables; the schema is read again once at the end
  std::vector<std::pair<int64_t, std::string>> tables;
  {
    Stmt st(db,
            "SELECT o.obj_id, o.owner FROM q_objects o WHERE o.type = 'TABLE' AND (EXISTS (SELECT 1 "
            "FROM q_triggers g WHERE g.table_obj = o.obj_id) OR EXISTS (SELECT 1 FROM q_constraints k "
            "WHERE k.table_obj = o.obj_id AND k.type IN ('P', 'C'))) ORDER BY o.obj_id");
    while (st.step()) tables.emplace_back(st.i64(0), st.text(1));
  }
  SchemaRewriteBatch rewrite(db);
  for (const auto& [id, owner] : tables) rebuildTriggers(db, owner, id);
  rewrite.finish();
  exec(db, "INSERT INTO q_meta (key, value) VALUES ('checks', 'table')");
}

void upgradeForeignKeys(sqlite3* db) {
  {
    Stmt done(db, "SELECT 1 FROM q_meta WHERE key = 'fks'");
    if (done.step()) return;
  }
  // Foreign keys enforced by triggers (as an earlier version wrote them: "q<table>_a<event>" on
  // the child and on the parent) become FOREIGN KEY clauses of their tables; the schema is read
  // again once at the end
  std::vector<std::pair<int64_t, std::string>> tables;
  {
    Stmt st(db,
            "SELECT o.obj_id, o.owner FROM q_objects o WHERE o.type = 'TABLE' AND (EXISTS (SELECT 1 "
            "FROM q_triggers g WHERE g.table_obj = o.obj_id AND g.name GLOB 'q*_a*') OR EXISTS (SELECT 1 "
            "FROM q_constraints k WHERE k.table_obj = o.obj_id AND k.type = 'R')) ORDER BY o.obj_id");
    while (st.step()) tables.emplace_back(st.i64(0), st.text(1));
  }
  {
    Stmt st(db, "SELECT DISTINCT r_cons_id FROM q_constraints WHERE type = 'R' AND status = 'ENABLED' AND "
                "r_cons_id IS NOT NULL");
    std::vector<int64_t> keys;
    while (st.step()) keys.push_back(st.i64(0));
    for (int64_t k : keys) ensureParentIndex(db, k);
  }
  SchemaRewriteBatch rewrite(db);
  for (const auto& [id, owner] : tables) rebuildTriggers(db, owner, id);
  rewrite.finish();
  exec(db, "INSERT INTO q_meta (key, value) VALUES ('fks', 'native')");
}

}  // namespace engine::detail
