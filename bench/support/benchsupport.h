// What the window benches (dataview_bench, worksheet_bench, odbc_bench) share: the offscreen
// platform by default, the process's memory figures, the watch for a widget's first paint and the
// database file with the large table BIG they read.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class QEvent;
class QWidget;

namespace benchsupport {

// Sets QT_QPA_PLATFORM=offscreen unless the environment names a platform; before the application.
void offscreenByDefault();

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in kB; -1 when it cannot be read.
long statusKb(const char* key);
inline long residentKb() { return statusKb("VmRSS:"); }
inline long peakKb() { return statusKb("VmHWM:"); }

// Notes the first paint of a widget after `painted` was last set to false.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* w);
  bool painted = false;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The table BIG: ID NUMBER(10), NAME VARCHAR2(40), [CITY VARCHAR2(30),] AMOUNT NUMBER(12,2),
// CREATED DATE, NOTE VARCHAR2(60). The first 1,000 rows are inserted one by one, the others
// copied from them block by block with new IDs.
struct BigTable {
  std::string user;
  std::string password;
  bool cityColumn = true;  // the CITY column after NAME
  bool markCopies = true;  // a copied row's NAME gets "/block", AMOUNT + block, CREATED + block
};

// Creates the database file at `path` (SYSTEM's password "manager"), the table's user and the
// table with `rows` rows, and prints how long it took.
void makeBigDatabase(const std::string& path, const BigTable& table, int rows);

// The sign-on string of the embedded provider for `user` on the database file at `path`.
QString signOnString(const std::string& user, const std::string& password,
                     const std::string& path);

}  // namespace benchsupport
