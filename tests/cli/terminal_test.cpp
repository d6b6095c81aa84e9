// quandrel-sql used by a person at a terminal: driven through a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "harness.h"

namespace {

using clitest::Pty;
using clitest::Result;
namespace fs = std::filesystem;

const char* const kUp = "\x1b[A";

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quandrel-sql-tty-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "home");
    Result r = clitest::runProgram(dir_, QUANDREL_SQL, {"--database", "db", "--create"},
                                   {{"QUANDREL_PASSWORD", "manager"}});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<Pty> start(unsigned short columns = 100, unsigned short rows = 40) {
    auto pty = std::make_unique<Pty>(dir_, std::vector<std::string>{"--database", "db"},
                                     std::map<std::string, std::string>{{"QUANDREL_PASSWORD", "manager"}},
                                     columns, rows);
    EXPECT_TRUE(pty->waitFor("SQL> ")) << pty->screen();
    return pty;
  }

  fs::path dir_;
};

TEST_F(Terminal, EachStatementRunsWhenCompleteWithPromptAndLineNumbers) {
  auto t = start();
  t->type("select 1 n\r");
  ASSERT_TRUE(t->waitFor("  2  ")) << t->screen();
  t->type("from dual\r");
  ASSERT_TRUE(t->waitFor("  3  ")) << t->screen();
  t->type(";\r");
  ASSERT_TRUE(t->waitFor("N\r\n-\r\n1\r\n\r\n1 row selected.\r\n\r\nSQL> ")) << t->screen();
  t->type("select * from dual where 1 = 0;\r");
  ASSERT_TRUE(t->waitFor("no rows selected\r\n\r\nSQL> ")) << t->screen();
  t->type("create table t (a number);\r");
  ASSERT_TRUE(t->waitFor("Table created.\r\n\r\nSQL> ")) << t->screen();
  t->type("set timing on\r");
  ASSERT_TRUE(t->waitFor("SQL> ")) << t->screen();
  t->type("insert into t values (1);\r");
  ASSERT_TRUE(t->waitFor("1 row created.\r\n\r\nElapsed: 00:00:")) << t->screen();
  // A PL/SQL block waits for its '/'; a shell command runs at the end of its line.
  t->type("prompt ready\r");
  ASSERT_TRUE(t->waitFor("ready\r\nSQL> ")) << t->screen();
  t->type("help\r");
  ASSERT_TRUE(t->waitFor("Ctrl+D leaves.\r\nSQL> ")) << t->screen();
  t->type("exit 5\r");
  EXPECT_EQ(t->wait(), 5) << t->screen();
}

TEST_F(Terminal, UpRecallsAWholeMultiLineStatement) {
  auto t = start();
  t->type("select 'first' w\r");
  ASSERT_TRUE(t->waitFor("  2  "));
  t->type("from dual;\r");
  ASSERT_TRUE(t->waitFor("1 row selected.\r\n\r\nSQL> ")) << t->screen();
  t->type("select 'second' w from dual;\r");
  ASSERT_TRUE(t->waitFor("1 row selected.\r\n\r\nSQL> ")) << t->screen();
  t->type(kUp);
  t->type(kUp);
  t->type("\r");
  ASSERT_TRUE(t->waitFor("first\r\n\r\n1 row selected.\r\n\r\nSQL> ")) << t->screen();
  t->type("/\r");  // runs the last statement again
  ASSERT_TRUE(t->waitFor("first\r\n\r\n1 row selected.\r\n\r\nSQL> ")) << t->screen();
  t->endOfInput();  // Ctrl+D leaves
  EXPECT_EQ(t->wait(), 0) << t->screen();
  // Both statements were kept, the first with its two lines.
  const std::string history = clitest::slurp(dir_ / "data" / "quandrel" / "history");
  EXPECT_NE(history.find("select\\040'first'\\040w\\012from\\040dual;"), std::string::npos)
      << history;
}

TEST_F(Terminal, TabCompletesTablesAndColumns) {
  auto t = start();
  t->type("create table employees (emp_id number, emp_name varchar2(20));\r");
  ASSERT_TRUE(t->waitFor("Table created.")) << t->screen();
  ASSERT_TRUE(t->waitFor("SQL> "));
  t->type("insert into employees values (7, 'Ann');\r");
  ASSERT_TRUE(t->waitFor("SQL> "));
  // A table's name after FROM, a column once FROM names the table, a column after "table.".
  t->type("select employees.emp_n\t");
  ASSERT_TRUE(t->waitFor("ame")) << t->screen();
  t->type("from emplo\t");
  ASSERT_TRUE(t->waitFor("yees")) << t->screen();
  t->type("where emp_i\t");
  ASSERT_TRUE(t->waitFor("d")) << t->screen();
  t->type("= 7;\r");
  ASSERT_TRUE(t->waitFor("EMP_NAME\r\n--------\r\nAnn\r\n")) << t->screen();
  // In the select list of a statement whose FROM is already typed: the cursor goes back there.
  t->type("select  from employees;");
  t->type("\x01");  // Ctrl+A: to the start of the line
  for (int i = 0; i < 7; ++i) t->type("\x1b[C");
  t->type("emp_na\t");
  ASSERT_TRUE(t->waitFor("me")) << t->screen();
  t->type("\r");
  ASSERT_TRUE(t->waitFor("EMP_NAME\r\n--------\r\nAnn\r\n")) << t->screen();
  // A new table is offered after the DDL that made it.
  t->type("create table emporium (x number);\r");
  ASSERT_TRUE(t->waitFor("Table created.")) << t->screen();
  t->type("drop table empor\t");
  ASSERT_TRUE(t->waitFor("ium")) << t->screen();
  t->type(";\r");
  ASSERT_TRUE(t->waitFor("Table dropped.")) << t->screen();
}

TEST_F(Terminal, CtrlCAtThePromptClearsTheStatement) {
  auto t = start();
  t->type("select 1 from\r");
  ASSERT_TRUE(t->waitFor("  2  "));
  t->interruptAtPrompt();
  ASSERT_TRUE(t->waitFor("SQL> ")) << t->screen();
  t->typeAtPrompt("select 'half' from");
  t->interruptAtPrompt();
  ASSERT_TRUE(t->waitFor("SQL> ")) << t->screen();
  t->typeAtPrompt("select 2 n from dual;\r");
  ASSERT_TRUE(t->waitFor("N\r\n-\r\n2\r\n")) << t->screen();
  EXPECT_EQ(t->screen().find("ORA-"), std::string::npos) << t->screen();
  t->endOfInput();
  EXPECT_EQ(t->wait(), 0);
}

TEST_F(Terminal, CtrlCCancelsARunningQueryAndTheShellGoesOn) {
  auto t = start();
  t->type("create table big (n number);\r");
  ASSERT_TRUE(t->waitFor("Table created.")) << t->screen();
  t->type("insert into big values (1);\r");
  ASSERT_TRUE(t->waitFor("1 row created.\r\n\r\nSQL> "));
  for (int i = 0; i < 11; ++i) {  // 2048 rows
    t->type("insert into big select n + 1 from big;\r");
    ASSERT_TRUE(t->waitFor("created.\r\n\r\nSQL> ")) << t->screen();
  }
  // 2048^3 rows to count: hours of work.
  t->type("select count(*) from big a, big b, big c;\r");
  ASSERT_FALSE(t->waitFor("SQL> ", 0.5)) << t->screen();
  const auto pressed = std::chrono::steady_clock::now();
  t->type("\x03");
  ASSERT_TRUE(t->waitFor("ORA-01013: user requested cancel of current operation", 30))
      << t->screen();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - pressed;
  RecordProperty("cancel_ms", static_cast<int>(took.count() * 1000));
  std::printf("cancelled %.0f ms after Ctrl+C\n", took.count() * 1000);
  ASSERT_TRUE(t->waitFor("SQL> ")) << t->screen();
  // The shell and its session go on; the rows are all there.
  t->type("select count(*) n from big;\r");
  ASSERT_TRUE(t->waitFor("2048\r\n\r\n1 row selected.")) << t->screen();
  t->type("exit\r");
  EXPECT_EQ(t->wait(), 0);
}

TEST_F(Terminal, HistoryIsOwnerOnlyAndHoldsNoPassword) {
  auto t = start();
  t->type("create user scott identified by tiger;\r");
  ASSERT_TRUE(t->waitFor("User created.")) << t->screen();
  t->type("conn scott/tiger\r");
  ASSERT_TRUE(t->waitFor("Connected.")) << t->screen();
  t->type("connect system\r");
  ASSERT_TRUE(t->waitFor("Enter password: ")) << t->screen();
  t->type("manager\r");
  ASSERT_TRUE(t->waitFor("Connected.")) << t->screen();
  t->type("select user from dual;\r");
  ASSERT_TRUE(t->waitFor("SYSTEM")) << t->screen();
  t->type("exit\r");
  EXPECT_EQ(t->wait(), 0) << t->screen();
  EXPECT_EQ(t->screen().find("manager"), std::string::npos);  // never echoed

  const fs::path file = dir_ / "data" / "quandrel" / "history";
  const std::string history = clitest::slurp(file);
  EXPECT_EQ(history.find("tiger"), std::string::npos) << history;
  EXPECT_EQ(history.find("manager"), std::string::npos) << history;
  EXPECT_EQ(history.find("identified"), std::string::npos) << history;
  EXPECT_NE(history.find("connect\\040system"), std::string::npos) << history;
  EXPECT_NE(history.find("select\\040user\\040from\\040dual;"), std::string::npos) << history;
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Keys typed or pasted while a statement runs wait for the editor untouched: the terminal does
// not echo them on its own, nor take Ctrl+D or Backspace for itself.
TEST_F(Terminal, KeysTypedAheadWaitForTheEditor) {
  for (int run = 0; run < 3; ++run) {
    auto t = start();
    t->type("select 1 n from dual;\rselect 'ab\x7f" "c' w from dual;\r\x04");
    ASSERT_TRUE(t->waitFor("N\r\n-\r\n1\r\n")) << t->screen();
    ASSERT_TRUE(t->waitFor("W\r\n--\r\nac\r\n")) << t->screen();
    EXPECT_EQ(t->wait(), 0) << t->screen();
    // Each statement shows once, after its prompt, as the editor echoed it.
    const std::string& screen = t->screen();
    EXPECT_EQ(screen.find("select 1 n from dual;"), screen.rfind("select 1 n from dual;"))
        << screen;
  }
}

TEST_F(Terminal, WideResultsFitTheTerminalAndLongOnesGoToThePager) {
  auto t = start(40, 12);
  t->type("select rpad('x', 60, 'y') wide, 1 n from dual;\r");
  ASSERT_TRUE(t->waitFor("1 row selected.")) << t->screen();
  EXPECT_NE(t->screen().find("WIDE                                   N\r\n"
                             "-------------------------------------  -\r\n"
                             "xyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy  1\r\n"
                             "yyyyyyyyyyyyyyyyyyyyyyy\r\n"),
            std::string::npos)
      << t->screen();

  t->type("create table many (n number);\r");
  ASSERT_TRUE(t->waitFor("Table created.")) << t->screen();
  for (int i = 0; i < 5; ++i) {
    t->type("insert into many select n + 1 from many union all select 0 from dual;\r");
    ASSERT_TRUE(t->waitFor("created.")) << t->screen();
  }
  t->type("set pager cat > paged.txt\r");
  ASSERT_TRUE(t->waitFor("SQL> "));
  t->type("select count(*) n from many;\r");  // short: not paged
  ASSERT_TRUE(t->waitFor("1 row selected.")) << t->screen();
  t->type("select n from many order by n;\r");
  ASSERT_TRUE(t->waitFor("SQL> ")) << t->screen();
  t->type("exit\r");
  EXPECT_EQ(t->wait(), 0);
  const std::string paged = clitest::slurp(dir_ / "home" / "paged.txt");
  EXPECT_EQ(paged.rfind("N\n-\n0\n", 0), 0u) << paged;
  EXPECT_NE(paged.find("\n31 rows selected.\n"), std::string::npos) << paged;
}

}  // namespace
