// The data viewer on a large table: time until the first rows are shown, time and peak memory to
// read all rows, time to sort by a text column; beside quandrel-sql --csv reading the same table.
//
// A plain program (not a Google Benchmark): each figure is one run of a long operation.
//   dataview_bench [--db PATH] [--rows N] [--cli PATH-TO-quandrel-sql]
// The database is made on the first run (user BENCH, password "bench", table BIG with six
// columns) and kept for the next runs. Run a Release build; QT_QPA_PLATFORM=offscreen by default.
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

#include <cstdio>
#include <string>

#include "access/access.h"
#include "dataview/datagrid.h"
#include "dataview/datagridmodel.h"
#include "dataview/viewdata.h"
#include "engine/engine.h"
#include "support/benchsupport.h"
#include "support/viewerbench.h"
#include "widgets/application.h"

int main(int argc, char** argv) {
  benchsupport::offscreenByDefault();
  std::string dbPath = "/tmp/quandrel-dataview-bench.qdb";
  int rows = 1000000;
  QString cli;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--db") dbPath = argv[i + 1];
    else if (a == "--rows") rows = std::stoi(argv[i + 1]);
    else if (a == "--cli") cli = QString::fromLocal8Bit(argv[i + 1]);
  }
  if (!QFileInfo::exists(QString::fromStdString(dbPath)))
    benchsupport::makeBigDatabase(dbPath, {"BENCH", "bench"}, rows);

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

  t.restart();
  emit viewer.DBGrid1->horizontalHeader()->sectionClicked(1);  // NAME
  const double sortMs = t.nsecsElapsed() / 1e6;
  std::printf("sort by NAME (text):     %8.1f ms, first %s, peak %ld MB\n", sortMs,
              qPrintable(viewer.DataSource1->index(0, 1).data().toString()), benchsupport::peakKb() / 1024);

  t.restart();
  emit viewer.DBGrid1->horizontalHeader()->sectionClicked(0);  // ID
  std::printf("sort by ID (number):     %8.1f ms\n", t.nsecsElapsed() / 1e6);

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
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      FILE* null = std::freopen("/dev/null", "w", stdout);
      (void)null;
      setenv("QUANDREL_PASSWORD", "bench", 1);
      execl(cli.toLocal8Bit().constData(), "quandrel-sql", "--database", dbPath.c_str(), "--user",
            "BENCH", "--csv", "-e", "SELECT * FROM BIG", static_cast<char*>(nullptr));
      _exit(127);
    }
    t.restart();
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    std::printf("quandrel-sql --csv > /dev/null: %8.1f ms, peak %ld MB, exit %d\n",
                t.nsecsElapsed() / 1e6, usage.ru_maxrss / 1024, WEXITSTATUS(status));
  }
  return 0;
}
