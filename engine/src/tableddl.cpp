// Tables: CREATE TABLE (with its columns and constraints, or AS SELECT), ALTER TABLE (columns
// added, modified, dropped, renamed; constraints added and dropped), DROP, TRUNCATE and RENAME.
#include <algorithm>
#include <set>

#include "ddlapply.h"
#include "errors.h"
#include "lexer.h"
#include "sqlite_util.h"

namespace engine::detail {

namespace {

// An identity column: its sequence, its default drawing from it, and its row in q_identity.
// Returns the column as stored (the default set to the sequence's NEXTVAL).
ColumnDesc addIdentity(sqlite3* db, const std::string& user, int64_t tableId, int colId,
                       const ColumnDesc& c) {
  int64_t seq = createIdentitySequence(db, user, tableId, c.identity->options);
  ColumnDesc out = c;
  out.defaultText = dq(user) + "." + dq("ISEQ$$_" + std::to_string(tableId)) + ".nextval";
  Stmt st(db, "INSERT INTO q_identity (obj_id, column_id, seq_obj, generation, on_null) VALUES (?1, ?2, ?3, ?4, ?5)");
  st.bind(1, tableId).bind(2, colId).bind(3, seq).bind(4, c.identity->generation);
  st.bind(5, c.identity->onNull ? "YES" : "NO").run();
  return out;
}

// The NOT NULL constraint an identity column carries.
ConstraintDesc identityNotNull(const ColumnDesc& c) {
  ConstraintDesc k;
  k.type = 'C';
  k.notNull = true;
  k.cols = {c.name};
  return k;
}

// The sequences of a table's identity columns (of one column when colId > 0) are dropped.
void dropIdentitySequences(sqlite3* db, int64_t tableId, int colId = 0) {
  std::vector<int64_t> seqs;
  {
    Stmt st(db, "SELECT seq_obj FROM q_identity WHERE obj_id = ?1 AND (?2 = 0 OR column_id = ?2)");
    st.bind(1, tableId).bind(2, colId);
    while (st.step()) seqs.push_back(st.i64(0));
  }
  for (int64_t s : seqs) dropObjectRows(db, s);
  Stmt del(db, "DELETE FROM q_identity WHERE obj_id = ?1 AND (?2 = 0 OR column_id = ?2)");
  del.bind(1, tableId).bind(2, colId).run();
}

// The next free SQLite column name of a table ("c<n>"): names stay with their columns when
// others are dropped and the column ids close up.
std::string nextSqlName(sqlite3* db, int64_t tableId) {
  Stmt st(db, "SELECT max(CAST(substr(sqlname, 2) AS INTEGER)) FROM q_columns WHERE obj_id = ?1");
  st.bind(1, tableId);
  int64_t n = st.step() && !st.isNull(0) ? st.i64(0) : 0;
  return "c" + std::to_string(n + 1);
}

// CREATE TABLE t AS SELECT ...: the columns the query gives (their NOT NULL constraints
// copied), filled with its rows.
void createTableAsSelect(const CreateTableDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  const Name& tn = d.table.name;
  Select* sel = d.asSelect.get();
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
  std::string columns;
  std::string names, vals;
  for (size_t i = 0; i < metas.size(); ++i) {
    columns += std::string(i ? ", " : "") + sqlIdent(metas[i].sqlName) + " " + affinityOf(metas[i].dataType);
    names += std::string(i ? ", " : "") + sqlIdent(metas[i].sqlName);
    vals += std::string(i ? ", " : "") +
            Translator::storeCall("q_src.\"o" + std::to_string(i + 1) + "\"", metas[i], ctx.user, tn.v);
  }
  TableInMaking making(db, id);
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].type.nullable) continue;
    ConstraintDesc k;
    k.type = 'C';
    k.notNull = true;
    k.cols = {Name{out[i].name, true, 0, 0}};
    addConstraint(db, ctx.user, id, k, false);
  }
  refreshNullable(db, id);
  making.finish(ctx.user, columns,
                {"INSERT INTO " + sqlIdent(tableSqlName(id)) + " (" + names + ") SELECT " + vals + " FROM (" +
                 inner + ") AS q_src"});
}

void modifyColumns(const AlterTableDesc& d, DdlContext& ctx, const ObjectMeta& o) {
  sqlite3* db = ctx.db;
  std::string tq = sqlIdent(o.sqlName);
  for (const ColumnChangeDesc& m : d.changes) {
    TableInfo t = loadTable(db, o.id);
    const ColumnMeta* c = t.col(m.name.v);
    if (!c) throw oraError(904, dq(m.name.v));
    std::string col = sqlIdent(c->sqlName);
    if (m.type) {
      const ColumnDesc& n = *m.type;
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
        // a foreign key column keeps a type its parent key's values compare with
        {
          Stmt fk(db,
                  "SELECT 1 FROM q_constraints k JOIN q_cons_columns cc ON cc.cons_id = k.cons_id WHERE "
                  "k.table_obj = ?1 AND k.type = 'R' AND cc.column_id = ?2");
          fk.bind(1, o.id).bind(2, c->columnId);
          if (fk.step()) throw oraError(2267);
        }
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
      up.bind(1, m.defaultText).bind(2, o.id).bind(3, c->columnId).run();
    }
    if (m.nullity == 2) {
      if (notNullConstraintOf(db, o.id, c->columnId)) throw oraError(1442);
      ConstraintDesc k;
      k.type = 'C';
      k.notNull = true;
      k.name = m.constraintName;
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
  for (int id : ids) dropIdentitySequences(db, o.id, id);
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
    exec(db, "DELETE FROM q_comments WHERE obj_id = " + s + " AND column_id = " + n);
    exec(db, "UPDATE q_comments SET column_id = column_id - 1 WHERE obj_id = " + s + " AND column_id > " + n);
    exec(db, "UPDATE q_identity SET column_id = column_id - 1 WHERE obj_id = " + s + " AND column_id > " + n);
  }
  invalidateDependents(db, o.id);
  refreshNullable(db, o.id);
  rebuildTriggers(db, ctx.user, o.id);
  touchObject(db, o.id);
}

}  // namespace

void createTable(const CreateTableDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  requireOwnSchema(d.table, ctx.user);
  if (d.asSelect) return createTableAsSelect(d, ctx);
  const std::vector<ColumnDesc>& cols = d.columns;
  const std::vector<ConstraintDesc>& cons = d.constraints;
  const Name& tn = d.table.name;
  int64_t id = newObject(db, ctx.user, tn.v, "TABLE", false, true);
  std::string columns;
  std::vector<ConstraintDesc> identityKeys;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].identity) {
      insertColumn(db, id, static_cast<int>(i + 1), addIdentity(db, ctx.user, id, static_cast<int>(i + 1), cols[i]));
      if (!cols[i].notNullGiven) identityKeys.push_back(identityNotNull(cols[i]));
    } else {
      insertColumn(db, id, static_cast<int>(i + 1), cols[i]);
    }
    columns += std::string(i ? ", " : "") + "\"c" + std::to_string(i + 1) + "\" " + affinityOf(cols[i].dataType);
  }
  // the SQLite table is made once its constraints are known, with their checks
  TableInMaking making(db, id);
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
  for (auto& k : identityKeys) addConstraint(db, ctx.user, id, k, false);
  for (auto& k : cons)
    if (k.type != 'R') addConstraint(db, ctx.user, id, k, false);
  for (auto& k : cons)
    if (k.type == 'R') addConstraint(db, ctx.user, id, k, false);
  if (d.indexOrganized || !d.logging) {
    Stmt st(db, "INSERT INTO q_table_attrs (obj_id, iot_type, logging) VALUES (?1, ?2, ?3)");
    st.bind(1, id).bind(2, d.indexOrganized ? std::optional<std::string>("IOT") : std::nullopt);
    st.bind(3, d.logging ? "YES" : "NO").run();
    // the table is its primary key's index
    if (d.indexOrganized)
      exec(db, "UPDATE q_indexes SET index_type = 'IOT - TOP' WHERE obj_id = (SELECT index_obj FROM "
               "q_constraints WHERE table_obj = " + std::to_string(id) + " AND type = 'P')");
  }
  refreshNullable(db, id);
  making.finish(ctx.user, columns);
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
  // the tables whose foreign keys went lose them before the table goes: SQLite empties a table
  // that foreign keys reference before dropping it, and refuses changes to a table whose foreign
  // key names a table that is not there
  touched.erase(id);
  for (int64_t t : touched) {
    refreshNullable(db, t);
    rebuildTriggers(db, user, t);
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
  dropIdentitySequences(db, id);
  invalidateDependents(db, id);
  dropObjectRows(db, id);
}

void dropTable(const DropDesc& d, DdlContext& ctx) {
  ObjectMeta o = requireOwn(ctx.db, d.name, ctx.user, 942, {"TABLE"});
  dropTableById(ctx.db, ctx.user, o.id, d.cascade);
}

void alterTable(const AlterTableDesc& d, DdlContext& ctx) {
  using A = AlterTableDesc::Action;
  sqlite3* db = ctx.db;
  ObjectMeta o = requireOwn(db, d.table, ctx.user, 942, {"TABLE"});
  switch (d.action) {
    case A::AddConstraint:
      addConstraint(db, ctx.user, o.id, d.constraints.at(0), true);
      touchObject(db, o.id);
      return;
    case A::AddColumns: {
      const std::vector<ColumnDesc>& cols = d.columns;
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
        if (c.identity) {
          for (auto& other : t.cols)
            if (!other.identity.empty()) throw oraError(30669);
          ColumnDesc stored = addIdentity(db, ctx.user, o.id, next, c);
          insertColumn(db, o.id, next, stored, sqlName);
          exec(db, "ALTER TABLE " + sqlIdent(o.sqlName) + " ADD COLUMN " + sqlIdent(sqlName) + " " +
                       affinityOf(c.dataType));
          // existing rows draw their values from the sequence
          if (hasRows) {
            Parser dp(*stored.defaultText, tokenize(*stored.defaultText));
            ExprP de = dp.expr();
            Translator tr(db, ctx.user);
            Scope sc;
            sc.allowSequence = true;
            exec(db, "UPDATE " + sqlIdent(o.sqlName) + " SET " + sqlIdent(sqlName) + " = " + tr.expr(*de, sc));
          }
          if (!c.notNullGiven) addConstraint(db, ctx.user, o.id, identityNotNull(c), true);
          continue;
        }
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
      for (auto& k : d.constraints) addConstraint(db, ctx.user, o.id, k, true);
      refreshNullable(db, o.id);
      rebuildTriggers(db, ctx.user, o.id);
      touchObject(db, o.id);
      return;
    }
    case A::ModifyColumns:
      modifyColumns(d, ctx, o);
      return;
    case A::DropColumns:
      dropColumns(ctx, o, d.dropColumns, d.cascade);
      return;
    case A::DropConstraint:
    case A::DropPrimaryKey: {
      int64_t k;
      if (d.action == A::DropConstraint) {
        Stmt st(db, "SELECT cons_id FROM q_constraints WHERE owner = ?1 AND name = ?2 AND table_obj = ?3");
        st.bind(1, ctx.user).bind(2, d.name.v).bind(3, o.id);
        if (!st.step()) throw oraError(2443);
        k = st.i64(0);
      } else {
        Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1 AND type = 'P'");
        st.bind(1, o.id);
        if (!st.step()) throw oraError(2441);
        k = st.i64(0);
      }
      dropConstraint(db, ctx.user, o.id, k, d.cascade);
      touchObject(db, o.id);
      return;
    }
    case A::ConstraintState: {
      int64_t k = 0;
      if (d.keyType == 'P') {
        Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1 AND type = 'P'");
        st.bind(1, o.id);
        if (!st.step()) throw oraError(d.enable ? 2432 : 2433);
        k = st.i64(0);
      } else if (d.keyType == 'U') {
        TableInfo t = loadTable(db, o.id);
        std::vector<int> ids;
        std::string list;
        for (const Name& n : d.keyCols) {
          const ColumnMeta* c = t.col(n.v);
          if (!c) throw oraError(904, dq(n.v));
          ids.push_back(c->columnId);
          list += (list.empty() ? "" : ", ") + n.v;
        }
        std::sort(ids.begin(), ids.end());
        Stmt st(db, "SELECT cons_id FROM q_constraints WHERE table_obj = ?1 AND type = 'U'");
        st.bind(1, o.id);
        std::vector<int64_t> keys;
        while (st.step()) keys.push_back(st.i64(0));
        for (int64_t key : keys) {
          auto kc = consColumnIds(db, key);
          std::sort(kc.begin(), kc.end());
          if (kc == ids) k = key;
        }
        if (!k) throw oraError(d.enable ? 2434 : 2435, list);
      } else {
        Stmt st(db, "SELECT cons_id FROM q_constraints WHERE owner = ?1 AND name = ?2 AND table_obj = ?3");
        st.bind(1, ctx.user).bind(2, d.name.v).bind(3, o.id);
        if (!st.step()) throw oraError(d.enable ? 2430 : 2431, d.name.v);
        k = st.i64(0);
      }
      setConstraintState(db, ctx.user, o.id, k, d.enable, d.validate, d.cascade);
      touchObject(db, o.id);
      return;
    }
    case A::RenameTo: {
      if (findObject(db, ctx.user, d.name.v)) throw oraError(955);
      Stmt st(db, "UPDATE q_objects SET name = ?1 WHERE obj_id = ?2");
      st.bind(1, d.name.v).bind(2, o.id).run();
      invalidateDependents(db, o.id);
      rebuildTriggers(db, ctx.user, o.id);
      touchObject(db, o.id);
      return;
    }
    case A::RenameColumn: {
      TableInfo t = loadTable(db, o.id);
      const ColumnMeta* c = t.col(d.column.v);
      if (!c) throw oraError(904, dq(d.column.v));
      if (t.col(d.name.v)) throw oraError(957);
      Stmt st(db, "UPDATE q_columns SET name = ?1 WHERE obj_id = ?2 AND column_id = ?3");
      st.bind(1, d.name.v).bind(2, o.id).bind(3, c->columnId).run();
      Stmt k(db, "UPDATE q_constraints SET search_condition = ?1 WHERE table_obj = ?2 AND not_null_col = ?3");
      k.bind(1, dq(d.name.v) + " IS NOT NULL").bind(2, o.id).bind(3, c->columnId).run();
      invalidateDependents(db, o.id);
      rebuildTriggers(db, ctx.user, o.id);
      touchObject(db, o.id);
      return;
    }
  }
}

void truncateTable(const TruncateDesc& d, DdlContext& ctx) {
  ObjectMeta o = requireOwn(ctx.db, d.table, ctx.user, 942, {"TABLE"});
  if (!referencingConstraints(ctx.db, o.id, true).empty()) throw oraError(2266);
  exec(ctx.db, "DELETE FROM " + sqlIdent(o.sqlName));
}

void comment(const CommentDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  ObjectMeta o = requireOwn(db, d.table, ctx.user, 942, {"TABLE", "VIEW"});
  int colId = 0;
  if (d.column) {
    for (const ColumnMeta& c : columnsOf(db, o.id))
      if (c.name == d.column->v) colId = c.columnId;
    if (!colId) throw oraError(904, dq(d.column->v));
  }
  if (d.text.empty()) {
    Stmt st(db, "DELETE FROM q_comments WHERE obj_id = ?1 AND column_id = ?2");
    st.bind(1, o.id).bind(2, colId).run();
  } else {
    Stmt st(db, "INSERT OR REPLACE INTO q_comments (obj_id, column_id, text) VALUES (?1, ?2, ?3)");
    st.bind(1, o.id).bind(2, colId).bind(3, d.text).run();
  }
}

void renameObject(const RenameDesc& d, DdlContext& ctx) {
  auto o = findObject(ctx.db, ctx.user, d.from.v);
  if (!o) throw oraError(4043, d.from.v);
  if (o->type != "TABLE" && o->type != "VIEW" && o->type != "SEQUENCE" && o->type != "SYNONYM")
    throw oraError(4044);
  if (findObject(ctx.db, ctx.user, d.to.v)) throw oraError(955);
  Stmt st(ctx.db, "UPDATE q_objects SET name = ?1 WHERE obj_id = ?2");
  st.bind(1, d.to.v).bind(2, o->id).run();
  touchObject(ctx.db, o->id);
  invalidateDependents(ctx.db, o->id);
  if (o->type == "TABLE") rebuildTriggers(ctx.db, ctx.user, o->id);
}

}  // namespace engine::detail
