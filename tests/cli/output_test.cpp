// The shell's output formatting and command line, on whole texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/output.h"

namespace {

using engine::Value;

TEST(Output, ValueTexts) {
  EXPECT_EQ(cli::valueText(Value::null()), "");
  EXPECT_EQ(cli::valueText(Value::number(".5")), ".5");
  EXPECT_EQ(cli::valueText(Value::number("-70")), "-70");
  EXPECT_EQ(cli::valueText(Value::date("2024-03-05 14:07:09")), "2024-03-05 14:07:09");
  EXPECT_EQ(cli::valueText(Value::text("Ã©")), "Ã©");
  EXPECT_EQ(cli::valueText(Value::binary(std::string("\x00\xab\x10", 3))), "00AB10");
}

TEST(Output, AlignedTable) {
  const std::string table = cli::formatTable(
      {"ID", "NAME", "AMOUNT"},
      {{"1", "Anna", "12.5"}, {"22", "", "-70"}, {"3", "Émile Zoë", ""}},
      {true, false, true});
  EXPECT_EQ(table,
            "ID  NAME       AMOUNT\n"
            "--  ---------  ------\n"
            " 1  Anna         12.5\n"
            "22                -70\n"
            " 3  Émile Zoë\n");
  EXPECT_EQ(cli::formatTable({"DUMMY"}, {}, {false}), "DUMMY\n-----\n");
  EXPECT_EQ(cli::formatTable({"A", "B"}, {{"longer value", "x"}}, {false, false}),
            "A             B\n"
            "------------  -\n"
            "longer value  x\n");
}

TEST(Output, CsvRecords) {
  EXPECT_EQ(cli::csvRecord({"ID", "NAME"}), "ID,NAME\r\n");
  EXPECT_EQ(cli::csvRecord({"1", "", ".5"}), "1,,.5\r\n");
  EXPECT_EQ(cli::csvRecord({"a,b", "say \"hi\"", "two\nlines", "cr\rx", " pad"}),
            "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\rx\",\" pad\"\r\n");
  EXPECT_EQ(cli::csvRecord({""}), "\r\n");
}

TEST(Output, Feedback) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"insert into t values (1)", "1 row created."},
      {"INSERT INTO t SELECT * FROM u", "0 rows created."},
      {"update t set a = 1", "3 rows updated."},
      {"delete from t", "3 rows deleted."},
      {"create table t (a number)", "Table created."},
      {"CREATE UNIQUE INDEX i ON t(a)", "Index created."},
      {"create bitmap index i on t(a)", "Index created."},
      {"create or replace force view v as select 1 x from dual", "View created."},
      {"create or replace procedure p is begin null; end;", "Procedure created."},
      {"create package body k as end;", "Package body created."},
      {"create sequence s", "Sequence created."},
      {"create user demo identified by demo", "User created."},
      {"alter table t add (b number)", "Table altered."},
      {"alter index i rebuild", "Index altered."},
      {"drop sequence s", "Sequence dropped."},
      {"-- c\ndrop table t cascade constraints", "Table dropped."},
      {"rename a to b", "Table renamed."},
      {"grant select on t to u", "Grant succeeded."},
      {"commit", "Commit complete."},
      {"\"odd\"", "Statement processed."},
  };
  for (const auto& [sql, text] : cases) {
    int64_t rows = sql.rfind("insert into t values", 0) == 0 ? 1 : sql.rfind("INSERT", 0) == 0 ? 0 : 3;
    EXPECT_EQ(cli::feedback(sql, rows), text) << sql;
  }
  EXPECT_EQ(cli::rowsSelected(0), "no rows selected");
  EXPECT_EQ(cli::rowsSelected(1), "1 row selected.");
  EXPECT_EQ(cli::rowsSelected(12), "12 rows selected.");
}

TEST(Options, CommandLine) {
  std::string error;
  auto o = cli::parseArguments({"--database", "demo", "--user", "demo", "--csv", "-e", "select 1",
                                "-e", "select 2", "script.sql"},
                               error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->database, "demo");
  EXPECT_EQ(o->user, "DEMO");
  EXPECT_TRUE(o->csv);
  EXPECT_FALSE(o->create);
  EXPECT_EQ(o->statements, (std::vector<std::string>{"select 1", "select 2"}));
  EXPECT_EQ(o->file, "script.sql");

  o = cli::parseArguments({"--database=/tmp/x.qdb", "--user=\"Mixed\"", "-"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->database, "/tmp/x.qdb");
  EXPECT_EQ(o->user, "Mixed");
  EXPECT_EQ(o->file, "-");

  o = cli::parseArguments({"--database", "d", "--create"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->create);
  EXPECT_EQ(o->user, "SYSTEM");

  const std::vector<std::vector<std::string>> bad = {
      {},                                        // no database
      {"--database"},                            // no value
      {"--database", "d", "--password", "x"},    // no such option: never a password argument
      {"--database", "d", "a.sql", "b.sql"},     // two files
      {"--database", "d", "--create", "--user", "demo"},
      {"--database", "d", "-e"},
  };
  for (const auto& args : bad) {
    error.clear();
    EXPECT_FALSE(cli::parseArguments(args, error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

TEST(Options, DataFolderAndDatabasePaths) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";

  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(cli::dataFolder(), "/data/home/quandrel");
  EXPECT_EQ(*cli::databasePath("demo"), "/data/home/quandrel/demo.qdb");
  EXPECT_EQ(*cli::databasePath("demo.qdb"), "/data/home/quandrel/demo.qdb.qdb");
  EXPECT_EQ(*cli::databasePath("./demo"), "./demo");
  EXPECT_EQ(*cli::databasePath("/tmp/a.db"), "/tmp/a.db");
  EXPECT_FALSE(cli::databasePath("").has_value());

  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(cli::dataFolder(), home + "/.local/share/quandrel");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(cli::dataFolder(), home + "/.local/share/quandrel");

  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

}  // namespace
