// The engine's catalog: the SQLite tables that hold users and objects, and the Oracle data
// dictionary views served from them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace engine::detail {

// What a result column or a table column is, as the dictionary and the API describe it.
struct TypeInfo {
  FieldType ft = FieldType::Text;
  std::string oracleType;  // empty when unknown
  int length = 0;
  int precision = -1;
  int scale = -1;
  bool nullable = true;
  bool known = false;
};

FieldType fieldTypeOf(const std::string& dataType);
// "VARCHAR2(128)", "NUMBER", "DATE", "CHAR(1)", "LONG" ... as used in the dictionary tables.
TypeInfo typeFromDecl(const std::string& decl);

struct ColumnMeta {
  int64_t objId = 0;
  int columnId = 0;
  std::string name;
  std::string sqlName;
  std::string dataType;
  int dataLength = 0;
  std::optional<int64_t> precision;
  std::optional<int64_t> scale;
  bool nullable = true;
  std::optional<std::string> defaultText;
  int charLength = 0;
  std::optional<std::string> charUsed;
  std::string identity;        // ALWAYS or BY DEFAULT for an identity column, else empty
  bool defaultOnNull = false;  // an identity column BY DEFAULT ON NULL
  TypeInfo type() const;
};

struct ObjectMeta {
  int64_t id = 0;
  std::string owner;
  std::string name;
  std::string type;
  std::string status;
  std::string sqlName;  // the SQLite table ("t<id>") of a table
};

// Creates the catalog tables in a new database file.
void createCatalog(sqlite3* db);
bool hasCatalog(sqlite3* db);
// Adds to the catalog of a database made by an earlier version what it lacks (the triggers'
// texts); inside the caller's write transaction.
void upgradeCatalog(sqlite3* db);
// Number columns of tables made by an earlier version declared without NUMERIC affinity.
void upgradeNumberColumns(sqlite3* db);

std::optional<ObjectMeta> findObject(sqlite3* db, const std::string& owner,
                                     const std::string& name, int ns = 1);
std::optional<ObjectMeta> objectById(sqlite3* db, int64_t id);
// The object a synonym of `user` stands for, followed through synonyms of synonyms; nullopt
// when it does not exist or is not the user's own. ORA-01775 for a chain that loops.
std::optional<ObjectMeta> followSynonym(sqlite3* db, const ObjectMeta& synonym, const std::string& user);
std::vector<ColumnMeta> columnsOf(sqlite3* db, int64_t objId);
std::string tableSqlName(int64_t objId);
std::string indexSqlName(int64_t objId);
// "SYS_C000123": the next system-generated constraint name.
std::string nextSysName(sqlite3* db);
// The current time as "YYYY-MM-DD HH:MM:SS" (local time, as SYSDATE).
std::string nowText();

// A dictionary view: its columns and the SQLite query that serves it for one user.
struct DictColumn {
  std::string name;
  TypeInfo type;
  std::string expr;    // the SQLite expression over the catalog tables
  bool whole = false;  // every value an SQLite integer (or NULL): sorted by SQLite itself
  // A constant column (NULL, a text or an integer): the value every row holds, as its text.
  // User: a text every row of one user's view holds, valueFor(user): the user's name itself
  // ({U}), or `CASE {U} WHEN 'when' THEN 'then' ELSE 'other' END`.
  enum class Constant { None, Null, Text, Number, User } constant = Constant::None;
  std::string constantText;
  std::string when, then, other;  // User: the CASE's texts (`when` empty: the name itself)
  std::string valueFor(const std::string& user) const {
    if (constant != Constant::User) return constantText;
    if (when.empty()) return user;
    return user == when ? then : other;
  }
};
struct DictView {
  std::string name;
  std::vector<DictColumn> columns;
  // The SELECT for `user`; with `used`, only the columns marked there (at least one), which
  // spares SQLite the columns a statement does not read when it prepares and runs it.
  std::string sqlFor(const std::string& user, const std::vector<bool>* used = nullptr) const;
  std::string from;    // FROM ... WHERE ..., with {U} (the user literal)
};
const DictView* findDictView(const std::string& name);

}  // namespace engine::detail
