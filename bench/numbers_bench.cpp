// NUMBER columns on a 1,000,000-row table (QUANDREL_BENCH_ROWS to change): a NUMBER(12,2) and a
// NUMBER(10) column. Times, through engine::Session on a real database file:
//   insert  - the rows written by one INSERT ... SELECT (every value converted and checked on
//             its way into its column), and 10,000 single-row INSERTs with binds in one
//             transaction;
//   sum     - SELECT SUM of each column;
//   order   - every row read ordered by each column;
//   read    - every row read, as the data viewer reads a table (SELECT * through a cursor).
//   range   - COUNT(*) with a range condition on a NUMBER(10) and on a NUMBER column, and
//             MIN / MAX of the NUMBER column.
// A plain program printing one line per figure (best of three runs, milliseconds).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/engine.h"

namespace {

double millis(const std::function<void()>& f, int runs = 3) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void readAll(engine::Session& s, const std::string& sql) {
  auto c = s.query(sql);
  engine::Row r;
  while (c->next(r)) {
  }
}

}  // namespace

int main() {
  long rows = 1000000;
  if (const char* n = std::getenv("QUANDREL_BENCH_ROWS")) rows = std::max(1000L, std::atol(n));
  std::string tmpl = (std::filesystem::temp_directory_path() / "quandrel-numbench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  std::string path = tmpl + "/bench.qdb";
  engine::createDatabase(path, "bench-pw");
  {
    auto sys = engine::Session::connect(path, "SYSTEM", "bench-pw");
    sys->execute("CREATE USER bench IDENTIFIED BY \"bench-pw\"");
  }
  auto s = engine::Session::connect(path, "BENCH", "bench-pw");
  s->execute("CREATE TABLE k (n NUMBER(10))");
  for (long i = 0; i < 1000; ++i) s->execute("INSERT INTO k VALUES (" + std::to_string(i) + ")");
  long outer = rows / 1000;
  s->execute("CREATE TABLE src (n NUMBER(10))");
  for (long i = 0; i < outer; ++i) s->execute("INSERT INTO src VALUES (" + std::to_string(i) + ")");
  s->execute("CREATE TABLE t (a NUMBER(12,2), b NUMBER(10))");
  const std::string fill =
      "INSERT INTO t (a, b) SELECT x.n * 1000 + y.n + 0.25, x.n * 1000 + y.n FROM src x, k y";
  double insertSelect = millis([&] {
    s->execute("DELETE FROM t");
    s->execute(fill);
  });
  double insertBinds = millis([&] {
    s->setAutocommit(false);
    for (long i = 0; i < 10000; ++i)
      s->execute("INSERT INTO k VALUES (:1)", {engine::Value::number(std::to_string(i * 7))});
    s->rollback();
    s->setAutocommit(true);
  });
  std::printf("rows                                  %ld\n", rows);
  std::printf("insert ... select (all rows)      ms  %.0f\n", insertSelect);
  std::printf("insert with binds (10,000 rows)   ms  %.0f\n", insertBinds);
  std::printf("sum(a) NUMBER(12,2)               ms  %.0f\n", millis([&] { readAll(*s, "SELECT SUM(a) FROM t"); }));
  std::printf("sum(b) NUMBER(10)                 ms  %.0f\n", millis([&] { readAll(*s, "SELECT SUM(b) FROM t"); }));
  std::printf("order by a, all rows              ms  %.0f\n", millis([&] { readAll(*s, "SELECT a FROM t ORDER BY a DESC"); }));
  std::printf("order by b, all rows              ms  %.0f\n", millis([&] { readAll(*s, "SELECT b FROM t ORDER BY b DESC"); }));
  std::printf("full read (select *)              ms  %.0f\n", millis([&] { readAll(*s, "SELECT * FROM t"); }));
  // a NUMBER column without precision: its range conditions and MIN / MAX
  s->execute("CREATE TABLE u (c NUMBER)");
  s->execute("INSERT INTO u SELECT a FROM t");
  std::string half = std::to_string(rows / 2);
  std::printf("count where b > n, NUMBER(10)     ms  %.0f\n",
              millis([&] { readAll(*s, "SELECT COUNT(*) FROM t WHERE b > " + half); }));
  std::printf("count where c > n, NUMBER         ms  %.0f\n",
              millis([&] { readAll(*s, "SELECT COUNT(*) FROM u WHERE c > " + half); }));
  std::printf("min(c), max(c), NUMBER            ms  %.0f\n",
              millis([&] { readAll(*s, "SELECT MIN(c), MAX(c) FROM u"); }));
  auto c = s->query("SELECT SUM(a), SUM(b) FROM t");
  engine::Row r;
  c->next(r);
  std::printf("sums                                  %s %s\n", r[0].data.c_str(), r[1].data.c_str());
  s.reset();
  std::filesystem::remove_all(tmpl);
  return 0;
}
