// The worksheet's plain functions: the statement under the cursor, the statements of a script with
// their editor lines, the message lines and the clipboard texts.
#include <gtest/gtest.h>

#include "cli/script.h"
#include "tests/worksheet/qtprint.h"
#include "worksheet/statements.h"

namespace {

using worksheet::Statement;

const char* const kText =
    "select * from emp;\n"             // 1
    "\n"                               // 2
    "select 1\n"                       // 3
    "from dual\n"                      // 4
    "\n"                               // 5
    "select 2 from dual\n"             // 6  no ';': the blank line ends it
    "\n"                               // 7
    "create procedure p as\n"          // 8
    "begin\n"                          // 9
    "\n"                               // 10  a blank line inside a PL/SQL unit
    "  null;\n"                        // 11
    "end;\n"                           // 12
    "/\n"                              // 13
    "-- a comment\n"                   // 14
    "update emp set sal = 1\n"         // 15
    " where id = 2;  -- done\n";       // 16

TEST(StatementAt, TheStatementOnTheCursorLine) {
  struct Case {
    int line;
    const char* text;
    int startLine;
  };
  const Case cases[] = {
      {1, "select * from emp", 1},
      {2, "select * from emp", 1},  // a blank line: the statement above
      {3, "select 1\nfrom dual", 3},
      {4, "select 1\nfrom dual", 3},
      {5, "select 1\nfrom dual", 3},
      {6, "select 2 from dual", 6},
      {7, "select 2 from dual", 6},
      {8, "create procedure p as\nbegin\n\n  null;\nend;", 8},
      {10, "create procedure p as\nbegin\n\n  null;\nend;", 8},
      {12, "create procedure p as\nbegin\n\n  null;\nend;", 8},
      {13, "create procedure p as\nbegin\n\n  null;\nend;", 8},  // the '/' line
      {14, "create procedure p as\nbegin\n\n  null;\nend;", 8},  // a comment before the next one
      {15, "-- a comment\nupdate emp set sal = 1\n where id = 2", 15},
      {16, "-- a comment\nupdate emp set sal = 1\n where id = 2", 15},
      {40, "-- a comment\nupdate emp set sal = 1\n where id = 2", 15},  // past the end
  };
  for (const Case& c : cases) {
    const Statement s = worksheet::statementAt(QString::fromUtf8(kText), c.line);
    EXPECT_EQ(s.text, QString::fromUtf8(c.text)) << "line " << c.line;
    EXPECT_EQ(s.line, c.startLine) << "line " << c.line;
  }
}

TEST(StatementAt, EdgeTexts) {
  EXPECT_TRUE(worksheet::statementAt("", 1).text.isEmpty());
  EXPECT_TRUE(worksheet::statementAt("  \n-- only a comment\n", 1).text.isEmpty());
  // Before the first statement: the first one.
  const Statement s = worksheet::statementAt("\n\n  select 3 from dual;\r\n", 1);
  EXPECT_EQ(s.text, "select 3 from dual");
  EXPECT_EQ(s.line, 3);
  // A ';' inside a string does not end the statement; CR LF line ends.
  const Statement q = worksheet::statementAt("select ';' x\r\nfrom dual;\r\nselect 4 from dual;", 2);
  EXPECT_EQ(q.text, "select ';' x\nfrom dual");
}

TEST(ScriptStatements, SplitAsTheShellSplitsWithEditorLines) {
  const QString script = QString::fromUtf8(kText);
  const QList<Statement> got = worksheet::scriptStatements(script, 10);
  const auto shell = cli::splitScript(script.toStdString());
  ASSERT_EQ(size_t(got.size()), shell.size());
  for (size_t i = 0; i < shell.size(); ++i) {
    EXPECT_EQ(got[qsizetype(i)].text.toStdString(), shell[i].text);
    EXPECT_EQ(got[qsizetype(i)].line, shell[i].line + 9);
  }
  // The shell's splitting: a blank line does not end a statement in a script.
  const QList<Statement> two = worksheet::scriptStatements("select 1\nfrom dual\n\nselect 2 from dual;\n");
  ASSERT_EQ(two.size(), 1);
  EXPECT_EQ(two[0].text, "select 1\nfrom dual\n\nselect 2 from dual");
}

TEST(LineCommands, MarkedAndAnswered) {
  const QList<Statement> got = worksheet::scriptStatements(
      "rem a remark\nprompt Making the table\nset feedback off\ncreate table t (n number);\n");
  ASSERT_EQ(got.size(), 4);
  EXPECT_TRUE(got[0].command);
  EXPECT_TRUE(got[2].command);
  EXPECT_FALSE(got[3].command);
  EXPECT_EQ(worksheet::lineCommandOutcome(got[0].text), "");
  EXPECT_EQ(worksheet::lineCommandOutcome(got[1].text), "Making the table");
  EXPECT_EQ(worksheet::lineCommandOutcome(got[2].text),
            "set feedback off: a command of quandrel-sql, not run in the worksheet.");
  EXPECT_TRUE(worksheet::statementAt("set pagesize 50\nselect 1 from dual;", 1).command);
  EXPECT_FALSE(worksheet::statementAt("set pagesize 50\nselect 1 from dual;", 2).command);
}

TEST(StatementKinds, QueriesAndSchemaChanges) {
  EXPECT_TRUE(worksheet::isQuery("select 1 from dual"));
  EXPECT_TRUE(worksheet::isQuery("  (select 1 from dual)"));
  EXPECT_TRUE(worksheet::isQuery("-- c\nWITH a AS (SELECT 1 X FROM DUAL) SELECT * FROM a"));
  EXPECT_FALSE(worksheet::isQuery("insert into t select * from u"));
  for (const char* s : {"create table t (n number)", "DROP VIEW V", "alter sequence s increment by 2",
                        "rename a to b", "truncate table t", "comment on table t is 'x'"})
    EXPECT_TRUE(worksheet::changesSchema(s)) << s;
  for (const char* s : {"select 1 from dual", "insert into t values (1)", "commit", "delete t"})
    EXPECT_FALSE(worksheet::changesSchema(s)) << s;
}

TEST(Messages, FeedbackAndLines) {
  EXPECT_EQ(worksheet::feedback("insert into t values (1)", 1, false), "1 row created.");
  EXPECT_EQ(worksheet::feedback("UPDATE t SET n = 2", 3, false), "3 rows updated.");
  EXPECT_EQ(worksheet::feedback("delete from t", 0, false), "0 rows deleted.");
  EXPECT_EQ(worksheet::feedback("create table t (n number)", 0, false), "Table created.");
  EXPECT_EQ(worksheet::feedback("create or replace procedure p as begin null; end;", 0, true),
            "Warning: Procedure created with compilation errors.");
  EXPECT_EQ(worksheet::feedback("commit", 0, false), "Commit complete.");
  EXPECT_EQ(worksheet::rowsLine(0, true), "no rows selected");
  EXPECT_EQ(worksheet::rowsLine(1, true), "1 row selected.");
  EXPECT_EQ(worksheet::rowsLine(512, false), "First 512 rows fetched (more as the grid scrolls).");
  EXPECT_EQ(worksheet::elapsedText(4'000'000), "0.004 s");
  EXPECT_EQ(worksheet::elapsedText(12'345'678'901), "12.345 s");
  EXPECT_EQ(worksheet::elapsedText(123'500'000'000), "2 min 03.500 s");
  EXPECT_EQ(worksheet::messageLine(7, "ORA-00942: table or view does not exist", 1'000'000),
            "Line 7: ORA-00942: table or view does not exist (0.001 s)");
  EXPECT_EQ(worksheet::messageLine(0, "Commit complete.", 0), "Commit complete. (0.000 s)");
}

TEST(ClipboardTexts, TabSeparatedAndCsv) {
  const QList<QStringList> rows = {{"ID", "NAME", "NOTE"},
                                   {"1", "a,b", "say \"hi\""},
                                   {"2", "", "two\nlines"},
                                   {"3", " padded", "tab\there"}};
  EXPECT_EQ(worksheet::tabSeparated(rows),
            "ID\tNAME\tNOTE\n"
            "1\ta,b\t\"say \"\"hi\"\"\"\n"
            "2\t\t\"two\nlines\"\n"
            "3\t padded\t\"tab\there\"\n");
  EXPECT_EQ(worksheet::csv(rows),
            "ID,NAME,NOTE\r\n"
            "1,\"a,b\",\"say \"\"hi\"\"\"\r\n"
            "2,,\"two\nlines\"\r\n"
            "3,\" padded\",tab\there\r\n");
  EXPECT_EQ(worksheet::csvRecord({QString::fromUtf8("\xC3\xA9t\xC3\xA9")}), "\xC3\xA9t\xC3\xA9\r\n");
}

}  // namespace
