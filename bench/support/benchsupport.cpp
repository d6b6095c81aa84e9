// What the window benches share (see benchsupport.h).
#include "benchsupport.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/engine.h"

namespace benchsupport {

void offscreenByDefault() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

long statusKb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLong();
  return -1;
}

PaintWatch::PaintWatch(QWidget* w) { w->installEventFilter(this); }

bool PaintWatch::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint) painted = true;
  return false;
}

void makeBigDatabase(const std::string& path, const BigTable& table, int rows) {
  QElapsedTimer t;
  t.start();
  engine::createDatabase(path, "manager");
  engine::Session::connect(path, "SYSTEM", "manager")
      ->execute("CREATE USER " + table.user + " IDENTIFIED BY \"" + table.password + "\"");
  auto s = engine::Session::connect(path, table.user, table.password);
  const std::string city = table.cityColumn ? "CITY VARCHAR2(30), " : "";
  s->execute("CREATE TABLE BIG (ID NUMBER(10), NAME VARCHAR2(40), " + city +
             "AMOUNT NUMBER(12,2), CREATED DATE, NOTE VARCHAR2(60))");
  const char* cities[] = {"Paris", "Tehran", "Cairo", "Lisbon", "Oslo", "Lima", "Quito"};
  const int base = rows < 1000 ? rows : 1000;
  for (int i = 0; i < base; ++i) {
    const int k = (i * 7919) % 100003;
    std::vector<engine::Value> values = {engine::Value::number(std::to_string(i)),
                                         engine::Value::text("name " + std::to_string(k))};
    if (table.cityColumn) values.push_back(engine::Value::text(cities[i % 7]));
    values.push_back(engine::Value::number(std::to_string(k % 9973) + ".25"));
    values.push_back(engine::Value::text("2020-01-" + std::to_string(1 + i % 28)));
    values.push_back(engine::Value::text("a note of some length for row " + std::to_string(i)));
    s->execute(table.cityColumn
                   ? "INSERT INTO BIG VALUES (:1, :2, :3, :4, TO_DATE(:5, 'YYYY-MM-DD'), :6)"
                   : "INSERT INTO BIG VALUES (:1, :2, :3, TO_DATE(:4, 'YYYY-MM-DD'), :5)",
               values);
  }
  // Each step copies the first block with new keys.
  for (int block = 1; block * base < rows; ++block) {
    const std::string b = std::to_string(block);
    const int take = std::min(base, rows - block * base);
    const std::string copied =
        table.markCopies ? "NAME || '/" + b + "', " + (table.cityColumn ? "CITY, " : "") +
                               "AMOUNT + " + b + ", CREATED + " + std::to_string(block % 3000)
                         : std::string("NAME, ") + (table.cityColumn ? "CITY, " : "") +
                               "AMOUNT, CREATED";
    s->execute("INSERT INTO BIG SELECT ID + " + std::to_string(block * base) + ", " + copied +
               ", NOTE FROM BIG WHERE ID < " + std::to_string(take));
  }
  std::printf("made %s with %d rows in %.1f s\n", path.c_str(), rows, t.elapsed() / 1000.0);
}

QString signOnString(const std::string& user, const std::string& password,
                     const std::string& path) {
  return QStringLiteral("Provider=MSDAORA.1;Password=") + QString::fromStdString(password) +
         QStringLiteral(";User ID=") + QString::fromStdString(user) +
         QStringLiteral(";Data Source=") + QString::fromStdString(path);
}

}  // namespace benchsupport
