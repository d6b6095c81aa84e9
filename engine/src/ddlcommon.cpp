// What the DDL files of each object kind share: objects in the catalog, table columns, view
// columns.
#include "ddlapply.h"

#include "errors.h"
#include "sqlite_util.h"

namespace engine::detail {

namespace {

std::string specTime(const std::string& now) {
  std::string t = now;
  if (t.size() > 10) t[10] = ':';
  return t;
}

int namespaceOf(const std::string& type) { return type == "INDEX" ? 4 : 1; }

}  // namespace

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

void requireOwnSchema(const QualName& n, const std::string& user) {
  if (n.schema && n.schema->v != user) throw oraError(1031);
}

ObjectMeta requireOwn(sqlite3* db, const QualName& n, const std::string& user, int missing,
                      const std::set<std::string>& types, int ns) {
  if (n.schema && n.schema->v != user) {
    if (missing == 4043) throw oraError(4043, n.schema->v + "." + n.name.v);
    throw oraError(missing);
  }
  auto o = findObject(db, user, n.name.v, ns);
  if (!o || !types.count(o->type)) {
    if (missing == 4043) throw oraError(4043, n.name.v);
    throw oraError(missing);
  }
  return *o;
}

void invalidateDependents(sqlite3* db, int64_t objId) {
  exec(db,
       "UPDATE q_objects SET status = 'INVALID' WHERE obj_id IN (SELECT obj_id FROM "
       "q_dependencies WHERE ref_obj_id = " + std::to_string(objId) + ")");
}
void dropObjectRows(sqlite3* db, int64_t id) {
  std::string s = std::to_string(id);
  // a table's triggers go with it
  std::string trig = "(SELECT obj_id FROM q_user_triggers WHERE table_obj = " + s + ")";
  exec(db, "DELETE FROM q_source WHERE obj_id IN " + trig + "; DELETE FROM q_errors WHERE obj_id IN " +
               trig + "; DELETE FROM q_dependencies WHERE obj_id IN " + trig +
               "; DELETE FROM q_objects WHERE obj_id IN " + trig +
               "; DELETE FROM q_user_triggers WHERE table_obj = " + s + " OR obj_id = " + s);
  exec(db, "DELETE FROM q_columns WHERE obj_id = " + s + "; DELETE FROM q_source WHERE obj_id = " +
               s + "; DELETE FROM q_views WHERE obj_id = " + s +
               "; DELETE FROM q_sequences WHERE obj_id = " + s +
               "; DELETE FROM q_dependencies WHERE obj_id = " + s +
               "; DELETE FROM q_errors WHERE obj_id = " + s +
               "; DELETE FROM q_triggers WHERE table_obj = " + s +
               "; DELETE FROM q_comments WHERE obj_id = " + s +
               "; DELETE FROM q_table_attrs WHERE obj_id = " + s +
               "; DELETE FROM q_synonyms WHERE obj_id = " + s +
               "; DELETE FROM q_identity WHERE obj_id = " + s +
               "; DELETE FROM q_objects WHERE obj_id = " + s);
}
TableInfo loadTable(sqlite3* db, int64_t id) {
  TableInfo t;
  t.obj = *objectById(db, id);
  t.cols = columnsOf(db, id);
  return t;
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
void insertColumn(sqlite3* db, int64_t tableId, int colId, const ColumnDesc& c,
                  const std::string& sqlName) {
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
void storeViewColumns(sqlite3* db, int64_t id, const std::vector<ColDef>& cols) {
  exec(db, "DELETE FROM q_columns WHERE obj_id = " + std::to_string(id));
  for (size_t i = 0; i < cols.size(); ++i) {
    const TypeInfo& t = cols[i].type;
    ColumnDesc c;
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

}  // namespace engine::detail
