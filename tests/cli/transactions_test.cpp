// The shell's transactions, as in Oracle's own shell: AUTOCOMMIT off, COMMIT / ROLLBACK /
// SAVEPOINT passed to the engine, pending work committed on a normal end and lost when the shell
// is killed or its input ends inside a statement.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "harness.h"

namespace {

using clitest::Pty;
using clitest::Result;
namespace fs = std::filesystem;

class Transactions : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quandrel-sql-tx-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Result r = run({"--create"}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({}, "create table t (a number);\n");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Result run(std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), {"--database", "db"});
    return clitest::runProgram(dir_, QUANDREL_SQL, args, {{"QUANDREL_PASSWORD", "manager"}},
                               input);
  }
  // The values in t, in order, as CSV lines.
  std::string rows() {
    Result r = run({"--csv", "-e", "select a from t order by a"}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  std::unique_ptr<Pty> start() {
    auto pty = std::make_unique<Pty>(dir_, std::vector<std::string>{"--database", "db"},
                                     std::map<std::string, std::string>{{"QUANDREL_PASSWORD", "manager"}});
    EXPECT_TRUE(pty->waitFor("SQL> ")) << pty->screen();
    return pty;
  }

  fs::path dir_;
};

TEST_F(Transactions, RollbackSavepointAndCommitInAScript) {
  Result r = run({"-"},
                 "insert into t values (1);\n"
                 "rollback;\n"
                 "insert into t values (2);\n"
                 "savepoint two;\n"
                 "insert into t values (3);\n"
                 "rollback to savepoint two;\n"
                 "commit;\n"
                 "insert into t values (4);\n"
                 "rollback;\n"
                 "select a from t;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 row created.\n\nRollback complete.\n\n1 row created.\n\nSavepoint created.\n\n"
            "1 row created.\n\nRollback complete.\n\nCommit complete.\n\n1 row created.\n\n"
            "Rollback complete.\n\nA\n-\n2\n\n1 row selected.\n\n");
  EXPECT_EQ(rows(), "A\r\n2\r\n");
}

TEST_F(Transactions, TheEndOfAScriptAndExitCommitUnlessToldOtherwise) {
  EXPECT_EQ(run({"-"}, "insert into t values (1);\n").status, 0);
  EXPECT_EQ(run({"-"}, "insert into t values (2);\nexit\n").status, 0);
  EXPECT_EQ(run({"-"}, "insert into t values (3);\nexit rollback\n").status, 0);
  EXPECT_EQ(run({"-"}, "insert into t values (4);\nwhenever sqlerror exit 9 rollback\n"
                       "select * from nosuch;\n").status,
            9);
  EXPECT_EQ(run({"-"}, "insert into t values (5);\nwhenever sqlerror exit 9\n"
                       "select * from nosuch;\n").status,
            9);
  EXPECT_EQ(rows(), "A\r\n1\r\n2\r\n5\r\n");
}

TEST_F(Transactions, AutocommitCommitsEachStatement) {
  Result r = run({"--autocommit", "-"}, "insert into t values (1);\nshow autocommit\n");
  EXPECT_EQ(r.out, "1 row created.\n\nCommit complete.\n\nautocommit IMMEDIATE\n");
  r = run({"-"}, "set autocommit on\ninsert into t values (2);\nrollback;\n"
                 "set autocommit off\ninsert into t values (3);\nrollback;\n");
  EXPECT_EQ(r.out,
            "1 row created.\n\nCommit complete.\n\nRollback complete.\n\n"
            "1 row created.\n\nRollback complete.\n\n");
  EXPECT_EQ(rows(), "A\r\n1\r\n2\r\n");
}

TEST_F(Transactions, AtTheTerminalCtrlDCommitsAKillOrALostStatementRollsBack) {
  auto t = start();
  t->type("insert into t values (1);\r");
  ASSERT_TRUE(t->waitFor("1 row created.")) << t->screen();
  t->endOfInput();
  EXPECT_EQ(t->wait(), 0);
  EXPECT_EQ(rows(), "A\r\n1\r\n");

  t = start();
  t->type("insert into t values (2);\r");
  ASSERT_TRUE(t->waitFor("1 row created.")) << t->screen();
  t->kill(SIGKILL);
  EXPECT_EQ(rows(), "A\r\n1\r\n");

  t = start();
  t->type("insert into t values (3);\r");
  ASSERT_TRUE(t->waitFor("1 row created.")) << t->screen();
  t->kill(SIGHUP);  // the terminal went away
  EXPECT_EQ(rows(), "A\r\n1\r\n");

  t = start();
  t->type("insert into t values (4);\r");
  ASSERT_TRUE(t->waitFor("1 row created.")) << t->screen();
  t->type("insert into t\r");
  ASSERT_TRUE(t->waitFor("  2  ")) << t->screen();
  t->endOfInput();  // the input ends inside a statement
  EXPECT_EQ(t->wait(), 1);
  EXPECT_EQ(rows(), "A\r\n1\r\n");
}

}  // namespace
