// The engine at the sizes real schemas have, each figure beside SQLite's own on the same data in
// the same run. Two schemas of the same shape are built for each size (QUANDREL_BENCH_SIZES,
// default "100,1000,10000" tables): one through the engine, one as a plain SQLite file (tables with
// the same columns, primary and foreign keys, NOT NULL, and the same indexes). Every table has 8
// columns, a primary key and a foreign key to the table before it; every fifth table an index.
//
// Figures (milliseconds, median of QUANDREL_BENCH_RUNS runs, default 5; each wall-clock time is
// followed by the process's CPU time in brackets, which a machine busy with other work changes
// less):
//   connect       engine: Session::connect + "select 1 from dual";  SQLite: open + first query
//   sign-on list  engine: connect + the Tables list statement;      SQLite: open + list tables
//   a table's rows engine: the first query of a table after connect, without and with the
//                 session's reads prepared (Session::prepareReads) 300 ms before;
//                                                                  SQLite: the same query on a
//                 connection that has read its schema
//   list <kind>   engine: the list statement of the object browser; SQLite: a hand-written
//                 query of the catalog giving the same rows
//   columns       engine: the column listing statement;            SQLite: hand-written
//                 (the same table each run, then another table each run)
//   CREATE TABLE / CREATE INDEX / ALTER TABLE ADD CONSTRAINT (a check, a foreign key) /
//   CREATE SEQUENCE / DROP TABLE:
//                 one statement on the schema of that size;        SQLite: its own statement
//                 of the same shape on the plain file
//   connect, empty database: the same on a database without tables (a line of its own, once)
// QUANDREL_BENCH_DIR keeps the databases there between runs (they take a while to build).
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int runs() {
  const char* r = std::getenv("QUANDREL_BENCH_RUNS");
  return r ? std::max(1, std::atoi(r)) : 5;
}

double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The CPU time of the process so far, in milliseconds.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A figure: wall-clock and CPU milliseconds.
struct Time {
  double wall = 0, cpu = 0;
};

Time medianOf(std::vector<Time> t) {
  std::vector<double> w, c;
  for (auto& x : t) {
    w.push_back(x.wall);
    c.push_back(x.cpu);
  }
  std::sort(w.begin(), w.end());
  std::sort(c.begin(), c.end());
  return {w[w.size() / 2], c[c.size() / 2]};
}

// The median of `n` timings of f (setup before each run is not timed).
Time median(int n, const std::function<void()>& setup, const std::function<void()>& f) {
  std::vector<Time> t;
  for (int i = 0; i < n; ++i) {
    if (setup) setup();
    auto a = Clock::now();
    double c = cpuMs();
    f();
    t.push_back({ms(a, Clock::now()), cpuMs() - c});
  }
  return medianOf(t);
}

std::string tableName(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "T%05d", i);
  return b;
}

// The Oracle statement that makes table i, and SQLite's own of the same shape.
std::string oracleTable(const std::string& name, const std::string& parent) {
  return "CREATE TABLE " + name +
         " (ID NUMBER(10) PRIMARY KEY, PARENT_ID NUMBER(10)" +
         (parent.empty() ? "" : " REFERENCES " + parent) +
         ", NAME VARCHAR2(40) NOT NULL, CODE VARCHAR2(10), AMOUNT NUMBER(12,2), CREATED DATE, "
         "NOTE VARCHAR2(200), FLAG CHAR(1))";
}
std::string sqliteTable(const std::string& name, const std::string& parent) {
  return "CREATE TABLE " + name +
         " (ID INTEGER PRIMARY KEY, PARENT_ID INTEGER" +
         (parent.empty() ? "" : " REFERENCES " + parent + "(ID)") +
         ", NAME TEXT NOT NULL, CODE TEXT, AMOUNT NUMERIC, CREATED TEXT, NOTE TEXT, FLAG TEXT)";
}

void sqliteExec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error("SQLite: " + m + " in " + sql);
  }
}

size_t sqliteRows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db) + " in " + sql);
  size_t n = 0;
  const int cols = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < cols; ++c) sqlite3_column_text(st, c);
    ++n;
  }
  sqlite3_finalize(st);
  return n;
}

size_t engineRows(engine::Session& s, const std::string& sql) {
  auto c = s.query(sql);
  engine::Row r;
  size_t n = 0;
  while (c->next(r)) ++n;
  return n;
}

const char* const kUser = "BENCH";
const char* const kPassword = "bench";

struct Schema {
  int tables;
  std::string enginePath, sqlitePath;
};

Schema build(const fs::path& dir, int tables) {
  Schema s{tables, (dir / ("engine-" + std::to_string(tables) + ".qdb")).string(),
           (dir / ("sqlite-" + std::to_string(tables) + ".db")).string()};
  if (!fs::exists(s.sqlitePath)) {
    sqlite3* db = nullptr;
    sqlite3_open(s.sqlitePath.c_str(), &db);
    sqliteExec(db, "PRAGMA journal_mode = WAL; BEGIN");
    for (int i = 1; i <= tables; ++i) {
      sqliteExec(db, sqliteTable(tableName(i), i > 1 ? tableName(i - 1) : ""));
      if (i % 5 == 0) sqliteExec(db, "CREATE INDEX " + tableName(i) + "_NAME ON " + tableName(i) + " (NAME)");
    }
    sqliteExec(db, "COMMIT");
    sqlite3_close(db);
  }
  if (!fs::exists(s.enginePath)) {
    const auto start = Clock::now();
    engine::createDatabase(s.enginePath, "manager");
    engine::Session::connect(s.enginePath, "SYSTEM", "manager")
        ->execute(std::string("CREATE USER ") + kUser + " IDENTIFIED BY " + kPassword);
    auto session = engine::Session::connect(s.enginePath, kUser, kPassword);
    auto lap = Clock::now();
    for (int i = 1; i <= tables; ++i) {
      session->execute(oracleTable(tableName(i), i > 1 ? tableName(i - 1) : ""));
      if (i % 5 == 0) session->execute("CREATE INDEX " + tableName(i) + "_NAME ON " + tableName(i) + " (NAME)");
      if (i % 1000 == 0) {
        std::fprintf(stderr, "  %d tables: %.1f ms per table over the last 1000\n", i, ms(lap, Clock::now()) / 1000);
        lap = Clock::now();
      }
    }
    std::fprintf(stderr, "built %d tables through the engine in %.1f s\n", tables, ms(start, Clock::now()) / 1000);
  }
  return s;
}

void report(const std::string& what, int tables, Time q, Time ref) {
  std::printf("%-40s %6d tables  Quandrel %9.3f ms (%8.3f)   SQLite %9.3f ms (%8.3f)   ratio %6.2f (%6.2f)\n",
              what.c_str(), tables, q.wall, q.cpu, ref.wall, ref.cpu, ref.wall > 0 ? q.wall / ref.wall : 0.0,
              ref.cpu > 0 ? q.cpu / ref.cpu : 0.0);
  std::fflush(stdout);
}

// Connect and its first statement on a database without tables, beside SQLite opening an empty
// file: the part of a connect that does not depend on the schema.
void measureEmpty(const fs::path& dir) {
  const std::string path = (dir / "engine-empty.qdb").string(), plain = (dir / "sqlite-empty.db").string();
  if (!fs::exists(path)) {
    engine::createDatabase(path, "manager");
    engine::Session::connect(path, "SYSTEM", "manager")
        ->execute(std::string("CREATE USER ") + kUser + " IDENTIFIED BY " + kPassword);
  }
  if (!fs::exists(plain)) {
    sqlite3* db = nullptr;
    sqlite3_open(plain.c_str(), &db);
    sqliteExec(db, "PRAGMA journal_mode = WAL; CREATE TABLE T (ID INTEGER PRIMARY KEY)");
    sqlite3_close(db);
  }
  const int n = runs();
  Time q = median(n, nullptr, [&] {
    auto session = engine::Session::connect(path, kUser, kPassword);
    engineRows(*session, "select 1 from dual");
  });
  Time r = median(n, nullptr, [&] {
    sqlite3* db = nullptr;
    sqlite3_open(plain.c_str(), &db);
    sqliteRows(db, "SELECT 1 FROM sqlite_schema LIMIT 1");
    sqlite3_close(db);
  });
  report("connect, empty database", 0, q, r);
}

// The object browser's six list statements, and hand-written catalog queries with the same rows.
struct ListCase {
  const char* kind;
  const char* statement;
  const char* catalog;
};
const ListCase kLists[] = {
    {"tables", "Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME",
     "SELECT name, 'USERS', status, created, last_ddl FROM q_objects WHERE owner = 'BENCH' AND "
     "type = 'TABLE' ORDER BY name"},
    {"sequences",
     "Select SEQUENCE_NAME,TO_CHAR(MIN_VALUE) as MIN_VALUE,TO_CHAR(MAX_VALUE) as MAX_VALUE,"
     "INCREMENT_BY,CYCLE_FLAG,ORDER_FLAG,CACHE_SIZE,LAST_NUMBER from user_sequences Order By SEQUENCE_NAME",
     "SELECT o.name, s.min_value, s.max_value, s.increment_by, s.cycle_flag, s.order_flag, "
     "s.cache_size, s.last_number FROM q_objects o JOIN q_sequences s ON s.obj_id = o.obj_id "
     "WHERE o.owner = 'BENCH' AND o.type = 'SEQUENCE' ORDER BY o.name"},
    {"procedures",
     "Select OBJECT_NAME as PROCEDURE_NAME, CREATED,TIMESTAMP,STATUS,GENERATED  from User_Objects "
     "Where OBJECT_TYPE = 'PROCEDURE' order by Object_NAME",
     "SELECT name, created, spec_ts, status, generated FROM q_objects WHERE owner = 'BENCH' AND "
     "type = 'PROCEDURE' ORDER BY name"},
    {"views", "Select * from User_Views Order By VIEW_NAME",
     "SELECT o.name, length(v.text), v.text FROM q_objects o JOIN q_views v ON v.obj_id = o.obj_id "
     "WHERE o.owner = 'BENCH' AND o.type = 'VIEW' ORDER BY o.name"},
    {"indexes", "Select * From User_Indexes Order By INDEX_NAME,TABLE_NAME ",
     "SELECT o.name, x.index_type, t.name, x.uniqueness, o.status FROM q_indexes x JOIN q_objects "
     "o ON o.obj_id = x.obj_id JOIN q_objects t ON t.obj_id = x.table_obj WHERE o.owner = 'BENCH' "
     "ORDER BY o.name, t.name"},
    {"constraints", "Select * from user_constraints Order By TABLE_NAME,CONSTRAINT_NAME,CONSTRAINT_TYPE",
     "SELECT k.owner, k.name, k.type, t.name, k.search_condition, r.owner, r.name, k.delete_rule, "
     "k.generated, k.last_change FROM q_constraints k JOIN q_objects t ON t.obj_id = k.table_obj "
     "LEFT JOIN q_constraints r ON r.cons_id = k.r_cons_id WHERE k.owner = 'BENCH' ORDER BY t.name, "
     "k.name, k.type"},
};

std::string columnListing(const std::string& table) {
  return "SELECT  tab.column_id                            column_id  ,tab.COLUMN_NAME          "
         "               Column_name  ,tab.DATA_TYPE                           Data_type  ,NVL("
         "tab.DATA_PRECISION,tab.DATA_LENGTH) Length  ,lower(tab.DATA_SCALE)                 "
         "  Data_Scale  ,tab.NULLABLE                            nullable  FROM     all_tab_col"
         "umns tab  ,all_tables      all_tabs  WHERE   tab.table_name = all_tabs.table_name  AND"
         " tab.TABLE_NAME = '" +
         table + "' AND tab.OWNER  = 'BENCH' AND all_tabs.OWNER = 'BENCH'";
}

void measure(const Schema& s) {
  const int n = runs();
  const int N = s.tables;
  // -- connect, and sign-on to the table list
  {
    Time q = median(n, nullptr, [&] {
      auto session = engine::Session::connect(s.enginePath, kUser, kPassword);
      engineRows(*session, "select 1 from dual");
    });
    Time r = median(n, nullptr, [&] {
      sqlite3* db = nullptr;
      sqlite3_open(s.sqlitePath.c_str(), &db);
      sqliteRows(db, "SELECT 1 FROM sqlite_schema LIMIT 1");  // the first statement reads the schema
      sqlite3_close(db);
    });
    report("connect (select 1 from dual)", N, q, r);
    q = median(n, nullptr, [&] {
      auto session = engine::Session::connect(s.enginePath, kUser, kPassword);
      engineRows(*session, kLists[0].statement);
    });
    r = median(n, nullptr, [&] {
      sqlite3* db = nullptr;
      sqlite3_open(s.sqlitePath.c_str(), &db);
      sqliteRows(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
      sqlite3_close(db);
    });
    report("sign-on to the table list", N, q, r);
    // A table's rows, the first user-table query of a session: it streams from a read connection
    // of its own, which reads the schema too, unless the session prepared it at sign-on (as the
    // desktop tool does) while the user chose the table (300 ms, not timed). SQLite: the same
    // query on a connection that has read its schema.
    std::unique_ptr<engine::Session> signedOn;
    sqlite3* plain = nullptr;
    sqlite3_open(s.sqlitePath.c_str(), &plain);
    sqliteRows(plain, "SELECT 1 FROM sqlite_schema LIMIT 1");
    const std::string rowsOf = "select * from " + tableName(N / 2);
    r = median(n, nullptr, [&] { sqliteRows(plain, "SELECT * FROM " + tableName(N / 2)); });
    for (bool prepared : {false, true}) {
      q = median(
          n,
          [&] {
            signedOn.reset();
            signedOn = engine::Session::connect(s.enginePath, kUser, kPassword);
            if (prepared) signedOn->prepareReads();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
          },
          [&] { engineRows(*signedOn, rowsOf); });
      report(prepared ? "a table's rows, reads prepared at sign-on" : "a table's rows, first query",
             N, q, r);
    }
    signedOn.reset();
    sqlite3_close(plain);
  }
  auto session = engine::Session::connect(s.enginePath, kUser, kPassword);
  sqlite3* cat = nullptr;  // the engine's file, read as plain SQLite
  sqlite3_open_v2(s.enginePath.c_str(), &cat, SQLITE_OPEN_READONLY, nullptr);
  // -- the list statements and the column listing
  for (const ListCase& l : kLists) {
    size_t a = engineRows(*session, l.statement), b = sqliteRows(cat, l.catalog);
    if (a != b) std::fprintf(stderr, "list %s: %zu rows, catalog query %zu\n", l.kind, a, b);
    Time q = median(n, nullptr, [&] { engineRows(*session, l.statement); });
    Time r = median(n, nullptr, [&] { sqliteRows(cat, l.catalog); });
    report(std::string("list ") + l.kind, N, q, r);
  }
  {
    const std::string probe = tableName(N / 2);
    const std::string hand =
        "SELECT c.column_id, c.name, c.data_type, COALESCE(c.data_precision, c.data_length), "
        "lower(c.data_scale), c.nullable FROM q_columns c JOIN q_objects o ON o.obj_id = c.obj_id "
        "WHERE o.owner = 'BENCH' AND o.name = '" + probe + "' AND o.type = 'TABLE'";
    Time q = median(n, nullptr, [&] { engineRows(*session, columnListing(probe)); });
    Time r = median(n, nullptr, [&] { sqliteRows(cat, hand); });
    report("column listing", N, q, r);
  }
  {
    // the listing of another table each time (a statement text the session has not sent before)
    auto handFor = [](const std::string& t) {
      return "SELECT c.column_id, c.name, c.data_type, COALESCE(c.data_precision, c.data_length), "
             "lower(c.data_scale), c.nullable FROM q_columns c JOIN q_objects o ON o.obj_id = c.obj_id "
             "WHERE o.owner = 'BENCH' AND o.name = '" + t + "' AND o.type = 'TABLE'";
    };
    int next = 0;
    Time q = median(n, nullptr, [&] { engineRows(*session, columnListing(tableName(1 + next++ % N))); });
    next = 0;
    Time r = median(n, nullptr, [&] { sqliteRows(cat, handFor(tableName(1 + next++ % N))); });
    report("column listing, another table", N, q, r);
  }
  sqlite3_close(cat);
  // -- DDL, each statement undone outside the timing
  sqlite3* plain = nullptr;
  sqlite3_open(s.sqlitePath.c_str(), &plain);
  // the engine's settings: commits in WAL mode without a sync each
  sqliteExec(plain, "PRAGMA synchronous = NORMAL");
  sqliteRows(plain, "SELECT 1 FROM sqlite_schema LIMIT 1");
  const std::string parent = tableName(N);
  auto timeEach = [&](const std::string& what, const std::function<void()>& oracleSetup,
                      const std::function<void()>& oracleRun, const std::function<void()>& oracleUndo,
                      const std::function<void()>& liteSetup, const std::function<void()>& liteRun,
                      const std::function<void()>& liteUndo) {
    std::vector<Time> q, r;
    for (int i = 0; i < n; ++i) {
      if (oracleSetup) oracleSetup();
      auto a = Clock::now();
      double c = cpuMs();
      oracleRun();
      q.push_back({ms(a, Clock::now()), cpuMs() - c});
      if (oracleUndo) oracleUndo();
      if (liteSetup) liteSetup();
      a = Clock::now();
      c = cpuMs();
      liteRun();
      r.push_back({ms(a, Clock::now()), cpuMs() - c});
      if (liteUndo) liteUndo();
    }
    report(what, N, medianOf(q), medianOf(r));
  };
  auto ex = [&](const std::string& sql) { return [&session, sql] { session->execute(sql); }; };
  auto lx = [&](const std::string& sql) { return [plain, sql] { sqliteExec(plain, sql); }; };
  timeEach("CREATE TABLE (8 columns, PK, FK)", nullptr, ex(oracleTable("NEWT", parent)), ex("DROP TABLE NEWT"),
           nullptr, lx(sqliteTable("NEWT", parent)), lx("DROP TABLE NEWT"));
  timeEach("DROP TABLE", ex(oracleTable("NEWT", parent)), ex("DROP TABLE NEWT"), nullptr,
           lx(sqliteTable("NEWT", parent)), lx("DROP TABLE NEWT"), nullptr);
  timeEach("CREATE INDEX", nullptr, ex("CREATE INDEX NEWX ON " + parent + " (CODE, NAME)"), ex("DROP INDEX NEWX"),
           nullptr, lx("CREATE INDEX NEWX ON " + parent + " (CODE, NAME)"), lx("DROP INDEX NEWX"));
  // SQLite has no ALTER TABLE ADD CONSTRAINT: its nearest statement of the kind adds a column
  // with a CHECK constraint
  timeEach("ALTER TABLE ADD CONSTRAINT (check)", nullptr,
           ex("ALTER TABLE " + parent + " ADD CONSTRAINT NEWC CHECK (AMOUNT >= 0)"),
           ex("ALTER TABLE " + parent + " DROP CONSTRAINT NEWC"), nullptr,
           lx("ALTER TABLE " + parent + " ADD COLUMN NEWC INTEGER CHECK (NEWC >= 0)"),
           lx("ALTER TABLE " + parent + " DROP COLUMN NEWC"));
  // a foreign key added to a table already there: SQLite's own way is a column with REFERENCES
  timeEach("ALTER TABLE ADD CONSTRAINT (foreign key)", ex(oracleTable("NEWT", "")),
           ex("ALTER TABLE NEWT ADD CONSTRAINT NEWF FOREIGN KEY (PARENT_ID) REFERENCES " + parent),
           ex("DROP TABLE NEWT"), lx(sqliteTable("NEWT", "")),
           lx("ALTER TABLE NEWT ADD COLUMN NEWF INTEGER REFERENCES " + parent + "(ID)"), lx("DROP TABLE NEWT"));
  // a sequence is a row of the catalog; SQLite's nearest is a row of its sqlite_sequence
  timeEach("CREATE SEQUENCE", nullptr, ex("CREATE SEQUENCE NEWS"), ex("DROP SEQUENCE NEWS"), nullptr,
           lx("CREATE TABLE NEWS (ID INTEGER PRIMARY KEY AUTOINCREMENT)"), lx("DROP TABLE NEWS"));
  sqlite3_close(plain);
}

}  // namespace

int main() {
  std::vector<int> sizes = {100, 1000, 10000};
  if (const char* e = std::getenv("QUANDREL_BENCH_SIZES")) {
    sizes.clear();
    std::stringstream ss(e);
    std::string part;
    while (std::getline(ss, part, ',')) sizes.push_back(std::stoi(part));
  }
  fs::path dir;
  bool keep = false;
  if (const char* d = std::getenv("QUANDREL_BENCH_DIR"); d && *d) {
    dir = d;
    fs::create_directories(dir);
    keep = true;
  } else {
    char tmpl[] = "/tmp/quandrel-schema-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    dir = tmpl;
  }
  try {
    measureEmpty(dir);
    for (int n : sizes) measure(build(dir, n));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!keep) fs::remove_all(dir);
  return 0;
}
