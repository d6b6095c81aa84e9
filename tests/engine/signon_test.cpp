// Sign-on, database creation and user administration.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine_fixture.h"

using namespace enginetest;

TEST_F(EngineTest, SignOnErrors) {
  auto code = [&](const std::string& path, const std::string& u, const std::string& p) {
    try {
      engine::Session::connect(path, u, p);
    } catch (const engine::OraError& e) {
      return std::string(e.what());
    }
    return std::string("OK");
  };
  EXPECT_EQ(code(path_, "DEMO", "DEMO"), "OK");
  EXPECT_EQ(code(path_, "demo", "DEMO"), "OK");  // unquoted user names are upper-cased
  EXPECT_EQ(code(path_, "DEMO", "demo"), "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(code(path_, "NOBODY", "DEMO"), "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(code(path_, "SYS", ""), "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(code(path_, "DEMO", ""), "ORA-01017: invalid username/password; logon denied");
  std::string missing = dir_ + "/missing.qdb";
  EXPECT_EQ(code(missing, "DEMO", "DEMO"),
            "ORA-12154: TNS:could not resolve the connect identifier specified");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(code("", "DEMO", "DEMO"), "ORA-12154: TNS:could not resolve the connect identifier specified");
}

TEST_F(EngineTest, ASignOnTakesTheConnectionOpenedAheadOnlyWhileItsFileIsTheSame) {
  const auto code = [](const std::string& path, const std::string& u, const std::string& p) {
    try {
      auto s = engine::Session::connect(path, u, p);
      return rowsOf(*s, "select dummy from dual") == Rows{{"X"}} ? 0 : -1;
    } catch (const engine::OraError& e) {
      return e.code();
    }
  };
  const std::string a = dir_ + "/a.qdb", b = dir_ + "/b.qdb", missing = dir_ + "/missing.qdb";
  engine::createDatabase(a, "first");
  engine::createDatabase(b, "second");

  engine::Session::openAhead(a);
  EXPECT_TRUE(engine::Session::openedAhead(a));
  EXPECT_EQ(code(a, "SYSTEM", "first"), 0);
  EXPECT_FALSE(engine::Session::openedAhead(a));
  // a wrong password fails as ever, and takes the connection with it
  engine::Session::openAhead(a);
  EXPECT_EQ(code(a, "SYSTEM", "second"), 1017);
  EXPECT_FALSE(engine::Session::openedAhead(a));
  // another path, or none, drops the one opened before
  engine::Session::openAhead(a);
  engine::Session::openAhead(b);
  EXPECT_FALSE(engine::Session::openedAhead(a));
  EXPECT_TRUE(engine::Session::openedAhead(b));
  EXPECT_EQ(code(a, "SYSTEM", "first"), 0);
  EXPECT_FALSE(engine::Session::openedAhead(b));
  engine::Session::openAhead(b);
  engine::Session::openAhead(missing);
  EXPECT_FALSE(engine::Session::openedAhead(b));
  EXPECT_FALSE(engine::Session::openedAhead(missing));
  EXPECT_EQ(code(missing, "SYSTEM", "first"), 12154);
  EXPECT_FALSE(std::filesystem::exists(missing));

  // The file at the path replaced once it was opened (the pause lets the opening finish first):
  // the sign-on reads the file that is there now.
  engine::Session::openAhead(a);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::filesystem::rename(b, a);
  EXPECT_EQ(code(a, "SYSTEM", "first"), 1017);
  EXPECT_EQ(code(a, "SYSTEM", "second"), 0);

  // A file that is no database, opened ahead, is refused as without it.
  { std::ofstream(b) << "not a database"; }
  engine::Session::openAhead(b);
  EXPECT_EQ(code(b, "SYSTEM", "second"), 12154);
}

TEST_F(EngineTest, CreateDatabaseRefusesAnExistingFile) {
  EXPECT_THROW(engine::createDatabase(path_, "x"), engine::OraError);
  auto again = engine::Session::connect(path_, "SYSTEM", "manager");  // still intact
  EXPECT_EQ(rowsOf(*again, "select dummy from dual"), (Rows{{"X"}}));
}

// The file holds password hashes: it and SQLite's -wal and -shm files are the owner's only.
TEST_F(EngineTest, CreateDatabaseMakesOwnerOnlyFiles) {
  mode_t old = ::umask(022);
  std::string p = dir_ + "/private.qdb";
  engine::createDatabase(p, "manager");
  ::umask(old);
  auto s = engine::Session::connect(p, "SYSTEM", "manager");
  s->execute("create table t (n number)");
  s->execute("insert into t values (1)");
  for (const std::string& f : {p, p + "-wal", p + "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  EXPECT_THROW(engine::createDatabase(dir_ + "/no/such/folder/x.qdb", "manager"), engine::OraError);
}

TEST_F(EngineTest, UserAdministration) {
  EXPECT_EQ(err("CREATE USER other IDENTIFIED BY x"), "ORA-01031: insufficient privileges");
  EXPECT_EQ(errorOf(*sys_, "CREATE USER demo IDENTIFIED BY x"),
            "ORA-01920: user name 'DEMO' conflicts with another user or role name");
  sys_->execute("CREATE USER scott IDENTIFIED BY Tiger");
  EXPECT_THROW(engine::Session::connect(path_, "SCOTT", "TIGER"), engine::OraError);
  auto scott = engine::Session::connect(path_, "SCOTT", "Tiger");
  scott->execute("ALTER USER scott IDENTIFIED BY \"new pw\"");
  EXPECT_NO_THROW(engine::Session::connect(path_, "SCOTT", "new pw"));
  sys_->execute("GRANT CONNECT, RESOURCE TO scott");
  EXPECT_EQ(errorOf(*sys_, "ALTER USER nobody IDENTIFIED BY x"), "ORA-01918: user 'NOBODY' does not exist");
  scott->execute("create table t (a number primary key)");
  scott->execute("create sequence s");
  scott.reset();
  EXPECT_EQ(errorOf(*sys_, "DROP USER scott"), "ORA-01922: CASCADE must be specified to drop 'SCOTT'");
  sys_->execute("DROP USER scott CASCADE");
  EXPECT_THROW(engine::Session::connect(path_, "SCOTT", "new pw"), engine::OraError);
  EXPECT_EQ(rowsOf(*sys_, "select count(*) from all_users where username = 'SCOTT'"), (Rows{{"0"}}));
}

TEST_F(EngineTest, StatementEnds) {
  EXPECT_EQ(err("select * from dual;"), "ORA-00933: SQL command not properly ended");
  EXPECT_EQ(err("select * from dual; select * from dual"), "ORA-00911: invalid character");
  EXPECT_EQ(err("create table t (a number);"), "ORA-00933: SQL command not properly ended");
  EXPECT_EQ(err("select * from dual where 1 = 1 garbage"), "ORA-00933: SQL command not properly ended");
  EXPECT_EQ(err("select ? from dual"), "ORA-00911: invalid character");
  EXPECT_EQ(err(""), "ORA-00900: invalid SQL statement");
  EXPECT_EQ(err("explode everything"), "ORA-00900: invalid SQL statement");
  EXPECT_EQ(err("select 'abc from dual"), "ORA-01756: quoted string not properly terminated");
  // nothing of a refused statement runs
  EXPECT_EQ(err("create table t (a number); drop table x"), "ORA-00911: invalid character");
  EXPECT_EQ(rows("select count(*) from user_tables"), (Rows{{"0"}}));
}

TEST_F(EngineTest, LexicalRules) {
  run({"create table orders (id number)", "create table \"orders\" (\"id\" number)",
       "insert into orders values (1)", "insert into \"orders\" values (2)",
       "insert into orders /* a comment */ values (3) -- and another"});
  EXPECT_EQ(rows("select table_name from user_tables order by 1"), (Rows{{"ORDERS"}, {"orders"}}));
  EXPECT_EQ(rows("select ID from ORDERS order by id"), (Rows{{"1"}, {"3"}}));
  EXPECT_EQ(rows("select \"id\" from \"orders\""), (Rows{{"2"}}));
  EXPECT_EQ(err("select id from \"orders\""), "ORA-00904: \"ID\": invalid identifier");
  EXPECT_EQ(rows("select 'it''s', '' from dual"), (Rows{{"it's", "<null>"}}));
  EXPECT_EQ(rows("select count(*) from dual where '' is null"), (Rows{{"1"}}));
  EXPECT_EQ(rowsOf(s(), "select :1 + :2, :name from dual",
                   {engine::Value::number("2"), engine::Value::number("3"), engine::Value::text("x")}),
            (Rows{{"5", "x"}}));
}
