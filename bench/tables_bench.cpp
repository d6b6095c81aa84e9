// "Create Sql for all tables" over a schema of 2,000 tables (8 columns, a primary key and a foreign
// key each), beside the time quandrel-sql takes to read the same dictionary rows. A plain Qt
// program printing its figures; run it on demand in a Release build:
//
//   QT_QPA_PLATFORM=offscreen build-release/bench/tables_bench [tables]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <string>

#include "access/access.h"
#include "engine/engine.h"
#include "statements/liststatements.h"
#include "tables/commands.h"
#include "tables/tablescript.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testmain.h"
#include "widgets/prompts.h"

namespace {

// The user of the benchmark: saves every script to one file and answers nothing else.
class SaveTo : public widgets::Prompts {
 public:
  explicit SaveTo(QString file) : file_(std::move(file)) {}
  QMessageBox::StandardButton message(QWidget*, const QString&, const QString& text, widgets::Icon,
                                      QMessageBox::StandardButtons) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return QMessageBox::Ok;
  }
  bool input(QWidget*, const QString&, const QString&, QString&) override { return false; }
  bool save(QWidget*, widgets::SaveRequest& request) override {
    request.fileName = file_;
    request.filterIndex = 3;
    return true;
  }
  void beep() override {}

 private:
  QString file_;
};

QString tableName(int i) { return QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0')); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int tables = argc > 1 ? std::atoi(argv[1]) : 2000;

  testsupport::TempDatabase db("BENCH", "bench");
  QElapsedTimer clock;
  clock.start();
  {
    auto s = db.session();
    for (int i = 1; i <= tables; ++i) {
      const QString t = tableName(i);
      const QString parent = tableName(i == 1 ? 1 : i - 1);
      const QString sql =
          QStringLiteral(
              "CREATE TABLE %1 (ID NUMBER(10) NOT NULL, PARENT_ID NUMBER(10), NAME VARCHAR2(40) "
              "NOT NULL, AMOUNT NUMBER(12,2), CREATED DATE, NOTE VARCHAR2(200), FLAG CHAR(1), "
              "QTY NUMBER(6), CONSTRAINT PK_%1 PRIMARY KEY (ID), CONSTRAINT FK_%1 FOREIGN KEY "
              "(PARENT_ID) REFERENCES %2 (ID))")
              .arg(t, parent);
      s->execute(sql.toStdString());
    }
  }
  std::fprintf(stderr, "schema of %d tables built in %.1f s\n", tables, clock.elapsed() / 1000.0);

  QTemporaryDir dir;
  const QString out = dir.path() + QStringLiteral("/all.sql");
  SaveTo prompts(out);
  widgets::setPrompts(&prompts);

  // The command as the Tables page runs it, from the list already read.
  testsupport::TestMain main(db);
  main.setObjectKind(statements::ObjectKind::Tables);
  main.readList(statements::ObjectKind::Tables);
  clock.restart();
  tables::createSqlForAllTables(main);
  const qint64 scriptMs = clock.elapsed();
  widgets::setPrompts(nullptr);
  const qint64 bytes = QFile(out).size();

  // The same dictionary statements through quandrel-sql, every row printed as CSV.
  const QString sqlFile = dir.path() + QStringLiteral("/queries.sql");
  {
    QFile f(sqlFile);
    f.open(QIODevice::WriteOnly);
    QTextStream ts(&f);
    ts << statements::listStatement(statements::ObjectKind::Tables) << ";\n";
    for (int i = 1; i <= tables; ++i) {
      const QString t = tableName(i);
      ts << tables::primaryKeyColumnQuery(t) << ";\n"
         << tables::foreignKeyColumnQuery(t) << ";\n"
         << tables::scriptColumnQuery(t, QStringLiteral("BENCH")) << ";\n"
         << tables::referencedColumnQuery(QStringLiteral("PK_") + tableName(i == 1 ? 1 : i - 1))
         << ";\n";
    }
  }
  QProcess sql;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUANDREL_PASSWORD"), QStringLiteral("bench"));
  sql.setProcessEnvironment(env);
  sql.setStandardOutputFile(QProcess::nullDevice());
  clock.restart();
  sql.start(QStringLiteral(QUANDREL_SQL_PATH),
            {QStringLiteral("--database"), db.qpath(), QStringLiteral("--user"),
             QStringLiteral("BENCH"), QStringLiteral("--csv"), sqlFile});
  sql.waitForFinished(-1);
  const qint64 cliMs = clock.elapsed();
  if (sql.exitCode() != 0)
    std::fprintf(stderr, "quandrel-sql failed: %s\n", sql.readAllStandardError().constData());

  std::printf("Create Sql for all tables, %d tables: %lld ms (%.2f ms a table), script %lld bytes\n",
              tables, scriptMs, double(scriptMs) / tables, bytes);
  std::printf("quandrel-sql reading the same dictionary rows (%d statements): %lld ms\n",
              1 + 4 * tables, cliMs);
  return 0;
}
