// MERGE INTO ... USING ... ON (...) WHEN MATCHED / WHEN NOT MATCHED: each case starts from the
// same two tables, runs one statement and checks the rows merged (or the exact error) and the
// target's rows afterwards.
#include "engine_fixture.h"

namespace enginetest {
namespace {

struct MergeCase {
  std::vector<std::string> before;  // extra statements first
  std::string sql;
  std::string want;  // rows merged, or the error
  Rows target;       // SELECT * FROM tgt ORDER BY id afterwards
};

class MergeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"create table tgt (id number constraint tgt_pk primary key, name varchar2(10) default 'new', amt number)",
         "create table src (id number, name varchar2(10), amt number)"});
    reset();
  }
  void reset() {
    run({"delete from tgt", "delete from src",
         "insert into tgt values (1, 'a', 10)", "insert into tgt values (2, 'b', 20)",
         "insert into src values (2, 'B', 5)", "insert into src values (3, 'C', 7)"});
  }
};

const Rows unchanged = {{"1", "a", "10"}, {"2", "b", "20"}};

TEST_F(MergeTest, Cases) {
  const std::vector<MergeCase> cases = {
      {{},
       "merge into tgt t using src s on (t.id = s.id) "
       "when matched then update set t.name = s.name, t.amt = t.amt + s.amt "
       "when not matched then insert (id, name, amt) values (s.id, s.name, s.amt)",
       "2", {{"1", "a", "10"}, {"2", "B", "25"}, {"3", "C", "7"}}},
      // the clauses in either order; no aliases
      {{},
       "merge into tgt using src on (tgt.id = src.id) "
       "when not matched then insert values (src.id, src.name, src.amt) "
       "when matched then update set amt = src.amt",
       "2", {{"1", "a", "10"}, {"2", "b", "5"}, {"3", "C", "7"}}},
      // the update's own WHERE, then DELETE WHERE on the updated rows as they are after it
      {{},
       "merge into tgt t using src s on (t.id = s.id) "
       "when matched then update set t.amt = t.amt + s.amt where s.amt > 1 delete where t.amt > 20",
       "1", {{"1", "a", "10"}}},
      {{},
       "merge into tgt t using src s on (t.id = s.id) "
       "when matched then update set t.amt = t.amt + s.amt where s.amt > 5 delete where t.amt > 20",
       "0", unchanged},
      // DELETE WHERE touches only rows the merge updated
      {{},
       "merge into tgt t using src s on (t.id = s.id) "
       "when matched then update set t.name = s.name delete where t.amt >= 10",
       "1", {{"1", "a", "10"}}},
      {{},
       "merge into tgt t using src s on (t.id = s.id) "
       "when not matched then insert values (s.id, s.name, s.amt) where s.amt > 6",
       "1", {{"1", "a", "10"}, {"2", "b", "20"}, {"3", "C", "7"}}},
      {{},
       "merge into tgt t using src s on (t.id = s.id) "
       "when not matched then insert values (s.id, s.name, s.amt) where s.amt > 7",
       "0", unchanged},
      // a query as the source; columns left out take their default
      {{},
       "merge into tgt t using (select 1 id, 'z' name from dual union all select 9, null from dual) s "
       "on (t.id = s.id) when matched then update set name = s.name "
       "when not matched then insert (id) values (s.id)",
       "2", {{"1", "z", "10"}, {"2", "b", "20"}, {"9", "new", "<null>"}}},
      {{},
       "merge into tgt t using (select 4 id from dual) s on (t.id = s.id) "
       "when not matched then insert (id, name, amt) values (s.id, default, 1)",
       "1", {{"1", "a", "10"}, {"2", "b", "20"}, {"4", "new", "1"}}},
      // the source is read once, before the target changes, even when it is the target
      {{},
       "merge into tgt t using (select id + 1 id, name from tgt) s on (t.id = s.id) "
       "when matched then update set t.name = s.name "
       "when not matched then insert (id, name) values (s.id, s.name)",
       "2", {{"1", "a", "10"}, {"2", "a", "20"}, {"3", "b", "<null>"}}},
      // a row inserted by the merge is not matched by it
      {{"insert into src values (3, 'D', 8)"},
       "merge into tgt t using src s on (t.id = s.id) "
       "when not matched then insert values (s.id, s.name, s.amt)",
       "ORA-00001: unique constraint (DEMO.TGT_PK) violated", unchanged},
      // one target row matched by two source rows
      {{"insert into src values (2, 'X', 1)"},
       "merge into tgt t using src s on (t.id = s.id) when matched then update set t.amt = s.amt",
       "ORA-30926: unable to get a stable set of rows in the source tables", unchanged},
      // ... is no error when the update's WHERE leaves one of them
      {{"insert into src values (2, 'X', 1)"},
       "merge into tgt t using src s on (t.id = s.id) when matched then update set t.amt = s.amt "
       "where s.name = 'X'",
       "1", {{"1", "a", "10"}, {"2", "b", "1"}}},
      // ... nor for an insert-only merge
      {{"insert into src values (2, 'X', 1)"},
       "merge into tgt t using src s on (t.id = s.id) "
       "when not matched then insert values (s.id, s.name, s.amt)",
       "1", {{"1", "a", "10"}, {"2", "b", "20"}, {"3", "C", "7"}}},
      {{},
       "merge into tgt t using src s on (t.id = s.id) when matched then update set t.id = s.id",
       "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"T\".\"ID\"", unchanged},
      {{},
       "merge into tgt using src s on (tgt.id = s.id and tgt.amt > 0) when matched then update set amt = 1",
       "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"TGT\".\"AMT\"", unchanged},
      {{},
       "merge into tgt t using src s on (t.id = s.id) when matched then update set t.nope = 1",
       "ORA-00904: \"NOPE\": invalid identifier", unchanged},
      {{},
       "merge into tgt t using src s on (id = s.id) when matched then update set t.amt = 1",
       "ORA-00918: column ambiguously defined", unchanged},
      {{},
       "merge into tgt t using src s on (t.id = s.id) when not matched then insert values (t.id, s.name, s.amt)",
       "ORA-00904: \"T\".\"ID\": invalid identifier", unchanged},
      {{},
       "merge into tgt t using src s on (t.id = s.id) when not matched then insert values (s.id, s.name)",
       "ORA-00947: not enough values", unchanged},
      {{},
       "merge into tgt t using src s on (t.id = s.id) when matched then update set t.amt = 'x'",
       "ORA-01722: invalid number", unchanged},
      {{}, "merge into tgt t using src s on (t.id = s.id)", "ORA-00905: missing keyword", unchanged},
      {{}, "merge into tgt t using nosuch s on (t.id = s.id) when matched then update set t.amt = 1",
       "ORA-00942: table or view does not exist", unchanged},
      {{}, "merge into tgt t using src s on t.id = s.id when matched then update set t.amt = 1",
       "ORA-00906: missing left parenthesis", unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    reset();
    for (const auto& b : c.before) s().execute(b);
    std::string got;
    try {
      got = std::to_string(s().execute(c.sql).rowsAffected);
    } catch (const engine::OraError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(rows("select * from tgt order by id"), c.target);
    // nothing of the statement's own work is left behind
    EXPECT_EQ(err("select * from q_msrc"), "ORA-00942: table or view does not exist");
  }
}

TEST_F(MergeTest, BindsAndTransactions) {
  s().setAutocommit(false);
  auto r = s().execute(
      "merge into tgt t using (select :1 id, :2 name from dual) s on (t.id = s.id) "
      "when matched then update set t.name = s.name when not matched then insert (id, name) values (s.id, s.name)",
      {engine::Value::number("5"), engine::Value::text("five")});
  EXPECT_EQ(r.rowsAffected, 1);
  EXPECT_EQ(rows("select id, name from tgt where id = 5"), (Rows{{"5", "five"}}));
  s().execute("savepoint one");
  s().execute(
      "merge into tgt t using src s on (t.id = s.id) when matched then update set t.name = s.name");
  EXPECT_EQ(rows("select name from tgt where id = 2"), (Rows{{"B"}}));
  s().execute("rollback to savepoint one");
  EXPECT_EQ(rows("select name from tgt where id = 2"), (Rows{{"b"}}));
  // a merge that fails undoes only itself
  s().execute("insert into src values (2, 'X', 1)");
  EXPECT_EQ(err("merge into tgt t using src s on (t.id = s.id) when matched then update set t.amt = s.amt"),
            "ORA-30926: unable to get a stable set of rows in the source tables");
  EXPECT_EQ(rows("select count(*) from tgt"), (Rows{{"3"}}));
  s().execute("rollback");
  EXPECT_EQ(rows("select * from tgt order by id"), unchanged);
}

}  // namespace
}  // namespace enginetest
