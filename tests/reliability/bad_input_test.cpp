// Hostile input through the engine's statement front end: each gets an ORA- error or the right
// result; none crashes, hangs or runs a second statement.
#include "reliability_support.h"

namespace {

using reliability::errorCode;
using reliability::rows;
using reliability::TempDb;

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    db.addUser("EVE", "eve-pw");
    s = db.connect("EVE", "eve-pw");
    s->execute("CREATE TABLE KEEP (ID NUMBER PRIMARY KEY, V VARCHAR2(20), N NVARCHAR2(20), X NUMBER(5,2))");
    s->execute("INSERT INTO KEEP (ID, V) VALUES (1, 'one')");
  }
  bool keepIntact() {
    auto r = rows(*s, "SELECT ID, V FROM KEEP");
    return r.size() == 1 && r[0][0] == "1" && r[0][1] == "one";
  }
  TempDb db;
  std::unique_ptr<engine::Session> s;
};

TEST_F(BadInput, NeverRunsASecondStatement) {
  const char* cases[] = {
      "CREATE TABLE T1 (A NUMBER); DROP TABLE KEEP",
      "INSERT INTO KEEP (ID, V) VALUES (2, 'two'); DELETE FROM KEEP",
      "SELECT * FROM KEEP; DROP TABLE KEEP",
      "DELETE FROM KEEP WHERE ID = 99;",
      "SELECT 1 FROM DUAL;;",
      "DROP TABLE KEEP -- x\n; SELECT 1 FROM DUAL",
  };
  for (const char* sql : cases) {
    SCOPED_TRACE(sql);
    EXPECT_NE(errorCode(*s, sql), 0);
    EXPECT_TRUE(keepIntact());
  }
  EXPECT_TRUE(rows(*s, "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME = 'T1'").empty());
}

TEST_F(BadInput, QuotesSemicolonsAndCommentsInValuesAndNames) {
  // Inside a string literal they are data.
  s->execute("INSERT INTO KEEP (ID, V) VALUES (2, 'a''b;--c/*d*/')");
  EXPECT_EQ(rows(*s, "SELECT V FROM KEEP WHERE ID = 2")[0][0], "a'b;--c/*d*/");
  // In a quoted name they are part of the name.
  s->execute("CREATE TABLE \"x;--y\" (\"a'b\" NUMBER)");
  s->execute("INSERT INTO \"x;--y\" VALUES (7)");
  EXPECT_EQ(rows(*s, "SELECT \"a'b\" FROM \"x;--y\"")[0][0], "7");
  EXPECT_EQ(rows(*s, "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME = 'x;--y'").size(), 1u);
  // An unterminated literal or quoted name is an error, not a run of what follows.
  EXPECT_NE(errorCode(*s, "INSERT INTO KEEP (ID, V) VALUES (3, 'abc"), 0);
  EXPECT_NE(errorCode(*s, "DROP TABLE \"KEEP"), 0);
  EXPECT_TRUE(keepIntact() || rows(*s, "SELECT ID FROM KEEP").size() == 2);
}

TEST_F(BadInput, OversizedAndOddInputs) {
  std::string longName(10000, 'A');
  std::string deep = "SELECT " + std::string(20000, '(') + "1" + std::string(20000, ')') + " FROM DUAL";
  std::string nul = std::string("SELECT 1 FROM DUAL") + '\0' + "; DROP TABLE KEEP";
  std::string nulInString = std::string("INSERT INTO KEEP (ID, V) VALUES (5, 'a") + '\0' + "b')";
  struct Case {
    std::string sql;
    bool mayPass;  // a statement that Oracle accepts
  } cases[] = {
      {"", false},
      {"   ", false},
      {"-- only a comment", false},
      {"CREATE TABLE " + longName + " (A NUMBER)", false},
      {"SELECT " + longName + " FROM DUAL", false},
      {"CREATE TABLE \"" + longName + "\" (A NUMBER)", false},
      {deep, true},
      {nul, false},
      {nulInString, true},
      {"INSERT INTO KEEP (ID, X) VALUES (6, 123456789012345678901234567890123456789012345678901234567890)", false},
      {"SELECT 123456789012345678901234567890123456789012345678901234567890 FROM DUAL", true},
      {"SELECT 1e400 FROM DUAL", false},
      {"INSERT INTO KEEP (ID, N) VALUES (7, N'\xff\xfe bad utf-8')", false},
      {"INSERT INTO KEEP (ID, V) VALUES (8, '\xc3')", false},
      {"\xff\xfe\xfd", false},
      {"SELECT * FROM", false},
      {"CREATE TABLE ( )", false},
      {"SELECT CHR(0) FROM DUAL", true},
      {std::string(1 << 20, ' ') + "SELECT 1 FROM DUAL", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql.substr(0, 80));
    int code = errorCode(*s, c.sql);
    if (!c.mayPass) {
      EXPECT_NE(code, 0);
    }
    EXPECT_TRUE(keepIntact() || rows(*s, "SELECT ID FROM KEEP WHERE ID = 1").size() == 1);
  }
  EXPECT_EQ(rows(*s, "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME = 'KEEP'").size(), 1u);
}

// Inside an open transaction a hostile statement fails alone: the transaction's work stays
// pending and whole, and ROLLBACK still undoes it.
TEST_F(BadInput, AFailedStatementLeavesAnOpenTransactionWhole) {
  s->setAutocommit(false);
  s->execute("INSERT INTO KEEP (ID, V) VALUES (2, 'pending')");
  s->execute("SAVEPOINT BEFORE_BAD");
  const std::string cases[] = {
      "INSERT INTO KEEP (ID, V) VALUES (3, 'x'); DELETE FROM KEEP",
      "INSERT INTO KEEP (ID, V) SELECT 4, 'y' FROM DUAL UNION ALL SELECT 1, 'dup' FROM DUAL",
      "UPDATE KEEP SET X = 1e10",
      "UPDATE KEEP SET ID = 'abc'",
      "ROLLBACK TO SAVEPOINT \"" + std::string(5000, 'S') + "\"",
      "SAVEPOINT",
      "COMMIT WORK NOW",
      std::string("INSERT INTO KEEP (ID, V) VALUES (5, 'a") + '\xff' + "')",
  };
  for (const auto& sql : cases) {
    SCOPED_TRACE(sql.substr(0, 80));
    EXPECT_NE(errorCode(*s, sql), 0);
    EXPECT_TRUE(s->inTransaction());
    EXPECT_EQ(rows(*s, "SELECT ID, V FROM KEEP ORDER BY ID"),
              (std::vector<std::vector<std::string>>{{"1", "one"}, {"2", "pending"}}));
  }
  s->execute("ROLLBACK TO SAVEPOINT BEFORE_BAD");
  s->execute("ROLLBACK");
  EXPECT_TRUE(keepIntact());
}

TEST_F(BadInput, ValuesTheCharacterSetCannotHoldAreRefused) {
  // VARCHAR2 holds single bytes: a character above U+00FF is refused, never replaced.
  EXPECT_NE(errorCode(*s, "INSERT INTO KEEP (ID, V) VALUES (10, '\xd8\xb3\xd9\x84')"), 0);
  EXPECT_TRUE(rows(*s, "SELECT ID FROM KEEP WHERE ID = 10").empty());
  // NVARCHAR2 holds it.
  s->execute("INSERT INTO KEEP (ID, N) VALUES (11, '\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85')");
  EXPECT_EQ(rows(*s, "SELECT N FROM KEEP WHERE ID = 11")[0][0], "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85");
  // Every byte value 1..255 goes through VARCHAR2 unchanged (as U+0001..U+00FF).
  std::string all;
  for (int b = 1; b < 256; ++b) {
    char32_t c = static_cast<char32_t>(b);
    if (c < 0x80) {
      all += static_cast<char>(c);
    } else {
      all += static_cast<char>(0xC0 | (c >> 6));
      all += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  s->execute("CREATE TABLE BYTES (ID NUMBER, V VARCHAR2(300))");
  s->execute("INSERT INTO BYTES VALUES (1, :1)", {engine::Value::text(all)});
  auto r = rows(*s, "SELECT V, LENGTH(V) FROM BYTES");
  EXPECT_EQ(r[0][0], all);
  EXPECT_EQ(r[0][1], "255");
}

}  // namespace
