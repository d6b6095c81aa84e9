// The data viewer on a large table: time until the first rows are shown, time and peak memory to
// read all rows, time to sort by a text column; beside quandrel-sql --csv reading the same table.
//
// Beside them, in the same run, sqlite3 (the shell, `sqlite3` on PATH) on a plain SQLite file
// holding the same rows: all rows as CSV to /dev/null, and ordered by the same two columns.
//
// A plain program (not a Google Benchmark): each figure is one run of a long operation.
//   dataview_bench [--db PATH] [--rows N] [--cli PATH-TO-quandrel-sql] [--plain PATH]
//                  [--shot PREFIX]
// --shot saves pictures of the viewer (PREFIX-end.png at the last row after all rows are read,
// PREFIX-name.png sorted by NAME, PREFIX-back.png sorted by NAME, scrolled to the end and back
// to row 500,000 or the middle).
// The database is made on the first run (user BENCH, password "bench", table BIG with six
// columns) and kept for the next runs; so is the plain SQLite copy of its rows (--plain, by
// default the database's path with ".sqlite" added). Run a Release build;
// QT_QPA_PLATFORM=offscreen by default.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "access/access.h"
#include "dataview/datagrid.h"
#include "dataview/datagridmodel.h"
#include "dataview/viewdata.h"
#include "engine/engine.h"
#include "support/benchsupport.h"
#include "support/viewerbench.h"
#include "widgets/application.h"

namespace {

// The rows of BIG copied, as the engine gives them, into a plain SQLite file.
void makePlainCopy(const std::string& engineDb, const std::string& plain) {
  QElapsedTimer t;
  t.start();
  auto s = engine::Session::connect(engineDb, "BENCH", "bench");
  sqlite3* db = nullptr;
  sqlite3_open(plain.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE BIG (ID INTEGER, NAME TEXT, CITY TEXT, AMOUNT NUMERIC, CREATED TEXT, "
               "NOTE TEXT); BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO BIG VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  auto cursor = s->query(
      "SELECT ID, NAME, CITY, AMOUNT, TO_CHAR(CREATED, 'YYYY-MM-DD'), NOTE FROM BIG");
  engine::Row row;
  long rows = 0;
  while (cursor->next(row)) {
    for (int c = 0; c < 6; ++c) {
      if (row[size_t(c)].isNull())
        sqlite3_bind_null(insert, c + 1);
      else
        sqlite3_bind_text(insert, c + 1, row[size_t(c)].data.c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
    ++rows;
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::printf("made %s with %ld rows in %.1f s\n", plain.c_str(), rows, t.elapsed() / 1000.0);
}

struct Child {
  double ms = 0;
  long peakMb = 0;
  int exit = -1;
};

// Runs a program with its standard output to /dev/null: wall time, peak memory, exit code.
Child runToNull(const std::vector<std::string>& args, const char* password = nullptr) {
  std::fflush(stdout);
  QElapsedTimer t;
  t.start();
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    if (password) setenv("QUANDREL_PASSWORD", password, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return {t.nsecsElapsed() / 1e6, usage.ru_maxrss / 1024, WEXITSTATUS(status)};
}

}  // namespace

int main(int argc, char** argv) {
  benchsupport::offscreenByDefault();
  std::string dbPath = "/tmp/quandrel-dataview-bench.qdb";
  int rows = 1000000;
  QString cli;
  std::string plain;
  QString shot;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--db") dbPath = argv[i + 1];
    else if (a == "--plain") plain = argv[i + 1];
    else if (a == "--rows") rows = std::stoi(argv[i + 1]);
    else if (a == "--cli") cli = QString::fromLocal8Bit(argv[i + 1]);
    else if (a == "--shot") shot = QString::fromLocal8Bit(argv[i + 1]);
  }
  if (!QFileInfo::exists(QString::fromStdString(dbPath)))
    benchsupport::makeBigDatabase(dbPath, {"BENCH", "bench"}, rows);
  if (plain.empty()) plain = dbPath + ".sqlite";
  if (!QFileInfo::exists(QString::fromStdString(plain))) makePlainCopy(dbPath, plain);

  widgets::Application app(argc, argv);
  const long startKb = benchsupport::residentKb();
  dbaccess::Connection connection;
  connection.setConnectionString(benchsupport::signOnString("BENCH", "bench", dbPath));
  connection.open();

  QWidget owner;
  dataview::TViewdata viewer(connection, &owner);
  const double firstRowsMs = benchsupport::showBigUntilFirstRows(viewer);
  QElapsedTimer t;
  std::printf("first rows shown:        %8.1f ms (%d rows read so far)\n", firstRowsMs,
              viewer.DataSource1->rowCount());

  t.start();
  viewer.DataSource1->readAll();
  const double readMs = t.nsecsElapsed() / 1e6;
  std::printf("read all %d rows:   %8.1f ms, resident %ld MB (+%ld MB), peak %ld MB\n",
              viewer.DataSource1->rowCount(), readMs, benchsupport::residentKb() / 1024,
              (benchsupport::residentKb() - startKb) / 1024, benchsupport::peakKb() / 1024);
  auto picture = [&](const char* name) {
    if (shot.isEmpty()) return;
    QApplication::processEvents();
    viewer.grab().save(shot + QStringLiteral("-") + QString::fromLatin1(name) +
                       QStringLiteral(".png"));
  };
  viewer.DBGrid1->goToRow(viewer.DataSource1->rowCount() - 1);
  picture("end");

  // A sort by the database shows its first rows and reads the others as the grid needs them:
  // the time to the first rows, then to every row read in order (as sqlite3 prints them all).
  const struct {
    int column;
    const char* what;
  } sorts[] = {{1, "NAME (text)"}, {0, "ID (number)"}};
  for (const auto& s : sorts) {
    viewer.DBGrid1->goToRow(0);
    t.restart();
    emit viewer.DBGrid1->horizontalHeader()->sectionClicked(s.column);
    const double sortMs = t.nsecsElapsed() / 1e6;
    if (s.column == 1) picture("name");
    viewer.DataSource1->readAll();
    std::printf("sort by %-12s %8.1f ms, all rows in order %8.1f ms, first %s, resident %ld MB, "
                "peak %ld MB\n",
                s.what, sortMs, t.nsecsElapsed() / 1e6,
                qPrintable(viewer.DataSource1->index(0, 1).data().toString()),
                benchsupport::residentKb() / 1024, benchsupport::peakKb() / 1024);
    if (s.column == 1) {
      // Scrolled back from the end to a row far before it, read again.
      t.restart();
      viewer.DBGrid1->goToRow(std::min(500000, viewer.DataSource1->rowCount() / 2));
      QApplication::processEvents();
      std::printf("  back to row %d: %8.1f ms, resident %ld MB\n",
                  viewer.DataSource1->currentRow() + 1, t.nsecsElapsed() / 1e6,
                  benchsupport::residentKb() / 1024);
      picture("back");
    }
  }

  t.restart();
  viewer.ComboBox1->setCurrentIndex(1);  // re-read, sorted again by ID
  std::printf("switch to UTF-8 (re-read all + sort): %8.1f ms\n", t.nsecsElapsed() / 1e6);
  viewer.BitBtn1Click();

  {
    // The data set alone, without a grid: what the access layer costs.
    dbaccess::DataSet ds(connection);
    ds.setCommandText(QStringLiteral("Select * from BIG"));
    t.restart();
    ds.open();
    ds.fetchAll();
    std::printf("data set alone, open + read all: %8.1f ms\n", t.nsecsElapsed() / 1e6);
  }

  if (cli.isEmpty()) {
    const QString guess = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() +
                          QStringLiteral("/../cli/quandrel-sql");
    if (QFileInfo::exists(guess)) cli = guess;
  }
  if (!cli.isEmpty()) {
    const Child c = runToNull({cli.toStdString(), "--database", dbPath, "--user", "BENCH", "--csv",
                               "-e", "SELECT * FROM BIG"},
                              "bench");
    std::printf("quandrel-sql --csv > /dev/null: %8.1f ms, peak %ld MB, exit %d\n", c.ms,
                c.peakMb, c.exit);
  }

  // The references: SQLite's own shell on the same rows in a plain file.
  const struct {
    const char* what;
    std::vector<std::string> args;
  } references[] = {
      {"sqlite3 -csv > /dev/null", {"sqlite3", "-csv", plain, "SELECT * FROM BIG"}},
      {"sqlite3 ORDER BY NAME", {"sqlite3", plain, "SELECT * FROM BIG ORDER BY NAME"}},
      {"sqlite3 ORDER BY ID", {"sqlite3", plain, "SELECT * FROM BIG ORDER BY ID"}},
  };
  for (const auto& r : references) {
    const Child c = runToNull(r.args);
    std::printf("%-30s %8.1f ms, peak %ld MB, exit %d\n", r.what, c.ms, c.peakMb, c.exit);
  }
  return 0;
}
