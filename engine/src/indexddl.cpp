// Indexes: CREATE [UNIQUE | BITMAP] INDEX, ALTER INDEX, DROP INDEX, and the indexes that keys
// make for themselves.
#include <algorithm>

#include "ddlapply.h"
#include "errors.h"
#include "sqlite_util.h"

namespace engine::detail {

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
                          const std::vector<std::string>& descend, bool nullsCollide) {
  int64_t id = newObject(db, t.obj.owner, name, "INDEX", generated, true);
  Stmt x(db, "INSERT INTO q_indexes (obj_id, table_obj, uniqueness, index_type) VALUES (?1, ?2, ?3, ?4)");
  x.bind(1, id).bind(2, t.obj.id).bind(3, unique ? "UNIQUE" : "NONUNIQUE").bind(4, type).run();
  std::string cols;
  // a descending key column is, as Oracle keeps it, a hidden column SYS_NCnnnnn$ numbered after
  // the table's columns and the hidden columns before it
  int64_t hidden = 0;
  {
    Stmt n(db,
           "SELECT (SELECT count(*) FROM q_columns WHERE obj_id = ?1) + (SELECT count(*) FROM "
           "q_ind_columns ic JOIN q_indexes x ON x.obj_id = ic.obj_id WHERE x.table_obj = ?1 AND "
           "ic.hidden_name IS NOT NULL)");
    n.bind(1, t.obj.id);
    if (n.step()) hidden = n.i64(0);
  }
  for (size_t i = 0; i < colIds.size(); ++i) {
    std::optional<std::string> hiddenName;
    if (descend[i] == "DESC") {
      std::string num = std::to_string(++hidden);
      while (num.size() < 5) num = "0" + num;
      hiddenName = "SYS_NC" + num + "$";
    }
    Stmt c(db, "INSERT INTO q_ind_columns (obj_id, position, column_id, descend, hidden_name) VALUES (?1, ?2, ?3, ?4, ?5)");
    c.bind(1, id).bind(2, static_cast<int64_t>(i + 1)).bind(3, colIds[i]).bind(4, descend[i]);
    c.bind(5, hiddenName).run();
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
    execOnTable(db, t.obj.id,
                std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + sqlIdent(indexSqlName(id)) +
                    " ON " + sqlIdent(t.obj.sqlName) + " (" + cols + ")" + where);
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

void dropIndexRows(sqlite3* db, int64_t indexObj) {
  exec(db, "DROP INDEX IF EXISTS " + sqlIdent(indexSqlName(indexObj)));
  std::string s = std::to_string(indexObj);
  exec(db, "DELETE FROM q_ind_columns WHERE obj_id = " + s + "; DELETE FROM q_indexes WHERE obj_id = " +
               s + "; DELETE FROM q_objects WHERE obj_id = " + s);
}

void createIndex(const CreateIndexDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  requireOwnSchema(d.index, ctx.user);
  ObjectMeta t = requireOwn(db, d.table, ctx.user, 942, {"TABLE"});
  TableInfo ti = loadTable(db, t.id);
  std::vector<int> ids;
  std::vector<std::string> desc;
  for (const IndexColumnDesc& c : d.columns) {
    const ColumnMeta* cm = ti.col(c.column.v);
    if (!cm) throw oraError(904, dq(c.column.v));
    if (std::find(ids.begin(), ids.end(), cm->columnId) != ids.end()) throw oraError(957);
    ids.push_back(cm->columnId);
    desc.push_back(c.descending ? "DESC" : "ASC");
  }
  if (findObject(db, ctx.user, d.index.name.v, 4)) throw oraError(955);
  if (findIndexWithColumns(db, t.id, ids)) throw oraError(1408);
  std::string type = d.bitmap ? "BITMAP" : (d.reverse ? "NORMAL/REV" : "NORMAL");
  for (const IndexColumnDesc& c : d.columns)
    if (c.descending) {
      type = "FUNCTION-BASED " + type;
      break;
    }
  if (d.bitmap && d.reverse) throw oraError(922);
  createIndexObject(db, ti, d.index.name.v, false, d.unique, type, ids, desc, true);
}

void dropIndex(const DropDesc& d, DdlContext& ctx) {
  ObjectMeta o = requireOwn(ctx.db, d.name, ctx.user, 1418, {"INDEX"}, 4);
  Stmt st(ctx.db, "SELECT 1 FROM q_constraints WHERE index_obj = ?1");
  st.bind(1, o.id);
  if (st.step()) throw oraError(2429);
  dropIndexRows(ctx.db, o.id);
}

void alterIndex(const AlterIndexDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  ObjectMeta o = requireOwn(db, d.index, ctx.user, 1418, {"INDEX"}, 4);
  if (d.rebuild) {
    exec(db, "REINDEX " + sqlIdent(indexSqlName(o.id)));
    exec(db, "UPDATE q_objects SET data_obj_id = (SELECT max(max(obj_id), max(ifnull(data_obj_id, 0))) + 1 "
             "FROM q_objects) WHERE obj_id = " + std::to_string(o.id));
    touchObject(db, o.id);
    return;
  }
  if (findObject(db, ctx.user, d.newName.v, 4)) throw oraError(955);
  Stmt st(db, "UPDATE q_objects SET name = ?1 WHERE obj_id = ?2");
  st.bind(1, d.newName.v).bind(2, o.id).run();
  touchObject(db, o.id);
}

}  // namespace engine::detail
