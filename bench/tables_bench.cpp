// "Create Sql for all tables" in the main window over schemas of 1,000 and 2,000 tables (8
// columns, a primary key and a foreign key each), beside hand-written SQLite queries reading the
// same dictionary rows from the catalog of the same file in the same run. A plain Qt program
// printing its figures; run it on demand in a Release build:
//
//   QT_QPA_PLATFORM=offscreen build-release/bench/tables_bench [sizes, default 1000,2000]
//
// QUANDREL_BENCH_DIR=DIR keeps the databases there (tables-N.qdb) for later runs (building a
// schema through the engine takes a while). QUANDREL_BENCH_RUNS sets the runs of each figure (the
// median is printed; default 3). QUANDREL_BENCH_CLI=1 adds quandrel-sql sending the per-table
// dictionary statements (four a table) that one table's "Create Sql" sends.
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "access/access.h"
#include "app/datamodule.h"
#include "app/userlogin.h"
#include "engine/engine.h"
#include "mainwindow/mainform.h"
#include "statements/liststatements.h"
#include "tables/commands.h"
#include "tables/tablescript.h"
#include "widgets/prompts.h"

namespace {

const char kUser[] = "BENCH";
const char kPassword[] = "BENCH";  // the login dialog signs on with the password upper-cased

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
    saveAt = clock ? clock->nsecsElapsed() / 1e6 : 0;
    request.fileName = file_;
    request.filterIndex = 3;
    return true;
  }
  void beep() override {}

  const QElapsedTimer* clock = nullptr;
  double saveAt = 0;  // ms from the click to the save dialog

 private:
  QString file_;
};

// Notes when the progress dialog of the run first shows.
class ProgressWatch : public QObject {
 public:
  const QElapsedTimer* clock = nullptr;
  double shownAt = -1;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && shownAt < 0 && qobject_cast<QProgressDialog*>(o) && clock)
      shownAt = clock->nsecsElapsed() / 1e6;
    return false;
  }
};

QString tableName(int i) { return QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0')); }

void buildSchema(const std::string& path, int tables) {
  QElapsedTimer clock;
  clock.start();
  engine::createDatabase(path, "manager");
  engine::Session::connect(path, "SYSTEM", "manager")
      ->execute(std::string("CREATE USER ") + kUser + " IDENTIFIED BY \"" + kPassword + "\"");
  auto s = engine::Session::connect(path, kUser, kPassword);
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
  std::fprintf(stderr, "schema of %d tables built in %.1f s\n", tables, clock.elapsed() / 1000.0);
}

int runs() {
  const int n = qEnvironmentVariableIntValue("QUANDREL_BENCH_RUNS");
  return n > 0 ? n : 3;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Rows of a plain SQLite query, every value read as text (as a reader of the rows would).
size_t sqliteRows(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    return 0;
  }
  size_t rows = 0, bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
      sqlite3_column_text(st, c);
      bytes += size_t(sqlite3_column_bytes(st, c));
    }
  }
  sqlite3_finalize(st);
  static volatile size_t sink = 0;
  sink = sink + bytes;
  return rows;
}

// The dictionary rows the script of all tables reads, written by hand against the engine's
// catalog: the columns, the primary keys, the index columns, the foreign-key columns and the
// columns of the referenced keys, each with the same rows as the statement the command sends.
const char* const kCatalogQueries[] = {
    "SELECT o.name, c.column_id, c.name, c.data_type, COALESCE(c.data_precision, c.data_length), "
    "lower(c.data_scale), c.nullable, c.data_precision, c.char_length FROM q_columns c JOIN "
    "q_objects o ON o.obj_id = c.obj_id WHERE o.owner = 'BENCH' AND o.type = 'TABLE' "
    "ORDER BY o.name, c.column_id",
    "SELECT t.name, k.name, i.name FROM q_constraints k JOIN q_objects t ON t.obj_id = "
    "k.table_obj LEFT JOIN q_objects i ON i.obj_id = k.index_obj WHERE k.owner = 'BENCH' AND "
    "k.type = 'P' ORDER BY t.name",
    "SELECT o.name, c.name FROM q_ind_columns ic JOIN q_indexes x ON x.obj_id = ic.obj_id JOIN "
    "q_objects o ON o.obj_id = ic.obj_id JOIN q_columns c ON c.obj_id = x.table_obj AND "
    "c.column_id = ic.column_id WHERE o.owner = 'BENCH' ORDER BY o.name, ic.position",
    "SELECT t.name, i.name, c.name, r.name, k.name FROM q_constraints k JOIN q_objects t ON "
    "t.obj_id = k.table_obj LEFT JOIN q_objects i ON i.obj_id = k.index_obj LEFT JOIN "
    "q_constraints r ON r.cons_id = k.r_cons_id JOIN q_cons_columns cc ON cc.cons_id = k.cons_id "
    "JOIN q_columns c ON c.obj_id = k.table_obj AND c.column_id = cc.column_id WHERE k.owner = "
    "'BENCH' AND k.type = 'R' ORDER BY t.name, k.name, cc.position",
    "SELECT k.name, t.name, c.name FROM q_constraints k JOIN q_objects t ON t.obj_id = "
    "k.table_obj JOIN q_cons_columns cc ON cc.cons_id = k.cons_id JOIN q_columns c ON c.obj_id = "
    "k.table_obj AND c.column_id = cc.column_id WHERE k.owner = 'BENCH' AND k.cons_id IN (SELECT "
    "r_cons_id FROM q_constraints WHERE owner = 'BENCH' AND type = 'R') ORDER BY k.name, "
    "cc.position",
};

// The same reads through the engine, as the command sends them.
QStringList engineQueries() {
  return {tables::allScriptColumnsQuery(QString::fromLatin1(kUser)), tables::allPrimaryKeysQuery(),
          tables::allIndexColumnsQuery(), tables::allForeignKeyColumnsQuery(),
          tables::allConstraintColumnsQuery()};
}

struct Figures {
  double scriptMs = 0, saveAtMs = 0, progressAtMs = -1, catalogMs = 0, engineMs = 0, cliMs = -1;
  qint64 bytes = 0;
};

Figures measure(const QString& path, int tables, const QString& out) {
  Figures f;
  const int n = runs();

  // The command in the main window, signed on as a user does, the Tables page showing.
  SaveTo prompts(out);
  widgets::setPrompts(&prompts);
  app::TUserLogin::whenShown() = [&](app::TUserLogin* d) {
    QTest::keyClicks(d->Edit1, QString::fromLatin1(kUser));
    QTest::keyClicks(d->Edit2, QString::fromLatin1(kPassword));
    QTest::keyClicks(d->Edit3, path);
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  };
  auto main = std::make_unique<mainwindow::TMainForm>();
  auto module = std::make_unique<app::TDataModule1>(main.get());
  main->setDataModule(module.get());
  main->showMaximized();
  QApplication::processEvents();
  app::TUserLogin::whenShown() = nullptr;
  if (main->objectList().recordCount() != tables)
    std::fprintf(stderr, "the table list holds %d rows\n", main->objectList().recordCount());

  ProgressWatch watch;
  qApp->installEventFilter(&watch);
  std::vector<double> script, saveAt, progressAt;
  for (int r = 0; r < n; ++r) {
    main->objectList().first();
    QApplication::processEvents();
    QElapsedTimer clock;
    prompts.clock = &clock;
    watch.clock = &clock;
    watch.shownAt = -1;
    clock.start();
    tables::createSqlForAllTables(*main);
    script.push_back(clock.nsecsElapsed() / 1e6);
    saveAt.push_back(prompts.saveAt);
    progressAt.push_back(watch.shownAt);
    QApplication::processEvents();
  }
  qApp->removeEventFilter(&watch);
  widgets::setPrompts(nullptr);
  f.scriptMs = median(script);
  f.saveAtMs = median(saveAt);
  f.progressAtMs = median(progressAt);
  f.bytes = QFile(out).size();
  main->close();
  module.reset();
  main.reset();

  // The same rows by hand from the catalog, on a plain SQLite connection to the same file.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.toLocal8Bit().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqliteRows(db, "SELECT 1 FROM sqlite_schema LIMIT 1");  // the schema read outside the timing
  std::vector<double> catalog;
  for (int r = 0; r < n; ++r) {
    QElapsedTimer clock;
    clock.start();
    for (const char* q : kCatalogQueries) sqliteRows(db, q);
    catalog.push_back(clock.nsecsElapsed() / 1e6);
  }
  f.catalogMs = median(catalog);

  // The command's statements alone, through the access layer (engine share of the run).
  {
    dbaccess::Connection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=MSDAORA.1;Password=%1;User ID=%2;Data Source=")
            .arg(QString::fromLatin1(kPassword), QString::fromLatin1(kUser)) +
        path);
    connection.open();
    const QStringList statements = engineQueries();
    for (int i = 0; i < statements.size(); ++i) {  // each statement's rows beside the catalog's
      dbaccess::DataSet ds(connection);
      ds.setCommandText(statements[i]);
      ds.open();
      const size_t a = size_t(ds.recordCount()), b = sqliteRows(db, kCatalogQueries[i]);
      if (a != b) std::fprintf(stderr, "statement %d: %zu rows, catalog query %zu\n", i, a, b);
    }
    std::vector<double> engineRuns;
    for (int r = 0; r < n; ++r) {
      QElapsedTimer clock;
      clock.start();
      for (const QString& sql : statements) {
        dbaccess::DataSet ds(connection);
        ds.setCommandText(sql);
        ds.open();
        ds.fetchAll();
      }
      engineRuns.push_back(clock.nsecsElapsed() / 1e6);
    }
    f.engineMs = median(engineRuns);
  }
  sqlite3_close(db);

  if (qEnvironmentVariableIntValue("QUANDREL_BENCH_CLI") == 1) {
    // The per-table statements that "Create Sql" sends for one table, for every table.
    QTemporaryDir dir;
    const QString sqlFile = dir.path() + QStringLiteral("/queries.sql");
    {
      QFile file(sqlFile);
      if (!file.open(QIODevice::WriteOnly)) return f;
      QTextStream ts(&file);
      ts << statements::listStatement(statements::ObjectKind::Tables) << ";\n";
      for (int i = 1; i <= tables; ++i) {
        const QString t = tableName(i);
        ts << tables::primaryKeyColumnQuery(t) << ";\n"
           << tables::foreignKeyColumnQuery(t) << ";\n"
           << tables::scriptColumnQuery(t, QString::fromLatin1(kUser)) << ";\n"
           << tables::referencedColumnQuery(QStringLiteral("PK_") +
                                            tableName(i == 1 ? 1 : i - 1))
           << ";\n";
      }
    }
    QProcess sql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUANDREL_PASSWORD"), QString::fromLatin1(kPassword));
    sql.setProcessEnvironment(env);
    sql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    sql.start(QStringLiteral(QUANDREL_SQL_PATH),
              {QStringLiteral("--database"), path, QStringLiteral("--user"),
               QString::fromLatin1(kUser), QStringLiteral("--csv"), sqlFile});
    sql.waitForFinished(-1);
    f.cliMs = clock.nsecsElapsed() / 1e6;
    if (sql.exitCode() != 0)
      std::fprintf(stderr, "quandrel-sql failed: %s\n", sql.readAllStandardError().constData());
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  std::vector<int> sizes;
  for (const QString& s : QString::fromLocal8Bit(argc > 1 ? argv[1] : "1000,2000")
                              .split(QLatin1Char(','), Qt::SkipEmptyParts))
    sizes.push_back(s.toInt());

  QTemporaryDir scratch;
  const QString keep = qEnvironmentVariable("QUANDREL_BENCH_DIR");
  const QString dir = keep.isEmpty() ? scratch.path() : keep;
  QDir().mkpath(dir);

  std::printf("%-7s %12s %12s %12s %14s %12s %8s %16s\n", "tables", "script ms", "to save ms",
              "progress ms", "5 statements", "SQLite ms", "ratio", "per-table cli ms");
  for (int tables : sizes) {
    const QString path = dir + QStringLiteral("/tables-%1.qdb").arg(tables);
    if (!QFileInfo::exists(path)) buildSchema(path.toStdString(), tables);
    const Figures f = measure(path, tables, scratch.path() + QStringLiteral("/all.sql"));
    char progress[32];
    if (f.progressAtMs < 0)
      std::snprintf(progress, sizeof progress, "not shown");
    else
      std::snprintf(progress, sizeof progress, "%.1f", f.progressAtMs);
    std::printf("%-7d %12.1f %12.1f %12s %14.1f %12.1f %8.2f %16.1f\n", tables, f.scriptMs,
                f.saveAtMs, progress, f.engineMs, f.catalogMs,
                f.catalogMs > 0 ? f.scriptMs / f.catalogMs : 0.0, f.cliMs);
    std::fprintf(stderr, "script of %d tables: %lld bytes\n", tables, f.bytes);
    std::fflush(stdout);
  }
  std::printf(
      "script ms: click to the script saved (median); to save ms: click to the save dialog;\n"
      "progress ms: when its dialog showed (it shows once a run passes 400 ms);\n"
      "5 statements: the command's dictionary statements alone through the access layer;\n"
      "SQLite ms: the same rows by hand from the catalog with sqlite3; ratio: script / SQLite.\n");
  return 0;
}
