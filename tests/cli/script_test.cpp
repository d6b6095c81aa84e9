// The shell's script splitting, on whole script texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/script.h"

namespace {

std::vector<std::string> split(const std::string& script) {
  std::vector<std::string> out;
  for (const auto& s : cli::splitScript(script)) out.push_back(s.text);
  return out;
}

using Texts = std::vector<std::string>;

TEST(SplitScript, StatementsEndAtSemicolonAtEndOfLineOrSlashLine) {
  EXPECT_EQ(split("select * from dual;\nselect 1 from dual;\n"),
            (Texts{"select * from dual", "select 1 from dual"}));
  EXPECT_EQ(split("create table t (\n  a number,\n  b varchar2(10)\n);\n"),
            (Texts{"create table t (\n  a number,\n  b varchar2(10)\n)"}));
  EXPECT_EQ(split("select 1\nfrom dual\n/\nselect 2 from dual\n  /  \n"),
            (Texts{"select 1\nfrom dual", "select 2 from dual"}));
  EXPECT_EQ(split("select 1 from dual;   \r\nselect 2 from dual ;  -- two\n"),
            (Texts{"select 1 from dual", "select 2 from dual"}));
  // A ';' that does not end its line stays in the statement: the engine refuses the second one.
  EXPECT_EQ(split("select 1 from dual; select 2 from dual;\n"),
            (Texts{"select 1 from dual; select 2 from dual"}));
  // The text left at the end is the last statement.
  EXPECT_EQ(split("select 1 from dual;\nselect 2 from dual"),
            (Texts{"select 1 from dual", "select 2 from dual"}));
  EXPECT_EQ(split("select 1 from dual"), (Texts{"select 1 from dual"}));
}

TEST(SplitScript, QuotedTextAndCommentsDoNotEndStatements) {
  EXPECT_EQ(split("insert into t values ('a;\nb;\n');\n"),
            (Texts{"insert into t values ('a;\nb;\n')"}));
  EXPECT_EQ(split("insert into t values ('it''s;');\n"),
            (Texts{"insert into t values ('it''s;')"}));
  EXPECT_EQ(split("insert into t values (q'[x;\n]');\n"),
            (Texts{"insert into t values (q'[x;\n]')"}));
  EXPECT_EQ(split("select \"a;\n\" from t;\n"), (Texts{"select \"a;\n\" from t"}));
  EXPECT_EQ(split("select 1 /* a;\n/\n */ from dual;\n"),
            (Texts{"select 1 /* a;\n/\n */ from dual"}));
  EXPECT_EQ(split("select 1 from dual -- end;\n;\n"), (Texts{"select 1 from dual -- end;"}));
  // Comments and blanks alone are no statement.
  EXPECT_EQ(split("-- only a comment\n\n/* and another */\n"), Texts{});
  EXPECT_EQ(split("select 1 from dual;\n-- trailing comment\n"), (Texts{"select 1 from dual"}));
  EXPECT_EQ(split("/\n/\n;\n"), Texts{});
  EXPECT_EQ(split(""), Texts{});
}

TEST(SplitScript, PlsqlUnitsEndOnlyAtSlashLine) {
  const std::string proc =
      "create or replace procedure p1 (n number) is\n"
      "  x number;\n"
      "begin\n"
      "  x := n;\n"
      "  null;\n"
      "end;";
  EXPECT_EQ(split(proc + "\n/\nselect 1 from dual;\n"), (Texts{proc, "select 1 from dual"}));
  EXPECT_EQ(split("CREATE PROCEDURE \"Quoted\" AS\nBEGIN\n  NULL;\nEND;\n/\n"),
            (Texts{"CREATE PROCEDURE \"Quoted\" AS\nBEGIN\n  NULL;\nEND;"}));
  EXPECT_EQ(split("create function f return number is begin return 1; end;\n/\n"),
            (Texts{"create function f return number is begin return 1; end;"}));
  EXPECT_EQ(split("CREATE OR REPLACE EDITIONABLE PACKAGE BODY k AS\nEND;\n/\n"),
            (Texts{"CREATE OR REPLACE EDITIONABLE PACKAGE BODY k AS\nEND;"}));
  EXPECT_EQ(split("create trigger t1 before insert on t for each row\nbegin\n  null;\nend;\n/\n"),
            (Texts{"create trigger t1 before insert on t for each row\nbegin\n  null;\nend;"}));
  EXPECT_EQ(split("begin\n  null;\nend;\n/\n"), (Texts{"begin\n  null;\nend;"}));
  // A unit without its '/' runs to the end of the script.
  EXPECT_EQ(split("create procedure p2 is\nbegin\n  null;\nend;\n"),
            (Texts{"create procedure p2 is\nbegin\n  null;\nend;"}));
  // A comment before the CREATE does not hide the unit.
  EXPECT_EQ(split("-- p3\ncreate procedure p3 is\nbegin\n  null;\nend;\n/\n"),
            (Texts{"-- p3\ncreate procedure p3 is\nbegin\n  null;\nend;"}));
  // Other CREATE statements end at their ';'.
  EXPECT_EQ(split("create table procedure_log (a number);\ncreate view v as select 1 x from dual;\n"),
            (Texts{"create table procedure_log (a number)", "create view v as select 1 x from dual"}));
}

TEST(SplitScript, StartLines) {
  auto s = cli::splitScript("\n\nselect 1 from dual;\n\n-- c\nselect 2\nfrom dual;\n");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].line, 3);
  EXPECT_EQ(s[1].line, 6);
}

TEST(SplitScript, Keywords) {
  EXPECT_TRUE(cli::isPlsqlUnit("create or replace procedure x is begin null; end;"));
  EXPECT_TRUE(cli::isPlsqlUnit("  /* c */ CREATE TYPE t AS OBJECT (a NUMBER);"));
  EXPECT_TRUE(cli::isPlsqlUnit("declare x number; begin null; end;"));
  EXPECT_FALSE(cli::isPlsqlUnit("create table procedure (a number)"));
  EXPECT_FALSE(cli::isPlsqlUnit("create or replace view v as select 1 from dual"));
  EXPECT_FALSE(cli::isPlsqlUnit("select 'create procedure' from dual"));
  EXPECT_EQ(cli::firstKeyword("  -- x\n ( select 1 from dual)"), "SELECT");
  EXPECT_EQ(cli::firstKeyword("with a as (select 1 from dual) select * from a"), "WITH");
  EXPECT_EQ(cli::firstKeyword("/* only */"), "");
  EXPECT_EQ(cli::leadingKeywords("create unique index i on t(a)", 3),
            (std::vector<std::string>{"CREATE", "UNIQUE", "INDEX"}));
}

}  // namespace
