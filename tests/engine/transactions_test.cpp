// Transactions of a session with autocommit off, seen from a second session of the same process:
// COMMIT, ROLLBACK, SAVEPOINT, DDL's implicit commit, statement-level atomicity, the write lock.
#include "engine_fixture.h"

namespace enginetest {
namespace {

class TransactionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"create table t (id number(10) primary key, v varchar2(20))",
         "insert into t values (1, 'one')", "create sequence sq"});
    s().setAutocommit(false);
    other_ = engine::Session::connect(path_, "DEMO", "DEMO");
  }
  void TearDown() override {
    other_.reset();
    EngineTest::TearDown();
  }
  Rows mine() { return rows("select id, v from t order by id"); }
  Rows theirs() { return rowsOf(*other_, "select id, v from t order by id"); }
  std::unique_ptr<engine::Session> other_;
};

const Rows kCommitted{{"1", "one"}};

// Each case: statements run by the session with autocommit off (each "OK" or its exact error),
// then what that session and another one see, and whether work is still pending.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> steps;
  Rows mine;
  Rows theirs;
  bool pending;
};

TEST_F(TransactionTest, StatementsAndWhatEachSessionSees) {
  const std::vector<Case> cases = {
      {"uncommitted insert",
       {{"insert into t values (2, 'two')", "OK"}},
       {{"1", "one"}, {"2", "two"}}, kCommitted, true},
      {"commit",
       {{"insert into t values (2, 'two')", "OK"}, {"commit", "OK"}},
       {{"1", "one"}, {"2", "two"}}, {{"1", "one"}, {"2", "two"}}, false},
      {"rollback of insert, update and delete",
       {{"insert into t values (2, 'two')", "OK"},
        {"update t set v = 'uno' where id = 1", "OK"},
        {"delete from t where id = 2", "OK"},
        {"rollback", "OK"}},
       kCommitted, kCommitted, false},
      {"rollback to savepoint",
       {{"insert into t values (2, 'two')", "OK"},
        {"savepoint a", "OK"},
        {"insert into t values (3, 'three')", "OK"},
        {"savepoint b", "OK"},
        {"update t set v = 'x'", "OK"},
        {"rollback to savepoint a", "OK"},
        {"rollback to b", "ORA-01086: savepoint 'B' never established in this session or is invalid"},
        {"insert into t values (4, 'four')", "OK"},
        {"rollback to a", "OK"},
        {"commit work", "OK"}},
       {{"1", "one"}, {"2", "two"}}, {{"1", "one"}, {"2", "two"}}, false},
      {"savepoint set again moves",
       {{"savepoint a", "OK"},
        {"insert into t values (2, 'two')", "OK"},
        {"savepoint a", "OK"},
        {"insert into t values (3, 'three')", "OK"},
        {"rollback to savepoint a", "OK"}},
       {{"1", "one"}, {"2", "two"}}, kCommitted, true},
      {"rollback to a savepoint never set",
       {{"rollback to savepoint nowhere",
         "ORA-01086: savepoint 'NOWHERE' never established in this session or is invalid"}},
       kCommitted, kCommitted, false},
      {"savepoints end with the transaction",
       {{"savepoint a", "OK"},
        {"insert into t values (2, 'two')", "OK"},
        {"commit", "OK"},
        {"rollback to a", "ORA-01086: savepoint 'A' never established in this session or is invalid"}},
       {{"1", "one"}, {"2", "two"}}, {{"1", "one"}, {"2", "two"}}, false},
      {"DDL commits the pending work",
       {{"insert into t values (2, 'two')", "OK"},
        {"create table u (x number)", "OK"},
        {"rollback", "OK"},
        {"insert into u values (1)", "OK"},
        {"rollback", "OK"},
        {"select count(*) from u", "OK"}},
       {{"1", "one"}, {"2", "two"}}, {{"1", "one"}, {"2", "two"}}, false},
      {"failing DDL commits the pending work too",
       {{"insert into t values (2, 'two')", "OK"},
        {"create table t (x number)", "ORA-00955: name is already used by an existing object"},
        {"rollback", "OK"}},
       {{"1", "one"}, {"2", "two"}}, {{"1", "one"}, {"2", "two"}}, false},
      {"a failing statement undoes only itself",
       {{"insert into t values (2, 'two')", "OK"},
        {"insert into t select id + 10, v from t union all select 1, 'dup' from dual",
         "ORA-00001: unique constraint (DEMO.SYS_C" /* checked by prefix below */},
        {"update t set v = 'too long for the column' where id = 2",
         "ORA-12899: value too large for column \"DEMO\".\"T\".\"V\" (actual: 23, maximum: 20)"},
        {"commit", "OK"}},
       {{"1", "one"}, {"2", "two"}}, {{"1", "one"}, {"2", "two"}}, false},
      {"a failing first statement leaves nothing pending",
       {{"insert into t values (1, 'again')", "ORA-00001: unique constraint (DEMO.SYS_C"}},
       kCommitted, kCommitted, false},
      {"queries alone open no transaction",
       {{"select * from t", "OK"}, {"select sq.nextval from dual", "OK"}},
       kCommitted, kCommitted, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [sql, want] : c.steps) {
      std::string got = err(sql);
      if (want.rfind("ORA-00001", 0) == 0) EXPECT_EQ(got.substr(0, want.size()), want) << sql;
      else EXPECT_EQ(got, want) << sql;
    }
    EXPECT_EQ(mine(), c.mine);
    EXPECT_EQ(theirs(), c.theirs);
    EXPECT_EQ(s().inTransaction(), c.pending);
    // back to the committed start for the next case
    s().rollback();
    s().setAutocommit(true);
    run({"delete from t where id <> 1", "update t set v = 'one'"});
    if (err("select * from u") == "OK") run({"drop table u"});
    s().setAutocommit(false);
  }
}

TEST_F(TransactionTest, ReadsPreparedAheadSeeTheTablesAndRowsOfTheirTime) {
  // The read connection is opened, its schema read, before the table below exists; what it
  // streams afterwards is what is committed then, and a second cursor at once gets its own.
  other_->prepareReads();
  other_->prepareReads();
  run({"insert into t values (2, 'two')", "commit", "create table later (n number)",
       "insert into later values (7)", "commit"});
  auto a = other_->query("select id, v from t order by id");
  auto b = other_->query("select n from later");
  engine::Row r;
  ASSERT_TRUE(b->next(r));
  EXPECT_EQ(texts(r), (std::vector<std::string>{"7"}));
  std::vector<std::vector<std::string>> seen;
  while (a->next(r)) seen.push_back(texts(r));
  EXPECT_EQ(seen, (Rows{{"1", "one"}, {"2", "two"}}));
  // A session that ends while its read connection is still being opened waits for it.
  for (int i = 0; i < 3; ++i) engine::Session::connect(path_, "DEMO", "DEMO")->prepareReads();
}

TEST_F(TransactionTest, AWriterWaitingOnTheLockGetsResourceBusyAndKeepsItsOwnWork) {
  other_->setAutocommit(false);
  run({"insert into t values (2, 'two')"});
  // the other session reads the committed state, and cannot write while the lock is held
  EXPECT_EQ(theirs(), kCommitted);
  EXPECT_EQ(errorOf(*other_, "insert into t values (3, 'three')"),
            "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
  EXPECT_FALSE(other_->inTransaction());
  run({"commit"});
  other_->execute("insert into t values (3, 'three')");
  EXPECT_EQ(errorOf(*s_, "update t set v = 'x'"),
            "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
  other_->execute("rollback");
  EXPECT_EQ(theirs(), (Rows{{"1", "one"}, {"2", "two"}}));
}

TEST_F(TransactionTest, SequencesKeepTheirDrawsThroughRollback) {
  run({"insert into t values (sq.nextval + 10, 'a')", "savepoint p",
       "insert into t values (sq.nextval + 10, 'b')", "rollback to p"});
  EXPECT_EQ(rows("select sq.currval from dual"), (Rows{{"2"}}));
  run({"rollback"});
  EXPECT_EQ(rows("select sq.nextval from dual"), (Rows{{"3"}}));
  EXPECT_EQ(rowsOf(*other_, "select last_number from user_sequences"), (Rows{{"21"}}));
}

TEST_F(TransactionTest, AutocommitAndTheSessionsEnd) {
  // turning autocommit on commits what is pending
  run({"insert into t values (2, 'two')"});
  s().setAutocommit(true);
  EXPECT_FALSE(s().inTransaction());
  EXPECT_EQ(theirs(), (Rows{{"1", "one"}, {"2", "two"}}));
  // with autocommit on, each statement is committed and ROLLBACK finds nothing
  run({"insert into t values (3, 'three')", "rollback"});
  EXPECT_EQ(theirs(), (Rows{{"1", "one"}, {"2", "two"}, {"3", "three"}}));
  EXPECT_EQ(err("savepoint a"), "OK");
  EXPECT_EQ(err("rollback to a"),
            "ORA-01086: savepoint 'A' never established in this session or is invalid");
  // a session that ends with work pending loses it
  s().setAutocommit(false);
  run({"delete from t"});
  s_.reset();
  EXPECT_EQ(rowsOf(*other_, "select count(*) from t"), (Rows{{"3"}}));
}

}  // namespace
}  // namespace enginetest
