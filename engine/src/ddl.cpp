// DDL and user administration: applied to the catalog and to SQLite inside the statement's
// transaction, so that a failed statement leaves both unchanged.
#include <algorithm>
#include <map>
#include <set>

#include "errors.h"
#include "lexer.h"
#include "sequences.h"
#include "session.h"
#include "sqlite_util.h"
#include "translate.h"

namespace engine::detail {

namespace {

// ---------------------------------------------------------------------------------------------
// helpers

std::string specTime(const std::string& now) {
  std::string t = now;
  if (t.size() > 10) t[10] = ':';
  return t;
}

int namespaceOf(const std::string& type) { return type == "INDEX" ? 4 : 1; }

int64_t newObject(sqlite3* db, const std::string& owner, const std::string& name,
                  const std::string& type, bool generated, bool segment) {
  if (findObject(db, owner, name, namespaceOf(type))) throw oraError(955);
  std::string now = nowText();
  Stmt st(db,
          "INSERT INTO q_objects (owner, name, type, namespace, created, last_ddl, spec_ts, "
          "generated) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7)");
  st.bind(1, owner).bind(2, name).bind(3, type).bind(4, namespaceOf(type)).bind(5, now);
  st.bind(6, specTime(now)).bind(7, generated ? "Y" : "N").run();
  int64_t id = sqlite3_last_insert_rowid(db);
  if (segment) exec(db, "UPDATE q_objects SET data_obj_id = obj_id WHERE obj_id = " + std::to_string(id));
  return id;
}

void touchObject(sqlite3* db, int64_t id) {
  std::string now = nowText();
  Stmt st(db, "UPDATE q_objects SET last_ddl = ?1, spec_ts = ?2 WHERE obj_id = ?3");
  st.bind(1, now).bind(2, specTime(now)).bind(3, id).run();
}

// [schema.]name of an object being created or named: the schema must be the user's own.
Name objectName(Parser& p, const std::string& user, int code = 903) {
  Name n = p.name(code);
  if (p.acceptOp(".")) {
    if (n.v != user) throw oraError(1031);
    n = p.name(code);
  }
  return n;
}

void invalidateDependents(sqlite3* db, int64_t objId) {
  exec(db,
       "UPDATE q_objects SET status = 'INVALID' WHERE obj_id IN (SELECT obj_id FROM "
       "q_dependencies WHERE ref_obj_id = " + std::to_string(objId) + ")");
}

void dropObjectRows(sqlite3* db, int64_t id) {
  std::string s = std::to_string(id);
  exec(db, "DELETE FROM q_columns WHERE obj_id = " + s + "; DELETE FROM q_source WHERE obj_id = " +
               s + "; DELETE FROM q_views WHERE obj_id = " + s +
               "; DELETE FROM q_sequences WHERE obj_id = " + s +
               "; DELETE FROM q_dependencies WHERE obj_id = " + s +
               "; DELETE FROM q_triggers WHERE table_obj = " + s +
               "; DELETE FROM q_objects WHERE obj_id = " + s);
}

// ---------------------------------------------------------------------------------------------
// column types

struct ColSpec {
  Name name;
  std::string dataType;
  int dataLength = 0;
  std::optional<int64_t> precision, scale;
  int charLength = 0;
  std::optional<std::string> charUsed, charset;
  std::optional<std::string> defaultText;
  bool notNullGiven = false;
};

int64_t intToken(Parser& p, int code = 1727) {
  const Token& t = p.peek();
  bool neg = false;
  if (t.isOp("-")) {
    p.next();
    neg = true;
  }
  const Token& n = p.peek();
  if (n.kind != Tok::Number || n.text.find_first_not_of("0123456789") != std::string::npos)
    throw oraError(n.kind == Tok::Number ? code : 907);
  p.next();
  if (n.text.size() > 12) throw oraError(code);
  int64_t v = std::stoll(n.text);
  return neg ? -v : v;
}

void parseType(Parser& p, ColSpec& c) {
  if (!p.peek().isName() || p.peek().kind == Tok::QIdent) throw oraError(902);
  std::string t = p.next().text;
  auto size = [&](bool required, int max, int& out, bool allowCharSem) {
    if (!p.isOp("(")) {
      if (required) throw oraError(906);
      return false;
    }
    p.next();
    int64_t n = intToken(p, 910);
    if (n == 0) throw oraError(1723);
    if (n < 0) throw oraError(910);
    if (allowCharSem) {
      if (p.acceptKw("CHAR")) c.charUsed = "C";
      else if (p.acceptKw("BYTE")) c.charUsed = "B";
    }
    p.expectOp(")", 907);
    if (n > max) throw oraError(910);
    out = static_cast<int>(n);
    return true;
  };
  if (t == "NUMBER" || t == "DECIMAL" || t == "NUMERIC" || t == "DEC") {
    c.dataType = "NUMBER";
    c.dataLength = 22;
    if (t != "NUMBER") c.scale = 0;
    if (p.acceptOp("(")) {
      if (p.acceptOp("*")) {
        c.precision.reset();
      } else {
        int64_t pr = intToken(p);
        if (pr < 1 || pr > 38) throw oraError(1727);
        c.precision = pr;
      }
      c.scale = 0;
      if (p.acceptOp(",")) {
        int64_t sc = intToken(p, 1728);
        if (sc < -84 || sc > 127) throw oraError(1728);
        c.scale = sc;
      }
      p.expectOp(")", 907);
    }
  } else if (t == "INTEGER" || t == "INT" || t == "SMALLINT") {
    c.dataType = "NUMBER";
    c.dataLength = 22;
    c.scale = 0;
  } else if (t == "FLOAT" || t == "REAL" || (t == "DOUBLE" && p.isKw("PRECISION"))) {
    if (t == "DOUBLE") p.next();
    c.dataType = "FLOAT";
    c.dataLength = 22;
    c.precision = t == "REAL" ? 63 : 126;
    if (t == "FLOAT" && p.acceptOp("(")) {
      int64_t b = intToken(p, 1724);
      if (b < 1 || b > 126) throw oraError(1724);
      c.precision = b;
      p.expectOp(")", 907);
    }
  } else if (t == "BINARY_FLOAT" || t == "BINARY_DOUBLE") {
    c.dataType = t;
    c.dataLength = t == "BINARY_FLOAT" ? 4 : 8;
  } else if (t == "VARCHAR2" || t == "VARCHAR" || t == "CHAR" || t == "CHARACTER") {
    bool isChar = t == "CHAR" || t == "CHARACTER";
    if (isChar && p.isKw("VARYING")) {
      p.next();
      isChar = false;
    }
    c.dataType = isChar ? "CHAR" : "VARCHAR2";
    int n = 1;
    size(!isChar, isChar ? 2000 : 4000, n, true);
    c.charLength = n;
    c.charset = "CHAR_CS";
    if (!c.charUsed) c.charUsed = "B";
    c.dataLength = n;  // single-byte database character set: a character is a byte
  } else if (t == "NVARCHAR2" || t == "NCHAR" || (t == "NATIONAL")) {
    if (t == "NATIONAL") {
      if (!p.acceptKw("CHARACTER") && !p.acceptKw("CHAR")) throw oraError(902);
      t = p.acceptKw("VARYING") ? "NVARCHAR2" : "NCHAR";
    }
    bool isChar = t == "NCHAR";
    if (isChar && p.isKw("VARYING")) {
      p.next();
      isChar = false;
    }
    c.dataType = isChar ? "NCHAR" : "NVARCHAR2";
    int n = 1;
    size(!isChar, isChar ? 1000 : 2000, n, false);
    c.charLength = n;
    c.dataLength = 2 * n;
    c.charUsed = "C";
    c.charset = "NCHAR_CS";
  } else if (t == "DATE") {
    c.dataType = "DATE";
    c.dataLength = 7;
  } else if (t == "TIMESTAMP") {
    int64_t fs = 6;
    if (p.acceptOp("(")) {
      fs = intToken(p, 30088);
      if (fs < 0 || fs > 9) throw oraError(30088);
      p.expectOp(")", 907);
    }
    std::string name = "TIMESTAMP(" + std::to_string(fs) + ")";
    c.dataLength = 11;
    if (p.acceptKw("WITH")) {
      bool local = p.acceptKw("LOCAL");
      p.expectKw("TIME");
      p.expectKw("ZONE");
      name += local ? " WITH LOCAL TIME ZONE" : " WITH TIME ZONE";
      c.dataLength = local ? 11 : 13;
    }
    c.dataType = name;
    c.scale = fs;
  } else if (t == "LONG") {
    if (p.acceptKw("RAW")) {
      c.dataType = "LONG RAW";
    } else {
      c.dataType = "LONG";
      c.charset = "CHAR_CS";
    }
    c.dataLength = 0;
  } else if (t == "RAW") {
    int n = 0;
    size(true, 2000, n, false);
    c.dataType = "RAW";
    c.dataLength = n;
  } else if (t == "ROWID") {
    c.dataType = "ROWID";
    c.dataLength = 10;
  } else if (t == "UROWID") {
    int n = 4000;
    size(false, 4000, n, false);
    c.dataType = "UROWID";
    c.dataLength = n;
  } else if (t == "BLOB" || t == "CLOB" || t == "NCLOB" || t == "BFILE") {
    c.dataType = t;
    c.dataLength = t == "BFILE" ? 530 : 4000;
    if (t == "CLOB") c.charset = "CHAR_CS";
    if (t == "NCLOB") c.charset = "NCHAR_CS";
  } else {
    throw oraError(902);
  }
}

// ---------------------------------------------------------------------------------------------
// constraints

struct ConsSpec {
  std::string name;  // empty: system-generated
  char type = 'C';   // P U R C
  std::vector<Name> cols;
  std::string condition;   // CHECK text as written between the parentheses
  bool notNull = false;    // a NOT NULL constraint on cols[0]
  std::vector<Name> refTable;
  std::vector<Name> refCols;
  std::string deleteRule = "NO ACTION";
};

std::vector<Name> nameList(Parser& p) {
  p.expectOp("(", 906);
  std::vector<Name> out;
  if (p.isOp(")")) throw oraError(904, "");
  do out.push_back(p.name());
  while (p.acceptOp(","));
  p.expectOp(")", 907);
  return out;
}

void skipConstraintState(Parser& p) {
  while (true) {
    if (p.acceptKw("ENABLE") || p.acceptKw("DISABLE") || p.acceptKw("VALIDATE") ||
        p.acceptKw("NOVALIDATE") || p.acceptKw("RELY") || p.acceptKw("NORELY"))
      continue;
    if (p.isKw("NOT") && p.isKw("DEFERRABLE", 1)) {
      p.next();
      p.next();
      continue;
    }
    if (p.acceptKw("DEFERRABLE")) continue;
    if (p.acceptKw("INITIALLY")) {
      if (!p.acceptKw("IMMEDIATE") && !p.acceptKw("DEFERRED")) throw oraError(905);
      continue;
    }
    if (p.isKw("USING") && p.isKw("INDEX", 1)) {
      p.next();
      p.next();
      while (p.acceptKw("TABLESPACE") || p.acceptKw("PCTFREE") || p.acceptKw("INITRANS")) p.next();
      continue;
    }
    break;
  }
}

void parseReferences(Parser& p, ConsSpec& c) {
  p.expectKw("REFERENCES");
  c.refTable.push_back(p.name(903));
  if (p.acceptOp(".")) c.refTable.push_back(p.name(903));
  if (p.isOp("(")) c.refCols = nameList(p);
  if (p.isKw("ON") && p.isKw("DELETE", 1)) {
    p.next();
    p.next();
    if (p.acceptKw("CASCADE")) c.deleteRule = "CASCADE";
    else if (p.acceptKw("SET")) {
      p.expectKw("NULL");
      c.deleteRule = "SET NULL";
    } else throw oraError(905);
  }
}

std::string checkText(Parser& p) {
  if (!p.isOp("(")) throw oraError(906);
  size_t open = p.peek().end;
  p.next();
  int depth = 1;
  while (!p.atEnd()) {
    if (p.isOp("(")) ++depth;
    if (p.isOp(")") && --depth == 0) break;
    p.next();
  }
  if (p.atEnd()) throw oraError(907);
  size_t close = p.peek().begin;
  p.next();
  return p.sql().substr(open, close - open);
}

// An out-of-line constraint, after the optional CONSTRAINT name.
ConsSpec outOfLine(Parser& p, const std::string& name) {
  ConsSpec c;
  c.name = name;
  if (p.acceptKw("PRIMARY")) {
    p.expectKw("KEY");
    c.type = 'P';
    c.cols = nameList(p);
  } else if (p.acceptKw("UNIQUE")) {
    c.type = 'U';
    c.cols = nameList(p);
  } else if (p.acceptKw("FOREIGN")) {
    p.expectKw("KEY");
    c.type = 'R';
    c.cols = nameList(p);
    parseReferences(p, c);
  } else if (p.acceptKw("CHECK")) {
    c.type = 'C';
    c.condition = checkText(p);
  } else {
    throw oraError(902);
  }
  skipConstraintState(p);
  return c;
}

struct TableInfo {
  ObjectMeta obj;
  std::vector<ColumnMeta> cols;
  const ColumnMeta* col(const std::string& n) const {
    for (auto& c : cols)
      if (c.name == n) return &c;
    return nullptr;
  }
};

TableInfo loadTable(sqlite3* db, int64_t id) {
  TableInfo t;
  t.obj = *objectById(db, id);
  t.cols = columnsOf(db, id);
  return t;
}

std::vector<int> consColumnIds(sqlite3* db, int64_t consId) {
  Stmt st(db, "SELECT column_id FROM q_cons_columns WHERE cons_id = ?1 ORDER BY position, column_id");
  st.bind(1, consId);
  std::vector<int> out;
  while (st.step()) out.push_back(static_cast<int>(st.i64(0)));
  return out;
}

std::string colSql(const TableInfo& t, int colId) {
  for (auto& c : t.cols)
    if (c.columnId == colId) return sqlIdent(c.sqlName);
  return "NULL";
}

std::string colName(const TableInfo& t, int colId) {
  for (auto& c : t.cols)
    if (c.columnId == colId) return c.name;
  return "";
}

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

// Writes the triggers on table `id` from the catalog, one per event: NOT NULL, CHECK and FOREIGN
// KEY checks of its own constraints, and the parent-side actions of the foreign keys that
// reference it. A trigger whose text is unchanged is left alone.
void rebuildTriggers(sqlite3* db, const std::string& user, int64_t id) {
  auto obj = objectById(db, id);
  std::string sqlTable = tableSqlName(id);
  std::map<std::string, std::string> existing;
  {
    // the catalog keeps each trigger's text: sqlite_schema has no index to find them by
    Stmt st(db, "SELECT name, sql FROM q_triggers WHERE table_obj = ?1");
    st.bind(1, id);
    while (st.step()) existing[st.text(0)] = st.text(1);
  }
  // the checks and actions of each event, each trigger one per event (few schema changes)
  std::map<std::string, std::vector<std::string>> events;
  if (obj && obj->type == "TABLE") {
    TableInfo t = loadTable(db, id);
    auto& bi = events["BEFORE INSERT"];
    auto& ai = events["AFTER INSERT"];
    auto& bu = events["BEFORE UPDATE"];
    auto& au = events["AFTER UPDATE"];
    auto& bd = events["BEFORE DELETE"];
    auto& ad = events["AFTER DELETE"];
    auto notNull = [&](int colId) {
      std::string c = colSql(t, colId);
      std::string colRef = dq(t.obj.owner) + "." + dq(t.obj.name) + "." + dq(colName(t, colId));
      bi.push_back("SELECT " + raiseCall(1400, colRef) + " WHERE NEW." + c + " IS NULL");
      bu.push_back("SELECT " + raiseCall(1407, colRef) + " WHERE NEW." + c + " IS NULL");
    };
    Stmt st(db,
            "SELECT cons_id, owner, name, type, search_condition, not_null_col, r_cons_id "
            "FROM q_constraints WHERE table_obj = ?1 ORDER BY cons_id");
    st.bind(1, id);
    struct K {
      int64_t id;
      std::string owner, name, type, cond;
      std::optional<int64_t> notNull, rcons;
    };
    std::vector<K> ks;
    while (st.step())
      ks.push_back(K{st.i64(0), st.text(1), st.text(2), st.text(3), st.text(4), st.optI64(5), st.optI64(6)});
    std::set<int> notNullDone;
    for (const K& k : ks) {
      std::string full = k.owner + "." + k.name;
      if (k.type == "P") {
        // primary key columns take no NULL, as NOT NULL columns
        for (int colId : consColumnIds(db, k.id))
          if (notNullDone.insert(colId).second) notNull(colId);
      } else if (k.type == "C" && k.notNull) {
        if (notNullDone.insert(static_cast<int>(*k.notNull)).second) notNull(static_cast<int>(*k.notNull));
      } else if (k.type == "C") {
        std::string cond = checkSql(db, user, t, k.cond, "NEW");
        std::string body = "SELECT " + raiseCall(2290, full) + " WHERE NOT (" + cond + ")";
        bi.push_back(body);
        bu.push_back(body);
      } else if (k.type == "R" && k.rcons) {
        int64_t parentId;
        {
          Stmt r(db, "SELECT table_obj FROM q_constraints WHERE cons_id = ?1");
          r.bind(1, *k.rcons);
          if (!r.step()) continue;
          parentId = r.i64(0);
        }
        TableInfo parent = parentId == id ? t : loadTable(db, parentId);
        auto mine = consColumnIds(db, k.id);
        auto theirs = consColumnIds(db, *k.rcons);
        std::string nn, match, changed;
        for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
          nn += " AND NEW." + colSql(t, mine[i]) + " IS NOT NULL";
          match += std::string(i ? " AND " : "") + "q_p." + colSql(parent, theirs[i]) + " = NEW." + colSql(t, mine[i]);
          changed += std::string(i ? " OR " : "") + "NEW." + colSql(t, mine[i]) + " IS NOT OLD." + colSql(t, mine[i]);
        }
        std::string check = "SELECT " + raiseCall(2291, full) + " WHERE 1" + nn +
                            " AND NOT EXISTS (SELECT 1 FROM " + sqlIdent(parent.obj.sqlName) +
                            " AS q_p WHERE " + match + ")";
        ai.push_back(check);
        size_t where = check.find(" WHERE 1");
        au.push_back(check.substr(0, where) + " WHERE (" + changed + ")" + check.substr(where + 8));
      }
    }
    // foreign keys of any table that reference a key of this one
    Stmt ch(db,
            "SELECT k.cons_id, k.owner, k.name, k.table_obj, k.delete_rule, k.r_cons_id "
            "FROM q_constraints k JOIN q_constraints p ON p.cons_id = k.r_cons_id "
            "WHERE k.type = 'R' AND p.table_obj = ?1 ORDER BY k.cons_id");
    ch.bind(1, id);
    struct C {
      int64_t id;
      std::string owner, name;
      int64_t table;
      std::string rule;
      int64_t rcons;
    };
    std::vector<C> cs;
    while (ch.step()) cs.push_back(C{ch.i64(0), ch.text(1), ch.text(2), ch.i64(3), ch.text(4), ch.i64(5)});
    for (const C& c : cs) {
      TableInfo child = c.table == id ? t : loadTable(db, c.table);
      auto mine = consColumnIds(db, c.rcons);
      auto theirs = consColumnIds(db, c.id);
      std::string match, plain, changed, setNull;
      for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        match += std::string(i ? " AND " : "") + "q_c." + colSql(child, theirs[i]) + " = OLD." + colSql(t, mine[i]);
        plain += std::string(i ? " AND " : "") + colSql(child, theirs[i]) + " = OLD." + colSql(t, mine[i]);
        changed += std::string(i ? " OR " : "") + "OLD." + colSql(t, mine[i]) + " IS NOT NEW." + colSql(t, mine[i]);
        setNull += std::string(i ? ", " : "") + colSql(child, theirs[i]) + " = NULL";
      }
      std::string full = c.owner + "." + c.name;
      std::string childTable = sqlIdent(child.obj.sqlName);
      // a row that refers to itself does not hold itself back
      std::string self = c.table == id ? " AND q_c.rowid IS NOT OLD.rowid" : "";
      std::string exists = "EXISTS (SELECT 1 FROM " + childTable + " AS q_c WHERE " + match + self + ")";
      if (c.rule == "CASCADE") ad.push_back("DELETE FROM " + childTable + " WHERE " + plain);
      else if (c.rule == "SET NULL") ad.push_back("UPDATE " + childTable + " SET " + setNull + " WHERE " + plain);
      else bd.push_back("SELECT " + raiseCall(2292, full) + " WHERE " + exists);
      bu.push_back("SELECT " + raiseCall(2292, full) + " WHERE (" + changed + ") AND " + exists);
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

// NULLABLE of every column of a table: N under an enabled NOT NULL constraint or in the
// primary key.
void refreshNullable(sqlite3* db, int64_t id) {
  std::string s = std::to_string(id);
  exec(db,
       "UPDATE q_columns SET nullable = CASE WHEN EXISTS (SELECT 1 FROM q_constraints k JOIN "
       "q_cons_columns cc ON cc.cons_id = k.cons_id WHERE k.table_obj = q_columns.obj_id AND "
       "cc.column_id = q_columns.column_id AND (k.type = 'P' OR k.not_null_col IS NOT NULL)) "
       "THEN 'N' ELSE 'Y' END WHERE obj_id = " + s);
}

std::vector<int> indexColumnIds(sqlite3* db, int64_t indexObj) {
  Stmt st(db, "SELECT column_id FROM q_ind_columns WHERE obj_id = ?1 ORDER BY position");
  st.bind(1, indexObj);
  std::vector<int> out;
  while (st.step()) out.push_back(static_cast<int>(st.i64(0)));
  return out;
}

// An index object and its SQLite index. A unique key over several columns treats NULLs as
// Oracle does: rows whose key is entirely NULL never clash, but (1, NULL) clashes with (1, NULL);
// SQLite's own UNIQUE takes any NULL as distinct, so such keys are indexed over
// coalesce(col, X'') (an empty blob is never stored) for the rows with some value.
int64_t createIndexObject(sqlite3* db, const TableInfo& t, const std::string& name, bool generated,
                          bool unique, const std::string& type, const std::vector<int>& colIds,
                          const std::vector<std::string>& descend, bool nullsCollide = false) {
  int64_t id = newObject(db, t.obj.owner, name, "INDEX", generated, true);
  Stmt x(db, "INSERT INTO q_indexes (obj_id, table_obj, uniqueness, index_type) VALUES (?1, ?2, ?3, ?4)");
  x.bind(1, id).bind(2, t.obj.id).bind(3, unique ? "UNIQUE" : "NONUNIQUE").bind(4, type).run();
  std::string cols;
  for (size_t i = 0; i < colIds.size(); ++i) {
    Stmt c(db, "INSERT INTO q_ind_columns (obj_id, position, column_id, descend) VALUES (?1, ?2, ?3, ?4)");
    c.bind(1, id).bind(2, static_cast<int64_t>(i + 1)).bind(3, colIds[i]).bind(4, descend[i]).run();
    cols += std::string(i ? ", " : "") + colSql(t, colIds[i]) + (descend[i] == "DESC" ? " DESC" : "");
  }
  std::string where;
  if (unique && nullsCollide && colIds.size() > 1) {
    cols.clear();
    for (size_t i = 0; i < colIds.size(); ++i) {
      cols += std::string(i ? ", " : "") + "coalesce(" + colSql(t, colIds[i]) + ", X'')";
      where += std::string(i ? " OR " : " WHERE ") + colSql(t, colIds[i]) + " IS NOT NULL";
    }
  }
  try {
    exec(db, std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
                 sqlIdent(indexSqlName(id)) + " ON " + sqlIdent(t.obj.sqlName) + " (" + cols + ")" + where);
  } catch (const OraError& e) {
    if (e.code() == 1) throw oraError(1452);
    throw;
  }
  return id;
}

std::optional<int64_t> findIndexWithColumns(sqlite3* db, int64_t table, const std::vector<int>& ids) {
  Stmt st(db, "SELECT obj_id FROM q_indexes WHERE table_obj = ?1");
  st.bind(1, table);
  std::vector<int64_t> idx;
  while (st.step()) idx.push_back(st.i64(0));
  for (int64_t i : idx)
    if (indexColumnIds(db, i) == ids) return i;
  return std::nullopt;
}

void addConstraint(sqlite3* db, const std::string& user, int64_t tableId, ConsSpec c,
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
  std::string tq = sqlIdent(t.obj.sqlName);
  std::optional<int64_t> rcons, indexObj;
  bool ownIndex = false;
  std::string enforce;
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
    if (existingRows) {
      std::string cols, notNullAll, anyNull;
      for (size_t i = 0; i < colIds.size(); ++i) {
        cols += std::string(i ? ", " : "") + colSql(t, colIds[i]);
        notNullAll += std::string(i ? " AND " : "") + colSql(t, colIds[i]) + " IS NOT NULL";
        anyNull += std::string(i ? " OR " : "") + colSql(t, colIds[i]) + " IS NULL";
      }
      if (c.type == 'P') {
        Stmt st(db, "SELECT 1 FROM " + tq + " WHERE " + anyNull + " LIMIT 1");
        if (st.step()) throw oraError(1449);
      }
      Stmt st(db, "SELECT 1 FROM " + tq + " WHERE " + notNullAll + " GROUP BY " + cols +
                      " HAVING count(*) > 1 LIMIT 1");
      if (st.step()) throw oraError(c.type == 'P' ? 2437 : 2299, full);
    }
    if (auto existing = findIndexWithColumns(db, tableId, colIds)) {
      indexObj = existing;
      std::string uniq;
      {
        Stmt u(db, "SELECT uniqueness FROM q_indexes WHERE obj_id = ?1");
        u.bind(1, *existing);
        u.step();
        uniq = u.text(0);
      }
      if (uniq != "UNIQUE") enforce = "k_" + std::to_string(tableId) + "_" + name;
    } else {
      std::vector<std::string> asc(colIds.size(), "ASC");
      try {
        indexObj = createIndexObject(db, t, name, generated, true, "NORMAL", colIds, asc, c.type == 'U');
      } catch (const OraError& e) {
        if (e.code() == 1452) throw oraError(c.type == 'P' ? 2437 : 2299, full);
        throw;
      }
      ownIndex = true;
    }
    if (!enforce.empty()) {
      std::string cols;
      for (size_t i = 0; i < colIds.size(); ++i) cols += std::string(i ? ", " : "") + colSql(t, colIds[i]);
      exec(db, "CREATE UNIQUE INDEX " + sqlIdent(enforce) + " ON " + tq + " (" + cols + ")");
    }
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
    if (existingRows) {
      std::string notNull, match;
      for (size_t i = 0; i < colIds.size(); ++i) {
        notNull += " AND q_c." + colSql(t, colIds[i]) + " IS NOT NULL";
        match += std::string(i ? " AND " : "") + "q_p." + colSql(parent, pIds[i]) + " = q_c." + colSql(t, colIds[i]);
      }
      Stmt st(db, "SELECT 1 FROM " + tq + " AS q_c WHERE 1" + notNull + " AND NOT EXISTS (SELECT 1 FROM " +
                      sqlIdent(parent.obj.sqlName) + " AS q_p WHERE " + match + ") LIMIT 1");
      if (st.step()) throw oraError(2298, full);
    }
  } else if (c.notNull) {
    notNullCol = colIds[0];
    cond = dq(t.col(c.cols[0].v)->name) + " IS NOT NULL";
    if (existingRows) {
      Stmt st(db, "SELECT 1 FROM " + tq + " WHERE " + colSql(t, colIds[0]) + " IS NULL LIMIT 1");
      if (st.step()) throw oraError(2296, user + ".");
    }
  } else {
    cond = c.condition;
    std::string expr = checkSql(db, user, t, cond, "q_t");
    // the column ids a CHECK names
    std::string upper = cond;
    for (auto& col : t.cols) {
      auto toks = tokenize(cond);
      for (auto& tk : toks)
        if (tk.isName() && tk.text == col.name) {
          if (std::find(colIds.begin(), colIds.end(), col.columnId) == colIds.end())
            colIds.push_back(col.columnId);
          break;
        }
    }
    if (existingRows) {
      Stmt st(db, "SELECT 1 FROM " + tq + " AS q_t WHERE NOT (" + expr + ") LIMIT 1");
      if (st.step()) throw oraError(2293, full);
    }
  }
  Stmt ins(db,
           "INSERT INTO q_constraints (owner, name, type, table_obj, search_condition, r_cons_id, "
           "delete_rule, index_obj, own_index, enforce_index, generated, last_change, not_null_col) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  ins.bind(1, user).bind(2, name).bind(3, std::string(1, c.type)).bind(4, tableId);
  ins.bind(5, cond.empty() && c.type != 'C' ? std::optional<std::string>() : std::optional<std::string>(cond));
  ins.bind(6, rcons);
  ins.bind(7, c.type == 'R' ? std::optional<std::string>(c.deleteRule) : std::nullopt);
  ins.bind(8, indexObj).bind(9, ownIndex ? 1 : 0);
  ins.bind(10, enforce.empty() ? std::optional<std::string>() : std::optional<std::string>(enforce));
  ins.bind(11, generated ? "GENERATED NAME" : "USER NAME").bind(12, nowText());
  ins.bind(13, notNullCol ? std::optional<int64_t>(*notNullCol) : std::nullopt);
  ins.run();
  int64_t consId = sqlite3_last_insert_rowid(db);
  for (size_t i = 0; i < colIds.size(); ++i) {
    Stmt cc(db, "INSERT INTO q_cons_columns (cons_id, column_id, position) VALUES (?1, ?2, ?3)");
    cc.bind(1, consId).bind(2, colIds[i]);
    if (c.type == 'C') cc.bindNull(3);
    else cc.bind(3, static_cast<int64_t>(i + 1));
    cc.run();
  }
  refreshNullable(db, tableId);
  rebuildTriggers(db, user, tableId);
  if (c.type == 'R') {
    int64_t parentId;
    {
      Stmt r(db, "SELECT table_obj FROM q_constraints WHERE cons_id = ?1");
      r.bind(1, *rcons);
      r.step();
      parentId = r.i64(0);
    }
    if (parentId != tableId) rebuildTriggers(db, user, parentId);
  }
}

void dropIndexRows(sqlite3* db, int64_t indexObj) {
  exec(db, "DROP INDEX IF EXISTS " + sqlIdent(indexSqlName(indexObj)));
  std::string s = std::to_string(indexObj);
  exec(db, "DELETE FROM q_ind_columns WHERE obj_id = " + s + "; DELETE FROM q_indexes WHERE obj_id = " +
               s + "; DELETE FROM q_objects WHERE obj_id = " + s);
}

// Removes a constraint (its own index with it); the caller has checked the references.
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

// Drops constraint `consId` of table `tableId`, with the foreign keys that reference it when
// `cascade` (ORA-02273 otherwise).
void dropConstraint(sqlite3* db, const std::string& user, int64_t tableId, int64_t consId, bool cascade) {
  std::vector<std::pair<int64_t, int64_t>> children;
  Stmt st(db, "SELECT cons_id, table_obj FROM q_constraints WHERE r_cons_id = ?1");
  st.bind(1, consId);
  while (st.step()) children.emplace_back(st.i64(0), st.i64(1));
  if (!children.empty() && !cascade) throw oraError(2273);
  std::optional<int64_t> parentTable;
  {
    Stmt r(db, "SELECT p.table_obj FROM q_constraints k JOIN q_constraints p ON p.cons_id = k.r_cons_id WHERE k.cons_id = ?1");
    r.bind(1, consId);
    if (r.step()) parentTable = r.i64(0);
  }
  std::set<int64_t> touched = {tableId};
  for (auto& [c, t] : children) {
    dropConstraintRows(db, c);
    touched.insert(t);
  }
  dropConstraintRows(db, consId);
  if (parentTable) touched.insert(*parentTable);
  for (int64_t t : touched) {
    refreshNullable(db, t);
    rebuildTriggers(db, user, t);
  }
}

// ---------------------------------------------------------------------------------------------
// CREATE TABLE / ALTER TABLE / DROP TABLE

// The next free SQLite column name of a table ("c<n>"): names stay with their columns when
// others are dropped and the column ids close up.
std::string nextSqlName(sqlite3* db, int64_t tableId) {
  Stmt st(db, "SELECT max(CAST(substr(sqlname, 2) AS INTEGER)) FROM q_columns WHERE obj_id = ?1");
  st.bind(1, tableId);
  int64_t n = st.step() && !st.isNull(0) ? st.i64(0) : 0;
  return "c" + std::to_string(n + 1);
}

void insertColumn(sqlite3* db, int64_t tableId, int colId, const ColSpec& c,
                  const std::string& sqlName = "") {
  Stmt st(db,
          "INSERT INTO q_columns (obj_id, column_id, name, sqlname, data_type, data_length, "
          "data_precision, data_scale, nullable, default_text, char_length, char_used, charset) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'Y', ?9, ?10, ?11, ?12)");
  st.bind(1, tableId).bind(2, colId).bind(3, c.name.v);
  st.bind(4, sqlName.empty() ? "c" + std::to_string(colId) : sqlName);
  st.bind(5, c.dataType).bind(6, c.dataLength).bind(7, c.precision).bind(8, c.scale);
  st.bind(9, c.defaultText).bind(10, c.charLength).bind(11, c.charUsed).bind(12, c.charset);
  st.run();
}

// A column definition with its inline constraints (appended to `cons`).
ColSpec columnDef(Parser& p, std::vector<ConsSpec>& cons) {
  ColSpec c;
  c.name = p.name(904);
  parseType(p, c);
  if (p.acceptKw("DEFAULT")) {
    if (p.isKw("ON") && p.isKw("NULL", 1)) throw oraError(600, "DEFAULT ON NULL is not supported");
    size_t b = p.peek().begin;
    p.expr();
    size_t e = p.peek().begin;
    if (p.peek().kind == Tok::End) e = p.sql().size();
    c.defaultText = p.sql().substr(b, e - b);
  }
  while (true) {
    std::string name;
    if (p.acceptKw("CONSTRAINT")) name = p.name(904).v;
    ConsSpec k;
    k.name = name;
    k.cols = {c.name};
    if (p.isKw("NOT") && p.isKw("NULL", 1)) {
      p.next();
      p.next();
      k.type = 'C';
      k.notNull = true;
      c.notNullGiven = true;
    } else if (p.acceptKw("NULL")) {
      if (!name.empty()) throw oraError(902);
      continue;
    } else if (p.acceptKw("PRIMARY")) {
      p.expectKw("KEY");
      k.type = 'P';
    } else if (p.acceptKw("UNIQUE")) {
      k.type = 'U';
    } else if (p.isKw("REFERENCES")) {
      k.type = 'R';
      parseReferences(p, k);
    } else if (p.acceptKw("CHECK")) {
      k.type = 'C';
      k.condition = checkText(p);
    } else {
      if (!name.empty()) throw oraError(902);
      break;
    }
    skipConstraintState(p);
    cons.push_back(k);
  }
  return c;
}

void skipPhysical(Parser& p) {
  // storage and physical attributes that have no meaning here
  while (!p.atEnd() && !p.isOp(";")) {
    if (p.acceptKw("TABLESPACE")) {
      p.name(922, true);
    } else if (p.acceptKw("PCTFREE") || p.acceptKw("PCTUSED") || p.acceptKw("INITRANS") ||
               p.acceptKw("MAXTRANS")) {
      intToken(p, 922);
    } else if (p.acceptKw("STORAGE")) {
      p.expectOp("(", 906);
      int depth = 1;
      while (!p.atEnd() && depth) {
        if (p.isOp("(")) ++depth;
        if (p.isOp(")")) --depth;
        p.next();
      }
    } else if (p.acceptKw("LOGGING") || p.acceptKw("NOLOGGING") || p.acceptKw("COMPRESS") ||
               p.acceptKw("NOCOMPRESS") || p.acceptKw("CACHE") || p.acceptKw("NOCACHE") ||
               p.acceptKw("MONITORING") || p.acceptKw("NOMONITORING") || p.acceptKw("NOPARALLEL") ||
               p.acceptKw("ONLINE") || p.acceptKw("PARALLEL")) {
    } else if (p.isKw("COMPUTE") && p.isKw("STATISTICS", 1)) {
      p.next();
      p.next();
    } else if (p.isKw("SEGMENT") && p.isKw("CREATION", 1)) {
      p.next();
      p.next();
      if (!p.acceptKw("IMMEDIATE") && !p.acceptKw("DEFERRED")) throw oraError(922);
    } else {
      break;
    }
  }
}

void storeViewColumns(sqlite3* db, int64_t id, const std::vector<ColDef>& cols);

// CREATE TABLE t AS SELECT ...: the columns the query gives (their NOT NULL constraints
// copied), filled with its rows.
void createTableAsSelect(Parser& p, DdlContext& ctx, const Name& tn) {
  sqlite3* db = ctx.db;
  auto sel = p.select();
  p.expectEnd();
  Translator tr(db, ctx.user);
  std::vector<ColDef> out;
  std::string inner = tr.selectSql(*sel, nullptr, out, true);
  std::set<std::string> seen;
  for (auto& it : sel->cores[0].items)
    if (!it.star && !it.alias && it.e->k != Expr::Ref) throw oraError(998);
  for (auto& c : out)
    if (!seen.insert(c.name).second) throw oraError(957);
  int64_t id = newObject(db, ctx.user, tn.v, "TABLE", false, true);
  std::vector<ColDef> cols = out;
  for (auto& c : cols) c.type.nullable = true;
  storeViewColumns(db, id, cols);
  auto metas = columnsOf(db, id);
  std::string ddl = "CREATE TABLE " + sqlIdent(tableSqlName(id)) + " (";
  std::string names, vals;
  for (size_t i = 0; i < metas.size(); ++i) {
    ddl += std::string(i ? ", " : "") + sqlIdent(metas[i].sqlName) + " " + affinityOf(metas[i].dataType);
    names += std::string(i ? ", " : "") + sqlIdent(metas[i].sqlName);
    vals += std::string(i ? ", " : "") +
            Translator::storeCall("q_src.\"o" + std::to_string(i + 1) + "\"", metas[i], ctx.user, tn.v);
  }
  exec(db, ddl + ")");
  exec(db, "INSERT INTO " + sqlIdent(tableSqlName(id)) + " (" + names + ") SELECT " + vals + " FROM (" +
               inner + ") AS q_src");
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].type.nullable) continue;
    ConsSpec k;
    k.type = 'C';
    k.notNull = true;
    k.cols = {Name{out[i].name, true, 0, 0}};
    addConstraint(db, ctx.user, id, k, false);
  }
  refreshNullable(db, id);
  rebuildTriggers(db, ctx.user, id);
}

void createTable(Parser& p, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  Name tn = objectName(p, ctx.user, 903);
  if (p.acceptKw("AS")) return createTableAsSelect(p, ctx, tn);
  if (!p.isOp("(")) throw oraError(906);
  p.next();
  std::vector<ColSpec> cols;
  std::vector<ConsSpec> cons;
  do {
    if (p.isKw("CONSTRAINT") || p.isKw("PRIMARY") || p.isKw("UNIQUE") || p.isKw("FOREIGN") ||
        p.isKw("CHECK")) {
      std::string name;
      if (p.acceptKw("CONSTRAINT")) name = p.name(904).v;
      cons.push_back(outOfLine(p, name));
    } else {
      if (p.isOp(")")) throw oraError(904, "");
      cols.push_back(columnDef(p, cons));
    }
  } while (p.acceptOp(","));
  p.expectOp(")", 907);
  skipPhysical(p);
  p.expectEnd();
  if (cols.empty()) throw oraError(904, "");
  std::set<std::string> seen;
  int longs = 0;
  for (auto& c : cols) {
    if (!seen.insert(c.name.v).second) throw oraError(957);
    if (c.dataType == "LONG" || c.dataType == "LONG RAW") ++longs;
  }
  if (longs > 1) throw oraError(1754);
  int64_t id = newObject(db, ctx.user, tn.v, "TABLE", false, true);
  std::string ddl = "CREATE TABLE " + sqlIdent(tableSqlName(id)) + " (";
  for (size_t i = 0; i < cols.size(); ++i) {
    insertColumn(db, id, static_cast<int>(i + 1), cols[i]);
    ddl += std::string(i ? ", " : "") + "\"c" + std::to_string(i + 1) + "\" " + affinityOf(cols[i].dataType);
  }
  exec(db, ddl + ")");
  // DEFAULT expressions must translate
  for (auto& c : cols) {
    if (!c.defaultText) continue;
    Parser dp(*c.defaultText, tokenize(*c.defaultText));
    ExprP de = dp.expr();
    Translator tr(db, ctx.user);
    Scope sc;
    sc.allowSequence = true;
    tr.expr(*de, sc);
  }
  // The keys first, then the foreign keys: a foreign key may reference a key of the same table
  // declared after it.
  for (auto& k : cons)
    if (k.type != 'R') addConstraint(db, ctx.user, id, k, false);
  for (auto& k : cons)
    if (k.type == 'R') addConstraint(db, ctx.user, id, k, false);
  refreshNullable(db, id);
  rebuildTriggers(db, ctx.user, id);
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

void dropTableById(sqlite3* db, const std::string& user, int64_t id, bool cascade) {
  auto refs = referencingConstraints(db, id, true);
  if (!refs.empty() && !cascade) throw oraError(2449);
  std::set<int64_t> touched;
  for (int64_t k : refs) {
    {
      Stmt st(db, "SELECT table_obj FROM q_constraints WHERE cons_id = ?1");
      st.bind(1, k);
      if (st.step()) touched.insert(st.i64(0));
    }
    dropConstraintRows(db, k);
  }
  // parents of this table's own foreign keys
  {
    Stmt st(db,
            "SELECT DISTINCT p.table_obj FROM q_constraints k JOIN q_constraints p ON p.cons_id = "
            "k.r_cons_id WHERE k.table_obj = ?1 AND p.table_obj <> ?1");
    st.bind(1, id);
    while (st.step()) touched.insert(st.i64(0));
  }
  std::vector<int64_t> cons, idx;
  {
    Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1");
    st.bind(1, id);
    while (st.step()) cons.push_back(st.i64(0));
  }
  for (int64_t k : cons) {
    exec(db, "DELETE FROM q_cons_columns WHERE cons_id = " + std::to_string(k) +
                 "; DELETE FROM q_constraints WHERE cons_id = " + std::to_string(k));
  }
  {
    Stmt st(db, "SELECT obj_id FROM q_indexes WHERE table_obj = ?1");
    st.bind(1, id);
    while (st.step()) idx.push_back(st.i64(0));
  }
  exec(db, "DROP TABLE " + sqlIdent(tableSqlName(id)));
  for (int64_t i : idx) dropIndexRows(db, i);
  invalidateDependents(db, id);
  dropObjectRows(db, id);
  touched.erase(id);
  for (int64_t t : touched) {
    refreshNullable(db, t);
    rebuildTriggers(db, user, t);
  }
}

ObjectMeta requireOwn(sqlite3* db, Parser& p, const std::string& user, int missing,
                      const std::set<std::string>& types, int ns = 1) {
  Name n = p.name(missing == 942 ? 903 : (missing == 1418 ? 953 : missing == 2289 ? 2289 : 904));
  if (p.acceptOp(".")) {
    if (n.v != user) {
      if (missing == 4043) throw oraError(4043, n.v + "." + p.name(904).v);
      throw oraError(missing);
    }
    n = p.name(903);
  }
  auto o = findObject(db, user, n.v, ns);
  if (!o || !types.count(o->type)) {
    if (missing == 4043) throw oraError(4043, n.v);
    throw oraError(missing);
  }
  return *o;
}

void dropTable(Parser& p, DdlContext& ctx) {
  ObjectMeta o = requireOwn(ctx.db, p, ctx.user, 942, {"TABLE"});
  bool cascade = false;
  if (p.acceptKw("CASCADE")) {
    if (!p.acceptKw("CONSTRAINTS")) throw oraError(905);
    cascade = true;
  }
  p.acceptKw("PURGE");
  p.expectEnd();
  dropTableById(ctx.db, ctx.user, o.id, cascade);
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

void modifyColumns(Parser& p, DdlContext& ctx, const ObjectMeta& o) {
  sqlite3* db = ctx.db;
  bool paren = p.acceptOp("(");
  struct Mod {
    Name name;
    std::optional<ColSpec> type;
    bool hasDefault = false;
    std::optional<std::string> def;
    int nullity = 0;  // 1 NULL, 2 NOT NULL
    std::string consName;
  };
  std::vector<Mod> mods;
  do {
    Mod m;
    m.name = p.name(904);
    if (!p.isKw("DEFAULT") && !p.isKw("NULL") && !p.isKw("NOT") && !p.isKw("CONSTRAINT") &&
        p.peek().kind == Tok::Ident) {
      ColSpec cs;
      cs.name = m.name;
      parseType(p, cs);
      m.type = cs;
    }
    if (p.acceptKw("DEFAULT")) {
      m.hasDefault = true;
      size_t b = p.peek().begin;
      bool isNull = p.isKw("NULL");
      p.expr();
      size_t e = p.peek().kind == Tok::End ? p.sql().size() : p.peek().begin;
      if (!isNull) m.def = p.sql().substr(b, e - b);  // DEFAULT NULL removes the default
    }
    if (p.acceptKw("CONSTRAINT")) m.consName = p.name(904).v;
    if (p.isKw("NOT") && p.isKw("NULL", 1)) {
      p.next();
      p.next();
      m.nullity = 2;
    } else if (p.acceptKw("NULL")) {
      m.nullity = 1;
    }
    if (!m.type && !m.hasDefault && !m.nullity) throw oraError(902);
    mods.push_back(m);
  } while (paren && p.acceptOp(","));
  if (paren) p.expectOp(")", 907);
  p.expectEnd();
  std::string tq = sqlIdent(o.sqlName);
  for (const Mod& m : mods) {
    TableInfo t = loadTable(db, o.id);
    const ColumnMeta* c = t.col(m.name.v);
    if (!c) throw oraError(904, dq(m.name.v));
    std::string col = sqlIdent(c->sqlName);
    if (m.type) {
      const ColSpec& n = *m.type;
      bool hasValues;
      {
        Stmt st(db, "SELECT 1 FROM " + tq + " WHERE " + col + " IS NOT NULL LIMIT 1");
        hasValues = st.step();
      }
      auto family = [](const std::string& ty) {
        if (ty == "CHAR" || ty == "VARCHAR2") return std::string("C");
        if (ty == "NCHAR" || ty == "NVARCHAR2") return std::string("N");
        return ty.rfind("TIMESTAMP", 0) == 0 ? std::string("TIMESTAMP") : ty;
      };
      if (hasValues) {
        if (family(c->dataType) != family(n.dataType)) throw oraError(1439);
        bool text = family(n.dataType) == "C" || family(n.dataType) == "N";
        if (text) {
          int newLen = family(n.dataType) == "N" ? n.charLength : n.dataLength;
          Stmt st(db, "SELECT 1 FROM " + tq + " WHERE length(" + col + ") > ?1 LIMIT 1");
          st.bind(1, newLen);
          if (st.step()) throw oraError(1441);
        }
        if (n.dataType == "NUMBER" && c->dataType == "NUMBER") {
          int64_t oldP = c->precision.value_or(38), newP = n.precision.value_or(38);
          int64_t oldS = c->scale.value_or(0), newS = n.scale.value_or(0);
          bool unconstrained = !c->precision && !c->scale;
          if (unconstrained ? (n.precision || n.scale) : (newP - newS < oldP - oldS || newS < oldS))
            throw oraError(1440);
        }
      }
      if (affinityOf(c->dataType) != affinityOf(n.dataType)) {
        // an empty column takes the new storage class: dropped and added again in SQLite
        dropTableTriggers(db, o.id);
        try {
          exec(db, "ALTER TABLE " + tq + " DROP COLUMN " + col);
        } catch (const OraError&) {
          throw oraError(1439);
        }
        exec(db, "ALTER TABLE " + tq + " ADD COLUMN " + col + " " + affinityOf(n.dataType));
      }
      Stmt up(db,
              "UPDATE q_columns SET data_type = ?1, data_length = ?2, data_precision = ?3, "
              "data_scale = ?4, char_length = ?5, char_used = ?6, charset = ?7 WHERE obj_id = ?8 "
              "AND column_id = ?9");
      up.bind(1, n.dataType).bind(2, n.dataLength).bind(3, n.precision).bind(4, n.scale);
      up.bind(5, n.charLength).bind(6, n.charUsed).bind(7, n.charset).bind(8, o.id).bind(9, c->columnId);
      up.run();
    }
    if (m.hasDefault) {
      Stmt up(db, "UPDATE q_columns SET default_text = ?1 WHERE obj_id = ?2 AND column_id = ?3");
      up.bind(1, m.def).bind(2, o.id).bind(3, c->columnId).run();
    }
    if (m.nullity == 2) {
      if (notNullConstraintOf(db, o.id, c->columnId)) throw oraError(1442);
      ConsSpec k;
      k.type = 'C';
      k.notNull = true;
      k.name = m.consName;
      k.cols = {Name{c->name, true, 0, 0}};
      addConstraint(db, ctx.user, o.id, k, true);
    } else if (m.nullity == 1) {
      auto k = notNullConstraintOf(db, o.id, c->columnId);
      if (!k) throw oraError(1451);
      dropConstraintRows(db, *k);
    }
  }
  refreshNullable(db, o.id);
  rebuildTriggers(db, ctx.user, o.id);
  touchObject(db, o.id);
}

void dropColumns(DdlContext& ctx, const ObjectMeta& o, const std::vector<Name>& names, bool cascade) {
  sqlite3* db = ctx.db;
  TableInfo t = loadTable(db, o.id);
  std::set<int> ids;
  for (const Name& n : names) {
    const ColumnMeta* c = t.col(n.v);
    if (!c) throw oraError(904, dq(n.v));
    ids.insert(c->columnId);
  }
  if (ids.size() >= t.cols.size()) throw oraError(12983);
  // constraints over the columns: single-column ones go with them
  std::vector<int64_t> drop;
  {
    Stmt st(db, "SELECT cons_id, type FROM q_constraints WHERE table_obj = ?1");
    st.bind(1, o.id);
    std::vector<std::pair<int64_t, std::string>> ks;
    while (st.step()) ks.emplace_back(st.i64(0), st.text(1));
    for (auto& [k, type] : ks) {
      auto cols = consColumnIds(db, k);
      bool touches = false, others = false;
      for (int c : cols) (ids.count(c) ? touches : others) = true;
      if (!touches) continue;
      if (others && !cascade) throw oraError(12991);
      if (type == "P" || type == "U") {
        Stmt r(db, "SELECT 1 FROM q_constraints WHERE r_cons_id = ?1 AND table_obj <> ?2");
        r.bind(1, k).bind(2, o.id);
        if (r.step() && !cascade) throw oraError(12992);
      }
      drop.push_back(k);
    }
  }
  for (int64_t k : drop) dropConstraint(db, ctx.user, o.id, k, true);
  // indexes over the columns are dropped
  std::vector<int64_t> idx;
  {
    Stmt st(db, "SELECT DISTINCT obj_id FROM q_ind_columns WHERE obj_id IN (SELECT obj_id FROM q_indexes "
                "WHERE table_obj = ?1)");
    st.bind(1, o.id);
    while (st.step()) idx.push_back(st.i64(0));
  }
  for (int64_t i : idx) {
    auto cols = indexColumnIds(db, i);
    for (int c : cols)
      if (ids.count(c)) {
        dropIndexRows(db, i);
        break;
      }
  }
  dropTableTriggers(db, o.id);
  // dropped from the highest id down, the ids of the columns after each close up
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    int id = *it;
    std::string sqlName;
    for (auto& c : t.cols)
      if (c.columnId == id) sqlName = c.sqlName;
    exec(db, "ALTER TABLE " + sqlIdent(o.sqlName) + " DROP COLUMN " + sqlIdent(sqlName));
    std::string s = std::to_string(o.id), n = std::to_string(id);
    exec(db, "DELETE FROM q_columns WHERE obj_id = " + s + " AND column_id = " + n);
    exec(db, "UPDATE q_columns SET column_id = column_id - 1 WHERE obj_id = " + s + " AND column_id > " + n);
    exec(db, "UPDATE q_cons_columns SET column_id = column_id - 1 WHERE column_id > " + n +
                 " AND cons_id IN (SELECT cons_id FROM q_constraints WHERE table_obj = " + s + ")");
    exec(db, "UPDATE q_ind_columns SET column_id = column_id - 1 WHERE column_id > " + n +
                 " AND obj_id IN (SELECT obj_id FROM q_indexes WHERE table_obj = " + s + ")");
    exec(db, "UPDATE q_constraints SET not_null_col = not_null_col - 1 WHERE table_obj = " + s +
                 " AND not_null_col > " + n);
  }
  invalidateDependents(db, o.id);
  refreshNullable(db, o.id);
  rebuildTriggers(db, ctx.user, o.id);
  touchObject(db, o.id);
}

void alterTable(Parser& p, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  ObjectMeta o = requireOwn(db, p, ctx.user, 942, {"TABLE"});
  if (p.acceptKw("ADD")) {
    bool paren = false;
    if (p.isKw("CONSTRAINT") || p.isKw("PRIMARY") || p.isKw("UNIQUE") || p.isKw("FOREIGN") ||
        p.isKw("CHECK")) {
      std::string name;
      if (p.acceptKw("CONSTRAINT")) name = p.name(904).v;
      ConsSpec c = outOfLine(p, name);
      p.expectEnd();
      addConstraint(db, ctx.user, o.id, c, true);
      touchObject(db, o.id);
      return;
    }
    paren = p.acceptOp("(");
    std::vector<ColSpec> cols;
    std::vector<ConsSpec> cons;
    do {
      if (p.isKw("CONSTRAINT") || p.isKw("PRIMARY") || p.isKw("UNIQUE") || p.isKw("FOREIGN") ||
          p.isKw("CHECK")) {
        std::string name;
        if (p.acceptKw("CONSTRAINT")) name = p.name(904).v;
        cons.push_back(outOfLine(p, name));
      } else {
        cols.push_back(columnDef(p, cons));
      }
    } while (paren && p.acceptOp(","));
    if (paren) p.expectOp(")", 907);
    p.expectEnd();
    TableInfo t = loadTable(db, o.id);
    bool hasRows = false;
    {
      Stmt st(db, "SELECT 1 FROM " + sqlIdent(o.sqlName) + " LIMIT 1");
      hasRows = st.step();
    }
    int next = 0;
    for (auto& c : t.cols) next = std::max(next, c.columnId);
    for (auto& c : cols) {
      if (t.col(c.name.v)) throw oraError(1430);
      for (auto& other : cols)
        if (&other != &c && other.name.v == c.name.v) throw oraError(957);
      if (c.notNullGiven && hasRows && !c.defaultText) throw oraError(1758);
      ++next;
      std::string sqlName = nextSqlName(db, o.id);
      insertColumn(db, o.id, next, c, sqlName);
      exec(db, "ALTER TABLE " + sqlIdent(o.sqlName) + " ADD COLUMN " + sqlIdent(sqlName) + " " +
                   affinityOf(c.dataType));
      if (c.defaultText && hasRows) {
        // existing rows take the default, as Oracle fills them
        Parser dp(*c.defaultText, tokenize(*c.defaultText));
        ExprP de = dp.expr();
        Translator tr(db, ctx.user);
        Scope sc;
        ColumnMeta cm;
        cm.name = c.name.v;
        cm.dataType = c.dataType;
        cm.dataLength = c.dataLength;
        cm.precision = c.precision;
        cm.scale = c.scale;
        cm.charLength = c.charLength;
        cm.charUsed = c.charUsed;
        exec(db, "UPDATE " + sqlIdent(o.sqlName) + " SET " + sqlIdent(sqlName) + " = " +
                     Translator::storeCall(tr.expr(*de, sc), cm, o.owner, o.name));
      }
    }
    for (auto& k : cons) addConstraint(db, ctx.user, o.id, k, true);
    refreshNullable(db, o.id);
    rebuildTriggers(db, ctx.user, o.id);
    touchObject(db, o.id);
    return;
  }
  if (p.acceptKw("MODIFY")) {
    modifyColumns(p, ctx, o);
    return;
  }
  if (p.acceptKw("DROP")) {
    if (p.isKw("COLUMN") || p.isOp("(")) {
      std::vector<Name> names;
      if (p.acceptKw("COLUMN")) names.push_back(p.name(904));
      else names = nameList(p);
      bool cascade = false;
      if (p.acceptKw("CASCADE")) {
        p.expectKw("CONSTRAINTS");
        cascade = true;
      }
      p.expectEnd();
      dropColumns(ctx, o, names, cascade);
      return;
    }
    if (p.acceptKw("CONSTRAINT")) {
      Name n = p.name(904);
      bool cascade = p.acceptKw("CASCADE");
      if (p.acceptKw("KEEP") || p.acceptKw("DROP")) p.expectKw("INDEX");
      p.expectEnd();
      int64_t k;
      {
        Stmt st(db, "SELECT cons_id FROM q_constraints WHERE owner = ?1 AND name = ?2 AND table_obj = ?3");
        st.bind(1, ctx.user).bind(2, n.v).bind(3, o.id);
        if (!st.step()) throw oraError(2443);
        k = st.i64(0);
      }
      dropConstraint(db, ctx.user, o.id, k, cascade);
      touchObject(db, o.id);
      return;
    }
    if (p.acceptKw("PRIMARY")) {
      p.expectKw("KEY");
      bool cascade = p.acceptKw("CASCADE");
      if (p.acceptKw("KEEP") || p.acceptKw("DROP")) p.expectKw("INDEX");
      p.expectEnd();
      int64_t k;
      {
        Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1 AND type = 'P'");
        st.bind(1, o.id);
        if (!st.step()) throw oraError(2441);
        k = st.i64(0);
      }
      dropConstraint(db, ctx.user, o.id, k, cascade);
      touchObject(db, o.id);
      return;
    }
    throw oraError(905);
  }
  if (p.acceptKw("RENAME")) {
    if (p.acceptKw("TO")) {
      Name n = p.name(903);
      p.expectEnd();
      if (findObject(db, ctx.user, n.v)) throw oraError(955);
      Stmt st(db, "UPDATE q_objects SET name = ?1 WHERE obj_id = ?2");
      st.bind(1, n.v).bind(2, o.id).run();
      invalidateDependents(db, o.id);
      rebuildTriggers(db, ctx.user, o.id);
      touchObject(db, o.id);
      return;
    }
    if (p.acceptKw("COLUMN")) {
      Name from = p.name(904);
      p.expectKw("TO");
      Name to = p.name(904);
      p.expectEnd();
      TableInfo t = loadTable(db, o.id);
      const ColumnMeta* c = t.col(from.v);
      if (!c) throw oraError(904, dq(from.v));
      if (t.col(to.v)) throw oraError(957);
      Stmt st(db, "UPDATE q_columns SET name = ?1 WHERE obj_id = ?2 AND column_id = ?3");
      st.bind(1, to.v).bind(2, o.id).bind(3, c->columnId).run();
      Stmt k(db, "UPDATE q_constraints SET search_condition = ?1 WHERE table_obj = ?2 AND not_null_col = ?3");
      k.bind(1, dq(to.v) + " IS NOT NULL").bind(2, o.id).bind(3, c->columnId).run();
      invalidateDependents(db, o.id);
      rebuildTriggers(db, ctx.user, o.id);
      touchObject(db, o.id);
      return;
    }
    throw oraError(905);
  }
  throw oraError(922);
}

void truncateTable(Parser& p, DdlContext& ctx) {
  p.expectKw("TABLE", 3290);
  ObjectMeta o = requireOwn(ctx.db, p, ctx.user, 942, {"TABLE"});
  p.expectEnd();
  if (!referencingConstraints(ctx.db, o.id, true).empty()) throw oraError(2266);
  exec(ctx.db, "DELETE FROM " + sqlIdent(o.sqlName));
}

// ---------------------------------------------------------------------------------------------
// indexes

void createIndex(Parser& p, DdlContext& ctx, bool unique, bool bitmap) {
  sqlite3* db = ctx.db;
  if (p.isKw("ON") || !p.peek().isName()) throw oraError(953);
  Name in = p.name(953);
  if (p.acceptOp(".")) {
    if (in.v != ctx.user) throw oraError(1031);
    in = p.name(953);
  }
  p.expectKw("ON", 969);
  ObjectMeta t = requireOwn(db, p, ctx.user, 942, {"TABLE"});
  p.expectOp("(", 906);
  if (p.isOp(")")) throw oraError(936);
  TableInfo ti = loadTable(db, t.id);
  std::vector<int> ids;
  std::vector<std::string> desc;
  do {
    if (!p.peek().isName()) throw oraError(936);
    Name c = p.name(904);
    const ColumnMeta* cm = ti.col(c.v);
    if (!cm) throw oraError(904, dq(c.v));
    if (std::find(ids.begin(), ids.end(), cm->columnId) != ids.end()) throw oraError(957);
    ids.push_back(cm->columnId);
    if (p.acceptKw("DESC")) desc.push_back("DESC");
    else {
      p.acceptKw("ASC");
      desc.push_back("ASC");
    }
  } while (p.acceptOp(","));
  p.expectOp(")", 907);
  bool reverse = false;
  while (true) {
    if (p.acceptKw("REVERSE")) reverse = true;
    else if (p.acceptKw("NOSORT") || p.acceptKw("NOREVERSE") || p.acceptKw("VISIBLE")) {
    } else {
      size_t before = p.pos();
      skipPhysical(p);
      if (p.pos() == before) break;
    }
  }
  p.expectEnd();
  if (findObject(db, ctx.user, in.v, 4)) throw oraError(955);
  if (findIndexWithColumns(db, t.id, ids)) throw oraError(1408);
  std::string type = bitmap ? "BITMAP" : (reverse ? "NORMAL/REV" : "NORMAL");
  if (bitmap && reverse) throw oraError(922);
  createIndexObject(db, ti, in.v, false, unique, type, ids, desc, true);
}

void dropIndex(Parser& p, DdlContext& ctx) {
  ObjectMeta o = requireOwn(ctx.db, p, ctx.user, 1418, {"INDEX"}, 4);
  p.acceptKw("ONLINE");
  p.acceptKw("FORCE");
  p.expectEnd();
  Stmt st(ctx.db, "SELECT 1 FROM q_constraints WHERE index_obj = ?1");
  st.bind(1, o.id);
  if (st.step()) throw oraError(2429);
  dropIndexRows(ctx.db, o.id);
}

void alterIndex(Parser& p, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  ObjectMeta o = requireOwn(db, p, ctx.user, 1418, {"INDEX"}, 4);
  if (p.acceptKw("REBUILD")) {
    while (!p.atEnd() && !p.isOp(";")) {
      size_t before = p.pos();
      if (p.acceptKw("REVERSE") || p.acceptKw("NOREVERSE") || p.acceptKw("ONLINE")) continue;
      skipPhysical(p);
      if (p.pos() == before) break;
    }
    p.expectEnd();
    exec(db, "REINDEX " + sqlIdent(indexSqlName(o.id)));
    exec(db, "UPDATE q_objects SET data_obj_id = (SELECT max(max(obj_id), max(ifnull(data_obj_id, 0))) + 1 "
             "FROM q_objects) WHERE obj_id = " + std::to_string(o.id));
    touchObject(db, o.id);
    return;
  }
  if (p.acceptKw("RENAME")) {
    p.expectKw("TO");
    Name n = p.name(953);
    p.expectEnd();
    if (findObject(db, ctx.user, n.v, 4)) throw oraError(955);
    Stmt st(db, "UPDATE q_objects SET name = ?1 WHERE obj_id = ?2");
    st.bind(1, n.v).bind(2, o.id).run();
    touchObject(db, o.id);
    return;
  }
  throw oraError(922);
}

// ---------------------------------------------------------------------------------------------
// sequences

struct SeqOptions {
  std::optional<i128> start, inc, min, max;
  bool noMin = false, noMax = false, restart = false;
  std::optional<bool> cycle, order;
  std::optional<int64_t> cache;
  bool any = false;
};

i128 seqValue(Parser& p, const char* param) {
  bool neg = false;
  if (p.acceptOp("-")) neg = true;
  else p.acceptOp("+");
  const Token& t = p.peek();
  if (t.kind != Tok::Number) throw oraError(t.kind == Tok::End ? 936 : 4001, param);
  p.next();
  auto v = parseI128(t.text);
  if (!v) {
    if (t.text.find_first_not_of("0123456789") == std::string::npos) throw oraError(1727);
    throw oraError(4001, param);
  }
  i128 lim = seqMaxDefault() * 10 + 9;  // 29 digits at most
  if (*v > lim) throw oraError(4001, param);
  return neg ? -*v : *v;
}

SeqOptions seqOptions(Parser& p, bool alter) {
  SeqOptions o;
  while (!p.atEnd() && !p.isOp(";")) {
    o.any = true;
    if (p.acceptKw("START")) {
      p.expectKw("WITH");
      o.start = seqValue(p, "START WITH");
    } else if (p.acceptKw("INCREMENT")) {
      p.expectKw("BY");
      o.inc = seqValue(p, "INCREMENT");
    } else if (p.acceptKw("MAXVALUE")) {
      o.max = seqValue(p, "MAXVALUE");
      o.noMax = false;
    } else if (p.acceptKw("NOMAXVALUE")) {
      o.noMax = true;
      o.max.reset();
    } else if (p.acceptKw("MINVALUE")) {
      o.min = seqValue(p, "MINVALUE");
      o.noMin = false;
    } else if (p.acceptKw("NOMINVALUE")) {
      o.noMin = true;
      o.min.reset();
    } else if (p.acceptKw("CYCLE")) {
      o.cycle = true;
    } else if (p.acceptKw("NOCYCLE")) {
      o.cycle = false;
    } else if (p.acceptKw("ORDER")) {
      o.order = true;
    } else if (p.acceptKw("NOORDER")) {
      o.order = false;
    } else if (p.acceptKw("CACHE")) {
      i128 c = seqValue(p, "CACHE");
      if (c <= 1) throw oraError(4010);
      if (c > seqMaxDefault()) throw oraError(4001, "CACHE");
      o.cache = static_cast<int64_t>(c > INT64_MAX ? INT64_MAX : c);
    } else if (p.acceptKw("NOCACHE")) {
      o.cache = 0;
    } else if (p.acceptKw("KEEP") || p.acceptKw("NOKEEP") || p.acceptKw("NOSCALE") ||
               p.acceptKw("GLOBAL") || p.acceptKw("NOSHARD")) {
    } else if (alter && p.acceptKw("RESTART")) {
      o.restart = true;
    } else {
      throw oraError(933);
    }
  }
  return o;
}

i128 absI(i128 v) { return v < 0 ? -v : v; }

void checkSequence(const SeqState& s) {
  if (s.min >= s.max) throw oraError(4004);
  if (absI(s.inc) >= s.max - s.min) throw oraError(4005);
  if (s.cycle && s.inc > 0 && !s.maxGiven) throw oraError(4015);
  if (s.cycle && s.inc < 0 && !s.minGiven) throw oraError(4014);
  if (s.cycle && s.cache > 0) {
    i128 values = (s.max - s.min) / absI(s.inc) + 1;
    if (static_cast<i128>(s.cache) >= values) throw oraError(4013);
  }
}

void createSequence(Parser& p, DdlContext& ctx) {
  Name n = objectName(p, ctx.user, 904);
  SeqOptions o = seqOptions(p, false);
  p.expectEnd();
  SeqState s;
  s.inc = o.inc.value_or(1);
  if (s.inc == 0) throw oraError(4002);
  bool asc = s.inc > 0;
  s.minGiven = o.min.has_value();
  s.maxGiven = o.max.has_value();
  s.min = o.min.value_or(asc ? 1 : seqMinDefault());
  s.max = o.max.value_or(asc ? seqMaxDefault() : -1);
  if (s.min >= s.max) throw oraError(4004);
  s.start = o.start.value_or(asc ? s.min : s.max);
  if (s.start < s.min) throw oraError(4006);
  if (s.start > s.max) throw oraError(4008);
  s.cycle = o.cycle.value_or(false);
  s.order = o.order.value_or(false);
  s.cache = o.cache.value_or(20);
  checkSequence(s);
  s.next = s.start;
  s.lastNumber = s.start;
  int64_t id = newObject(ctx.db, ctx.user, n.v, "SEQUENCE", false, false);
  saveSequence(ctx.db, id, s, true);
}

void alterSequence(Parser& p, DdlContext& ctx) {
  ObjectMeta obj = requireOwn(ctx.db, p, ctx.user, 2289, {"SEQUENCE"});
  SeqOptions o = seqOptions(p, true);
  p.expectEnd();
  if (!o.any) throw oraError(2286);
  if (o.start && !o.restart) throw oraError(2283);
  SeqState s = loadSequence(ctx.db, obj.id);
  if (o.inc) {
    if (*o.inc == 0) throw oraError(4002);
    s.inc = *o.inc;
  }
  if (o.max) {
    s.max = *o.max;
    s.maxGiven = true;
  } else if (o.noMax) {
    s.max = s.inc > 0 ? seqMaxDefault() : -1;
    s.maxGiven = false;
  }
  if (o.min) {
    s.min = *o.min;
    s.minGiven = true;
  } else if (o.noMin) {
    s.min = s.inc > 0 ? 1 : seqMinDefault();
    s.minGiven = false;
  }
  if (o.cycle) s.cycle = *o.cycle;
  if (o.order) s.order = *o.order;
  if (o.cache) s.cache = *o.cache;
  if (s.min >= s.max) throw oraError(4004);
  if (!o.restart) {
    i128 current = s.last ? *s.last : s.next;
    if (o.max && s.max < current) throw oraError(4009);
    if (o.min && s.min > current) throw oraError(4007);
  }
  checkSequence(s);
  if (o.restart) {
    s.next = o.start.value_or(s.inc > 0 ? s.min : s.max);
    s.last.reset();
  } else if (s.last) {
    s.next = *s.last + s.inc;
  }
  s.lastNumber = s.next;
  saveSequence(ctx.db, obj.id, s);
  touchObject(ctx.db, obj.id);
}

// ---------------------------------------------------------------------------------------------
// procedures and views

// True when the PL/SQL unit's block structure holds together: a header ending in IS/AS,
// balanced BEGIN/END, IF/END IF, LOOP/END LOOP, CASE/END CASE, and END [name]; at the end.
bool plsqlStructureOk(const std::string& src, bool function) {
  std::vector<Token> t;
  try {
    t = tokenize(src, false);
  } catch (const OraError&) {
    return false;
  }
  size_t i = 0;
  auto kw = [&](size_t k, const char* w) { return k < t.size() && t[k].is(w); };
  if (!kw(i, function ? "FUNCTION" : "PROCEDURE")) return false;
  ++i;
  if (i >= t.size() || !t[i].isName()) return false;
  ++i;
  if (i < t.size() && t[i].isOp(".")) {
    i += 2;
  }
  if (i < t.size() && t[i].isOp("(")) {
    int depth = 0;
    for (; i < t.size(); ++i) {
      if (t[i].isOp("(")) ++depth;
      if (t[i].isOp(")") && --depth == 0) break;
    }
    if (i >= t.size()) return false;
    ++i;
  }
  if (function) {
    if (!kw(i, "RETURN")) return false;
    ++i;
    while (i < t.size() && !kw(i, "IS") && !kw(i, "AS")) ++i;
  }
  while (i < t.size() && (kw(i, "AUTHID") || kw(i, "CURRENT_USER") || kw(i, "DEFINER") ||
                          kw(i, "DETERMINISTIC") || kw(i, "PIPELINED")))
    ++i;
  if (!kw(i, "IS") && !kw(i, "AS")) return false;
  ++i;
  std::vector<std::string> stack;
  bool sawBegin = false;
  size_t lastEnd = 0;
  for (; i < t.size() && t[i].kind != Tok::End; ++i) {
    const Token& k = t[i];
    if (k.kind != Tok::Ident) continue;
    bool afterEnd = i > 0 && t[i - 1].is("END");
    if (k.text == "BEGIN") {
      stack.push_back("BEGIN");
      sawBegin = true;
    } else if ((k.text == "IF" || k.text == "LOOP" || k.text == "CASE") && !afterEnd) {
      stack.push_back(k.text);
    } else if (k.text == "END") {
      if (stack.empty()) return false;
      if (kw(i + 1, "IF") || kw(i + 1, "LOOP")) {
        if (stack.back() != t[i + 1].text) return false;
        stack.pop_back();
        ++i;
      } else if (kw(i + 1, "CASE")) {
        if (stack.back() != "CASE") return false;
        stack.pop_back();
        ++i;
      } else {
        if (stack.back() != "BEGIN" && stack.back() != "CASE") return false;
        stack.pop_back();
        if (stack.empty()) lastEnd = i;
      }
    }
  }
  if (!sawBegin || !stack.empty() || !lastEnd) return false;
  size_t j = lastEnd + 1;
  if (j < t.size() && t[j].isName()) ++j;
  if (j >= t.size() || !t[j].isOp(";")) return false;
  ++j;
  return j < t.size() && t[j].kind == Tok::End;
}

void createProcedure(Parser& p, DdlContext& ctx, bool orReplace, const std::string& type) {
  sqlite3* db = ctx.db;
  size_t srcBegin = p.peek().begin;  // the word PROCEDURE / FUNCTION
  p.next();
  Name n = p.name(904);
  if (p.isOp(".") && p.peek(1).isName()) {
    if (n.v != ctx.user) throw oraError(1031);
    p.next();
    n = p.name(904);
  }
  std::string src = p.sql().substr(srcBegin);
  bool valid = plsqlStructureOk(src, type == "FUNCTION");
  auto existing = findObject(db, ctx.user, n.v);
  int64_t id;
  if (existing) {
    if (!orReplace || existing->type != type) throw oraError(955);
    id = existing->id;
    exec(db, "DELETE FROM q_source WHERE obj_id = " + std::to_string(id));
    touchObject(db, id);
  } else {
    id = newObject(db, ctx.user, n.v, type, false, false);
  }
  Stmt st(db, "UPDATE q_objects SET status = ?1 WHERE obj_id = ?2");
  st.bind(1, valid ? "VALID" : "INVALID").bind(2, id).run();
  int line = 0;
  size_t pos = 0;
  while (pos < src.size()) {
    size_t nl = src.find('\n', pos);
    size_t end = nl == std::string::npos ? src.size() : nl + 1;
    Stmt ins(db, "INSERT INTO q_source (obj_id, line, text) VALUES (?1, ?2, ?3)");
    ins.bind(1, id).bind(2, ++line).bind(3, src.substr(pos, end - pos)).run();
    pos = end;
  }
  if (!valid) {
    ctx.result.warningCode = 24344;
    ctx.result.warning = oraMessage(24344);
  }
}

void storeViewColumns(sqlite3* db, int64_t id, const std::vector<ColDef>& cols) {
  exec(db, "DELETE FROM q_columns WHERE obj_id = " + std::to_string(id));
  for (size_t i = 0; i < cols.size(); ++i) {
    const TypeInfo& t = cols[i].type;
    ColSpec c;
    c.name.v = cols[i].name;
    c.dataType = t.known && !t.oracleType.empty() ? t.oracleType : "VARCHAR2";
    if (c.dataType == "CHAR" && t.length > 0) {
    }
    if (c.dataType == "NUMBER" || c.dataType == "FLOAT") {
      c.dataLength = 22;
      if (t.precision >= 0) c.precision = t.precision;
      if (t.scale >= 0) c.scale = t.scale;
    } else if (c.dataType == "DATE") {
      c.dataLength = 7;
    } else if (c.dataType == "NVARCHAR2" || c.dataType == "NCHAR") {
      c.charLength = t.length > 0 ? t.length : 2000;
      c.dataLength = 2 * c.charLength;
      c.charUsed = "C";
      c.charset = "NCHAR_CS";
    } else if (c.dataType == "VARCHAR2" || c.dataType == "CHAR") {
      c.dataLength = t.length > 0 ? t.length : 4000;
      c.charLength = c.dataLength;
      c.charUsed = "B";
      c.charset = "CHAR_CS";
    } else {
      c.dataLength = t.length;
      if (c.dataType == "CLOB" || c.dataType == "LONG") c.charset = "CHAR_CS";
      if (c.dataType == "NCLOB") c.charset = "NCHAR_CS";
      if (c.dataType.rfind("TIMESTAMP", 0) == 0 && t.scale >= 0) c.scale = t.scale;
    }
    insertColumn(db, id, static_cast<int>(i + 1), c);
    if (!t.nullable) {
      Stmt st(db, "UPDATE q_columns SET nullable = 'N' WHERE obj_id = ?1 AND column_id = ?2");
      st.bind(1, id).bind(2, static_cast<int64_t>(i + 1)).run();
    }
  }
}

void createView(Parser& p, DdlContext& ctx, bool orReplace, bool force) {
  sqlite3* db = ctx.db;
  Name n = objectName(p, ctx.user, 903);
  std::optional<std::string> colListText;
  std::vector<std::string> colNames;
  if (p.isOp("(")) {
    size_t b = p.peek().end;
    auto names = nameList(p);
    size_t e = p.tokens()[p.pos() - 1].begin;
    colListText = p.sql().substr(b, e - b);
    for (auto& x : names) colNames.push_back(x.v);
    std::set<std::string> seen;
    for (auto& x : colNames)
      if (!seen.insert(x).second) throw oraError(957);
  }
  p.expectKw("AS", 905);
  size_t textBegin = p.peek().begin;
  std::shared_ptr<Select> sel;
  std::string readOnly = "N";
  std::optional<OraError> compileError;
  size_t textEnd;
  try {
    sel = p.select();
    textEnd = p.tokens()[p.pos() - 1].end;
    if (p.acceptKw("WITH")) {
      if (p.acceptKw("READ")) {
        p.expectKw("ONLY");
        readOnly = "Y";
      } else {
        p.expectKw("CHECK");
        p.expectKw("OPTION");
        if (p.acceptKw("CONSTRAINT")) p.name();
      }
    }
    p.expectEnd();
  } catch (const OraError&) {
    throw;
  }
  std::string text = p.sql().substr(textBegin, textEnd - textBegin);
  std::vector<ColDef> out;
  std::set<int64_t> deps;
  Translator tr(db, ctx.user);
  try {
    tr.selectSql(*sel, nullptr, out, false);
    deps = tr.dependencies();
    if (tr.sideEffects()) throw oraError(2287);
    if (!colNames.empty()) {
      if (colNames.size() != out.size()) throw oraError(1730);
      for (size_t i = 0; i < out.size(); ++i) out[i].name = colNames[i];
    } else {
      std::set<std::string> seen;
      for (auto& core : sel->cores) {
        for (auto& it : core.items)
          if (!it.star && !it.alias && it.e->k != Expr::Ref) throw oraError(998);
        break;
      }
      for (auto& c : out)
        if (!seen.insert(c.name).second) throw oraError(957);
    }
    // SELECT * is kept as the explicit list of the columns it stood for
    struct Edit {
      size_t b, e;
      std::string list;
    };
    std::vector<Edit> edits;
    for (auto& core : sel->cores)
      for (auto& it : core.items)
        if (it.star && !it.expanded.empty()) {
          std::string q;
          if (!it.qual.empty()) q = p.sql().substr(it.b, p.sql().find('*', it.b) - it.b);
          std::string list;
          for (size_t i = 0; i < it.expanded.size(); ++i)
            list += std::string(i ? "," : "") + q + dq(it.expanded[i]);
          edits.push_back(Edit{it.b, it.e_, list});
        }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.b > b.b; });
    for (auto& ed : edits)
      if (ed.b >= textBegin && ed.e <= textEnd) text.replace(ed.b - textBegin, ed.e - ed.b, ed.list);
  } catch (const OraError& e) {
    if (!force || e.code() == 1730 || e.code() == 957 || e.code() == 998) throw;
    compileError = e;
  }
  auto existing = findObject(db, ctx.user, n.v);
  int64_t id;
  if (existing) {
    if (!orReplace || existing->type != "VIEW") throw oraError(955);
    id = existing->id;
    touchObject(db, id);
    exec(db, "DELETE FROM q_views WHERE obj_id = " + std::to_string(id) +
                 "; DELETE FROM q_dependencies WHERE obj_id = " + std::to_string(id));
  } else {
    id = newObject(db, ctx.user, n.v, "VIEW", false, false);
  }
  if (deps.count(id)) {
    compileError = oraError(1731);
    if (!force) throw *compileError;
  }
  Stmt v(db, "INSERT INTO q_views (obj_id, text, col_list, read_only) VALUES (?1, ?2, ?3, ?4)");
  v.bind(1, id).bind(2, text).bind(3, colListText).bind(4, readOnly).run();
  Stmt st(db, "UPDATE q_objects SET status = ?1 WHERE obj_id = ?2");
  st.bind(1, compileError ? "INVALID" : "VALID").bind(2, id).run();
  if (compileError) {
    exec(db, "DELETE FROM q_columns WHERE obj_id = " + std::to_string(id));
    ctx.result.warningCode = 24344;
    ctx.result.warning = oraMessage(24344);
    return;
  }
  storeViewColumns(db, id, out);
  for (int64_t d : deps) {
    Stmt dep(db, "INSERT OR IGNORE INTO q_dependencies (obj_id, ref_obj_id) VALUES (?1, ?2)");
    dep.bind(1, id).bind(2, d).run();
  }
}

// ---------------------------------------------------------------------------------------------
// users

std::string passwordToken(Parser& p) {
  const Token& t = p.peek();
  if (t.kind == Tok::QIdent) {
    p.next();
    return t.text;
  }
  if (t.kind == Tok::Ident || t.kind == Tok::Number) {
    p.next();
    return p.sql().substr(t.begin, t.end - t.begin);
  }
  throw oraError(988);
}

void skipUserClauses(Parser& p) {
  while (!p.atEnd()) {
    if (p.acceptKw("DEFAULT") || p.acceptKw("TEMPORARY")) {
      p.expectKw("TABLESPACE");
      p.name(922, true);
    } else if (p.acceptKw("QUOTA")) {
      if (!p.acceptKw("UNLIMITED")) {
        intToken(p, 922);
        if (p.peek().kind == Tok::Ident && (p.peek().text == "K" || p.peek().text == "M" || p.peek().text == "G"))
          p.next();
      }
      p.expectKw("ON");
      p.name(922, true);
    } else if (p.acceptKw("ACCOUNT")) {
      if (!p.acceptKw("LOCK") && !p.acceptKw("UNLOCK")) throw oraError(922);
    } else if (p.acceptKw("PASSWORD")) {
      p.expectKw("EXPIRE");
    } else if (p.acceptKw("PROFILE")) {
      p.name(922, true);
    } else {
      break;
    }
  }
}

void requireSystem(const DdlContext& ctx) {
  if (ctx.user != "SYSTEM") throw oraError(1031);
}

void createUser(Parser& p, DdlContext& ctx) {
  requireSystem(ctx);
  Name n = p.name(1935);
  p.expectKw("IDENTIFIED", 922);
  p.expectKw("BY", 922);
  std::string pw = passwordToken(p);
  skipUserClauses(p);
  p.expectEnd();
  Stmt st(ctx.db, "SELECT 1 FROM q_users WHERE name = ?1");
  st.bind(1, n.v);
  if (st.step()) throw oraError(1920, n.v);
  Stmt idq(ctx.db, "SELECT max(100, max(user_id) + 1) FROM q_users");
  idq.step();
  Stmt ins(ctx.db, "INSERT INTO q_users (name, user_id, hash, created) VALUES (?1, ?2, ?3, ?4)");
  ins.bind(1, n.v).bind(2, idq.i64(0)).bind(3, hashPassword(pw)).bind(4, nowText()).run();
}

void alterUser(Parser& p, DdlContext& ctx) {
  Name n = p.name(1935);
  if (ctx.user != "SYSTEM" && ctx.user != n.v) throw oraError(1031);
  Stmt st(ctx.db, "SELECT can_login FROM q_users WHERE name = ?1");
  st.bind(1, n.v);
  if (!st.step() || st.i64(0) == 0) throw oraError(1918, n.v);
  std::optional<std::string> pw;
  if (p.acceptKw("IDENTIFIED")) {
    p.expectKw("BY", 922);
    pw = passwordToken(p);
    if (p.acceptKw("REPLACE")) passwordToken(p);
  }
  skipUserClauses(p);
  p.expectEnd();
  if (pw) {
    Stmt up(ctx.db, "UPDATE q_users SET hash = ?1 WHERE name = ?2");
    up.bind(1, hashPassword(*pw)).bind(2, n.v).run();
  }
}

void dropUser(Parser& p, DdlContext& ctx) {
  requireSystem(ctx);
  Name n = p.name(1935);
  bool cascade = p.acceptKw("CASCADE");
  p.expectEnd();
  {
    Stmt st(ctx.db, "SELECT can_login FROM q_users WHERE name = ?1");
    st.bind(1, n.v);
    if (!st.step()) throw oraError(1918, n.v);
  }
  if (n.v == "SYS" || n.v == "SYSTEM") throw oraError(1031);
  if (n.v == ctx.user) throw oraError(1940);
  std::vector<std::pair<int64_t, std::string>> list;
  {
    Stmt objs(ctx.db, "SELECT obj_id, type FROM q_objects WHERE owner = ?1 ORDER BY obj_id");
    objs.bind(1, n.v);
    while (objs.step()) list.emplace_back(objs.i64(0), objs.text(1));
  }
  if (!list.empty() && !cascade) throw oraError(1922, n.v);
  for (auto& [id, type] : list) {
    if (type != "TABLE") continue;
    if (objectById(ctx.db, id)) dropTableById(ctx.db, n.v, id, true);
  }
  std::vector<int64_t> ids;
  {
    Stmt rest(ctx.db, "SELECT obj_id FROM q_objects WHERE owner = ?1");
    rest.bind(1, n.v);
    while (rest.step()) ids.push_back(rest.i64(0));
  }
  for (int64_t id : ids) {
    exec(ctx.db, "DROP INDEX IF EXISTS " + sqlIdent(indexSqlName(id)));
    exec(ctx.db, "DELETE FROM q_ind_columns WHERE obj_id = " + std::to_string(id) +
                     "; DELETE FROM q_indexes WHERE obj_id = " + std::to_string(id));
    dropObjectRows(ctx.db, id);
  }
  Stmt del(ctx.db, "DELETE FROM q_users WHERE name = ?1");
  del.bind(1, n.v).run();
}

void grantOrRevoke(Parser& p, DdlContext& ctx, bool grant) {
  // Privileges are not kept: every user may create and use his own objects. The statement is
  // accepted when it names existing users, so that scripts written for Oracle run.
  const char* to = grant ? "TO" : "FROM";
  while (!p.atEnd() && !p.isKw(to)) p.next();
  p.expectKw(to, grant ? 905 : 905);
  do {
    Name u = p.name(1935, true);
    if (u.v == "PUBLIC") continue;
    Stmt st(ctx.db, "SELECT 1 FROM q_users WHERE name = ?1");
    st.bind(1, u.v);
    if (!st.step()) throw oraError(1917, u.v);
  } while (p.acceptOp(","));
  if (p.acceptKw("WITH")) {
    if (!p.acceptKw("ADMIN") && !p.acceptKw("GRANT")) throw oraError(905);
    p.expectKw("OPTION");
  }
  p.expectEnd();
}

void renameObject(Parser& p, DdlContext& ctx) {
  Name from = p.name(903);
  if (p.isOp(".")) throw oraError(1765);
  p.expectKw("TO", 905);
  Name to = p.name(903);
  if (p.isOp(".")) throw oraError(1765);
  p.expectEnd();
  auto o = findObject(ctx.db, ctx.user, from.v);
  if (!o) throw oraError(4043, from.v);
  if (o->type != "TABLE" && o->type != "VIEW" && o->type != "SEQUENCE") throw oraError(4044);
  if (findObject(ctx.db, ctx.user, to.v)) throw oraError(955);
  Stmt st(ctx.db, "UPDATE q_objects SET name = ?1 WHERE obj_id = ?2");
  st.bind(1, to.v).bind(2, o->id).run();
  touchObject(ctx.db, o->id);
  invalidateDependents(ctx.db, o->id);
  if (o->type == "TABLE") rebuildTriggers(ctx.db, ctx.user, o->id);
}

}  // namespace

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
  for (const auto& [id, owner] : tables) rebuildTriggers(db, owner, id);
  exec(db, "INSERT INTO q_meta (key, value) VALUES ('raise', 'typed')");
}

// ALTER VIEW / PROCEDURE / FUNCTION ... COMPILE: checks the stored unit again and sets its
// status; a unit that still does not compile gets ORA-24344 as a warning.
void recompile(DdlContext& ctx, const ObjectMeta& o) {
  sqlite3* db = ctx.db;
  bool valid = false;
  if (o.type == "VIEW") {
    std::string text;
    std::optional<std::string> colList;
    {
      Stmt st(db, "SELECT text, col_list FROM q_views WHERE obj_id = ?1");
      st.bind(1, o.id);
      if (st.step()) {
        text = st.text(0);
        colList = st.optText(1);
      }
    }
    try {
      Parser vp(text, tokenize(text));
      auto sel = vp.select();
      vp.expectEnd();
      Translator tr(db, ctx.user);
      std::vector<ColDef> out;
      tr.selectSql(*sel, nullptr, out, false);
      if (colList) {
        std::vector<std::string> names;
        for (const auto& t : tokenize(*colList))
          if (t.isName()) names.push_back(t.text);
        if (names.size() != out.size()) throw oraError(1730);
        for (size_t i = 0; i < out.size(); ++i) out[i].name = names[i];
      }
      storeViewColumns(db, o.id, out);
      exec(db, "DELETE FROM q_dependencies WHERE obj_id = " + std::to_string(o.id));
      for (int64_t d : tr.dependencies()) {
        if (d == o.id) continue;
        Stmt dep(db, "INSERT OR IGNORE INTO q_dependencies (obj_id, ref_obj_id) VALUES (?1, ?2)");
        dep.bind(1, o.id).bind(2, d).run();
      }
      valid = true;
    } catch (const OraError&) {
      valid = false;
    }
  } else {
    std::string src;
    {
      Stmt st(db, "SELECT text FROM q_source WHERE obj_id = ?1 ORDER BY line");
      st.bind(1, o.id);
      while (st.step()) src += st.text(0);
    }
    valid = plsqlStructureOk(src, o.type == "FUNCTION");
  }
  Stmt st(db, "UPDATE q_objects SET status = ?1 WHERE obj_id = ?2");
  st.bind(1, valid ? "VALID" : "INVALID").bind(2, o.id).run();
  touchObject(db, o.id);
  if (!valid) {
    ctx.result.warningCode = 24344;
    ctx.result.warning = oraMessage(24344);
  }
}

void runDdl(Parser& p, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  if (p.acceptKw("CREATE")) {
    bool orReplace = false, force = false;
    if (p.acceptKw("OR")) {
      p.expectKw("REPLACE", 922);
      orReplace = true;
    }
    if (p.acceptKw("FORCE")) force = true;
    else if (p.isKw("NO") && p.isKw("FORCE", 1)) {
      p.next();
      p.next();
    }
    if (p.acceptKw("EDITIONABLE") || p.acceptKw("NONEDITIONABLE")) {
    }
    if (p.isKw("PROCEDURE") || p.isKw("FUNCTION")) {
      std::string type = p.peek().text;
      if (force) throw oraError(922);
      createProcedure(p, ctx, orReplace, type);
      return;
    }
    if (p.acceptKw("VIEW")) {
      createView(p, ctx, orReplace, force);
      return;
    }
    if (orReplace || force) throw oraError(922);
    if (p.acceptKw("TABLE")) return createTable(p, ctx);
    if (p.acceptKw("SEQUENCE")) return createSequence(p, ctx);
    if (p.acceptKw("UNIQUE")) {
      p.expectKw("INDEX", 901);
      return createIndex(p, ctx, true, false);
    }
    if (p.acceptKw("BITMAP")) {
      p.expectKw("INDEX", 901);
      return createIndex(p, ctx, false, true);
    }
    if (p.acceptKw("INDEX")) return createIndex(p, ctx, false, false);
    if (p.acceptKw("USER")) return createUser(p, ctx);
    if (p.isKw("GLOBAL") || p.isKw("PRIVATE")) throw oraError(600, "temporary tables are not supported");
    throw oraError(901);
  }
  if (p.acceptKw("DROP")) {
    if (p.acceptKw("TABLE")) return dropTable(p, ctx);
    if (p.acceptKw("VIEW")) {
      ObjectMeta o = requireOwn(db, p, ctx.user, 942, {"VIEW"});
      p.acceptKw("CASCADE");
      p.acceptKw("CONSTRAINTS");
      p.expectEnd();
      invalidateDependents(db, o.id);
      dropObjectRows(db, o.id);
      return;
    }
    if (p.acceptKw("SEQUENCE")) {
      ObjectMeta o = requireOwn(db, p, ctx.user, 2289, {"SEQUENCE"});
      p.expectEnd();
      dropObjectRows(db, o.id);
      return;
    }
    if (p.acceptKw("INDEX")) return dropIndex(p, ctx);
    if (p.isKw("PROCEDURE") || p.isKw("FUNCTION")) {
      std::string type = p.next().text;
      ObjectMeta o = requireOwn(db, p, ctx.user, 4043, {type});
      p.expectEnd();
      dropObjectRows(db, o.id);
      return;
    }
    if (p.acceptKw("USER")) return dropUser(p, ctx);
    throw oraError(950);
  }
  if (p.acceptKw("ALTER")) {
    if (p.isKw("VIEW") || p.isKw("PROCEDURE") || p.isKw("FUNCTION")) {
      std::string type = p.next().text;
      ObjectMeta o = requireOwn(db, p, ctx.user, type == "VIEW" ? 942 : 4043, {type});
      p.expectKw("COMPILE", 922);
      p.expectEnd();
      return recompile(ctx, o);
    }
    if (p.acceptKw("TABLE")) return alterTable(p, ctx);
    if (p.acceptKw("INDEX")) return alterIndex(p, ctx);
    if (p.acceptKw("SEQUENCE")) return alterSequence(p, ctx);
    if (p.acceptKw("USER")) return alterUser(p, ctx);
    throw oraError(940);
  }
  if (p.acceptKw("RENAME")) return renameObject(p, ctx);
  if (p.acceptKw("TRUNCATE")) return truncateTable(p, ctx);
  if (p.acceptKw("GRANT")) return grantOrRevoke(p, ctx, true);
  if (p.acceptKw("REVOKE")) return grantOrRevoke(p, ctx, false);
  throw oraError(900);
}

}  // namespace engine::detail
