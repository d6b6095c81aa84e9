#include "catalog.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <regex>

#include "sqlite_util.h"

namespace engine::detail {

FieldType fieldTypeOf(const std::string& t) {
  if (t == "CHAR" || t == "VARCHAR2" || t == "VARCHAR") return FieldType::Text;
  if (t == "NCHAR" || t == "NVARCHAR2") return FieldType::WideText;
  if (t == "CLOB" || t == "NCLOB" || t == "LONG") return FieldType::LargeText;
  if (t == "BLOB" || t == "LONG RAW" || t == "BFILE") return FieldType::LargeBinary;
  if (t == "RAW") return FieldType::Binary;
  if (t == "NUMBER" || t == "FLOAT" || t == "BINARY_FLOAT" || t == "BINARY_DOUBLE" ||
      t == "INTEGER")
    return FieldType::Number;
  if (t == "DATE" || t.rfind("TIMESTAMP", 0) == 0) return FieldType::Date;
  if (t == "ROWID" || t == "UROWID") return FieldType::RowId;
  return FieldType::Text;
}

TypeInfo typeFromDecl(const std::string& decl) {
  TypeInfo t;
  t.known = true;
  size_t p = decl.find('(');
  std::string base = decl.substr(0, p);
  t.oracleType = base;
  t.ft = fieldTypeOf(base);
  if (p != std::string::npos) t.length = std::stoi(decl.substr(p + 1));
  if (base == "NUMBER") t.length = 22;
  if (base == "DATE") t.length = 7;
  return t;
}

TypeInfo ColumnMeta::type() const {
  TypeInfo t;
  t.known = true;
  t.oracleType = dataType;
  t.ft = fieldTypeOf(dataType);
  t.length = (dataType == "NCHAR" || dataType == "NVARCHAR2") ? charLength : dataLength;
  if (precision) t.precision = static_cast<int>(*precision);
  if (scale) t.scale = static_cast<int>(*scale);
  t.nullable = nullable;
  return t;
}

std::string tableSqlName(int64_t id) { return std::string(1, 't').append(std::to_string(id)); }
std::string indexSqlName(int64_t id) { return std::string(1, 'i').append(std::to_string(id)); }

std::string nowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

namespace {
void addDdlCatalog(sqlite3* db);
}  // namespace

void createCatalog(sqlite3* db) {
  exec(db, R"SQL(
CREATE TABLE q_meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE q_users(
  name TEXT PRIMARY KEY, user_id INTEGER NOT NULL, hash TEXT NOT NULL, created TEXT NOT NULL,
  can_login INTEGER NOT NULL DEFAULT 1) WITHOUT ROWID;
CREATE TABLE q_objects(
  obj_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,
  namespace INTEGER NOT NULL, data_obj_id INTEGER, created TEXT NOT NULL, last_ddl TEXT NOT NULL,
  spec_ts TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'VALID', generated TEXT NOT NULL DEFAULT 'N',
  UNIQUE(owner, namespace, name));
CREATE INDEX q_objects_by_type ON q_objects(owner, type, name);
CREATE TABLE q_columns(
  obj_id INTEGER NOT NULL, column_id INTEGER NOT NULL, name TEXT NOT NULL, sqlname TEXT NOT NULL,
  data_type TEXT NOT NULL, data_length INTEGER NOT NULL, data_precision INTEGER, data_scale INTEGER,
  nullable TEXT NOT NULL DEFAULT 'Y', default_text TEXT, char_length INTEGER NOT NULL DEFAULT 0,
  char_used TEXT, charset TEXT, PRIMARY KEY(obj_id, column_id)) WITHOUT ROWID;
CREATE TABLE q_constraints(
  cons_id INTEGER PRIMARY KEY, owner TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,
  table_obj INTEGER NOT NULL, search_condition TEXT, r_cons_id INTEGER, delete_rule TEXT,
  index_obj INTEGER, own_index INTEGER NOT NULL DEFAULT 0, enforce_index TEXT,
  generated TEXT NOT NULL, last_change TEXT NOT NULL, not_null_col INTEGER,
  UNIQUE(owner, name));
CREATE INDEX q_constraints_by_table ON q_constraints(table_obj);
CREATE INDEX q_constraints_by_ref ON q_constraints(r_cons_id);
CREATE TABLE q_cons_columns(
  cons_id INTEGER NOT NULL, column_id INTEGER NOT NULL, position INTEGER,
  PRIMARY KEY(cons_id, column_id)) WITHOUT ROWID;
CREATE INDEX q_cons_columns_by_position ON q_cons_columns(cons_id, position);
CREATE TABLE q_indexes(
  obj_id INTEGER PRIMARY KEY, table_obj INTEGER NOT NULL, uniqueness TEXT NOT NULL,
  index_type TEXT NOT NULL);
CREATE INDEX q_indexes_by_table ON q_indexes(table_obj);
CREATE TABLE q_ind_columns(
  obj_id INTEGER NOT NULL, position INTEGER NOT NULL, column_id INTEGER NOT NULL,
  descend TEXT NOT NULL DEFAULT 'ASC', PRIMARY KEY(obj_id, position)) WITHOUT ROWID;
CREATE TABLE q_sequences(
  obj_id INTEGER PRIMARY KEY, min_value TEXT NOT NULL, max_value TEXT NOT NULL,
  increment_by TEXT NOT NULL, cycle_flag TEXT NOT NULL, order_flag TEXT NOT NULL,
  cache_size INTEGER NOT NULL, last_number TEXT NOT NULL, next_value TEXT NOT NULL,
  last_value TEXT, start_value TEXT NOT NULL, max_given INTEGER NOT NULL,
  min_given INTEGER NOT NULL);
CREATE TABLE q_source(
  obj_id INTEGER NOT NULL, line INTEGER NOT NULL, text TEXT,
  PRIMARY KEY(obj_id, line)) WITHOUT ROWID;
CREATE TABLE q_views(
  obj_id INTEGER PRIMARY KEY, text TEXT NOT NULL, col_list TEXT, read_only TEXT NOT NULL DEFAULT 'N');
CREATE TABLE q_dependencies(
  obj_id INTEGER NOT NULL, ref_obj_id INTEGER NOT NULL, PRIMARY KEY(obj_id, ref_obj_id))
  WITHOUT ROWID;
CREATE INDEX q_dependencies_by_ref ON q_dependencies(ref_obj_id);
CREATE TABLE q_triggers(
  name TEXT PRIMARY KEY, table_obj INTEGER NOT NULL, sql TEXT NOT NULL) WITHOUT ROWID;
CREATE INDEX q_triggers_by_table ON q_triggers(table_obj);
CREATE TABLE q_errors(
  obj_id INTEGER NOT NULL, type TEXT NOT NULL, sequence INTEGER NOT NULL, line INTEGER NOT NULL,
  position INTEGER NOT NULL, text TEXT NOT NULL, attribute TEXT NOT NULL,
  message_number INTEGER NOT NULL, PRIMARY KEY(obj_id, sequence)) WITHOUT ROWID;
CREATE TABLE q_user_triggers(
  obj_id INTEGER PRIMARY KEY, table_obj INTEGER NOT NULL, before INTEGER NOT NULL,
  each_row INTEGER NOT NULL, events TEXT NOT NULL, columns TEXT, when_text TEXT,
  body TEXT NOT NULL, referencing TEXT, enabled INTEGER NOT NULL);
INSERT INTO q_meta VALUES ('format', 'quandrel-1'), ('sys_c', 0), ('charset', 'WE8ISO8859P1'),
  ('ncharset', 'AL16UTF16'), ('raise', 'typed'), ('triggers', 'catalog'), ('numbers', 'exact'),
  ('plsql', 'errors'), ('checks', 'table'), ('fks', 'native'), ('before_rows', 'in statement');
)SQL");
  addDdlCatalog(db);
}

namespace {

// What the DDL added to the catalog after the first databases were made: comments, table
// attributes (index organisation, logging), synonyms, identity columns, constraint states, and
// the hidden columns of descending index keys.
void addDdlCatalog(sqlite3* db) {
  {
    Stmt done(db, "SELECT 1 FROM q_meta WHERE key = 'ddl2'");
    if (done.step()) return;
  }
  exec(db, R"SQL(
CREATE TABLE IF NOT EXISTS q_comments(
  obj_id INTEGER NOT NULL, column_id INTEGER NOT NULL, text TEXT NOT NULL,
  PRIMARY KEY(obj_id, column_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS q_table_attrs(
  obj_id INTEGER PRIMARY KEY, iot_type TEXT, logging TEXT NOT NULL DEFAULT 'YES');
CREATE TABLE IF NOT EXISTS q_synonyms(
  obj_id INTEGER PRIMARY KEY, table_owner TEXT NOT NULL, table_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS q_identity(
  obj_id INTEGER NOT NULL, column_id INTEGER NOT NULL, seq_obj INTEGER NOT NULL,
  generation TEXT NOT NULL, on_null TEXT NOT NULL DEFAULT 'NO', PRIMARY KEY(obj_id, column_id)) WITHOUT ROWID;
ALTER TABLE q_constraints ADD COLUMN status TEXT NOT NULL DEFAULT 'ENABLED';
ALTER TABLE q_constraints ADD COLUMN validated TEXT NOT NULL DEFAULT 'VALIDATED';
ALTER TABLE q_ind_columns ADD COLUMN hidden_name TEXT;
INSERT INTO q_meta (key, value) VALUES ('ddl2', 'comments');
)SQL");
}

}  // namespace

void upgradeNumberColumns(sqlite3* db) {
  {
    Stmt done(db, "SELECT 1 FROM q_meta WHERE key = 'numbers'");
    if (done.step()) return;
  }
  // The number columns of tables made before numbers were kept exactly were declared NUMERIC,
  // whose affinity rounds a decimal text beyond 15 digits to a double. Declared without it they
  // keep every value as given; the values already stored stay as they are (no record changes).
  static const std::regex numeric("(\"c[0-9]+\") NUMERIC\\b");
  std::vector<std::pair<std::string, std::string>> tables;
  {
    Stmt st(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name GLOB 't[0-9]*' "
                "AND sql LIKE '% NUMERIC%'");
    while (st.step()) {
      std::string sql = std::regex_replace(st.text(1), numeric, "$1 BLOB");
      if (sql != st.text(1)) tables.emplace_back(st.text(0), sql);
    }
  }
  if (!tables.empty()) {
    int64_t version = 0;
    {
      Stmt v(db, "PRAGMA schema_version");
      if (v.step()) version = v.i64(0);
    }
    exec(db, "PRAGMA writable_schema = ON");
    try {
      for (auto& [name, sql] : tables) {
        Stmt up(db, "UPDATE sqlite_schema SET sql = ?1 WHERE type = 'table' AND name = ?2");
        up.bind(1, sql).bind(2, name).run();
      }
    } catch (...) {
      exec(db, "PRAGMA writable_schema = OFF");
      throw;
    }
    exec(db, "PRAGMA writable_schema = OFF");
    // other connections read the schema again
    exec(db, "PRAGMA schema_version = " + std::to_string(version + 1));
  }
  exec(db, "INSERT INTO q_meta (key, value) VALUES ('numbers', 'exact')");
}

void upgradeCatalog(sqlite3* db) {
  addDdlCatalog(db);
  {
    Stmt done(db, "SELECT 1 FROM q_meta WHERE key = 'plsql'");
    if (!done.step())
      exec(db, R"SQL(
CREATE TABLE IF NOT EXISTS q_errors(
  obj_id INTEGER NOT NULL, type TEXT NOT NULL, sequence INTEGER NOT NULL, line INTEGER NOT NULL,
  position INTEGER NOT NULL, text TEXT NOT NULL, attribute TEXT NOT NULL,
  message_number INTEGER NOT NULL, PRIMARY KEY(obj_id, sequence)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS q_user_triggers(
  obj_id INTEGER PRIMARY KEY, table_obj INTEGER NOT NULL, before INTEGER NOT NULL,
  each_row INTEGER NOT NULL, events TEXT NOT NULL, columns TEXT, when_text TEXT,
  body TEXT NOT NULL, referencing TEXT, enabled INTEGER NOT NULL);
INSERT INTO q_meta (key, value) VALUES ('plsql', 'errors');
)SQL");
  }
  {
    Stmt done(db, "SELECT 1 FROM q_meta WHERE key = 'triggers'");
    if (done.step()) return;
  }
  exec(db, R"SQL(
CREATE TABLE IF NOT EXISTS q_triggers(
  name TEXT PRIMARY KEY, table_obj INTEGER NOT NULL, sql TEXT NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS q_triggers_by_table ON q_triggers(table_obj);
INSERT OR REPLACE INTO q_triggers (name, table_obj, sql)
  SELECT name, CAST(substr(tbl_name, 2) AS INTEGER), sql FROM sqlite_schema
  WHERE type = 'trigger' AND tbl_name GLOB 't[0-9]*';
INSERT INTO q_meta (key, value) VALUES ('triggers', 'catalog');
)SQL");
}

bool hasCatalog(sqlite3* db) {
  try {
    bool ok;
    {
      Stmt st(db, "SELECT value FROM q_meta WHERE key = 'format'");
      ok = st.step() && st.text(0) == "quandrel-1";
    }
    // added after the first databases were made
    if (ok) exec(db, "CREATE INDEX IF NOT EXISTS q_cons_columns_by_position ON q_cons_columns(cons_id, position)");
    return ok;
  } catch (const OraError&) {
    return false;
  }
}

std::optional<ObjectMeta> findObject(sqlite3* db, const std::string& owner,
                                     const std::string& name, int ns) {
  Stmt st(db,
          "SELECT obj_id, type, status FROM q_objects WHERE owner = ?1 AND namespace = ?2 AND "
          "name = ?3");
  st.bind(1, owner).bind(2, ns).bind(3, name);
  if (!st.step()) return std::nullopt;
  ObjectMeta m;
  m.id = st.i64(0);
  m.owner = owner;
  m.name = name;
  m.type = st.text(1);
  m.status = st.text(2);
  m.sqlName = tableSqlName(m.id);
  return m;
}

std::optional<ObjectMeta> objectById(sqlite3* db, int64_t id) {
  Stmt st(db, "SELECT owner, name, type, status FROM q_objects WHERE obj_id = ?1");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  ObjectMeta m;
  m.id = id;
  m.owner = st.text(0);
  m.name = st.text(1);
  m.type = st.text(2);
  m.status = st.text(3);
  m.sqlName = tableSqlName(id);
  return m;
}

std::optional<ObjectMeta> followSynonym(sqlite3* db, const ObjectMeta& synonym, const std::string& user) {
  ObjectMeta cur = synonym;
  for (int depth = 0; cur.type == "SYNONYM"; ++depth) {
    if (depth > 32) throw oraError(1775);
    std::string owner, name;
    {
      Stmt st(db, "SELECT table_owner, table_name FROM q_synonyms WHERE obj_id = ?1");
      st.bind(1, cur.id);
      if (!st.step()) return std::nullopt;
      owner = st.text(0);
      name = st.text(1);
    }
    if (owner != user) return std::nullopt;
    auto next = findObject(db, owner, name);
    if (!next) return std::nullopt;
    cur = *next;
  }
  return cur;
}

std::vector<ColumnMeta> columnsOf(sqlite3* db, int64_t objId) {
  Stmt st(db,
          "SELECT c.column_id, c.name, c.sqlname, c.data_type, c.data_length, c.data_precision, "
          "c.data_scale, c.nullable, c.default_text, c.char_length, c.char_used, i.generation, "
          "i.on_null FROM q_columns c LEFT JOIN q_identity i ON i.obj_id = c.obj_id AND "
          "i.column_id = c.column_id WHERE c.obj_id = ?1 ORDER BY c.column_id");
  st.bind(1, objId);
  std::vector<ColumnMeta> out;
  while (st.step()) {
    ColumnMeta c;
    c.objId = objId;
    c.columnId = static_cast<int>(st.i64(0));
    c.name = st.text(1);
    c.sqlName = st.text(2);
    c.dataType = st.text(3);
    c.dataLength = static_cast<int>(st.i64(4));
    c.precision = st.optI64(5);
    c.scale = st.optI64(6);
    c.nullable = st.text(7) == "Y";
    c.defaultText = st.optText(8);
    c.charLength = static_cast<int>(st.i64(9));
    c.charUsed = st.optText(10);
    c.identity = st.optText(11).value_or("");
    c.defaultOnNull = st.optText(12).value_or("NO") == "YES";
    out.push_back(std::move(c));
  }
  return out;
}

std::string nextSysName(sqlite3* db) {
  exec(db, "UPDATE q_meta SET value = value + 1 WHERE key = 'sys_c'");
  Stmt st(db, "SELECT value FROM q_meta WHERE key = 'sys_c'");
  st.step();
  std::string n = std::to_string(st.i64(0));
  while (n.size() < 6) n = "0" + n;
  return "SYS_C" + n;
}

// ---------------------------------------------------------------------------------------------
// Dictionary views

namespace {

struct Col {
  const char* name;
  const char* type;
  const char* expr;
};

struct ViewDef {
  const char* name;       // without the USER_/ALL_ prefix
  const char* ownerCol;   // the owner column of ALL_x (nullptr: no ALL_ view)
  bool userHasOwner;      // USER_x also starts with the owner column
  const char* ownerExpr;  // the expression holding the owner
  std::vector<Col> cols;
  const char* from;       // FROM ... WHERE ... (the owner filter is appended)
  bool allIsPublic = false;  // ALL_ rows include SYS's objects (DUAL)
};

const char* NUM = "NUMBER";

std::vector<ViewDef> viewDefs() {
  std::vector<ViewDef> s;
  s.push_back(ViewDef{
      "TABLES", "OWNER", false, "o.owner",
      {{"TABLE_NAME", "VARCHAR2(128)", "o.name"},
       {"TABLESPACE_NAME", "VARCHAR2(30)",
        "CASE o.owner WHEN 'SYS' THEN 'SYSTEM' ELSE 'USERS' END"},
       {"CLUSTER_NAME", "VARCHAR2(128)", "NULL"},
       {"IOT_NAME", "VARCHAR2(128)", "NULL"},
       {"STATUS", "VARCHAR2(8)", "'VALID'"},
       {"PCT_FREE", NUM, "10"},
       {"PCT_USED", NUM, "NULL"},
       {"INI_TRANS", NUM, "1"},
       {"MAX_TRANS", NUM, "255"},
       {"INITIAL_EXTENT", NUM, "65536"},
       {"NEXT_EXTENT", NUM, "1048576"},
       {"MIN_EXTENTS", NUM, "1"},
       {"MAX_EXTENTS", NUM, "2147483645"},
       {"PCT_INCREASE", NUM, "NULL"},
       {"FREELISTS", NUM, "NULL"},
       {"FREELIST_GROUPS", NUM, "NULL"},
       {"LOGGING", "VARCHAR2(3)", "coalesce(a.logging, 'YES')"},
       {"BACKED_UP", "VARCHAR2(1)", "'N'"},
       {"NUM_ROWS", NUM, "NULL"},
       {"BLOCKS", NUM, "NULL"},
       {"EMPTY_BLOCKS", NUM, "NULL"},
       {"AVG_SPACE", NUM, "NULL"},
       {"CHAIN_CNT", NUM, "NULL"},
       {"AVG_ROW_LEN", NUM, "NULL"},
       {"AVG_SPACE_FREELIST_BLOCKS", NUM, "NULL"},
       {"NUM_FREELIST_BLOCKS", NUM, "NULL"},
       {"DEGREE", "VARCHAR2(10)", "'         1'"},
       {"INSTANCES", "VARCHAR2(10)", "'         1'"},
       {"CACHE", "VARCHAR2(5)", "'    N'"},
       {"TABLE_LOCK", "VARCHAR2(8)", "'ENABLED'"},
       {"SAMPLE_SIZE", NUM, "NULL"},
       {"LAST_ANALYZED", "DATE", "NULL"},
       {"PARTITIONED", "VARCHAR2(3)", "'NO'"},
       {"IOT_TYPE", "VARCHAR2(12)", "a.iot_type"},
       {"TEMPORARY", "VARCHAR2(1)", "'N'"},
       {"SECONDARY", "VARCHAR2(1)", "'N'"},
       {"NESTED", "VARCHAR2(3)", "'NO'"},
       {"BUFFER_POOL", "VARCHAR2(7)", "'DEFAULT'"},
       {"FLASH_CACHE", "VARCHAR2(7)", "'DEFAULT'"},
       {"CELL_FLASH_CACHE", "VARCHAR2(7)", "'DEFAULT'"},
       {"ROW_MOVEMENT", "VARCHAR2(8)", "'DISABLED'"},
       {"GLOBAL_STATS", "VARCHAR2(3)", "'NO'"},
       {"USER_STATS", "VARCHAR2(3)", "'NO'"},
       {"DURATION", "VARCHAR2(15)", "NULL"},
       {"SKIP_CORRUPT", "VARCHAR2(8)", "'DISABLED'"},
       {"MONITORING", "VARCHAR2(3)", "'YES'"},
       {"CLUSTER_OWNER", "VARCHAR2(128)", "NULL"},
       {"DEPENDENCIES", "VARCHAR2(8)", "'DISABLED'"},
       {"COMPRESSION", "VARCHAR2(8)", "'DISABLED'"},
       {"COMPRESS_FOR", "VARCHAR2(30)", "NULL"},
       {"DROPPED", "VARCHAR2(3)", "'NO'"},
       {"READ_ONLY", "VARCHAR2(3)", "'NO'"},
       {"SEGMENT_CREATED", "VARCHAR2(3)", "'YES'"},
       {"RESULT_CACHE", "VARCHAR2(7)", "'DEFAULT'"},
       {"CLUSTERING", "VARCHAR2(3)", "'NO'"},
       {"ACTIVITY_TRACKING", "VARCHAR2(23)", "NULL"},
       {"DML_TIMESTAMP", "VARCHAR2(25)", "NULL"},
       {"HAS_IDENTITY", "VARCHAR2(3)",
        "CASE WHEN EXISTS (SELECT 1 FROM q_identity i WHERE i.obj_id = o.obj_id) THEN 'YES' ELSE 'NO' END"},
       {"CONTAINER_DATA", "VARCHAR2(3)", "'NO'"},
       {"INMEMORY", "VARCHAR2(8)", "'DISABLED'"},
       {"INMEMORY_PRIORITY", "VARCHAR2(8)", "NULL"},
       {"INMEMORY_DISTRIBUTE", "VARCHAR2(15)", "NULL"},
       {"INMEMORY_COMPRESSION", "VARCHAR2(17)", "NULL"},
       {"INMEMORY_DUPLICATE", "VARCHAR2(13)", "NULL"},
       {"DEFAULT_COLLATION", "VARCHAR2(100)", "'USING_NLS_COMP'"},
       {"DUPLICATED", "VARCHAR2(1)", "'N'"},
       {"SHARDED", "VARCHAR2(1)", "'N'"},
       {"EXTERNAL", "VARCHAR2(3)", "'NO'"},
       {"HYBRID", "VARCHAR2(3)", "'NO'"},
       {"CELLMEMORY", "VARCHAR2(24)", "NULL"},
       {"CONTAINERS_DEFAULT", "VARCHAR2(3)", "'NO'"},
       {"CONTAINER_MAP", "VARCHAR2(3)", "'NO'"},
       {"EXTENDED_DATA_LINK", "VARCHAR2(3)", "'NO'"},
       {"EXTENDED_DATA_LINK_MAP", "VARCHAR2(3)", "'NO'"},
       {"INMEMORY_SERVICE", "VARCHAR2(12)", "NULL"},
       {"INMEMORY_SERVICE_NAME", "VARCHAR2(1000)", "NULL"},
       {"CONTAINER_MAP_OBJECT", "VARCHAR2(3)", "'NO'"},
       {"MEMOPTIMIZE_READ", "VARCHAR2(8)", "'DISABLED'"},
       {"MEMOPTIMIZE_WRITE", "VARCHAR2(8)", "'DISABLED'"},
       {"HAS_SENSITIVE_COLUMN", "VARCHAR2(3)", "'NO'"},
       {"ADMIT_NULL", "VARCHAR2(3)", "'NO'"},
       {"DATA_LINK_DML_ENABLED", "VARCHAR2(3)", "'NO'"},
       {"LOGICAL_REPLICATION", "VARCHAR2(8)", "'ENABLED'"}},
      // (SQLite leaves the join out where no column of `a` is read)
      "FROM q_objects o LEFT JOIN q_table_attrs a ON a.obj_id = o.obj_id WHERE o.type = 'TABLE'", true});

  std::vector<Col> tabColumns = {
      {"TABLE_NAME", "VARCHAR2(128)", "o.name"},
      {"COLUMN_NAME", "VARCHAR2(128)", "c.name"},
      {"DATA_TYPE", "VARCHAR2(128)", "c.data_type"},
      {"DATA_TYPE_MOD", "VARCHAR2(3)", "NULL"},
      {"DATA_TYPE_OWNER", "VARCHAR2(128)", "NULL"},
      {"DATA_LENGTH", NUM, "c.data_length"},
      {"DATA_PRECISION", NUM, "c.data_precision"},
      {"DATA_SCALE", NUM, "c.data_scale"},
      {"NULLABLE", "VARCHAR2(1)", "c.nullable"},
      {"COLUMN_ID", NUM, "c.column_id"},
      {"DEFAULT_LENGTH", NUM, "length(c.default_text)"},
      {"DATA_DEFAULT", "LONG", "c.default_text"},
      {"NUM_DISTINCT", NUM, "NULL"},
      {"LOW_VALUE", "RAW(1000)", "NULL"},
      {"HIGH_VALUE", "RAW(1000)", "NULL"},
      {"DENSITY", NUM, "NULL"},
      {"NUM_NULLS", NUM, "NULL"},
      {"NUM_BUCKETS", NUM, "NULL"},
      {"LAST_ANALYZED", "DATE", "NULL"},
      {"SAMPLE_SIZE", NUM, "NULL"},
      {"CHARACTER_SET_NAME", "VARCHAR2(44)", "c.charset"},
      {"CHAR_COL_DECL_LENGTH", NUM, "CASE WHEN c.charset IS NOT NULL THEN c.data_length END"},
      {"GLOBAL_STATS", "VARCHAR2(3)", "'NO'"},
      {"USER_STATS", "VARCHAR2(3)", "'NO'"},
      {"AVG_COL_LEN", NUM, "NULL"},
      {"CHAR_LENGTH", NUM, "c.char_length"},
      {"CHAR_USED", "VARCHAR2(1)", "c.char_used"},
      {"V80_FMT_IMAGE", "VARCHAR2(3)", "'NO'"},
      {"DATA_UPGRADED", "VARCHAR2(3)", "'YES'"},
      {"HISTOGRAM", "VARCHAR2(15)", "'NONE'"},
      {"DEFAULT_ON_NULL", "VARCHAR2(3)",
       "coalesce((SELECT i.on_null FROM q_identity i WHERE i.obj_id = c.obj_id AND i.column_id = c.column_id), 'NO')"},
      {"IDENTITY_COLUMN", "VARCHAR2(3)",
       "CASE WHEN EXISTS (SELECT 1 FROM q_identity i WHERE i.obj_id = c.obj_id AND i.column_id = c.column_id) "
       "THEN 'YES' ELSE 'NO' END"},
      {"EVALUATION_EDITION", "VARCHAR2(128)", "NULL"},
      {"UNUSABLE_BEFORE", "VARCHAR2(128)", "NULL"},
      {"UNUSABLE_BEGINNING", "VARCHAR2(128)", "NULL"},
      {"COLLATION", "VARCHAR2(100)",
       "CASE WHEN c.charset IS NOT NULL THEN 'USING_NLS_COMP' END"}};
  const char* tabColsFrom =
      "FROM q_objects o JOIN q_columns c ON c.obj_id = o.obj_id WHERE o.type IN ('TABLE', 'VIEW')";
  s.push_back(ViewDef{"TAB_COLUMNS", "OWNER", false, "o.owner", tabColumns, tabColsFrom, true});
  s.push_back(ViewDef{"TAB_COLS", "OWNER", false, "o.owner", tabColumns, tabColsFrom, true});

  s.push_back(ViewDef{
      "OBJECTS", "OWNER", false, "o.owner",
      {{"OBJECT_NAME", "VARCHAR2(128)", "o.name"},
       {"SUBOBJECT_NAME", "VARCHAR2(128)", "NULL"},
       {"OBJECT_ID", NUM, "o.obj_id"},
       {"DATA_OBJECT_ID", NUM, "o.data_obj_id"},
       {"OBJECT_TYPE", "VARCHAR2(23)", "o.type"},
       {"CREATED", "DATE", "o.created"},
       {"LAST_DDL_TIME", "DATE", "o.last_ddl"},
       {"TIMESTAMP", "VARCHAR2(19)", "o.spec_ts"},
       {"STATUS", "VARCHAR2(7)", "o.status"},
       {"TEMPORARY", "VARCHAR2(1)", "'N'"},
       {"GENERATED", "VARCHAR2(1)", "o.generated"},
       {"SECONDARY", "VARCHAR2(1)", "'N'"},
       {"NAMESPACE", NUM, "o.namespace"},
       {"EDITION_NAME", "VARCHAR2(128)", "NULL"},
       {"SHARING", "VARCHAR2(18)", "'NONE'"},
       {"EDITIONABLE", "VARCHAR2(1)",
        "CASE WHEN o.type IN ('VIEW','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','TRIGGER',"
        "'TYPE','TYPE BODY','SYNONYM') THEN 'Y' END"},
       {"ORACLE_MAINTAINED", "VARCHAR2(1)", "CASE o.owner WHEN 'SYS' THEN 'Y' ELSE 'N' END"},
       {"APPLICATION", "VARCHAR2(1)", "'N'"},
       {"DEFAULT_COLLATION", "VARCHAR2(100)",
        "CASE WHEN o.type IN ('TABLE','VIEW','PROCEDURE','FUNCTION','PACKAGE','TRIGGER','TYPE') "
        "THEN 'USING_NLS_COMP' END"},
       {"DUPLICATED", "VARCHAR2(1)", "'N'"},
       {"SHARDED", "VARCHAR2(1)", "'N'"},
       {"CREATED_APPID", NUM, "NULL"},
       {"CREATED_VSNID", NUM, "NULL"},
       {"MODIFIED_APPID", NUM, "NULL"},
       {"MODIFIED_VSNID", NUM, "NULL"}},
      "FROM q_objects o WHERE 1", true});

  s.push_back(ViewDef{"SOURCE", "OWNER", false, "o.owner",
                   {{"NAME", "VARCHAR2(128)", "o.name"},
                    {"TYPE", "VARCHAR2(12)", "o.type"},
                    {"LINE", NUM, "s.line"},
                    {"TEXT", "VARCHAR2(4000)", "s.text"},
                    {"ORIGIN_CON_ID", NUM, "0"}},
                   "FROM q_objects o JOIN q_source s ON s.obj_id = o.obj_id WHERE 1"});

  s.push_back(ViewDef{"ERRORS", "OWNER", false, "o.owner",
                   {{"NAME", "VARCHAR2(128)", "o.name"},
                    {"TYPE", "VARCHAR2(12)", "e.type"},
                    {"SEQUENCE", NUM, "e.sequence"},
                    {"LINE", NUM, "e.line"},
                    {"POSITION", NUM, "e.position"},
                    {"TEXT", "VARCHAR2(4000)", "e.text"},
                    {"ATTRIBUTE", "VARCHAR2(9)", "e.attribute"},
                    {"MESSAGE_NUMBER", NUM, "e.message_number"}},
                   "FROM q_objects o JOIN q_errors e ON e.obj_id = o.obj_id WHERE 1"});

  s.push_back(ViewDef{"TRIGGERS", "OWNER", false, "o.owner",
                   {{"TRIGGER_NAME", "VARCHAR2(128)", "o.name"},
                    {"TRIGGER_TYPE", "VARCHAR2(16)",
                     "CASE WHEN g.before = 1 THEN 'BEFORE' ELSE 'AFTER' END || "
                     "CASE WHEN g.each_row = 1 THEN ' EACH ROW' ELSE ' STATEMENT' END"},
                    {"TRIGGERING_EVENT", "VARCHAR2(246)", "g.events"},
                    {"TABLE_OWNER", "VARCHAR2(128)", "b.owner"},
                    {"BASE_OBJECT_TYPE", "VARCHAR2(18)", "'TABLE'"},
                    {"TABLE_NAME", "VARCHAR2(128)", "b.name"},
                    {"COLUMN_NAME", "VARCHAR2(4000)", "NULL"},
                    {"REFERENCING_NAMES", "VARCHAR2(422)",
                     "coalesce(g.referencing, 'REFERENCING NEW AS NEW OLD AS OLD')"},
                    {"WHEN_CLAUSE", "VARCHAR2(4000)", "g.when_text"},
                    {"STATUS", "VARCHAR2(8)", "CASE WHEN g.enabled = 1 THEN 'ENABLED' ELSE 'DISABLED' END"},
                    {"DESCRIPTION", "VARCHAR2(4000)",
                     "o.name || ' ' || CASE WHEN g.before = 1 THEN 'BEFORE' ELSE 'AFTER' END || ' ' || "
                     "g.events || ' ON ' || b.name || CASE WHEN g.each_row = 1 THEN ' FOR EACH ROW' ELSE '' END"},
                    {"ACTION_TYPE", "VARCHAR2(11)", "'PL/SQL'"},
                    {"TRIGGER_BODY", "LONG", "g.body"},
                    {"CROSSEDITION", "VARCHAR2(7)", "'NO'"},
                    {"BEFORE_STATEMENT", "VARCHAR2(3)", "CASE WHEN g.before = 1 AND g.each_row = 0 THEN 'YES' ELSE 'NO' END"},
                    {"BEFORE_ROW", "VARCHAR2(3)", "CASE WHEN g.before = 1 AND g.each_row = 1 THEN 'YES' ELSE 'NO' END"},
                    {"AFTER_ROW", "VARCHAR2(3)", "CASE WHEN g.before = 0 AND g.each_row = 1 THEN 'YES' ELSE 'NO' END"},
                    {"AFTER_STATEMENT", "VARCHAR2(3)", "CASE WHEN g.before = 0 AND g.each_row = 0 THEN 'YES' ELSE 'NO' END"},
                    {"INSTEAD_OF_ROW", "VARCHAR2(3)", "'NO'"},
                    {"FIRE_ONCE", "VARCHAR2(3)", "'YES'"},
                    {"APPLY_SERVER_ONLY", "VARCHAR2(3)", "'NO'"}},
                   "FROM q_objects o JOIN q_user_triggers g ON g.obj_id = o.obj_id "
                   "JOIN q_objects b ON b.obj_id = g.table_obj WHERE o.type = 'TRIGGER'"});

  s.push_back(ViewDef{"DEPENDENCIES", "OWNER", false, "o.owner",
                   {{"NAME", "VARCHAR2(128)", "o.name"},
                    {"TYPE", "VARCHAR2(18)", "o.type"},
                    {"REFERENCED_OWNER", "VARCHAR2(128)", "r.owner"},
                    {"REFERENCED_NAME", "VARCHAR2(128)", "r.name"},
                    {"REFERENCED_TYPE", "VARCHAR2(18)", "r.type"},
                    {"REFERENCED_LINK_NAME", "VARCHAR2(128)", "NULL"},
                    {"SCHEMAID", NUM, "(SELECT user_id FROM q_users WHERE name = o.owner)"},
                    {"DEPENDENCY_TYPE", "VARCHAR2(4)", "'HARD'"}},
                   "FROM q_objects o JOIN q_dependencies d ON d.obj_id = o.obj_id "
                   "JOIN q_objects r ON r.obj_id = d.ref_obj_id WHERE 1"});

  s.push_back(ViewDef{"VIEWS", "OWNER", false, "o.owner",
                   {{"VIEW_NAME", "VARCHAR2(128)", "o.name"},
                    {"TEXT_LENGTH", NUM, "length(v.text)"},
                    {"TEXT", "LONG", "v.text"},
                    {"TEXT_VC", "VARCHAR2(4000)", "substr(v.text, 1, 4000)"},
                    {"TYPE_TEXT_LENGTH", NUM, "NULL"},
                    {"TYPE_TEXT", "VARCHAR2(4000)", "NULL"},
                    {"OID_TEXT_LENGTH", NUM, "NULL"},
                    {"OID_TEXT", "VARCHAR2(4000)", "NULL"},
                    {"VIEW_TYPE_OWNER", "VARCHAR2(128)", "NULL"},
                    {"VIEW_TYPE", "VARCHAR2(128)", "NULL"},
                    {"SUPERVIEW_NAME", "VARCHAR2(128)", "NULL"},
                    {"EDITIONING_VIEW", "VARCHAR2(1)", "'N'"},
                    {"READ_ONLY", "VARCHAR2(1)", "v.read_only"},
                    {"CONTAINER_DATA", "VARCHAR2(1)", "'N'"},
                    {"BEQUEATH", "VARCHAR2(12)", "'DEFINER'"},
                    {"ORIGIN_CON_ID", NUM, "0"},
                    {"DEFAULT_COLLATION", "VARCHAR2(100)", "'USING_NLS_COMP'"},
                    {"CONTAINERS_DEFAULT", "VARCHAR2(3)", "'NO'"},
                    {"CONTAINER_MAP", "VARCHAR2(3)", "'NO'"},
                    {"EXTENDED_DATA_LINK", "VARCHAR2(3)", "'NO'"},
                    {"EXTENDED_DATA_LINK_MAP", "VARCHAR2(3)", "'NO'"},
                    {"HAS_SENSITIVE_COLUMN", "VARCHAR2(3)", "'NO'"}},
                   "FROM q_objects o JOIN q_views v ON v.obj_id = o.obj_id WHERE o.type = 'VIEW'"});

#define SEQNUM(col) "CASE WHEN length(s." col ") <= 18 THEN CAST(s." col " AS INTEGER) ELSE s." col " END"
  s.push_back(ViewDef{"SEQUENCES", "SEQUENCE_OWNER", false, "o.owner",
                   {{"SEQUENCE_NAME", "VARCHAR2(128)", "o.name"},
                    {"MIN_VALUE", NUM, SEQNUM("min_value")},
                    {"MAX_VALUE", NUM, SEQNUM("max_value")},
                    {"INCREMENT_BY", NUM, SEQNUM("increment_by")},
                    {"CYCLE_FLAG", "VARCHAR2(1)", "s.cycle_flag"},
                    {"ORDER_FLAG", "VARCHAR2(1)", "s.order_flag"},
                    {"CACHE_SIZE", NUM, "s.cache_size"},
                    {"LAST_NUMBER", NUM, SEQNUM("last_number")},
                    {"SCALE_FLAG", "VARCHAR2(1)", "'N'"},
                    {"EXTEND_FLAG", "VARCHAR2(1)", "'N'"},
                    {"SHARDED_FLAG", "VARCHAR2(1)", "'N'"},
                    {"SESSION_FLAG", "VARCHAR2(1)", "'N'"},
                    {"KEEP_VALUE", "VARCHAR2(1)", "'N'"}},
                   "FROM q_objects o JOIN q_sequences s ON s.obj_id = o.obj_id WHERE o.type = 'SEQUENCE'"});
#undef SEQNUM

  s.push_back(ViewDef{
      "CONSTRAINTS", "OWNER", true, "k.owner",
      {{"CONSTRAINT_NAME", "VARCHAR2(128)", "k.name"},
       {"CONSTRAINT_TYPE", "VARCHAR2(1)", "k.type"},
       {"TABLE_NAME", "VARCHAR2(128)", "t.name"},
       {"SEARCH_CONDITION", "LONG", "k.search_condition"},
       {"SEARCH_CONDITION_VC", "VARCHAR2(4000)", "substr(k.search_condition, 1, 4000)"},
       {"R_OWNER", "VARCHAR2(128)", "r.owner"},
       {"R_CONSTRAINT_NAME", "VARCHAR2(128)", "r.name"},
       {"DELETE_RULE", "VARCHAR2(9)", "k.delete_rule"},
       {"STATUS", "VARCHAR2(8)", "k.status"},
       {"DEFERRABLE", "VARCHAR2(14)", "'NOT DEFERRABLE'"},
       {"DEFERRED", "VARCHAR2(9)", "'IMMEDIATE'"},
       {"VALIDATED", "VARCHAR2(13)", "k.validated"},
       {"GENERATED", "VARCHAR2(14)", "k.generated"},
       {"BAD", "VARCHAR2(3)", "NULL"},
       {"RELY", "VARCHAR2(4)", "NULL"},
       {"LAST_CHANGE", "DATE", "k.last_change"},
       {"INDEX_OWNER", "VARCHAR2(128)", "ix.owner"},
       {"INDEX_NAME", "VARCHAR2(128)", "ix.name"},
       {"INVALID", "VARCHAR2(7)", "NULL"},
       {"VIEW_RELATED", "VARCHAR2(14)", "NULL"},
       {"ORIGIN_CON_ID", NUM, "0"}},
      "FROM q_constraints k JOIN q_objects t ON t.obj_id = k.table_obj "
      "LEFT JOIN q_constraints r ON r.cons_id = k.r_cons_id "
      "LEFT JOIN q_objects ix ON ix.obj_id = k.index_obj WHERE 1"});

  s.push_back(ViewDef{"CONS_COLUMNS", "OWNER", true, "k.owner",
                   {{"CONSTRAINT_NAME", "VARCHAR2(128)", "k.name"},
                    {"TABLE_NAME", "VARCHAR2(128)", "t.name"},
                    {"COLUMN_NAME", "VARCHAR2(4000)", "c.name"},
                    {"POSITION", NUM, "cc.position"}},
                   // the columns of each constraint in key order
                   "FROM q_constraints k CROSS JOIN q_cons_columns cc INDEXED BY "
                   "q_cons_columns_by_position ON cc.cons_id = k.cons_id "
                   "JOIN q_objects t ON t.obj_id = k.table_obj "
                   "JOIN q_columns c ON c.obj_id = k.table_obj AND c.column_id = cc.column_id "
                   "WHERE 1"});

  s.push_back(ViewDef{
      "INDEXES", "OWNER", false, "o.owner",
      {{"INDEX_NAME", "VARCHAR2(128)", "o.name"},
       {"INDEX_TYPE", "VARCHAR2(27)", "x.index_type"},
       {"TABLE_OWNER", "VARCHAR2(128)", "t.owner"},
       {"TABLE_NAME", "VARCHAR2(128)", "t.name"},
       {"TABLE_TYPE", "VARCHAR2(11)", "'TABLE'"},
       {"UNIQUENESS", "VARCHAR2(9)", "x.uniqueness"},
       {"COMPRESSION", "VARCHAR2(13)", "'DISABLED'"},
       {"PREFIX_LENGTH", NUM, "NULL"},
       {"TABLESPACE_NAME", "VARCHAR2(30)", "'USERS'"},
       {"INI_TRANS", NUM, "2"},
       {"MAX_TRANS", NUM, "255"},
       {"INITIAL_EXTENT", NUM, "65536"},
       {"NEXT_EXTENT", NUM, "1048576"},
       {"MIN_EXTENTS", NUM, "1"},
       {"MAX_EXTENTS", NUM, "2147483645"},
       {"PCT_INCREASE", NUM, "NULL"},
       {"PCT_THRESHOLD", NUM, "NULL"},
       {"INCLUDE_COLUMN", NUM, "NULL"},
       {"FREELISTS", NUM, "NULL"},
       {"FREELIST_GROUPS", NUM, "NULL"},
       {"PCT_FREE", NUM, "10"},
       {"LOGGING", "VARCHAR2(3)", "'YES'"},
       {"BLEVEL", NUM, "NULL"},
       {"LEAF_BLOCKS", NUM, "NULL"},
       {"DISTINCT_KEYS", NUM, "NULL"},
       {"AVG_LEAF_BLOCKS_PER_KEY", NUM, "NULL"},
       {"AVG_DATA_BLOCKS_PER_KEY", NUM, "NULL"},
       {"CLUSTERING_FACTOR", NUM, "NULL"},
       {"STATUS", "VARCHAR2(8)", "'VALID'"},
       {"NUM_ROWS", NUM, "NULL"},
       {"SAMPLE_SIZE", NUM, "NULL"},
       {"LAST_ANALYZED", "DATE", "NULL"},
       {"DEGREE", "VARCHAR2(40)", "'1'"},
       {"INSTANCES", "VARCHAR2(40)", "'1'"},
       {"PARTITIONED", "VARCHAR2(3)", "'NO'"},
       {"TEMPORARY", "VARCHAR2(1)", "'N'"},
       {"GENERATED", "VARCHAR2(1)", "o.generated"},
       {"SECONDARY", "VARCHAR2(1)", "'N'"},
       {"BUFFER_POOL", "VARCHAR2(7)", "'DEFAULT'"},
       {"FLASH_CACHE", "VARCHAR2(7)", "'DEFAULT'"},
       {"CELL_FLASH_CACHE", "VARCHAR2(7)", "'DEFAULT'"},
       {"USER_STATS", "VARCHAR2(3)", "'NO'"},
       {"DURATION", "VARCHAR2(15)", "NULL"},
       {"PCT_DIRECT_ACCESS", NUM, "NULL"},
       {"ITYP_OWNER", "VARCHAR2(128)", "NULL"},
       {"ITYP_NAME", "VARCHAR2(128)", "NULL"},
       {"PARAMETERS", "VARCHAR2(1000)", "NULL"},
       {"GLOBAL_STATS", "VARCHAR2(3)", "'NO'"},
       {"DOMIDX_STATUS", "VARCHAR2(12)", "NULL"},
       {"DOMIDX_OPSTATUS", "VARCHAR2(6)", "NULL"},
       {"FUNCIDX_STATUS", "VARCHAR2(8)", "NULL"},
       {"JOIN_INDEX", "VARCHAR2(3)", "'NO'"},
       {"IOT_REDUNDANT_PKEY_ELIM", "VARCHAR2(3)", "'NO'"},
       {"DROPPED", "VARCHAR2(3)", "'NO'"},
       {"VISIBILITY", "VARCHAR2(9)", "'VISIBLE'"},
       {"DOMIDX_MANAGEMENT", "VARCHAR2(14)", "NULL"},
       {"SEGMENT_CREATED", "VARCHAR2(3)", "'YES'"},
       {"ORPHANED_ENTRIES", "VARCHAR2(3)", "'NO'"},
       {"INDEXING", "VARCHAR2(7)", "'FULL'"},
       {"AUTO", "VARCHAR2(3)", "'NO'"}},
      "FROM q_indexes x JOIN q_objects o ON o.obj_id = x.obj_id "
      "JOIN q_objects t ON t.obj_id = x.table_obj WHERE 1"});

  s.push_back(ViewDef{"IND_COLUMNS", "INDEX_OWNER", false, "o.owner",
                   {{"INDEX_NAME", "VARCHAR2(128)", "o.name"},
                    {"TABLE_NAME", "VARCHAR2(128)", "t.name"},
                    {"COLUMN_NAME", "VARCHAR2(4000)", "coalesce(ic.hidden_name, c.name)"},
                    {"COLUMN_POSITION", NUM, "ic.position"},
                    {"COLUMN_LENGTH", NUM, "CASE WHEN ic.hidden_name IS NULL THEN c.data_length ELSE 34 END"},
                    {"CHAR_LENGTH", NUM, "CASE WHEN ic.hidden_name IS NULL THEN c.char_length ELSE 0 END"},
                    {"DESCEND", "VARCHAR2(4)", "ic.descend"},
                    {"COLLATED_COLUMN_ID", NUM, "NULL"}},
                   "FROM q_ind_columns ic JOIN q_objects o ON o.obj_id = ic.obj_id "
                   "JOIN q_indexes x ON x.obj_id = ic.obj_id "
                   "JOIN q_objects t ON t.obj_id = x.table_obj "
                   "JOIN q_columns c ON c.obj_id = x.table_obj AND c.column_id = ic.column_id "
                   "WHERE 1"});

  // the expressions of function-based index keys: a descending key column is one
  s.push_back(ViewDef{"IND_EXPRESSIONS", "INDEX_OWNER", false, "o.owner",
                   {{"INDEX_NAME", "VARCHAR2(128)", "o.name"},
                    {"TABLE_NAME", "VARCHAR2(128)", "t.name"},
                    {"COLUMN_EXPRESSION", "LONG", "'\"' || c.name || '\"'"},
                    {"COLUMN_POSITION", NUM, "ic.position"}},
                   "FROM q_ind_columns ic JOIN q_objects o ON o.obj_id = ic.obj_id "
                   "JOIN q_indexes x ON x.obj_id = ic.obj_id "
                   "JOIN q_objects t ON t.obj_id = x.table_obj "
                   "JOIN q_columns c ON c.obj_id = x.table_obj AND c.column_id = ic.column_id "
                   "WHERE ic.hidden_name IS NOT NULL"});

  s.push_back(ViewDef{"TAB_COMMENTS", "OWNER", false, "o.owner",
                   {{"TABLE_NAME", "VARCHAR2(128)", "o.name"},
                    {"TABLE_TYPE", "VARCHAR2(11)", "o.type"},
                    {"COMMENTS", "VARCHAR2(4000)",
                     "(SELECT m.text FROM q_comments m WHERE m.obj_id = o.obj_id AND m.column_id = 0)"},
                    {"ORIGIN_CON_ID", NUM, "0"}},
                   "FROM q_objects o WHERE o.type IN ('TABLE', 'VIEW')"});
  s.push_back(ViewDef{"COL_COMMENTS", "OWNER", false, "o.owner",
                   {{"TABLE_NAME", "VARCHAR2(128)", "o.name"},
                    {"COLUMN_NAME", "VARCHAR2(128)", "c.name"},
                    {"COMMENTS", "VARCHAR2(4000)",
                     "(SELECT m.text FROM q_comments m WHERE m.obj_id = o.obj_id AND m.column_id = c.column_id)"},
                    {"ORIGIN_CON_ID", NUM, "0"}},
                   "FROM q_objects o JOIN q_columns c ON c.obj_id = o.obj_id "
                   "WHERE o.type IN ('TABLE', 'VIEW')"});
  s.push_back(ViewDef{"SYNONYMS", "OWNER", false, "o.owner",
                   {{"SYNONYM_NAME", "VARCHAR2(128)", "o.name"},
                    {"TABLE_OWNER", "VARCHAR2(128)", "y.table_owner"},
                    {"TABLE_NAME", "VARCHAR2(128)", "y.table_name"},
                    {"DB_LINK", "VARCHAR2(128)", "NULL"},
                    {"ORIGIN_CON_ID", NUM, "0"}},
                   "FROM q_objects o JOIN q_synonyms y ON y.obj_id = o.obj_id WHERE o.type = 'SYNONYM'"});
  s.push_back(ViewDef{
      "TAB_IDENTITY_COLS", "OWNER", false, "o.owner",
      {{"TABLE_NAME", "VARCHAR2(128)", "o.name"},
       {"COLUMN_NAME", "VARCHAR2(128)", "c.name"},
       {"GENERATION_TYPE", "VARCHAR2(10)", "i.generation"},
       {"SEQUENCE_NAME", "VARCHAR2(128)", "q.name"},
       {"IDENTITY_OPTIONS", "VARCHAR2(298)",
        "'START WITH: ' || s.start_value || ', INCREMENT BY: ' || s.increment_by || ', MAX_VALUE: ' || "
        "s.max_value || ', MIN_VALUE: ' || s.min_value || ', CYCLE_FLAG: ' || s.cycle_flag || "
        "', CACHE_SIZE: ' || s.cache_size || ', ORDER_FLAG: ' || s.order_flag || "
        "', SCALE_FLAG: N, EXTEND_FLAG: N, SESSION_FLAG: N, KEEP_VALUE: N'"}},
      "FROM q_identity i JOIN q_objects o ON o.obj_id = i.obj_id "
      "JOIN q_columns c ON c.obj_id = i.obj_id AND c.column_id = i.column_id "
      "JOIN q_objects q ON q.obj_id = i.seq_obj JOIN q_sequences s ON s.obj_id = i.seq_obj WHERE 1"});
  return s;
}

// A NUMBER column whose values are all SQLite integers or NULL: an integer constant, NULL, a
// length, or an INTEGER column of the catalog.
bool wholeNumbers(const std::string& type, const std::string& expr) {
  static const std::regex whole(
      "NULL|-?[0-9]+|length\\(.*\\)|[a-z]+\\.(column_id|position|line|sequence|obj_id|data_obj_id|"
      "namespace|data_length|data_precision|data_scale|char_length|cache_size|message_number|"
      "user_id)|\\(SELECT user_id FROM q_users WHERE name = o\\.owner\\)");
  return type == NUM && std::regex_match(expr, whole);
}

DictView makeView(std::string name, const std::vector<std::pair<std::string, std::string>>& cols,
                  const std::vector<const char*>& types, std::string from) {
  DictView v;
  v.name = std::move(name);
  for (size_t i = 0; i < cols.size(); ++i) {
    DictColumn c;
    c.name = cols[i].first;
    c.type = typeFromDecl(types[i]);
    c.expr = cols[i].second;
    c.whole = wholeNumbers(types[i], c.expr);
    static const std::regex integer("-?[0-9]{1,18}"), text("'[^']*'");
    if (c.expr == "NULL") {
      c.constant = DictColumn::Constant::Null;
    } else if (c.type.ft == FieldType::Number && std::regex_match(c.expr, integer)) {
      c.constant = DictColumn::Constant::Number;
      c.constantText = c.expr;
    } else if ((c.type.ft == FieldType::Text || c.type.ft == FieldType::LargeText) &&
               std::regex_match(c.expr, text) && c.expr.size() > 2) {
      c.constant = DictColumn::Constant::Text;
      c.constantText = c.expr.substr(1, c.expr.size() - 2);
    } else if (c.type.ft == FieldType::Text) {
      // the same for every row of one user's view
      static const std::regex byUser("CASE \\{U\\} WHEN '([^']+)' THEN '([^']*)' ELSE '([^']*)' END");
      std::smatch m;
      if (c.expr == "{U}") {
        c.constant = DictColumn::Constant::User;
      } else if (std::regex_match(c.expr, m, byUser)) {
        c.constant = DictColumn::Constant::User;
        c.when = m[1];
        c.then = m[2];
        c.other = m[3];
      }
    }
    v.columns.push_back(std::move(c));
  }
  v.from = std::move(from);
  return v;
}

std::map<std::string, DictView> buildViews() {
  std::map<std::string, DictView> out;
  for (const ViewDef& sp : viewDefs()) {
    for (int all = 0; all < 2; ++all) {
      if (all && !sp.ownerCol) continue;
      std::vector<std::pair<std::string, std::string>> cols;
      std::vector<const char*> types;
      if (all || sp.userHasOwner) {
        cols.emplace_back(sp.ownerCol, sp.ownerExpr);
        types.push_back("VARCHAR2(128)");
      }
      for (const Col& c : sp.cols) {
        cols.emplace_back(c.name, c.expr);
        types.push_back(c.type);
      }
      // a USER_ view holds the user's objects alone: its owner is the user
      if (!all) {
        const std::regex owner("\\b" + std::regex_replace(std::string(sp.ownerExpr), std::regex("\\."), "\\.") + "\\b");
        for (auto& [name, expr] : cols) expr = std::regex_replace(expr, owner, "{U}");
      }
      std::string filter = std::string(sp.ownerExpr) +
                           (all && sp.allIsPublic ? " IN ({U}, 'SYS')" : " = {U}");
      std::string name = std::string(all ? "ALL_" : "USER_") + sp.name;
      out[name] = makeView(name, cols, types, std::string(sp.from) + " AND " + filter);
    }
  }
  // ALL_USERS: every user of the database
  std::vector<std::pair<std::string, std::string>> ucols = {
      {"USERNAME", "name"},        {"USER_ID", "user_id"},      {"CREATED", "created"},
      {"COMMON", "'NO'"},          {"ORACLE_MAINTAINED", "CASE WHEN can_login = 0 OR name = 'SYSTEM' THEN 'Y' ELSE 'N' END"},
      {"INHERITED", "'NO'"},       {"DEFAULT_COLLATION", "'USING_NLS_COMP'"},
      {"IMPLICIT", "'NO'"},        {"ALL_SHARD", "'NO'"}};
  std::vector<const char*> utypes = {"VARCHAR2(128)", NUM,           "DATE",          "VARCHAR2(3)",
                                     "VARCHAR2(1)",   "VARCHAR2(3)", "VARCHAR2(100)", "VARCHAR2(3)",
                                     "VARCHAR2(3)"};
  out["ALL_USERS"] = makeView("ALL_USERS", ucols, utypes, "FROM q_users WHERE 1 AND 1");
  return out;
}
}  // namespace

std::string DictView::sqlFor(const std::string& user, const std::vector<bool>* used) const {
  std::string sql = "SELECT ";
  // a statement that reads none of the columns (COUNT(*)) still gets the first one
  const bool none = used && std::find(used->begin(), used->end(), true) == used->end();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (none ? i > 0 : used && !(*used)[i]) continue;
    if (sql.size() > 7) sql += ", ";
    sql += columns[i].expr + " AS \"" + columns[i].name + "\"";
  }
  sql += " " + from;
  // {U}: the user, as a literal (in the FROM's filter, and in a USER_ view's owner columns)
  const std::string lit = sqlQuote(user);
  std::string out;
  out.reserve(sql.size() + 64);
  size_t start = 0, p;
  while ((p = sql.find("{U}", start)) != std::string::npos) {
    out.append(sql, start, p - start).append(lit);
    start = p + 3;
  }
  return out.append(sql, start);
}

const DictView* findDictView(const std::string& name) {
  static const std::map<std::string, DictView> views = buildViews();
  auto it = views.find(name);
  return it == views.end() ? nullptr : &it->second;
}

}  // namespace engine::detail
