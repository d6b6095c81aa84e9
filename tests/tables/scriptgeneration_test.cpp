// "Create Sql" and "Create Sql for all tables" on a real database: the whole saved files, the
// object list's filter, the progress dialog's Cancel, and a failing query.
#include "tables/scriptgeneration.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <functional>

#include "access/access.h"
#include "tables/commands.h"
#include "tests/tables/tablesfixture.h"

namespace {

// Presses Cancel on a progress dialog as soon as it shows, without waiting for the event loop.
class CancelOnShow : public QObject {
 public:
  explicit CancelOnShow(std::function<void(QProgressDialog*)> seen) : seen_(std::move(seen)) {
    qApp->installEventFilter(this);
  }
  ~CancelOnShow() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* progress = qobject_cast<QProgressDialog*>(watched);
          progress && !progress->wasCanceled()) {
        seen_(progress);
        progress->cancel();
      }
    }
    return false;
  }

 private:
  std::function<void(QProgressDialog*)> seen_;
};

class ScriptTest : public tablestest::TablesFixture {
 protected:
  // Answers the save dialog with `name` and filter 3 and returns the file's bytes.
  QByteArray saved(const std::function<void()>& run, const QString& name = "out.sql") {
    prompts->saves.append(std::make_pair(path(name), 3));
    run();
    return readAll(path(name));
  }
};

const std::initializer_list<std::string> kOrders = {
    "CREATE TABLE ORDERS (ORDER_ID NUMBER(10) NOT NULL, CUSTOMER VARCHAR2(60), "
    "CONSTRAINT PK_ORDERS PRIMARY KEY (ORDER_ID))",
    "CREATE TABLE ORDER_LINE (ORDER_ID NUMBER(10) NOT NULL, LINE_NO NUMBER(4) NOT NULL, "
    "NOTE VARCHAR2(40), CONSTRAINT PK_ORDER_LINE PRIMARY KEY (ORDER_ID, LINE_NO), "
    "CONSTRAINT FK_LINE_ORDER FOREIGN KEY (ORDER_ID) REFERENCES ORDERS (ORDER_ID))"};

const char kOrderLineScript[] =
    "Create Table ORDER_LINE\r\n"
    "(\r\n"
    " ORDER_ID NUMBER (10 ,0) NOT NULL,\r\n"
    " LINE_NO NUMBER (4 ,0) NOT NULL,\r\n"
    " NOTE VARCHAR2 (40) NULL\r\n"
    ",CONSTRAINT \"FK_LINE_ORDER\" FOREIGN KEY (ORDER_ID) REFERENCES  ORDERS(ORDER_ID)\r\n"
    ",CONSTRAINT \"PK_ORDER_LINE\" Primary Key ( ORDER_ID, LINE_NO)\r\n"
    ")\r\n";

const char kOrdersScript[] =
    "Create Table ORDERS\r\n"
    "(\r\n"
    " ORDER_ID NUMBER (10 ,0) NOT NULL,\r\n"
    " CUSTOMER VARCHAR2 (60) NULL\r\n"
    ",CONSTRAINT \"PK_ORDERS\" Primary Key ( ORDER_ID)\r\n"
    ")\r\n";

}  // namespace

TEST_F(ScriptTest, WorkedExampleForTheCurrentTable) {
  start(kOrders);
  select("ORDER_LINE");
  const QByteArray file = saved([&] { tables::createSql(*main); });
  EXPECT_EQ(file.toStdString(), std::string(kOrderLineScript) + "\r\n");
  // The list shows all tables again, unfiltered.
  EXPECT_FALSE(main->objectList().filtered());
  EXPECT_EQ(main->objectList().recordCount(), 2);
  EXPECT_EQ(main->textBuffer().toStdString(), std::string(kOrderLineScript) + "\r\n");
}

TEST_F(ScriptTest, AllTablesInListOrder) {
  start(kOrders);
  const QByteArray file = saved([&] { tables::createSqlForAllTables(*main); });
  // The list is ordered by tablespace and name: ORDERS, then ORDER_LINE.
  EXPECT_EQ(file.toStdString(), std::string(kOrdersScript) + kOrderLineScript + "\r\n");
  EXPECT_FALSE(main->objectList().filtered());
}

TEST_F(ScriptTest, EmptyListSavesASingleLineEnd) {
  start();
  EXPECT_EQ(saved([&] { tables::createSql(*main); }), QByteArray("\r\n"));
  EXPECT_EQ(saved([&] { tables::createSqlForAllTables(*main); }, "all.sql"), QByteArray("\r\n"));
}

TEST_F(ScriptTest, KeysAndTypes) {
  start(
      {"CREATE TABLE P2 (A NUMBER(5) NOT NULL, B VARCHAR2(3) NOT NULL, "
       "CONSTRAINT PK_P2 PRIMARY KEY (A, B))",
       "CREATE TABLE PLAIN (N NUMBER, I INTEGER NOT NULL, D DATE, C CLOB, "
       "S NUMBER(8,2), F FLOAT, NV NVARCHAR2(10))",
       "CREATE TABLE ONLY_FK (X NUMBER(5), Y VARCHAR2(3), "
       "CONSTRAINT FK_TWO FOREIGN KEY (X, Y) REFERENCES P2 (A, B))"});
  const QByteArray file = saved([&] { tables::createSqlForAllTables(*main); });
  EXPECT_EQ(file.toStdString(),
            "Create Table ONLY_FK\r\n(\r\n"
            " X NUMBER (5 ,0) NULL,\r\n"
            " Y VARCHAR2 (3) NULL\r\n"
            ",CONSTRAINT \"FK_TWO\" FOREIGN KEY (X, Y) REFERENCES  P2(A, B)\r\n"
            ")\r\n"
            "Create Table P2\r\n(\r\n"
            " A NUMBER (5 ,0) NOT NULL,\r\n"
            " B VARCHAR2 (3) NOT NULL\r\n"
            ",CONSTRAINT \"PK_P2\" Primary Key ( A, B)\r\n"
            ")\r\n"
            "Create Table PLAIN\r\n(\r\n"
            " N NUMBER NULL,\r\n"
            " I INTEGER NOT NULL,\r\n"
            " D DATE NULL,\r\n"
            " C CLOB NULL,\r\n"
            " S NUMBER (8 ,2) NULL,\r\n"
            " F FLOAT (126) NULL,\r\n"
            " NV NVARCHAR2 (10) NULL\r\n"
            ")\r\n"
            "\r\n");
}

TEST_F(ScriptTest, QuoteInTableNameDoubledInQueriesAndFilter) {
  start(
      {"CREATE TABLE \"O'HARA\" (ID NUMBER(3) NOT NULL, CONSTRAINT \"PK_O'HARA\" PRIMARY KEY "
       "(ID))",
       "CREATE TABLE OTHER (X DATE)"});
  select("O'HARA");
  const QByteArray file = saved([&] { tables::createSql(*main); });
  EXPECT_EQ(file.toStdString(),
            "Create Table O'HARA\r\n(\r\n ID NUMBER (3 ,0) NOT NULL\r\n"
            ",CONSTRAINT \"PK_O'HARA\" Primary Key ( ID)\r\n)\r\n\r\n");
  EXPECT_FALSE(main->objectList().filtered());
  EXPECT_EQ(main->objectList().recordCount(), 2);
}

TEST_F(ScriptTest, CancelledSaveWritesNothingAndKeepsTheBuffer) {
  start(kOrders);
  select("ORDERS");
  prompts->saves.append(std::nullopt);
  tables::createSql(*main);
  EXPECT_EQ(main->textBuffer().toStdString(), std::string(kOrdersScript) + "\r\n");
  EXPECT_TRUE(QDir(files.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ScriptTest, OtherPagesSaveAnEmptyScript) {
  start(kOrders);
  main->setObjectKind(statements::ObjectKind::Sequences);
  main->readList(statements::ObjectKind::Sequences);
  EXPECT_EQ(saved([&] { tables::createSqlForAllTables(*main); }), QByteArray("\r\n"));
}

TEST_F(ScriptTest, AFailingQueryLeavesTheListUnfilteredAndSavesNothing) {
  start(kOrders);
  // The list reads over the open session; the script's data sets over one that is closed.
  struct ClosedSession : testsupport::TestMain {
    using testsupport::TestMain::TestMain;
    dbaccess::Connection closed;
    dbaccess::Connection& connection() override { return closed; }
  } broken(db);
  broken.setObjectKind(statements::ObjectKind::Tables);
  broken.readList(statements::ObjectKind::Tables);
  ASSERT_TRUE(broken.objectList().locate("TABLE_NAME", "ORDERS", false));
  EXPECT_THROW(tables::createSql(broken), dbaccess::DbError);
  EXPECT_FALSE(broken.objectList().filtered());
  EXPECT_EQ(broken.objectList().recordCount(), 2);
  EXPECT_TRUE(prompts->calls.isEmpty());
  EXPECT_EQ(broken.textBuffer(), QString());
}

TEST_F(ScriptTest, ProgressCancelWritesNothingAndLeavesTheListUnfiltered) {
  std::vector<std::string> statements;
  start();
  for (int i = 0; i < 40; ++i)
    db.run({"CREATE TABLE T" + std::to_string(100 + i) +
            " (ID NUMBER(5) PRIMARY KEY, V "
            "VARCHAR2(10))"});
  main->readList(statements::ObjectKind::Tables);
  main->addToTextBuffer("before");
  // The run takes a few milliseconds, less than a polling prompt waits: Cancel is pressed the
  // moment the dialog shows.
  bool sawProgress = false;
  CancelOnShow cancelOnShow([&](QProgressDialog* progress) {
    sawProgress = true;
    EXPECT_EQ(progress->maximum(), 40);
  });
  EXPECT_FALSE(tables::generateTableScript(*main, QString(), 0));
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(prompts->calls.isEmpty());  // no save dialog
  EXPECT_EQ(main->textBuffer(), QStringLiteral("before\r\n"));
  EXPECT_FALSE(main->objectList().filtered());
  EXPECT_EQ(main->objectList().recordCount(), 40);
}

// Over all tables the rows of every table are read at once; each table's part of the script must
// be what "Create Sql" writes for that table alone, byte for byte, whatever the shapes of its
// keys and names.
TEST_F(ScriptTest, AllTablesIsEachTableScriptedAlone) {
  start(
      {"CREATE TABLE P2 (A NUMBER(5) NOT NULL, B VARCHAR2(3) NOT NULL, C DATE, "
       "CONSTRAINT PK_P2 PRIMARY KEY (B, A), CONSTRAINT UK_P2 UNIQUE (C))",
       "CREATE TABLE \"lower\" (\"id\" NUMBER(4) PRIMARY KEY, \"Name\" NVARCHAR2(12), "
       "N NUMBER(*,2), I INTEGER, TS TIMESTAMP(3), FL CHAR(1) NOT NULL)",
       "CREATE TABLE \"O'HARA\" (ID NUMBER(3) NOT NULL, CONSTRAINT \"PK_O'HARA\" PRIMARY KEY "
       "(ID))",
       "CREATE TABLE TWO_KEYS (X NUMBER(5), Y VARCHAR2(3), Z NUMBER(3), W DATE, S NUMBER(4), "
       "S2 NUMBER(4), CONSTRAINT PK_TWO PRIMARY KEY (S2), "
       "CONSTRAINT FK_Z FOREIGN KEY (Y, X) REFERENCES P2 (B, A), "
       "CONSTRAINT \"FK_a\" FOREIGN KEY (Z) REFERENCES \"O'HARA\" (ID), "
       "CONSTRAINT FK_UNIQUE FOREIGN KEY (W) REFERENCES P2 (C), "
       "CONSTRAINT FK_SELF FOREIGN KEY (S) REFERENCES TWO_KEYS (S2))",
       "CREATE TABLE PLAIN (V VARCHAR2(10))", "CREATE TABLE \"plain\" (V VARCHAR2(20) NOT NULL)",
       "CREATE VIEW PLAIN_VIEW AS SELECT V FROM PLAIN"});
  dbaccess::DataSet& list = main->objectList();
  const int count = list.recordCount();
  ASSERT_EQ(count, 6);

  std::string alone;
  for (int row = 0; row < count; ++row) {
    list.setCurrentRow(row);
    const QString name = main->currentField(QStringLiteral("TABLE_NAME"));
    const QByteArray file =
        saved([&] { tables::createSql(*main); }, QStringLiteral("t%1.sql").arg(row));
    ASSERT_TRUE(file.endsWith("\r\n)\r\n\r\n")) << name.toStdString() << file.toStdString();
    alone += file.chopped(2).toStdString();
  }
  EXPECT_NE(alone.find(",CONSTRAINT \"FK_Z\" FOREIGN KEY (Y, X) REFERENCES  P2(B, A)\r\n"
                       ",CONSTRAINT \"FK_a\" FOREIGN KEY (Z) REFERENCES  O'HARA(ID)\r\n"),
            std::string::npos)
      << alone;

  list.setCurrentRow(2);
  const QByteArray all = saved([&] { tables::createSqlForAllTables(*main); }, "all.sql");
  EXPECT_EQ(all.toStdString(), alone + "\r\n");
  // The list is left on its last row, as stepping through it to its end leaves it.
  EXPECT_EQ(list.recNo(), count);
  EXPECT_TRUE(list.eof());
  EXPECT_FALSE(list.filtered());
}
