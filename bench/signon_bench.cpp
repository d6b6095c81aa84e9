// Sign-on in the real main window: Enter on the Login button of the "User Login" dialog to the
// main window's table list painted, with the process's peak memory. One sign-on a run, started
// the way the application starts (main window, data module running the sign-on loop, the main
// window shown maximised), so that the peak memory is that of a process that has done nothing
// else; peer_bench.py --signon runs it once a run, beside sqlite3 and the peer on the plain
// SQLite schema of the same size.
//
//   signon_bench --db FILE [--user BENCH] [--password BENCH] [--shot FILE.png] [--typing-ms N]
//
// --typing-ms: how long after the database's name is typed Enter comes (default 0, at once). The
// dialog starts opening a database file as soon as it is named, so a user who then moves to the
// Login button and presses it (about 300 ms for the two keys) finds part or all of it done.
// The login dialog signs on with the password upper-cased, so the user's password must be upper
// case (peer_bench.py gives the copy it signs on to the password "BENCH"). A failed sign-on is
// printed and the bench leaves the second login dialog with Exit.
//
// Run it under a real display (Xvfb: QT_QPA_PLATFORM=xcb, or no QT_QPA_PLATFORM and DISPLAY
// set); offscreen when there is no display. --shot saves a picture of the screen once the list
// has been painted. Prints one line of figures (milliseconds; CPU time of the process between
// the two points):
//
//   painted_ms   Enter to the first paint of the grid showing rows (the paint flushed)
//   cpu_ms       the process's CPU time over the same span
//   connect_ms   Enter to the connection open (the login dialog closed, the engine's connect)
//   list_ms      the main window's Show event (its handler reads the Tables list) to the list
//                data set opened (the statement run, the first rows read)
//   window_ms    what is left: the main window shown, laid out and painted
//   peak_mib     VmHWM of the process, 300 ms after the paint
//   rows         the rows of the list (all read after the figures are taken)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "access/access.h"
#include "app/datamodule.h"
#include "app/userlogin.h"
#include "mainwindow/mainform.h"
#include "support/benchsupport.h"
#include "widgets/application.h"
#include "widgets/prompts.h"

namespace {

// Message boxes printed and answered, so that a failed sign-on ends the run.
class PrintMessages : public widgets::Prompts {
 public:
  QMessageBox::StandardButton message(QWidget*, const QString&, const QString& text, widgets::Icon,
                                      QMessageBox::StandardButtons) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return QMessageBox::Ok;
  }
  bool input(QWidget*, const QString&, const QString&, QString&) override { return false; }
  bool save(QWidget*, widgets::SaveRequest&) override { return false; }
  void beep() override {}
};

double cpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Notes that the grid's viewport has been painted with rows in its model.
class RowsPainted : public QObject {
 public:
  explicit RowsPainted(QTableView* view) : view_(view) { view->viewport()->installEventFilter(this); }
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && view_->model() && view_->model()->rowCount() > 0)
      painted = true;
    return false;
  }

 private:
  QTableView* view_;
};

// Calls `f` at the first Show event of a widget, before the widget's own handler (which reads
// the list).
class ShowWatch : public QObject {
 public:
  ShowWatch(QWidget* w, std::function<void()> f) : f_(std::move(f)) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && f_) {
      f_();
      f_ = nullptr;
    }
    return false;
  }

 private:
  std::function<void()> f_;
};

}  // namespace

int main(int argc, char** argv) {
  QString db, shot, user = QStringLiteral("BENCH"), password = QStringLiteral("BENCH");
  int typingMs = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const QString v = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--db") == 0) db = v;
    else if (std::strcmp(argv[i], "--user") == 0) user = v;
    else if (std::strcmp(argv[i], "--password") == 0) password = v;
    else if (std::strcmp(argv[i], "--shot") == 0) shot = v;
    else if (std::strcmp(argv[i], "--typing-ms") == 0) typingMs = v.toInt();
  }
  if (db.isEmpty()) {
    std::fprintf(stderr,
                 "usage: signon_bench --db FILE [--user U] [--password P] [--shot PNG] [--typing-ms N]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("DISPLAY")) benchsupport::offscreenByDefault();

  // As the application starts (app/main.cpp).
  widgets::Application application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quandrel"));
  QFont font = QApplication::font();
  font.setPointSize(8);
  QApplication::setFont(font);
  QApplication::setQuitOnLastWindowClosed(false);

  PrintMessages prompts;
  widgets::setPrompts(&prompts);
  QElapsedTimer clock;
  double cpu0 = 0, connectedAt = -1, listStart = -1, listRead = -1;
  int logins = 0;
  app::TUserLogin::whenShown() = [&](app::TUserLogin* d) {
    if (++logins > 1) {  // the sign-on failed
      QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
      return;
    }
    QTest::keyClicks(d->Edit1, user);
    QTest::keyClicks(d->Edit2, password);
    QTest::keyClicks(d->Edit3, db);
    if (typingMs > 0) QTest::qWait(typingMs);
    d->BitBtn1->setFocus(Qt::TabFocusReason);
    clock.start();
    cpu0 = cpuMs();
    QTest::keyClick(d->BitBtn1, Qt::Key_Return);  // Enter on "Login"
  };
  auto main = std::make_unique<mainwindow::TMainForm>();
  auto module = std::make_unique<app::TDataModule1>(main.get());
  connectedAt = clock.nsecsElapsed() / 1e6;
  app::TUserLogin::whenShown() = nullptr;
  if (!module->connection().isOpen()) {
    std::fprintf(stderr, "the sign-on failed\n");
    return 1;
  }
  dbaccess::DataSet& list = module->listDataSet();
  ShowWatch shown(main.get(), [&] { listStart = clock.nsecsElapsed() / 1e6; });
  QObject::connect(&list, &dbaccess::DataSet::opened, [&] {
    if (listRead < 0) listRead = clock.nsecsElapsed() / 1e6;
  });
  main->setDataModule(module.get());
  auto* grid = main->findChild<QTableView*>(QStringLiteral("DBGrid1"));
  RowsPainted watch(grid);
  main->showMaximized();
  QElapsedTimer limit;
  limit.start();
  while (!watch.painted && limit.elapsed() < 600000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double paintedAt = clock.nsecsElapsed() / 1e6;
  const double cpu = cpuMs() - cpu0;
  {
    QEventLoop settle;  // what the window does after its first paint
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
  }
  const long peak = benchsupport::peakKb();
  if (!shot.isEmpty()) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap picture =
        screen && QGuiApplication::platformName() != QLatin1String("offscreen")
            ? screen->grabWindow(0)
            : main->grab();
    picture.save(shot);
  }
  const int rows = list.isOpen() ? list.recordCount() : -1;
  std::printf(
      "painted_ms=%.1f cpu_ms=%.1f connect_ms=%.1f list_ms=%.1f window_ms=%.1f peak_mib=%.1f "
      "rows=%d\n",
      paintedAt, cpu, connectedAt, listRead - listStart,
      paintedAt - connectedAt - (listRead - listStart), peak / 1024.0, rows);
  std::fflush(stdout);
  main->close();
  module.reset();
  main.reset();
  return watch.painted ? 0 : 1;
}
