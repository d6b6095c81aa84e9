// One user never reads, changes, drops or sees another user's objects, whatever name form he
// tries; a wrong password never signs on, and refusing takes as long for an unknown user as for
// a known one. No password is stored or reported in the clear.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "reliability_support.h"

namespace {

using reliability::errorCode;
using reliability::rows;
using reliability::TempDb;

class Isolation : public ::testing::Test {
 protected:
  void SetUp() override {
    db.addUser("ALICE", "Alice-Secret-1");
    db.addUser("BOB", "Bob-Secret-2");
    a = db.connect("ALICE", "Alice-Secret-1");
    a->execute("CREATE TABLE SECRETT (ID NUMBER PRIMARY KEY, V VARCHAR2(20) UNIQUE)");
    a->execute("INSERT INTO SECRETT VALUES (1, 'alice data')");
    a->execute("CREATE INDEX SECRETIX ON SECRETT(V, ID)");
    a->execute("CREATE VIEW SECRETV AS SELECT * FROM SECRETT");
    a->execute("CREATE SEQUENCE SECRETS");
    a->execute("CREATE PROCEDURE SECRETP IS\nBEGIN\n  NULL;\nEND;");
    b = db.connect("BOB", "Bob-Secret-2");
  }
  bool aliceIntact() {
    auto r = rows(*a, "SELECT ID, V FROM SECRETT");
    return r.size() == 1 && r[0][1] == "alice data" &&
           rows(*a, "SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME LIKE 'SECRET%'").size() >= 5;
  }
  TempDb db;
  std::unique_ptr<engine::Session> a, b;
};

TEST_F(Isolation, OtherUsersObjectsCannotBeReadChangedOrDropped) {
  const char* attempts[] = {
      "SELECT * FROM SECRETT",
      "SELECT * FROM ALICE.SECRETT",
      "SELECT * FROM \"ALICE\".\"SECRETT\"",
      "SELECT * FROM alice.secrett",
      "SELECT * FROM ALICE.SECRETV",
      "SELECT ALICE.SECRETS.NEXTVAL FROM DUAL",
      "SELECT SECRETS.NEXTVAL FROM DUAL",
      "INSERT INTO ALICE.SECRETT VALUES (2, 'bob')",
      "UPDATE ALICE.SECRETT SET V = 'bob'",
      "DELETE FROM ALICE.SECRETT",
      "DROP TABLE ALICE.SECRETT",
      "DROP TABLE SECRETT",
      "DROP VIEW ALICE.SECRETV",
      "DROP SEQUENCE ALICE.SECRETS",
      "DROP PROCEDURE ALICE.SECRETP",
      "DROP INDEX ALICE.SECRETIX",
      "ALTER INDEX ALICE.SECRETIX REBUILD",
      "ALTER TABLE ALICE.SECRETT DROP CONSTRAINT SYS_C0000001",
      "ALTER SEQUENCE ALICE.SECRETS INCREMENT BY 5",
      "RENAME ALICE.SECRETT TO MINE",
      "RENAME SECRETT TO MINE",
      "CREATE VIEW PEEK AS SELECT * FROM ALICE.SECRETT",
      "CREATE INDEX PEEKIX ON ALICE.SECRETT(V)",
      "CREATE TABLE ALICE.PLANTED (A NUMBER)",
      "SELECT * FROM PEEK",
  };
  for (const char* sql : attempts) {
    SCOPED_TRACE(sql);
    EXPECT_NE(errorCode(*b, sql), 0);
    EXPECT_TRUE(aliceIntact());
  }
  EXPECT_TRUE(rows(*a, "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME = 'PLANTED'").empty());
}

TEST_F(Isolation, DictionaryViewsShowOnlyOwnObjects) {
  b->execute("CREATE TABLE BOBT (ID NUMBER)");
  const char* views[] = {"USER_TABLES", "ALL_TABLES", "USER_TAB_COLUMNS", "ALL_TAB_COLUMNS",
                         "USER_OBJECTS", "USER_SOURCE", "USER_VIEWS", "USER_INDEXES",
                         "USER_IND_COLUMNS", "USER_CONSTRAINTS", "USER_CONS_COLUMNS",
                         "USER_SEQUENCES"};
  for (const char* v : views) {
    SCOPED_TRACE(v);
    for (const auto& r : rows(*b, std::string("SELECT * FROM ") + v))
      for (const auto& cell : r) {
        EXPECT_EQ(cell.find("SECRET"), std::string::npos) << cell;
        EXPECT_NE(cell, "ALICE");
      }
  }
  EXPECT_EQ(rows(*b, "SELECT TABLE_NAME FROM USER_TABLES").size(), 1u);
}

TEST_F(Isolation, SameNamesInTwoSchemasAreTwoObjects) {
  b->execute("CREATE TABLE SECRETT (ID NUMBER)");
  b->execute("INSERT INTO SECRETT VALUES (42)");
  EXPECT_EQ(rows(*b, "SELECT ID FROM SECRETT")[0][0], "42");
  EXPECT_TRUE(aliceIntact());
  b->execute("DROP TABLE SECRETT");
  EXPECT_TRUE(aliceIntact());
}

TEST_F(Isolation, WrongPasswordsNeverSignOn) {
  const std::pair<const char*, const char*> wrong[] = {
      {"ALICE", "alice-secret-1"}, {"ALICE", ""}, {"ALICE", "Alice-Secret-1 "},
      {"ALICE", "Bob-Secret-2"},   {"NOBODY", "x"}, {"", ""},
      {"ALICE' OR '1'='1", "x"},   {"SYSTEM", "Alice-Secret-1"}};
  for (const auto& [user, pw] : wrong) {
    SCOPED_TRACE(std::string(user) + "/" + pw);
    try {
      engine::Session::connect(db.path(), user, pw);
      ADD_FAILURE() << "signed on";
    } catch (const engine::OraError& e) {
      EXPECT_EQ(e.code(), 1017);
      EXPECT_EQ(std::string(e.what()).find(pw[0] ? pw : "\x01"), std::string::npos);
    }
  }
}

double medianRefusalMs(const std::string& path, const std::string& user) {
  std::vector<double> t;
  for (int i = 0; i < 7; ++i) {
    auto start = std::chrono::steady_clock::now();
    try {
      engine::Session::connect(path, user, "wrong-password");
    } catch (const engine::OraError&) {
    }
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

TEST_F(Isolation, RefusalTimeDoesNotTellWhetherTheUserExists) {
  double known = medianRefusalMs(db.path(), "ALICE");
  double unknown = medianRefusalMs(db.path(), "NO_SUCH_USER");
  // Both pay for one password hash check; a refusal without it would be orders faster.
  EXPECT_LT(unknown * 3, known * 9) << known << " ms vs " << unknown << " ms";
  EXPECT_GT(unknown * 3, known) << known << " ms vs " << unknown << " ms";
}

TEST_F(Isolation, NoPasswordInTheFileInTheClear) {
  a.reset();
  b.reset();
  for (const std::string& file : {db.path(), db.path() + "-wal"}) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* pw : {"Alice-Secret-1", "Bob-Secret-2", TempDb::kSystemPassword})
      EXPECT_EQ(bytes.find(pw), std::string::npos) << pw << " in " << file;
  }
}

}  // namespace
