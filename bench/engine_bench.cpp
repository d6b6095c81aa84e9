// The engine on a large schema: 10,000 tables (QUANDREL_BENCH_TABLES to change), each with
// three columns and a primary key. Two dictionary statements the tool sends, each through
// engine::Session and beside plain SQLite queries over the same catalog, read on a second
// connection opened straight on the same file:
//   - the Tables page list statement, "Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME";
//   - the column listing statement of one table.
// "SQLite/engine view SQL" runs the SQLite query that the engine serves the dictionary view
// with; "SQLite/catalog" a hand-written query of the catalog tables giving the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "catalog.h"
#include "engine/engine.h"

namespace {

namespace fs = std::filesystem;

const char* const kListStatement =
    "Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME";

std::string columnListing(const std::string& table, const std::string& owner) {
  return "SELECT  tab.column_id                            column_id  ,tab.COLUMN_NAME          "
         "               Column_name  ,tab.DATA_TYPE                           Data_type  ,NVL("
         "tab.DATA_PRECISION,tab.DATA_LENGTH) Length  ,lower(tab.DATA_SCALE)                 "
         "  Data_Scale  ,tab.NULLABLE                            nullable  FROM     all_tab_col"
         "umns tab  ,all_tables      all_tabs  WHERE   tab.table_name = all_tabs.table_name  AND"
         " tab.TABLE_NAME = '" +
         table + "' AND tab.OWNER  = '" + owner + "' AND all_tabs.OWNER = '" + owner + "'";
}

std::string tableName(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "T%05d", i);
  return b;
}

struct Schema {
  fs::path dir;
  std::string path;
  int tables = 10000;
  std::unique_ptr<engine::Session> session;
  sqlite3* plain = nullptr;
  std::string probe;  // the table whose columns are listed

  bool keep = false;  // a database named by QUANDREL_BENCH_DB stays for the next run

  Schema() {
    if (const char* n = std::getenv("QUANDREL_BENCH_TABLES")) tables = std::max(1, std::atoi(n));
    if (const char* p = std::getenv("QUANDREL_BENCH_DB"); p && *p) {
      path = p;
      keep = true;
    } else {
      char tmpl[] = "/tmp/quandrel-bench-XXXXXX";
      if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
      dir = tmpl;
      path = (dir / "bench.qdb").string();
    }
    if (keep && fs::exists(path)) {
      // A database kept by an earlier run; one that run left unfinished is completed.
      session = engine::Session::connect(path, "BENCH", "bench");
      auto c = session->query("select count(*), max(table_name) from user_tables");
      engine::Row row;
      if (!c->next(row) || row[1].data != (row[0].data == "0" ? "" : tableName(std::stoi(row[0].data))) ||
          std::stoi(row[0].data) > tables) {
        throw std::runtime_error(path + " does not hold the tables of this benchmark");
      }
      const int have = std::stoi(row[0].data);
      c.reset();
      std::fprintf(stderr, "using the %d tables of %s\n", have, path.c_str());
      createTables(have + 1);
    } else {
      build();
    }
    probe = tableName(tables / 2 + 1);
    if (sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open the database file with SQLite");
    }
  }
  void build() {
    engine::createDatabase(path, "manager");
    {
      auto system = engine::Session::connect(path, "SYSTEM", "manager");
      system->execute("CREATE USER BENCH IDENTIFIED BY bench");
    }
    session = engine::Session::connect(path, "BENCH", "bench");
    createTables(1);
  }

  // Creates the tables from number `first` on, reporting the time per CREATE TABLE as it goes.
  void createTables(int first) {
    if (first > tables) return;
    const auto start = std::chrono::steady_clock::now();
    auto lap = start;
    for (int i = first; i <= tables; ++i) {
      session->execute("CREATE TABLE " + tableName(i) +
                       " (ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(40) NOT NULL, CREATED DATE)");
      if (i % 1000 == 0) {
        const auto now = std::chrono::steady_clock::now();
        std::fprintf(stderr, "  %5d tables: %.1f ms per CREATE TABLE over the last ones\n", i,
                     std::chrono::duration<double, std::milli>(now - lap).count() /
                         (i - std::max(first, i - 999) + 1));
        lap = now;
      }
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "built tables %d to %d through the engine in %.1f s (%.2f ms per CREATE TABLE)\n",
                 first, tables, secs, secs * 1000 / (tables - first + 1));
  }

  ~Schema() {
    sqlite3_close(plain);
    session.reset();
    if (!keep) fs::remove_all(dir);
  }
};

Schema& schema() {
  static Schema s;
  return s;
}

// Runs `sql` on the plain connection and reads every column of every row as text.
size_t runPlain(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db) + " in " + sql);
  }
  size_t rows = 0;
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    ++rows;
  }
  sqlite3_finalize(st);
  return rows;
}

size_t runSession(engine::Session& s, const std::string& sql) {
  auto cursor = s.query(sql);
  engine::Row row;
  size_t rows = 0;
  while (cursor->next(row)) {
    benchmark::DoNotOptimize(row.data());
    ++rows;
  }
  return rows;
}

// Runs the plain query once outside the timing; false (and the benchmark skipped) when SQLite
// refuses it, e.g. when the engine's view SQL calls a function only the engine registers.
bool plainWorks(benchmark::State& state, sqlite3* db, const std::string& sql) {
  try {
    runPlain(db, sql);
    return true;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return false;
  }
}

void check(benchmark::State& state, size_t rows, size_t expected) {
  if (rows != expected) {
    state.SkipWithError(("unexpected row count " + std::to_string(rows)).c_str());
  }
}

// -- Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME ------------------------------

void UserTables_Session(benchmark::State& state) {
  Schema& s = schema();
  size_t rows = 0;
  for (auto _ : state) rows = runSession(*s.session, kListStatement);
  check(state, rows, static_cast<size_t>(s.tables));
  state.counters["rows"] = static_cast<double>(rows);
}

void UserTables_SQLiteEngineViewSql(benchmark::State& state) {
  Schema& s = schema();
  const engine::detail::DictView* v = engine::detail::findDictView("USER_TABLES");
  if (!v) return state.SkipWithError("no USER_TABLES view");
  const std::string sql = "SELECT * FROM (" + v->sqlFor("BENCH") + ") ORDER BY TABLESPACE_NAME, TABLE_NAME";
  if (!plainWorks(state, s.plain, sql)) return;
  size_t rows = 0;
  for (auto _ : state) rows = runPlain(s.plain, sql);
  check(state, rows, static_cast<size_t>(s.tables));
}

void UserTables_SQLiteCatalog(benchmark::State& state) {
  Schema& s = schema();
  const std::string sql =
      "SELECT o.name AS table_name, 'USERS' AS tablespace_name, o.status, o.created, "
      "o.last_ddl FROM q_objects o WHERE o.owner = 'BENCH' AND o.type = 'TABLE' "
      "ORDER BY tablespace_name, table_name";
  if (!plainWorks(state, s.plain, sql)) return;
  size_t rows = 0;
  for (auto _ : state) rows = runPlain(s.plain, sql);
  check(state, rows, static_cast<size_t>(s.tables));
}

// -- the column listing statement ---------------------------------------------------------------

void ColumnListing_Session(benchmark::State& state) {
  Schema& s = schema();
  const std::string sql = columnListing(s.probe, "BENCH");
  size_t rows = 0;
  for (auto _ : state) rows = runSession(*s.session, sql);
  check(state, rows, 3);
}

void ColumnListing_SQLiteEngineViewSql(benchmark::State& state) {
  Schema& s = schema();
  const engine::detail::DictView* cols = engine::detail::findDictView("ALL_TAB_COLUMNS");
  const engine::detail::DictView* tabs = engine::detail::findDictView("ALL_TABLES");
  if (!cols || !tabs) return state.SkipWithError("no ALL_TAB_COLUMNS / ALL_TABLES view");
  const std::string sql =
      "SELECT tab.COLUMN_ID, tab.COLUMN_NAME, tab.DATA_TYPE, "
      "COALESCE(tab.DATA_PRECISION, tab.DATA_LENGTH), lower(tab.DATA_SCALE), tab.NULLABLE "
      "FROM (" + cols->sqlFor("BENCH") + ") tab, (" + tabs->sqlFor("BENCH") + ") all_tabs "
      "WHERE tab.TABLE_NAME = all_tabs.TABLE_NAME AND tab.TABLE_NAME = '" + s.probe +
      "' AND tab.OWNER = 'BENCH' AND all_tabs.OWNER = 'BENCH'";
  if (!plainWorks(state, s.plain, sql)) return;
  size_t rows = 0;
  for (auto _ : state) rows = runPlain(s.plain, sql);
  check(state, rows, 3);
}

void ColumnListing_SQLiteCatalog(benchmark::State& state) {
  Schema& s = schema();
  const std::string sql =
      "SELECT c.column_id, c.name, c.data_type, COALESCE(c.data_precision, c.data_length), "
      "lower(c.data_scale), c.nullable FROM q_columns c JOIN q_objects o ON o.obj_id = c.obj_id "
      "WHERE o.owner = 'BENCH' AND o.name = '" + s.probe + "' AND o.type = 'TABLE' "
      "ORDER BY c.column_id";
  if (!plainWorks(state, s.plain, sql)) return;
  size_t rows = 0;
  for (auto _ : state) rows = runPlain(s.plain, sql);
  check(state, rows, 3);
}

BENCHMARK(UserTables_Session)->Unit(benchmark::kMillisecond);
BENCHMARK(UserTables_SQLiteEngineViewSql)->Unit(benchmark::kMillisecond);
BENCHMARK(UserTables_SQLiteCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnListing_Session)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColumnListing_SQLiteEngineViewSql)->Unit(benchmark::kMicrosecond);
BENCHMARK(ColumnListing_SQLiteCatalog)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
