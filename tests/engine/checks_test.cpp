// NOT NULL and CHECK constraints are checks of the SQLite table itself (no trigger), named after
// what they check: their failures are Oracle's errors with the names the catalog holds at the
// moment of the failure, through every statement that adds, drops or changes them.
#include <sqlite3.h>

#include "engine_fixture.h"

namespace enginetest {
namespace {

class ChecksTest : public EngineTest {
 protected:
  // One value of a query on the database file, read as plain SQLite.
  std::string fileValue(const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    std::string v;
    if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
  }
  std::string sqliteTable(const std::string& name) {
    return fileValue("SELECT 't' || obj_id FROM q_objects WHERE owner = 'DEMO' AND name = '" + name + "'");
  }
  std::string triggersOn(const std::string& name) {
    return fileValue("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = '" +
                     sqliteTable(name) + "'");
  }
  void expectErrors(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [sql, want] : cases) EXPECT_EQ(err(sql), want) << sql;
  }
};

TEST_F(ChecksTest, NotNullAndCheckFailWithOraclesErrors) {
  run({"create table p (id number primary key)",
       "create table c (id number constraint c_pk primary key, pid number references p on delete set null, "
       "qty number constraint c_qty check (qty > 0), name varchar2(10) not null, "
       "code varchar2(3) check (code in ('A', 'B')), constraint c_range check (qty < 100 or code = 'B'))",
       "create table n (id number, pid number not null references p on delete set null)",
       "insert into p values (1)", "insert into p values (2)", "insert into c values (1, 1, 5, 'x', 'A')",
       "insert into n values (1, 2)"});
  const std::string codeCheck =
      rows("select constraint_name from user_constraints where table_name = 'C' and search_condition like 'code%'")
          .at(0).at(0);
  expectErrors({
      {"insert into c (id, qty, code) values (2, 1, 'A')", "ORA-01400: cannot insert NULL into (\"DEMO\".\"C\".\"NAME\")"},
      {"insert into c (qty, name) values (1, 'y')", "ORA-01400: cannot insert NULL into (\"DEMO\".\"C\".\"ID\")"},
      {"insert into c values (2, 1, 5, '', 'A')", "ORA-01400: cannot insert NULL into (\"DEMO\".\"C\".\"NAME\")"},
      {"update c set name = null", "ORA-01407: cannot update (\"DEMO\".\"C\".\"NAME\") to NULL"},
      {"update c set id = null where id = 1", "ORA-01407: cannot update (\"DEMO\".\"C\".\"ID\") to NULL"},
      {"insert into c values (2, 1, -1, 'y', 'A')", "ORA-02290: check constraint (DEMO.C_QTY) violated"},
      {"update c set qty = 0", "ORA-02290: check constraint (DEMO.C_QTY) violated"},
      {"insert into c values (2, 1, 5, 'y', 'C')", "ORA-02290: check constraint (DEMO." + codeCheck + ") violated"},
      {"insert into c values (2, 1, 500, 'y', 'A')", "ORA-02290: check constraint (DEMO.C_RANGE) violated"},
      // a NULL condition passes, as in Oracle
      {"insert into c values (2, 1, null, 'y', null)", "OK"},
      {"insert into c values (3, 1, 500, 'y', 'B')", "OK"},
      // ON DELETE SET NULL into a NOT NULL column
      {"delete from p where id = 2", "ORA-01407: cannot update (\"DEMO\".\"N\".\"PID\") to NULL"},
      {"delete from p where id = 1", "OK"},
  });
  EXPECT_EQ(rows("select id, pid from c order by id"), (Rows{{"1", "<null>"}, {"2", "<null>"}, {"3", "<null>"}}));
  // no table has a trigger: checks and foreign keys are all SQLite's own
  run({"create table solo (a number not null, b number check (b > 0), constraint solo_pk primary key (a))"});
  EXPECT_EQ(triggersOn("SOLO"), "0");
  EXPECT_EQ(triggersOn("N"), "0");
  EXPECT_EQ(triggersOn("P"), "0");
}

TEST_F(ChecksTest, ChecksFollowTheStatementsThatChangeThem) {
  run({"create table t (id number, qty number, note varchar2(10))", "insert into t values (1, 5, 'a')"});
  const std::string plain = fileValue("SELECT sql FROM sqlite_schema WHERE name = '" + sqliteTable("T") + "'");
  struct Step {
    std::string statement, result;
    std::vector<std::pair<std::string, std::string>> then;
  };
  const Step steps[] = {
      {"alter table t add constraint t_qty check (qty > 0)", "OK",
       {{"insert into t values (2, 0, 'b')", "ORA-02290: check constraint (DEMO.T_QTY) violated"}}},
      {"alter table t add constraint t_big check (qty > 10)", "ORA-02293: cannot validate (DEMO.T_BIG) - check constraint violated",
       {{"insert into t values (2, 1, 'b')", "OK"}, {"delete from t where id = 2", "OK"}}},
      {"alter table t modify (note not null)", "OK",
       {{"insert into t (id, qty) values (3, 1)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"NOTE\")"}}},
      {"alter table t rename column note to remark", "OK",
       {{"update t set remark = null", "ORA-01407: cannot update (\"DEMO\".\"T\".\"REMARK\") to NULL"}}},
      {"rename t to u", "OK",
       {{"insert into u (id, qty) values (3, 1)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"U\".\"REMARK\")"},
        {"insert into u values (3, -1, 'c')", "ORA-02290: check constraint (DEMO.T_QTY) violated"}}},
      {"alter table u add (code varchar2(1) default 'X' not null constraint u_code check (code <> 'Z'))", "OK",
       {{"update u set code = 'Z'", "ORA-02290: check constraint (DEMO.U_CODE) violated"},
        {"update u set code = null", "ORA-01407: cannot update (\"DEMO\".\"U\".\"CODE\") to NULL"}}},
      {"alter table u drop column code", "OK",
       {{"insert into u values (4, -1, 'd')", "ORA-02290: check constraint (DEMO.T_QTY) violated"}}},
      {"alter table u modify (remark null)", "OK", {{"insert into u (id, qty) values (4, 1)", "OK"}}},
      {"alter table u drop constraint t_qty", "OK", {{"insert into u values (5, -1, 'e')", "OK"}}},
      {"alter table u add constraint u_pk primary key (id)", "OK",
       {{"insert into u (qty) values (1)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"U\".\"ID\")"}}},
      {"alter table u drop primary key", "OK", {{"insert into u (qty) values (1)", "OK"}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.statement);
    EXPECT_EQ(err(s.statement), s.result);
    expectErrors(s.then);
  }
  // with every constraint gone the table is as plain as it was made
  EXPECT_EQ(fileValue("SELECT sql FROM sqlite_schema WHERE name = '" + sqliteTable("U") + "'"), plain);
  EXPECT_EQ(triggersOn("U"), "0");
}

// A check added to a table already there is a trigger, so that the statement leaves SQLite's
// definition of the table (and every connection's copy of the schema) alone; once a check of the
// table itself goes, the table's definition takes them all again.
TEST_F(ChecksTest, AddedChecksLeaveTheTableDefinitionAlone) {
  run({"create table t (id number not null, qty number)"});
  const std::string table = sqliteTable("T");
  auto definition = [&] { return fileValue("SELECT sql FROM sqlite_schema WHERE name = '" + table + "'"); };
  const std::string made = definition();
  EXPECT_NE(made.find("CONSTRAINT"), std::string::npos) << made;
  EXPECT_EQ(triggersOn("T"), "0");
  run({"alter table t add constraint t_qty check (qty > 0)"});
  EXPECT_EQ(definition(), made);
  EXPECT_EQ(triggersOn("T"), "2");  // before insert, before update
  expectErrors({{"insert into t values (1, 0)", "ORA-02290: check constraint (DEMO.T_QTY) violated"},
                {"insert into t values (null, 1)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"ID\")"},
                {"insert into t values (1, 1)", "OK"},
                {"update t set qty = -1", "ORA-02290: check constraint (DEMO.T_QTY) violated"}});
  // a table that comes to refer to the table, or goes, leaves its checks as they are
  for (const char* change : {"create table c (tid number references t)", "drop table c"}) {
    SCOPED_TRACE(change);
    run({"alter table t add constraint t_pk primary key (id)"});
    run({change, "alter table t drop primary key cascade"});
    expectErrors({{"insert into t values (2, 0)", "ORA-02290: check constraint (DEMO.T_QTY) violated"},
                  {"insert into t values (null, 1)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"ID\")"}});
  }
  run({"alter table t modify (id null)"});
  EXPECT_NE(definition(), made);
  EXPECT_EQ(triggersOn("T"), "0");
  expectErrors({{"insert into t values (null, 0)", "ORA-02290: check constraint (DEMO.T_QTY) violated"},
                {"insert into t values (null, 1)", "OK"}});
}

// A session that read the schema before another one changed a table's checks follows the change.
TEST_F(ChecksTest, OtherSessionsSeeChangedChecks) {
  run({"create table t (id number, qty number)"});
  auto other = engine::Session::connect(path_, "DEMO", "DEMO");
  EXPECT_EQ(errorOf(*other, "insert into t values (1, 1)"), "OK");
  run({"alter table t add constraint t_qty check (qty > 0)"});
  EXPECT_EQ(errorOf(*other, "insert into t values (2, -1)"), "ORA-02290: check constraint (DEMO.T_QTY) violated");
  run({"alter table t drop constraint t_qty"});
  EXPECT_EQ(errorOf(*other, "insert into t values (3, -1)"), "OK");
}

// A failed statement that had rewritten a table's checks leaves them as they were.
TEST_F(ChecksTest, AFailedStatementKeepsTheChecks) {
  run({"create table t (id number not null, qty number constraint t_qty check (qty > 0), note varchar2(5))",
       "insert into t values (1, 1, null)"});
  const Rows before = catalog();
  // the first column's NOT NULL goes (the table's definition is written again), then the
  // second's finds a NULL
  EXPECT_EQ(err("alter table t modify (id null, note not null)"),
            "ORA-02296: cannot enable (DEMO.) - null values found");
  EXPECT_EQ(catalog(), before);
  expectErrors({{"insert into t values (2, -1, 'x')", "ORA-02290: check constraint (DEMO.T_QTY) violated"},
                {"insert into t values (null, 1, 'x')", "ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"ID\")"},
                {"insert into t values (2, 1, null)", "OK"}});
  // and so does one that rewrote it for a constraint it then failed to add
  EXPECT_EQ(err("alter table t drop constraint t_qty"), "OK");
  const Rows without = catalog();
  EXPECT_EQ(err("alter table t modify (id null, note not null)"),
            "ORA-02296: cannot enable (DEMO.) - null values found");
  EXPECT_EQ(catalog(), without);
  expectErrors({{"insert into t values (null, 1, 'x')", "ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"ID\")"},
                {"insert into t values (3, -1, null)", "OK"}});
}

}  // namespace
}  // namespace enginetest
