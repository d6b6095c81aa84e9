// The SQL worksheet on the data viewer's 1,000,000-row table: time until the first rows of
// "SELECT * FROM BIG" are shown, then the grid scrolled to its end the way a user's scrolling
// reads it (the view asking for more rows each time it reaches the bottom): time, resident memory
// and peak memory; then the same rows exported to CSV.
//
// A plain program (not a Google Benchmark): each figure is one run of a long operation.
//   worksheet_bench [--db PATH] [--rows N]
// The database is the one dataview_bench makes (user BENCH, password "bench", table BIG with six
// columns), made here too when it is missing. Run a Release build; QT_QPA_PLATFORM=offscreen by
// default.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "access/access.h"
#include "engine/engine.h"
#include "support/benchsupport.h"
#include "widgets/application.h"
#include "widgets/mainwindowapi.h"
#include "widgets/objectlist.h"
#include "widgets/sqleditor.h"
#include "worksheet/resultmodel.h"
#include "worksheet/worksheet.h"

namespace {

long residentMb() { return benchsupport::residentKb() / 1024; }
long peakMb() { return benchsupport::peakKb() / 1024; }

// The session as the main window offers it to the worksheet.
class BenchMain : public widgets::MainWindowApi {
 public:
  explicit BenchMain(const QString& connectionString) : command_(connection_), list_(connection_) {
    connection_.setConnectionString(connectionString);
    connection_.open();
  }
  QWidget* window() override { return &window_; }
  dbaccess::Connection& connection() override { return connection_; }
  dbaccess::Command& command() override { return command_; }
  QString signedOnUser() const override { return QStringLiteral("BENCH"); }
  dbaccess::DataSet& objectList() override { return list_; }
  statements::ObjectKind objectKind() const override { return statements::ObjectKind::Tables; }
  QString currentField(const QString& name) override {
    return list_.isOpen() && !list_.isEmpty() ? list_.fieldByName(name).asString() : QString();
  }
  void readList(statements::ObjectKind kind) override { widgets::readObjectList(list_, kind); }
  void refreshKeepingPosition() override { widgets::refreshKeepingPosition(list_); }
  void applyColumnWidths() override {}
  void clearTextBuffer() override { buffer_.clear(); }
  void addToTextBuffer(const QString& text) override { buffer_ += text + QStringLiteral("\r\n"); }
  QString textBuffer() const override { return buffer_; }
  void saveScript() override {}

 private:
  QWidget window_;
  dbaccess::Connection connection_;
  dbaccess::Command command_;
  dbaccess::DataSet list_;
  QString buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  benchsupport::offscreenByDefault();
  std::string dbPath = "/tmp/quandrel-dataview-bench.qdb";
  int rows = 1000000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--db") dbPath = argv[i + 1];
    else if (a == "--rows") rows = std::stoi(argv[i + 1]);
  }
  if (!QFileInfo::exists(QString::fromStdString(dbPath)))
    benchsupport::makeBigDatabase(dbPath, {"BENCH", "bench"}, rows);

  widgets::Application app(argc, argv);
  const long startMb = residentMb();
  BenchMain main(benchsupport::signOnString("BENCH", "bench", dbPath));
  main.readList(statements::ObjectKind::Tables);
  worksheet::TWorksheet sheet(main);
  sheet.resize(1000, 700);
  sheet.show();
  QApplication::processEvents();
  sheet.Editor1->setText(QStringLiteral("SELECT * FROM BIG"));

  benchsupport::PaintWatch watch(sheet.ResultGrid1->viewport());
  QElapsedTimer t;
  t.start();
  sheet.runStatementUnderCursor();
  watch.painted = false;
  while (!watch.painted) QApplication::processEvents();
  const double firstMs = t.nsecsElapsed() / 1e6;
  worksheet::ResultModel& result = *sheet.Result1;
  std::printf("first rows shown:           %8.1f ms (%d rows read), resident %ld MB\n", firstMs,
              result.rowCount(), residentMb());

  // Scrolling to the end: each time the view reaches its last row it asks for the next rows.
  t.restart();
  QScrollBar* bar = sheet.ResultGrid1->verticalScrollBar();
  int steps = 0;
  while (!result.allRead()) {
    sheet.ResultGrid1->scrollToBottom();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    ++steps;
  }
  const double scrollMs = t.nsecsElapsed() / 1e6;
  std::printf("scrolled to the end:        %8.1f ms (%d rows, %d steps), resident %ld MB "
              "(+%ld MB since start), peak %ld MB\n",
              scrollMs, result.rowCount(), steps, residentMb(), residentMb() - startMb, peakMb());
  std::printf("row count shown:            %s\n", qPrintable(sheet.RowsLabel1->text()));

  QTemporaryDir dir;
  const QString file = dir.path() + QStringLiteral("/big.csv");
  t.restart();
  sheet.exportTo(file);
  std::printf("export of every row to CSV: %8.1f ms, %lld MB written, peak %ld MB\n",
              t.nsecsElapsed() / 1e6, QFileInfo(file).size() / (1024 * 1024), peakMb());
  sheet.Editor1->setModified(false);
  return 0;
}
