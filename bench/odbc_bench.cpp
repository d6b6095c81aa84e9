// A 1,000,000-row table opened in the data viewer over ODBC, beside the embedded provider: time
// until the first rows are shown, time to read all rows, and peak memory, for
//   - the embedded engine (a database file),
//   - ODBC to a real PostgreSQL 15 server through psqlODBC as configured by default (the driver
//     reads a whole result before handing over its first row),
//   - the same with psqlODBC reading through a server-side cursor 1,000 rows at a time
//     (UseDeclareFetch=1;Fetch=1000), the bounded buffer that Oracle's driver has by default.
// The server is started for the run in a temporary folder and stopped at the end (as the tests
// do it; see tests/support/pgserver.h).
//
// A plain program (not a Google Benchmark): each figure is one run of a long operation.
//   odbc_bench [--rows N] [--db PATH]
// Run a Release build; QT_QPA_PLATFORM=offscreen by default.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <string>

#include "access/access.h"
#include "dataview/datagrid.h"
#include "dataview/datagridmodel.h"
#include "dataview/viewdata.h"
#include "engine/engine.h"
#include "tests/support/pgserver.h"
#include "support/benchsupport.h"
#include "support/viewerbench.h"
#include "widgets/application.h"

namespace {

// One provider, in a process of its own so that its peak memory is its own.
void measure(const char* label, const QString& connectionString) {
  const long startKb = benchsupport::residentKb();
  dbaccess::Connection connection;
  connection.setConnectionString(connectionString);
  connection.open();
  QWidget owner;
  dataview::TViewdata viewer(connection, &owner);
  const double firstMs = benchsupport::showBigUntilFirstRows(viewer);
  QElapsedTimer t;
  const long firstPeak = benchsupport::peakKb();
  t.start();
  viewer.DataSource1->readAll();
  const double allMs = t.nsecsElapsed() / 1e6;
  std::printf("%-34s first rows shown %8.1f ms (peak +%4ld MB) | all %d rows read %8.1f ms, "
              "peak +%4ld MB\n",
              label, firstMs, (firstPeak - startKb) / 1024, viewer.DataSource1->rowCount(), allMs,
              (benchsupport::peakKb() - startKb) / 1024);
  std::fflush(stdout);
  viewer.BitBtn1Click();
}

}  // namespace

int main(int argc, char** argv) {
  benchsupport::offscreenByDefault();
  int rows = 1000000;
  std::string dbPath = "/tmp/quandrel-odbc-bench.qdb";
  QString onlyLabel, onlyString;  // a child run: one provider
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rows") rows = std::stoi(argv[i + 1]);
    else if (a == "--db") dbPath = argv[i + 1];
    else if (a == "--measure") onlyLabel = QString::fromLocal8Bit(argv[i + 1]);
    else if (a == "--connection") onlyString = QString::fromLocal8Bit(argv[i + 1]);
  }
  widgets::Application app(argc, argv);
  if (!onlyLabel.isEmpty()) {
    try {
      measure(qPrintable(onlyLabel), onlyString);
    } catch (const dbaccess::DbError& e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.message()));
      return 1;
    }
    return 0;
  }

  QString reason;
  testsupport::PgServer* server = testsupport::PgServer::instance(&reason);
  if (!server) {
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    return 1;
  }
  QElapsedTimer t;
  t.start();
  server->scottSql(QStringLiteral(
                       "CREATE TABLE BIG (ID NUMERIC(10), NAME VARCHAR(40), AMOUNT NUMERIC(12,2), "
                       "CREATED TIMESTAMP, NOTE VARCHAR(60));"
                       "INSERT INTO BIG SELECT g, 'name ' || (g::bigint * 7919 % 100003), g % 9973 + 0.25, "
                       "timestamp '2020-01-01' + (g % 28) * interval '1 day', "
                       "'a note of some length for row ' || g FROM generate_series(0, %1) g")
                       .arg(rows - 1));
  std::printf("made the PostgreSQL table with %d rows in %.1f s\n", rows, t.elapsed() / 1000.0);
  std::fflush(stdout);
  if (!QFileInfo::exists(QString::fromStdString(dbPath)))
    benchsupport::makeBigDatabase(dbPath, {"SCOTT", "TIGER", false, false}, rows);

  const QPair<QString, QString> runs[] = {
      {QStringLiteral("embedded engine"),
       testsupport::PgServer::signOnString("SCOTT", "TIGER", QString::fromStdString(dbPath))},
      {QStringLiteral("ODBC, psqlODBC defaults"),
       testsupport::PgServer::signOnString("SCOTT", "TIGER", server->driverString())},
      {QStringLiteral("ODBC, psqlODBC UseDeclareFetch"),
       testsupport::PgServer::signOnString(
           "SCOTT", "TIGER", server->driverString() + ";UseDeclareFetch=1;Fetch=1000")},
  };
  for (const auto& run : runs) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), run.first, QStringLiteral("--connection"), run.second});
    child.waitForFinished(-1);
  }
  return 0;
}
