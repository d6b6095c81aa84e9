// The engine's invariants between its catalog and SQLite's own schema, checked with assertions
// in debug builds (compiled away under NDEBUG).
#pragma once

#include <sqlite3.h>

namespace engine::detail {

// After a DDL statement, before it commits: every table object has its SQLite table and every
// catalog column its SQLite column; every index object its SQLite index; constraints, index
// columns and constraint columns refer to objects and columns that exist; every SQLite table,
// index and trigger the engine made ("t<id>", "i<id>", "q<id>_...") belongs to a catalog object.
void assertCatalogConsistent(sqlite3* db);

}  // namespace engine::detail
