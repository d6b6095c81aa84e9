// The prepared statements a connection keeps: the same text used again, in nested uses, after
// the schema changed, past the number of texts kept, and a connection that closes with them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "sqlite_util.h"

namespace {

using engine::detail::Stmt;

class KeptStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    engine::detail::keepStatements(db_);
    engine::detail::exec(db_, "CREATE TABLE t (a INTEGER, b TEXT)");
    for (int i = 1; i <= 5; ++i)
      Stmt(db_, "INSERT INTO t VALUES (?1, 'v' || ?1)").bind(1, i).run();
  }
  void TearDown() override {
    if (db_) engine::detail::closeConnection(db_);
  }
  int count(const std::string& sql, int bound) {
    Stmt st(db_, sql);
    st.bind(1, bound);
    int n = 0;
    while (st.step()) ++n;
    return n;
  }
  sqlite3* db_ = nullptr;
};

TEST_F(KeptStatements, ATextUsedAgainAndWithinItselfReadsItsOwnRows) {
  const std::string sql = "SELECT a FROM t WHERE a >= ?1 ORDER BY a";
  EXPECT_EQ(count(sql, 2), 4);
  EXPECT_EQ(count(sql, 4), 2);  // the kept statement, its old parameter gone
  // the same text twice at once: each use steps a statement of its own
  Stmt outer(db_, sql);
  outer.bind(1, 1);
  int pairs = 0;
  while (outer.step()) {
    Stmt inner(db_, sql);
    inner.bind(1, static_cast<int>(outer.i64(0)));
    while (inner.step()) ++pairs;
  }
  EXPECT_EQ(pairs, 5 + 4 + 3 + 2 + 1);
  // a use left before its last row leaves nothing open for the next
  {
    Stmt half(db_, sql);
    half.bind(1, 1);
    ASSERT_TRUE(half.step());
  }
  engine::detail::exec(db_, "BEGIN IMMEDIATE; DELETE FROM t WHERE a = 5; COMMIT");
  EXPECT_EQ(count(sql, 1), 4);
}

TEST_F(KeptStatements, ASchemaChangeIsSeenByAKeptStatement) {
  const std::string sql = "SELECT * FROM t WHERE a = ?1";
  {
    Stmt st(db_, sql);
    st.bind(1, 1);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(sqlite3_column_count(st.get()), 2);
  }
  engine::detail::exec(db_, "ALTER TABLE t ADD COLUMN c TEXT DEFAULT 'new'");
  {
    Stmt st(db_, sql);
    st.bind(1, 1);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(sqlite3_column_count(st.get()), 3);
    EXPECT_EQ(st.text(2), "new");
  }
  // a table dropped: the kept statement fails as a new one would
  engine::detail::exec(db_, "CREATE TABLE gone (x); INSERT INTO gone VALUES (1)");
  EXPECT_EQ(count("SELECT x FROM gone WHERE x = ?1", 1), 1);
  engine::detail::exec(db_, "DROP TABLE gone");
  EXPECT_THROW(count("SELECT x FROM gone WHERE x = ?1", 1), engine::OraError);
}

TEST_F(KeptStatements, MoreTextsThanAreKeptAllStillRun) {
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 600; ++i)
      EXPECT_EQ(count("SELECT a FROM t WHERE a <= ?1 AND " + std::to_string(i) + " >= 0", 3), 3) << i;
  // a connection closed with statements kept closes (sqlite3_close refuses one with statements
  // left unfinalized)
  EXPECT_EQ(sqlite3_next_stmt(db_, nullptr) != nullptr, true);
  engine::detail::dropStatements(db_);
  EXPECT_EQ(sqlite3_next_stmt(db_, nullptr), nullptr);
  EXPECT_EQ(sqlite3_close(db_), SQLITE_OK);
  db_ = nullptr;
}

}  // namespace
