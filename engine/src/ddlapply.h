// Applying the descriptions of ddlparser.h to the catalog and to SQLite, inside the statement's
// transaction so that a failed statement leaves both unchanged: one file per object kind
// (tableddl.cpp, constraintddl.cpp, indexddl.cpp, sequenceddl.cpp, storedunitddl.cpp,
// userddl.cpp) and the helpers they share (ddlcommon.cpp).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog.h"
#include "ddlparser.h"
#include "session.h"
#include "translate.h"

namespace engine::detail {

// ---- shared (ddlcommon.cpp)

// A new row in q_objects (ORA-00955 when the name is taken in its namespace).
int64_t newObject(sqlite3* db, const std::string& owner, const std::string& name,
                  const std::string& type, bool generated, bool segment);
// LAST_DDL_TIME and TIMESTAMP of an object: now.
void touchObject(sqlite3* db, int64_t id);
// The schema of an object being created must be the user's own (ORA-01031).
void requireOwnSchema(const QualName& n, const std::string& user);
// An existing object of the user of one of `types`; `missing` is the error when there is none.
ObjectMeta requireOwn(sqlite3* db, const QualName& n, const std::string& user, int missing,
                      const std::set<std::string>& types, int ns = 1);
void invalidateDependents(sqlite3* db, int64_t objId);
// Deletes an object's rows from the catalog (columns, source, view, sequence, dependencies).
void dropObjectRows(sqlite3* db, int64_t id);

struct TableInfo {
  ObjectMeta obj;
  std::vector<ColumnMeta> cols;
  const ColumnMeta* col(const std::string& n) const {
    for (auto& c : cols)
      if (c.name == n) return &c;
    return nullptr;
  }
};
TableInfo loadTable(sqlite3* db, int64_t id);
// The SQLite name of column `colId`, quoted ("NULL" when there is none), and its Oracle name.
std::string colSql(const TableInfo& t, int colId);
std::string colName(const TableInfo& t, int colId);
void insertColumn(sqlite3* db, int64_t tableId, int colId, const ColumnDesc& c,
                  const std::string& sqlName = "");
// The columns of a view or of a table made from a query, from the query's result columns.
void storeViewColumns(sqlite3* db, int64_t id, const std::vector<ColDef>& cols);

// ---- constraints and the triggers that enforce them (constraintddl.cpp)

std::vector<int> consColumnIds(sqlite3* db, int64_t consId);
// Adds a constraint to a table; `existingRows` checks the rows already there.
void addConstraint(sqlite3* db, const std::string& user, int64_t tableId, ConstraintDesc c,
                   bool existingRows);
// Removes a constraint (its own index with it); the caller has checked the references.
void dropConstraintRows(sqlite3* db, int64_t consId);
// Drops constraint `consId` of table `tableId`, with the foreign keys that reference it when
// `cascade` (ORA-02273 otherwise).
void dropConstraint(sqlite3* db, const std::string& user, int64_t tableId, int64_t consId, bool cascade);
std::optional<int64_t> notNullConstraintOf(sqlite3* db, int64_t table, int colId);
// The foreign keys that reference a key of the table (those of the table itself left out when
// `excludeSelf`).
std::vector<int64_t> referencingConstraints(sqlite3* db, int64_t tableId, bool excludeSelf);
// NULLABLE of every column of a table: N under an enabled NOT NULL constraint or in the
// primary key.
void refreshNullable(sqlite3* db, int64_t id);
// ALTER TABLE ... ENABLE | DISABLE [VALIDATE | NOVALIDATE] of constraint `consId`.
void setConstraintState(sqlite3* db, const std::string& user, int64_t tableId, int64_t consId,
                        bool enable, std::optional<bool> validate, bool cascade);
// Writes what enforces the constraints of table `id` from the catalog: the checks in the
// definition of its SQLite table (NOT NULL, CHECK) and its triggers (foreign keys), one per event.
// `ownChecks` false: the table's own NOT NULL and CHECK constraints are known to be as they were
// (only foreign keys changed), and its definition is not read.
void rebuildTriggers(sqlite3* db, const std::string& user, int64_t id, bool ownChecks = true);

struct Making;
struct Batch;

// A table being made by the statement under way, its constraints added to the catalog first:
// SQLite statements on it (execOnTable) and the triggers of the tables its foreign keys touch
// wait until finish() makes the SQLite table, with the checks of its constraints in its
// definition, so that the schema is written once. Dropped without finish(), it gives up (the
// statement fails and is undone).
class TableInMaking {
 public:
  TableInMaking(sqlite3* db, int64_t id);
  ~TableInMaking();
  TableInMaking(const TableInMaking&) = delete;
  TableInMaking& operator=(const TableInMaking&) = delete;
  // "CREATE TABLE t<id> (<columns><checks>)", then the statements `after` (filling it), then
  // what waited.
  void finish(const std::string& user, const std::string& columns, const std::vector<std::string>& after = {});

 private:
  std::unique_ptr<Making> state_;
};

// Runs `sql`, a statement on table `tableId`, at once or, while that table is being made
// (TableInMaking), once it exists.
void execOnTable(sqlite3* db, int64_t tableId, const std::string& sql);

// While it is open, definitions of SQLite tables rewritten by rebuildTriggers are read from and
// written to one copy, and the connection reads its schema again once, at finish(): for work on
// many tables at once.
class SchemaRewriteBatch {
 public:
  explicit SchemaRewriteBatch(sqlite3* db);
  ~SchemaRewriteBatch();
  SchemaRewriteBatch(const SchemaRewriteBatch&) = delete;
  SchemaRewriteBatch& operator=(const SchemaRewriteBatch&) = delete;
  void finish();

 private:
  std::unique_ptr<Batch> state_;
};
void dropTableTriggers(sqlite3* db, int64_t id);

// ---- indexes (indexddl.cpp)

std::vector<int> indexColumnIds(sqlite3* db, int64_t indexObj);
int64_t createIndexObject(sqlite3* db, const TableInfo& t, const std::string& name, bool generated,
                          bool unique, const std::string& type, const std::vector<int>& colIds,
                          const std::vector<std::string>& descend, bool nullsCollide = false);
std::optional<int64_t> findIndexWithColumns(sqlite3* db, int64_t table, const std::vector<int>& ids);
void dropIndexRows(sqlite3* db, int64_t indexObj);
void createIndex(const CreateIndexDesc& d, DdlContext& ctx);
void alterIndex(const AlterIndexDesc& d, DdlContext& ctx);
void dropIndex(const DropDesc& d, DdlContext& ctx);

// ---- tables (tableddl.cpp)

void createTable(const CreateTableDesc& d, DdlContext& ctx);
void alterTable(const AlterTableDesc& d, DdlContext& ctx);
void dropTable(const DropDesc& d, DdlContext& ctx);
void dropTableById(sqlite3* db, const std::string& user, int64_t id, bool cascade);
void truncateTable(const TruncateDesc& d, DdlContext& ctx);
// RENAME of a table, view, sequence or synonym.
void renameObject(const RenameDesc& d, DdlContext& ctx);
// COMMENT ON TABLE / COLUMN.
void comment(const CommentDesc& d, DdlContext& ctx);

// ---- sequences (sequenceddl.cpp)

// The sequence ISEQ$$_<table id> of an identity column, made with the column's options.
int64_t createIdentitySequence(sqlite3* db, const std::string& user, int64_t tableId,
                               const SequenceOptions& options);

void applySequence(const SequenceDesc& d, DdlContext& ctx);
void dropSequence(const DropDesc& d, DdlContext& ctx);

// ---- procedures, functions and views (storedunitddl.cpp)

void createStoredUnit(const StoredUnitDesc& d, DdlContext& ctx);
void createView(const ViewDesc& d, DdlContext& ctx);
void dropStoredUnitOrView(const DropDesc& d, DdlContext& ctx);
// ALTER VIEW / PROCEDURE / FUNCTION ... COMPILE.
void recompile(const CompileDesc& d, DdlContext& ctx);

// ---- synonyms (synonymddl.cpp)

void createSynonym(const SynonymDesc& d, DdlContext& ctx);
void dropSynonym(const DropDesc& d, DdlContext& ctx);

// ---- users (userddl.cpp)

void applyUser(const UserDesc& d, DdlContext& ctx);
void grantOrRevoke(const GrantDesc& d, DdlContext& ctx);

}  // namespace engine::detail
