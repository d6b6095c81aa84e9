// quandrel-sql over ODBC: the real shell against a real PostgreSQL server through psqlODBC,
// signed on with the database names the login window takes.
#include <gtest/gtest.h>

#include <QByteArray>

#include <string>

#include "harness.h"
#include "tests/support/pgserver.h"

namespace {

using clitest::Result;
using testsupport::PgServer;
namespace fs = std::filesystem;

class ShellOverOdbc : public ::testing::Test {
 protected:
  void SetUp() override {
    QString reason;
    server_ = PgServer::instance(&reason);
    if (!server_) GTEST_SKIP() << reason.toStdString();
    char tmpl[] = "/tmp/quandrel-sql-odbc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the shell as SCOTT on `database` (by default the test server's data source).
  Result shell(const std::vector<std::string>& args, const std::string& input = "",
               std::string database = {}) {
    if (database.empty()) database = "odbc:" + server_->dsn().toStdString();
    std::vector<std::string> all = {"--database", database, "--user", "SCOTT"};
    all.insert(all.end(), args.begin(), args.end());
    return clitest::runProgram(dir_, QUANDREL_SQL, all,
                               {{"QUANDREL_PASSWORD", "TIGER"},
                                {"ODBCSYSINI", qgetenv("ODBCSYSINI").toStdString()},
                                {"ODBCINI", qgetenv("ODBCINI").toStdString()}},
                               input);
  }

  PgServer* server_ = nullptr;
  fs::path dir_;
};

TEST_F(ShellOverOdbc, RunsAScript) {
  const Result r = shell({"-"},
                         "create table shell_script (id numeric(5) primary key, name varchar(20));\n"
                         "insert into shell_script values (1, 'Anna');\n"
                         "insert into shell_script select 2, 'Bo' from dual;\n"
                         "update shell_script set name = upper(name);\n"
                         "select id, name from shell_script order by id;\n"
                         "select id from shell_script where id > 5;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Table created.\n\n"
            "1 row created.\n\n"
            "1 row created.\n\n"
            "2 rows updated.\n\n"
            // PostgreSQL names unquoted columns in lower case (Oracle in upper case).
            "id  name\n"
            "--  ----\n"
            " 1  ANNA\n"
            " 2  BO\n\n"
            "2 rows selected.\n\n"
            "no rows selected\n\n");
}

TEST_F(ShellOverOdbc, CsvOutputThroughEveryOdbcForm) {
  ASSERT_EQ(shell({"-e", "create table shell_csv (n numeric, t varchar(10), d date)",
                   "-e", "insert into shell_csv values (12345678901234567890123456789012345678, "
                         "'a,\"b\"', date '2024-03-05')",
                   "-e", "insert into shell_csv values (-0.5, null, null)"})
                .status,
            0);
  const std::string expected =
      "N,T,D\r\n"
      "12345678901234567890123456789012345678,\"a,\"\"b\"\"\",2024-03-05 00:00:00\r\n"
      "-0.5,,\r\n";
  for (const std::string& database :
       {"odbc:" + server_->dsn().toStdString(), "DSN=" + server_->dsn().toStdString(),
        server_->driverString().toStdString()}) {
    SCOPED_TRACE(database);
    const Result r = shell({"--csv", "-e", "select n as \"N\", t as \"T\", d as \"D\" from "
                                           "shell_csv order by n desc"},
                           "", database);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
}

TEST_F(ShellOverOdbc, AnErrorIsTheDriversDiagnosticAndTheScriptGoesOn) {
  Result r = shell({"-"}, "select * from no_such_table;\nselect 'after' as \"W\" from dual;\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no_such_table"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("42P01"), std::string::npos) << r.err;  // the SQLSTATE
  // the driver's diagnostic once, its own lines kept as the driver wrote them
  EXPECT_EQ(r.err.find("42P01"), r.err.rfind("42P01")) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(r.out, "W\n-----\nafter\n\n1 row selected.\n\n");
  // Under WHENEVER SQLERROR EXIT the shell stops there.
  r = shell({"-"}, "whenever sqlerror exit 3\nselect * from no_such_table;\nprompt never\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out.find("never"), std::string::npos);
  // A wrong password: the driver's refusal, and no session.
  r = clitest::runProgram(dir_, QUANDREL_SQL,
                          {"--database", "odbc:" + server_->dsn().toStdString(), "--user",
                           "SCOTT", "-e", "select 1 from dual"},
                          {{"QUANDREL_PASSWORD", "wrong"},
                           {"ODBCSYSINI", qgetenv("ODBCSYSINI").toStdString()},
                           {"ODBCINI", qgetenv("ODBCINI").toStdString()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("password authentication failed"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("wrong"), std::string::npos) << r.err;
}

TEST_F(ShellOverOdbc, CommitRollbackAndLeaving) {
  ASSERT_EQ(shell({"-e", "create table shell_tx (n numeric(5))"}).status, 0);
  auto count = [&] {
    const Result r = shell({"--csv", "-e", "select count(*) as \"C\" from shell_tx"});
    return r.out;
  };
  // Rolled back, then committed, then pending work left at the end: committed on leaving.
  Result r = shell({"-"},
                   "insert into shell_tx values (1);\n"
                   "rollback;\n"
                   "insert into shell_tx values (2);\n"
                   "commit;\n"
                   "insert into shell_tx values (3);\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 row created.\n\nRollback complete.\n\n1 row created.\n\nCommit complete.\n\n"
            "1 row created.\n\n");
  EXPECT_EQ(count(), "C\r\n2\r\n");
  // A statement that fails leaves the pending work alone; ROLLBACK undoes it.
  r = shell({"-"},
            "insert into shell_tx values (4);\n"
            "insert into shell_tx values ('x');\n"
            "rollback;\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count(), "C\r\n2\r\n");
  // Killed with pending work (the input ends inside a statement at a terminal is the same
  // path): a session that ends without COMMIT leaves nothing; EXIT ROLLBACK says so itself.
  r = shell({"-"}, "insert into shell_tx values (5);\nexit rollback\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count(), "C\r\n2\r\n");
}

}  // namespace
