// The shell's line commands in scripts: the real quandrel-sql on real temporary databases, whole
// outputs compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "harness.h"

namespace {

using clitest::Result;
namespace fs = std::filesystem;

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quandrel-sql-cmd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "work");
    Result r = run({"--database", "db", "--create"}, "");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Result run(const std::vector<std::string>& args, const std::string& input,
             const std::map<std::string, std::string>& env = {{"QUANDREL_PASSWORD", "manager"}}) {
    return clitest::runProgram(dir_, QUANDREL_SQL, args, env, input, dir_ / "work");
  }
  // Runs `script` as SYSTEM from standard input.
  Result sql(const std::string& script) { return run({"--database", "db", "-"}, script); }
  // Writes `text` to work/NAME and runs it as the FILE argument.
  Result file(const std::string& name, const std::string& text) {
    write(name, text);
    return run({"--database", "db", name}, "");
  }
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / "work" / name).parent_path());
    std::ofstream(dir_ / "work" / name, std::ios::binary) << text;
  }

  fs::path dir_;
};

TEST_F(Commands, PromptRemarkAndSettingsThatShapeOutput) {
  Result r = sql(
      "REM a remark with 'a quote; and a semicolon\n"
      "rem\n"
      "-- a comment\n"
      "pro Hello, it's me;\n"
      "PROMPT\n"
      "set feedback off\n"
      "select 1 n from dual;\n"
      "create table t (a number);\n"
      "set feed on heading off\n"
      "select 2 n from dual;\n"
      "set heading on pagesize 0\n"
      "select 3 n from dual;\n"
      "set pages 14 feedback 2\n"
      "select 4 n from dual;\n"
      "select 5 n from dual union all select 6 from dual;\n"
      "set linesize 20 termout off trimspool on\n"
      "select 'a text longer than twenty' v from dual;\n"
      "col n format 999\n"
      "set nosuchoption on\n"
      "set echo maybe\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Hello, it's me;\n"
            "\n"
            "N\n-\n1\n\n"
            "2\n\n1 row selected.\n\n"
            "3\n\n1 row selected.\n\n"
            "N\n-\n4\n\n"
            "N\n-\n5\n6\n\n2 rows selected.\n\n"
            "V\n--------------------\na text longer than t\nwenty\n\n");
  EXPECT_EQ(r.err,
            "SP2-0158: unknown SET option \"nosuchoption\"\n"
            "SP2-0265: echo must be set ON or OFF\n");
}

TEST_F(Commands, SubstitutionVariables) {
  Result r = sql(
      "define who = 'the world'\n"
      "def n=3\n"
      "select '&who' w, &n * 2 d from dual;\n"
      "set verify off\n"
      "select '&&who.!' w from dual;\n"
      "prompt &who has &n\n"
      "define n\n"
      "define\n"
      "undefine n\n"
      "define n\n"
      "set define off\n"
      "select 'R&D' x from dual;\n"
      "set define on\n"
      "select 'fish & chips' x from dual;\n"
      "select &undefined_variable from dual;\n"
      "prompt still running\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "old   1: select '&who' w, &n * 2 d from dual\n"
            "new   1: select 'the world' w, 3 * 2 d from dual\n"
            "W          D\n---------  -\nthe world  6\n\n1 row selected.\n\n"
            "W\n----------\nthe world!\n\n1 row selected.\n\n"
            "the world has 3\n"
            "DEFINE N               = \"3\" (CHAR)\n"
            "DEFINE N               = \"3\" (CHAR)\n"
            "DEFINE WHO             = \"the world\" (CHAR)\n"
            "X\n---\nR&D\n\n1 row selected.\n\n"
            "X\n------------\nfish & chips\n\n1 row selected.\n\n"
            "still running\n");
  EXPECT_EQ(r.err,
            "SP2-0135: symbol n is UNDEFINED\n"
            "SP2-0546: substitution variable &UNDEFINED_VARIABLE has no value (DEFINE it, or run "
            "the script at a terminal)\n");
}

TEST_F(Commands, ErrorsInAFileNameTheStatementAndEchoShowsIt) {
  Result r = file("load.sql",
                  "create table t (id number primary key);\n"
                  "insert into t values (1);\n"
                  "\n"
                  "insert into t\n"
                  "  values (1);\n"
                  "set echo on\n"
                  "select count(*) n from t;\n"
                  "set echo off\n"
                  "select * from no_such_table;\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Table created.\n\n1 row created.\n\n"
            "select count(*) n from t;\nN\n-\n1\n\n1 row selected.\n\n"
            "set echo off\n");
  const size_t nl = r.err.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_EQ(r.err.substr(0, nl), "ERROR at line 4 of load.sql: insert into t");
  const std::string rest = r.err.substr(nl + 1);
  EXPECT_EQ(rest.rfind("ORA-00001: unique constraint (SYSTEM.", 0), 0u) << rest;
  EXPECT_EQ(rest.substr(rest.find('\n') + 1),
            "ERROR at line 9 of load.sql: select * from no_such_table\n"
            "ORA-00942: table or view does not exist\n");
}

TEST_F(Commands, WheneverSqlErrorAndExit) {
  struct Case {
    std::string script;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"whenever sqlerror exit sql.sqlcode\nprompt one\nselect * from nosuch;\nprompt two\n", 942 & 0xFF,
       "one\n"},
      {"WHENEVER SQLERROR EXIT 7 ROLLBACK\nselect * from nosuch;\nprompt two\n", 7, ""},
      {"whenever sqlerror exit failure\nwhenever sqlerror continue\nselect * from nosuch;\n"
       "prompt two\n", 1, "two\n"},
      {"select * from nosuch;\nexit\nprompt never\n", 0, ""},
      {"exit 3\nprompt never\n", 3, ""},
      {"QUIT warning;\n", 2, ""},
      {"prompt a\nexit sql.sqlcode\n", 0, "a\n"},
      {"select to_number('x') from dual;\nexit sql.sqlcode\n", 1722 & 0xFF, ""},
      {"exit nonsense\nprompt after\n", 0, "after\n"},
  };
  for (const auto& c : cases) {
    Result r = sql(c.script);
    EXPECT_EQ(r.status, c.status) << c.script << r.err;
    EXPECT_EQ(r.out, c.out) << c.script;
  }
}

TEST_F(Commands, StartRunsScriptsRelativeToTheCurrentOrCallingFolder) {
  write("lib/setup.sql",
        "prompt setup got &1 and &2\n"
        "@@inner\n"
        "@@missing\n");
  write("lib/inner.sql", "select '&1' v from dual;\n");
  write("lib/loop.sql", "@@loop\n");
  Result r = sql("set verify off\n@lib/setup alpha 'b c'\nstart lib/inner.sql\nprompt done\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "setup got alpha and b c\n"
            "V\n-----\nalpha\n\n1 row selected.\n\n"
            "V\n-----\nalpha\n\n1 row selected.\n\n"
            "done\n");
  EXPECT_EQ(r.err, "SP2-0310: unable to open file \"missing.sql\"\n");

  r = sql("@lib/loop\nprompt survived\n");
  EXPECT_EQ(r.out, "survived\n");
  EXPECT_EQ(r.err,
            "SP2-0309: SQL*Plus command procedures may only be nested to a depth of 20.\n");
  // An EXIT in a called script leaves the shell.
  write("stop.sql", "exit 4\n");
  r = sql("@stop\nprompt never\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
}

TEST_F(Commands, SpoolCopiesTheOutput) {
  Result r = sql(
      "prompt before\n"
      "spool report\n"
      "prompt inside\n"
      "select 1 n from dual;\n"
      "select * from nosuch;\n"
      "spool off\n"
      "prompt after\n"
      "spool off\n"
      "spool /nonexistent/folder/x.txt\n"
      "spool report.lst append\n"
      "prompt appended\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "before\ninside\nN\n-\n1\n\n1 row selected.\n\nafter\nappended\n");
  EXPECT_EQ(clitest::slurp(dir_ / "work" / "report.lst"),
            "inside\nN\n-\n1\n\n1 row selected.\n\n"
            "ORA-00942: table or view does not exist\n"
            "appended\n");
  EXPECT_EQ(r.err,
            "ORA-00942: table or view does not exist\n"
            "SP2-0106: not spooling currently\n"
            "SP2-0606: Cannot create SPOOL file \"/nonexistent/folder/x.txt\"\n");
}

TEST_F(Commands, DescribeShowAndHelp) {
  Result r = sql(
      "create table emp (id number(6) not null, name varchar2(30), pay number(8,2), born date,\n"
      "  code char(2), note nvarchar2(10), n number);\n"
      "desc emp\n"
      "DESCRIBE nosuch\n"
      "create procedure give (who in varchar2, amount number default 1) is\n"
      "begin\n  null;\nend;\n/\n"
      "desc give\n"
      "show user\n"
      "sho autocommit\n"
      "show feedback\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Table created.\n\n"
            " Name                                      Null?    Type\n"
            " ----------------------------------------- -------- ----------------------------\n"
            " ID                                        NOT NULL NUMBER(6)\n"
            " NAME                                               VARCHAR2(30)\n"
            " PAY                                                NUMBER(8,2)\n"
            " BORN                                               DATE\n"
            " CODE                                               CHAR(2)\n"
            " NOTE                                               NVARCHAR2(10)\n"
            " N                                                  NUMBER\n"
            "\n"
            "Procedure created.\n\n"
            "PROCEDURE GIVE\n"
            " Argument Name                  Type                    In/Out Default?\n"
            " ------------------------------ ----------------------- ------ --------\n"
            " WHO                            VARCHAR2                IN\n"
            " AMOUNT                         NUMBER                  IN     DEFAULT\n"
            "\n"
            "USER is \"SYSTEM\"\n"
            "autocommit OFF\n"
            "FEEDBACK ON for 1 or more rows\n");
  EXPECT_EQ(r.err, "ORA-04043: object nosuch does not exist\n");

  r = sql("help\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("WHENEVER SQLERROR"), std::string::npos);
  EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n'), 24);  // one screen

  r = run({"--help"}, "");
  EXPECT_NE(r.out.find("--autocommit"), std::string::npos);
  EXPECT_NE(r.out.find("AUTOCOMMIT is off"), std::string::npos);
}

TEST_F(Commands, ShowErrorsReadsTheDictionaryWhenItHasThem) {
  const bool dictionary = sql("select count(*) from user_errors;\n").status == 0;
  Result r = sql("create procedure broken is\nbegin\n  null;\n/\nshow errors\n");
  if (!dictionary) {
    // No compilation errors are kept: nothing to show.
    EXPECT_EQ(r.out, "Warning: Procedure created with compilation errors.\n\n");
  } else {
    EXPECT_EQ(r.out.rfind("Warning: Procedure created with compilation errors.\n\n"
                          "Errors for PROCEDURE BROKEN:\n\nLINE/COL ERROR\n-------- ",
                          0),
              0u)
        << r.out;
  }
  r = sql("create procedure fine is\nbegin\n  null;\nend;\n/\nshow errors\n");
  EXPECT_EQ(r.out, std::string("Procedure created.\n\n") + (dictionary ? "No errors.\n" : ""));
}

TEST_F(Commands, ConnectSignsOnAsAnotherUser) {
  Result r = sql(
      "create user scott identified by tiger;\n"
      "conn scott/tiger\n"
      "show user\n"
      "create table mine (a number);\n"
      "connect scott/wrong\n"
      "select 1 from dual;\n"
      "connect system/manager\n"
      "show user\n"
      "conn scott/tiger\n"
      "select table_name from user_tables;\n"
      "connect scott\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "User created.\n\n"
            "Connected.\n"
            "USER is \"SCOTT\"\n"
            "Table created.\n\n"
            "Connected.\n"
            "USER is \"SYSTEM\"\n"
            "Connected.\n"
            "TABLE_NAME\n----------\nMINE\n\n1 row selected.\n\n");
  EXPECT_EQ(r.err,
            "ORA-01017: invalid username/password; logon denied\n"
            "Warning: You are no longer connected.\n"
            "SP2-0640: Not connected\n"
            "ORA-01005: null password given; logon denied\n");
}

TEST_F(Commands, TimingAndExecute) {
  Result r = sql("set timing on\nselect 1 n from dual;\nset timing off\nselect 2 n from dual;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string first = "N\n-\n1\n\n1 row selected.\n\nElapsed: 00:00:";
  EXPECT_EQ(r.out.rfind(first, 0), 0u) << r.out;
  EXPECT_EQ(r.out.substr(first.size() + 5), "\nN\n-\n2\n\n1 row selected.\n\n");

  // EXECUTE runs its call as a PL/SQL block: the engine's answer is the block's.
  Result block = sql("begin\n  null;\nend;\n/\n");
  r = sql("exec null\n");
  EXPECT_EQ(r.out, block.out);
  EXPECT_EQ(r.err, block.err);
}

}  // namespace

namespace {

TEST_F(Commands, ServerOutputPrintsWhatPlsqlWrote) {
  Result r = sql(
      "set serveroutput on\n"
      "begin\n  dbms_output.put_line('one');\n  dbms_output.put_line('two');\nend;\n/\n"
      "set serveroutput off\n"
      "begin dbms_output.put_line('hidden'); end;\n/\n"
      "set serveroutput on\n"
      "begin dbms_output.put_line('before the error'); raise_application_error(-20001, 'no'); end;\n/\n");
  EXPECT_EQ(r.out,
            "one\ntwo\n\nPL/SQL procedure successfully completed.\n\n"
            "PL/SQL procedure successfully completed.\n\n"
            "before the error\n");
  EXPECT_NE(r.err.find("ORA-20001: no"), std::string::npos) << r.err;
}

// The schema script in demo/ runs through the shell without an error, and its rules hold.
TEST_F(Commands, ThePlsqlSchemaScriptRunsAndItsRulesHold) {
  Result r = run({"--database", "db", QUANDREL_SOURCE_DIR "/demo/plsql-schema.sql"}, "");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("customer 101: 200 -> 450\n"
                       "rejected: -20010\n"
                       "Customer 1  LOW\nCustomer 2  HIGH\nCustomer 3  MEDIUM\nCustomer 4  HIGH\n"
                       "Customer 5  HIGH\n\nPL/SQL procedure successfully completed.\n"),
            std::string::npos)
      << r.out;
  r = sql("set heading off feedback off\n"
          "select id || ' ' || credit from customers order by id;\n"
          "select customer_id || ' ' || old_credit || ' ' || new_credit || ' ' || changed_by from customer_history;\n"
          "select object_name || ' ' || status from user_objects where object_type in ('PROCEDURE', 'FUNCTION', 'VIEW', 'TRIGGER') order by 1;\n"
          "select id || ' ' || customer_id || ' ' || amount || ' ' || nvl2(ordered, 'dated', 'undated') from orders order by id;\n"
          "update customers set credit = -1 where id = 100;\n");
  EXPECT_EQ(r.out,
            "100 100\n101 450\n102 300\n103 400\n104 500\n\n"
            "101 200 450 SYSTEM\n\n"
            "CREDIT_BAND VALID\nCUSTOMERS_HISTORY_ROW VALID\nCUSTOMERS_NO_NEGATIVE VALID\nCUSTOMER_BANDS VALID\n"
            "ORDERS_NEW_ID VALID\nSET_CREDIT VALID\n\n"
            "1000 101 250 dated\n1001 103 75.5 dated\n\n");
  // the rejection, as the shell reports it
  EXPECT_NE(r.err.find("ORA-20010: credit of customer 100 cannot be negative"), std::string::npos) << r.err;
}

}  // namespace
