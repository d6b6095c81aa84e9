// The windows over ODBC: sign-on through the real login dialog to a real PostgreSQL server
// (through psqlODBC, with the dictionary views of tests/support/pg_dictionary.sql), the Tables
// page, the columns viewer, and rows edited, inserted and deleted in the data viewer, each read
// back through the server on a connection of its own.
#include "tests/app/signonfixture.h"

#include <QTableView>

#include "dataview/datagrid.h"
#include "dataview/datagridmodel.h"
#include "dataview/viewdata.h"
#include "mainwindow/mainform.h"
#include "statements/liststatements.h"
#include "tables/edittablefields.h"
#include "tests/support/pgserver.h"

namespace {

using testsupport::PgServer;

class OdbcWindows : public testsupport::SignOnTest {
 protected:
  void SetUp() override {
    QString reason;
    server = PgServer::instance(&reason);
    if (!server) GTEST_SKIP() << reason.toStdString();
    server->adminSql("DROP SCHEMA \"SCOTT\" CASCADE; CREATE SCHEMA \"SCOTT\" AUTHORIZATION \"SCOTT\"");
    server->scottSql(
        "CREATE TABLE DEPT (DEPTNO NUMERIC(2) PRIMARY KEY, DNAME VARCHAR(14));"
        "CREATE TABLE EMP (EMPNO NUMERIC(4) PRIMARY KEY, ENAME VARCHAR(10) NOT NULL, "
        "  SAL NUMERIC(7,2), HIREDATE TIMESTAMP, DEPTNO NUMERIC(2) REFERENCES DEPT);"
        "INSERT INTO DEPT VALUES (10, 'ACCOUNTING'), (20, 'RESEARCH');"
        "INSERT INTO EMP VALUES (7369, 'SMITH', 800, '1980-12-17', 20),"
        "  (7499, 'ALLEN', 1600, '1981-02-20', 10), (7521, 'WARD', 1250, NULL, 10)");
  }

  // A column of a query as text, read through the server on a connection of its own.
  QStringList column(const QString& sql) {
    dbaccess::Connection c;
    c.setConnectionString(PgServer::signOnString("SCOTT", "TIGER", "odbc:" + server->dsn()));
    c.open();
    dbaccess::DataSet ds(c);
    ds.setCommandText(sql);
    ds.open();
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.field(0).asString();
    return out;
  }

  PgServer* server = nullptr;
};

TEST_F(OdbcWindows, SignOnWithADataSourceListsTheServersTables) {
  start({{"scott", "tiger", "odbc:" + server->dsn()}});
  EXPECT_TRUE(prompts->calls.isEmpty()) << prompts->messages().join('|').toStdString();
  ASSERT_TRUE(dataModule->connection().isOpen());
  EXPECT_EQ(main->windowTitle(), "Quandrel 1.0  | User : SCOTT");
  EXPECT_FALSE(dataModule->connection().connectionString().contains("TIGER"));
  EXPECT_EQ(list().commandText(), statements::listStatement(statements::ObjectKind::Tables));
  QStringList tables;
  for (list().first(); !list().eof(); list().next())
    tables << list().fieldByName("TABLE_NAME").asString();
  EXPECT_EQ(tables, (QStringList{"DEPT", "EMP"}));
}

TEST_F(OdbcWindows, SignOnWithADriverStringAndTheColumnsViewer) {
  start({{"scott", "tiger", server->driverString()}});
  ASSERT_TRUE(dataModule->connection().isOpen());
  tables::TEditTableFields win(dataModule->connection(), dataModule->signedOnUser(), main.get());
  win.load("EMP");
  win.show();
  QApplication::processEvents();
  QStringList rows;
  for (int r = 0; r < win.model()->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < 6; ++c) cells << win.model()->index(r, c).data().toString();
    rows << cells.join('|');
  }
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"1|EMPNO|NUMBER|4|0|N", "2|ENAME|VARCHAR2|10||N",
                               "3|SAL|NUMBER|7|2|Y", "4|HIREDATE|DATE|22||Y",
                               "5|DEPTNO|NUMBER|2|0|Y"}));
}

TEST_F(OdbcWindows, RowsEditedInsertedAndDeletedInTheDataViewer) {
  start({{"scott", "tiger", "odbc:" + server->dsn()}});
  ASSERT_TRUE(dataModule->connection().isOpen());
  dataview::TViewdata v(dataModule->connection(), main.get());
  v.ViewedTableName = "EMP";
  v.show();
  QApplication::processEvents();
  auto* grid = v.DBGrid1;
  auto* model = v.DataSource1;
  ASSERT_EQ(model->rowCount(), 3);
  const int kName = 1, kSal = 2, kDate = 3;

  // Edit: the row is written when the grid leaves it.
  grid->setFocus();
  grid->setCurrentIndex(model->index(0, kName));
  EXPECT_TRUE(model->setData(model->index(0, kName), QStringLiteral("SMYTHE")));
  EXPECT_TRUE(model->setData(model->index(0, kSal), QStringLiteral("812.5")));
  EXPECT_EQ(column("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), QStringList{"SMITH"});
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(column("SELECT ENAME || ' ' || SAL FROM EMP WHERE EMPNO = 7369"),
            QStringList{"SMYTHE 812.50"});
  EXPECT_EQ(model->index(0, kSal).data().toString(), "812.50");  // read back as stored

  // Insert at the end.
  grid->setCurrentIndex(model->index(2, 0));
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(model->rowCount(), 4);
  EXPECT_TRUE(model->setData(model->index(3, 0), QStringLiteral("7900")));
  EXPECT_TRUE(model->setData(model->index(3, kName), QStringLiteral("JAMES")));
  EXPECT_TRUE(model->setData(model->index(3, kDate), QStringLiteral("1981-12-03 10:30:00")));
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(column("SELECT ENAME || ' ' || HIREDATE FROM EMP WHERE EMPNO = 7900"),
            QStringList{"JAMES 1981-12-03 10:30:00"});

  // Delete, asked first.
  grid->setCurrentIndex(model->index(1, 0));
  prompts->answers << QMessageBox::Ok;
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(column("SELECT EMPNO FROM EMP ORDER BY EMPNO"),
            (QStringList{"7369", "7521", "7900"}));

  // A value the server refuses: its message, and the row stays in edit with the user's value.
  grid->setCurrentIndex(model->index(0, kName));
  EXPECT_TRUE(model->setData(model->index(0, kName), QStringLiteral("FAR TOO LONG A NAME")));
  prompts->answers << QMessageBox::Ok;
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_FALSE(prompts->calls.isEmpty());
  EXPECT_TRUE(prompts->calls.last().text.contains("value too long for type character varying(10)"))
      << prompts->calls.last().text.toStdString();
  EXPECT_TRUE(model->editing());
  EXPECT_EQ(model->index(0, kName).data().toString(), "FAR TOO LONG A NAME");
  EXPECT_EQ(column("SELECT ENAME FROM EMP WHERE EMPNO = 7369"), QStringList{"SMYTHE"});
}

// The lists of the other pages, read by the real page change through the server's dictionary
// views, and their Drop commands (the question answered Yes) sent to the server.
TEST_F(OdbcWindows, EveryPageListsTheServersObjectsAndItsDropCommandsReachTheServer) {
  server->scottSql(
      "CREATE SEQUENCE ORDER_SEQ START WITH 10 INCREMENT BY 5;"
      "CREATE SEQUENCE TICKET_SEQ;"
      "CREATE VIEW RICH AS SELECT ENAME, SAL FROM EMP WHERE SAL > 1000;"
      "CREATE INDEX IX_EMP_NAME ON EMP (ENAME, SAL);"
      "ALTER TABLE EMP ADD CONSTRAINT CK_SAL CHECK (SAL > 0)");
  start({{"scott", "tiger", "odbc:" + server->dsn()}});
  ASSERT_TRUE(dataModule->connection().isOpen());
  auto names = [&](statements::ObjectKind kind) {
    main->JvOutlookBar1PageChange(statements::pageOfKind(kind));
    EXPECT_EQ(list().commandText(), statements::listStatement(kind));
    QStringList out;
    for (list().first(); !list().eof(); list().next())
      out << list().fieldByName(statements::listNameField(kind)).asString();
    return out;
  };
  using statements::ObjectKind;
  EXPECT_EQ(names(ObjectKind::Sequences), (QStringList{"ORDER_SEQ", "TICKET_SEQ"}));
  list().first();
  EXPECT_EQ(list().fieldByName("INCREMENT_BY").asString(), "5");
  EXPECT_EQ(list().fieldByName("LAST_NUMBER").asString(), "10");
  EXPECT_EQ(names(ObjectKind::Views), QStringList{"RICH"});
  EXPECT_EQ(names(ObjectKind::Indexes), (QStringList{"DEPT_PKEY", "EMP_PKEY", "IX_EMP_NAME"}));
  EXPECT_EQ(names(ObjectKind::Constraints),
            (QStringList{"DEPT_PKEY", "CK_SAL", "EMP_DEPTNO_FKEY", "EMP_PKEY"}));
  EXPECT_EQ(names(ObjectKind::Procedures), QStringList{});
  EXPECT_TRUE(prompts->calls.isEmpty()) << prompts->messages().join('|').toStdString();

  // Drop Sequence, Drop View, Drop Index on the current row, each asked first.
  struct Drop {
    ObjectKind kind;
    QString name;
    void (mainwindow::TMainForm::*button)();
    QString gone;  // a query that counts the object on the server
  } drops[] = {
      {ObjectKind::Sequences, "TICKET_SEQ", &mainwindow::TMainForm::JvOutlookBar1Pages1Buttons1Click,
       "SELECT COUNT(*) FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'TICKET_SEQ'"},
      {ObjectKind::Views, "RICH", &mainwindow::TMainForm::JvOutlookBar1Pages3Buttons1Click,
       "SELECT COUNT(*) FROM USER_VIEWS WHERE VIEW_NAME = 'RICH'"},
      {ObjectKind::Indexes, "IX_EMP_NAME", &mainwindow::TMainForm::JvOutlookBar1Pages4Buttons1Click,
       "SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'IX_EMP_NAME'"},
  };
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.name.toStdString());
    names(d.kind);
    ASSERT_TRUE(list().locate(statements::listNameField(d.kind), d.name, false));
    prompts->calls.clear();
    prompts->answers << QMessageBox::Yes;
    (main.get()->*d.button)();
    ASSERT_EQ(prompts->calls.size(), 1) << prompts->messages().join('|').toStdString();
    EXPECT_EQ(column(d.gone), QStringList{"0"});
    QStringList left;
    for (list().first(); !list().eof(); list().next())
      left << list().fieldByName(statements::listNameField(d.kind)).asString();
    EXPECT_FALSE(left.contains(d.name)) << left.join(',').toStdString();
  }
}

TEST_F(OdbcWindows, WrongPasswordAndUnreachableServerWarnAndAskAgain) {
  prompts->answers << QMessageBox::Yes << QMessageBox::Yes;
  start({{"scott", "wrong", "odbc:" + server->dsn()},
         {"scott", "tiger",
          "Driver={PostgreSQL Unicode};Servername=" + server->socketDir() +
              "/nowhere;Port=5432;Database=quandrel"},
         testsupport::LoginAnswer::Exit()});
  EXPECT_EQ(login.shown, 3);
  EXPECT_EQ(prompts->messages(),
            (QStringList{"Invalid Username/password", "Invalid Username/password"}));
  EXPECT_TRUE(dataModule->signOnLeft());
  EXPECT_FALSE(dataModule->connection().isOpen());
}

}  // namespace
