/*
 * Compares the q_ catalog tables with sqlite_schema through queries that select offenders, so an
 * empty result means the rule holds. The rules are NOT EXISTS tests, several of them in pairs: one
 * direction finds a catalog entry without its SQLite object, the other an SQLite object without
 * its entry. An NDEBUG build has an empty function of the same signature instead, so callers need
 * no condition of their own.
 */
#include "invariants.h"

#include <cassert>
#include <string>

#include "sqlite_util.h"

namespace engine::detail {

#ifdef NDEBUG

void assertCatalogConsistent(sqlite3*) {}

#else

namespace {

// The number of rows `sql` returns: each such row breaks an invariant.
long long violations(sqlite3* db, const char* sql) {
  // Rows are counted by stepping, so the select list is ignored and a new rule can be any SELECT
  // that returns one row per offender.
  Stmt st(db, sql);
  long long n = 0;
  while (st.step()) ++n;
  return n;
}

}  // namespace

// The queries sit inside assert itself, so a failure prints the SQL of the broken rule and aborts
// at the first one found. They must stay free of side effects, since NDEBUG removes them.
void assertCatalogConsistent(sqlite3* db) {
  // table objects and their SQLite tables, both ways
  assert(violations(db,
                    "SELECT 1 FROM q_objects o WHERE o.type = 'TABLE' AND NOT EXISTS (SELECT 1 "
                    "FROM sqlite_schema s WHERE s.type = 'table' AND s.name = 't' || o.obj_id)") == 0);
  // Ids are compared as text: 't12' needs a TABLE object 12, while 't07' or 't1x' counts as an
  // offender whatever objects exist, because no integer id concatenates to it.
  assert(violations(db,
                    "SELECT 1 FROM sqlite_schema s WHERE s.type = 'table' AND s.name GLOB 't[0-9]*' "
                    "AND NOT EXISTS (SELECT 1 FROM q_objects o WHERE o.type = 'TABLE' AND "
                    "'t' || o.obj_id = s.name)") == 0);
  // catalog columns of tables exist in SQLite
  assert(violations(db,
                    "SELECT 1 FROM q_columns c JOIN q_objects o ON o.obj_id = c.obj_id AND "
                    "o.type = 'TABLE' WHERE NOT EXISTS (SELECT 1 FROM pragma_table_info('t' || "
                    "o.obj_id) p WHERE p.name = c.sqlname)") == 0);
  // index objects and their SQLite indexes, both ways
  assert(violations(db,
                    "SELECT 1 FROM q_indexes x WHERE NOT EXISTS (SELECT 1 FROM q_objects o WHERE "
                    "o.obj_id = x.obj_id AND o.type = 'INDEX') OR NOT EXISTS (SELECT 1 FROM "
                    "q_objects t WHERE t.obj_id = x.table_obj AND t.type = 'TABLE')") == 0);
  assert(violations(db,
                    "SELECT 1 FROM q_objects o WHERE o.type = 'INDEX' AND NOT EXISTS (SELECT 1 "
                    "FROM sqlite_schema s WHERE s.type = 'index' AND s.name = 'i' || o.obj_id)") == 0);
  // The pattern leaves out the sqlite_autoindex_ indexes that SQLite makes for its own UNIQUE and
  // PRIMARY KEY constraints.
  assert(violations(db,
                    "SELECT 1 FROM sqlite_schema s WHERE s.type = 'index' AND s.name GLOB "
                    "'i[0-9]*' AND NOT EXISTS (SELECT 1 FROM q_objects o WHERE o.type = 'INDEX' "
                    "AND 'i' || o.obj_id = s.name)") == 0);
  // Index columns carry the index's id but q_columns is keyed by table, hence the step through
  // q_indexes: column 3 of index 12 on table 7 must exist as (7, 3).
  assert(violations(db,
                    "SELECT 1 FROM q_ind_columns ic WHERE NOT EXISTS (SELECT 1 FROM q_indexes x "
                    "JOIN q_columns c ON c.obj_id = x.table_obj WHERE x.obj_id = ic.obj_id AND "
                    "c.column_id = ic.column_id)") == 0);
  // constraints: their table, their columns, the key a foreign key refers to, their index
  assert(violations(db,
                    "SELECT 1 FROM q_constraints k WHERE NOT EXISTS (SELECT 1 FROM q_objects o "
                    "WHERE o.obj_id = k.table_obj AND o.type = 'TABLE') OR (k.r_cons_id IS NOT "
                    "NULL AND NOT EXISTS (SELECT 1 FROM q_constraints p WHERE p.cons_id = "
                    "k.r_cons_id AND p.type IN ('P', 'U'))) OR (k.index_obj IS NOT NULL AND NOT "
                    "EXISTS (SELECT 1 FROM q_indexes x WHERE x.obj_id = k.index_obj))") == 0);
  assert(violations(db,
                    "SELECT 1 FROM q_cons_columns cc WHERE NOT EXISTS (SELECT 1 FROM "
                    "q_constraints k JOIN q_columns c ON c.obj_id = k.table_obj WHERE k.cons_id = "
                    "cc.cons_id AND c.column_id = cc.column_id)") == 0);
  // the catalog's copy of the triggers is SQLite's, both ways
  assert(violations(db,
                    "SELECT 1 FROM q_triggers g WHERE NOT EXISTS (SELECT 1 FROM sqlite_schema s "
                    "WHERE s.type = 'trigger' AND s.name = g.name AND s.sql = g.sql AND "
                    "s.tbl_name = 't' || g.table_obj)") == 0);
  // No name pattern here: a trigger of any name must be in the catalog. Matching names is enough,
  // as the query before has compared text and table.
  assert(violations(db,
                    "SELECT 1 FROM sqlite_schema s WHERE s.type = 'trigger' AND NOT EXISTS "
                    "(SELECT 1 FROM q_triggers g WHERE g.name = s.name)") == 0);
  // the engine's triggers sit on the engine's tables
  assert(violations(db,
                    "SELECT 1 FROM sqlite_schema s WHERE s.type = 'trigger' AND s.name GLOB "
                    "'q[0-9]*_*' AND NOT EXISTS (SELECT 1 FROM q_objects o WHERE o.type = 'TABLE' "
                    "AND 't' || o.obj_id = s.tbl_name)") == 0);
}

#endif

}  // namespace engine::detail
