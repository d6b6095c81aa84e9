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
#include "widgets/application.h"
#include "widgets/mainwindowapi.h"
#include "widgets/objectlist.h"
#include "widgets/sqleditor.h"
#include "worksheet/resultmodel.h"
#include "worksheet/worksheet.h"

namespace {

long statusKb(const char* key) {  // a line of /proc/self/status, in kB
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
  return -1;
}
long residentMb() { return statusKb("VmRSS:") / 1024; }
long peakMb() { return statusKb("VmHWM:") / 1024; }

void makeDatabase(const std::string& path, int rows) {
  QElapsedTimer t;
  t.start();
  engine::createDatabase(path, "manager");
  engine::Session::connect(path, "SYSTEM", "manager")
      ->execute("CREATE USER BENCH IDENTIFIED BY \"bench\"");
  auto s = engine::Session::connect(path, "BENCH", "bench");
  s->execute(
      "CREATE TABLE BIG (ID NUMBER(10), NAME VARCHAR2(40), CITY VARCHAR2(30), "
      "AMOUNT NUMBER(12,2), CREATED DATE, NOTE VARCHAR2(60))");
  const char* cities[] = {"Paris", "Tehran", "Cairo", "Lisbon", "Oslo", "Lima", "Quito"};
  const int base = rows < 1000 ? rows : 1000;
  for (int i = 0; i < base; ++i) {
    const int k = (i * 7919) % 100003;
    s->execute("INSERT INTO BIG VALUES (:1, :2, :3, :4, TO_DATE(:5, 'YYYY-MM-DD'), :6)",
               {engine::Value::number(std::to_string(i)),
                engine::Value::text("name " + std::to_string(k)),
                engine::Value::text(cities[i % 7]),
                engine::Value::number(std::to_string(k % 9973) + ".25"),
                engine::Value::text("2020-01-" + std::to_string(1 + i % 28)),
                engine::Value::text("a note of some length for row " + std::to_string(i))});
  }
  for (int block = 1; block * base < rows; ++block) {
    const std::string b = std::to_string(block);
    const int take = std::min(base, rows - block * base);
    s->execute("INSERT INTO BIG SELECT ID + " + std::to_string(block * base) + ", NAME || '/" + b +
               "', CITY, AMOUNT + " + b + ", CREATED + " + std::to_string(block % 3000) +
               ", NOTE FROM BIG WHERE ID < " + std::to_string(take));
  }
  std::printf("made %s with %d rows in %.1f s\n", path.c_str(), rows, t.elapsed() / 1000.0);
}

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

class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string dbPath = "/tmp/quandrel-dataview-bench.qdb";
  int rows = 1000000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--db") dbPath = argv[i + 1];
    else if (a == "--rows") rows = std::stoi(argv[i + 1]);
  }
  if (!QFileInfo::exists(QString::fromStdString(dbPath))) makeDatabase(dbPath, rows);

  widgets::Application app(argc, argv);
  const long startMb = residentMb();
  BenchMain main(QStringLiteral("Provider=MSDAORA.1;Password=bench;User ID=BENCH;Data Source=") +
                 QString::fromStdString(dbPath));
  main.readList(statements::ObjectKind::Tables);
  worksheet::TWorksheet sheet(main);
  sheet.resize(1000, 700);
  sheet.show();
  QApplication::processEvents();
  sheet.Editor1->setText(QStringLiteral("SELECT * FROM BIG"));

  PaintWatch watch(sheet.ResultGrid1->viewport());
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
