// The ODBC provider's sign-on and failures, against a real PostgreSQL server through psqlODBC.
#include <gtest/gtest.h>

#include "access/access.h"
#include "access/odbcprovider.h"
#include "access/providers.h"
#include "tests/support/pgserver.h"

namespace {

using testsupport::PgServer;

class Odbc : public ::testing::Test {
 protected:
  void SetUp() override {
    QString reason;
    server = PgServer::instance(&reason);
    if (!server) GTEST_SKIP() << reason.toStdString();
  }
  PgServer* server = nullptr;
};

TEST(OdbcText, DatabaseNamesAndQuoting) {
  struct Case {
    QString dataSource;
    QString odbc;  // empty: not an ODBC form
  } names[] = {
      {"odbc:ORCL", "DSN=ORCL"},
      {"ODBC:my source", "DSN=my source"},
      {"odbc:a;b", "DSN={a;b}"},
      {"DSN=prod;Timeout=5", "DSN=prod;Timeout=5"},
      {"Driver={Oracle 19 ODBC driver};DBQ=host:1521/svc", "Driver={Oracle 19 ODBC driver};DBQ=host:1521/svc"},
      {"driver=x", "driver=x"},
      {"ORCL", ""},
      {"host:1521/service", ""},
      {"/home/u/demo.qdb", ""},
  };
  for (const Case& c : names) EXPECT_EQ(dbaccess::odbcConnectionText(c.dataSource), c.odbc);
  struct Quote {
    QString value;
    QString quoted;
  } quotes[] = {
      {"TIGER", "TIGER"},
      {"a;b", "{a;b}"},
      {"x}y", "{x}}y}"},
      {"{z", "{{z}"},
      {" lead", "{ lead}"},
      {"", ""},
  };
  for (const Quote& q : quotes) EXPECT_EQ(dbaccess::OdbcProvider::quoteValue(q.value), q.quoted);
}

TEST_F(Odbc, SignsOnThroughEveryFormAndForgetsThePassword) {
  const QString forms[] = {
      "odbc:" + server->dsn(),
      "DSN=" + server->dsn(),
      server->driverString(),
  };
  for (const QString& form : forms) {
    SCOPED_TRACE(form.toStdString());
    dbaccess::Connection c;
    c.setConnectionString(PgServer::signOnString("SCOTT", "TIGER", form));
    c.open();
    ASSERT_TRUE(c.isOpen());
    EXPECT_FALSE(c.connectionString().contains("TIGER")) << c.connectionString().toStdString();
    EXPECT_TRUE(c.connectionString().contains(form.left(6)));
    dbaccess::DataSet ds(c);
    ds.setCommandText("SELECT CURRENT_USER AS WHO FROM DUAL");
    ds.open();
    EXPECT_EQ(ds.field(0).asString(), "SCOTT");
  }
}

TEST_F(Odbc, PasswordWithOdbcSpecialCharacters) {
  server->adminSql("DROP ROLE IF EXISTS \"ODD\"; CREATE ROLE \"ODD\" LOGIN PASSWORD 'P;W}{X='");
  dbaccess::Connection c;
  c.setConnectionString(PgServer::signOnString(
      "ODD", dbaccess::connectionStringValue("P;W}{X="), "odbc:" + server->dsn()));
  c.open();
  EXPECT_TRUE(c.isOpen());
  EXPECT_FALSE(c.connectionString().contains("P;W}{X="));
}

TEST_F(Odbc, FailuresAreClear) {
  struct Case {
    QString text;
    QStringList contains;
  } cases[] = {
      {PgServer::signOnString("SCOTT", "WRONG", "odbc:" + server->dsn()),
       {"password authentication failed for user \"SCOTT\"", "SQLSTATE 08001"}},
      {PgServer::signOnString("SCOTT", "TIGER", "odbc:nosuchsource"),
       {"Data source name not found", "SQLSTATE IM002"}},
      {PgServer::signOnString("SCOTT", "TIGER",
                              "Driver={PostgreSQL Unicode};Servername=" + server->socketDir() +
                                  "/gone;Port=5432;Database=quandrel"),
       {"No such file or directory", "SQLSTATE 08001"}},
      {PgServer::signOnString("SCOTT", "TIGER", "Driver={No Such Driver};Database=x"),
       {"Can't open lib 'No Such Driver'"}},
      // No Oracle driver is registered here: any other name is no database the tool knows.
      {PgServer::signOnString("SCOTT", "TIGER", "ORCL"), {"ORA-12154"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text.toStdString());
    dbaccess::Connection c;
    c.setConnectionString(k.text);
    try {
      c.open();
      ADD_FAILURE() << "opened";
    } catch (const dbaccess::DbError& e) {
      for (const QString& part : k.contains)
        EXPECT_TRUE(e.message().contains(part)) << e.message().toStdString();
      EXPECT_FALSE(e.message().contains("TIGER"));
    }
    EXPECT_FALSE(c.isOpen());
  }
}

TEST_F(Odbc, LostConnectionGivesAClearError) {
  dbaccess::Connection c;
  c.setConnectionString(PgServer::signOnString("SCOTT", "TIGER", "odbc:" + server->dsn()));
  c.open();
  server->adminSql(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'SCOTT'");
  for (int attempt = 0; attempt < 2; ++attempt) {
    dbaccess::DataSet ds(c);
    ds.setCommandText("SELECT * FROM DUAL");
    try {
      ds.open();
      ADD_FAILURE() << "read over a lost connection";
    } catch (const dbaccess::DbError& e) {
      EXPECT_TRUE(e.message().startsWith("The connection to the database has been lost"))
          << e.message().toStdString();
    }
  }
  c.close();
  EXPECT_FALSE(c.isOpen());
}

}  // namespace
