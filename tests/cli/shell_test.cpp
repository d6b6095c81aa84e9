// quandrel-sql itself: the real binary run against real temporary databases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quandrel-sql-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs quandrel-sql with `args`, standard input `input`, and an environment of HOME and
  // XDG_DATA_HOME under the test folder plus `env` (QUANDREL_PASSWORD among them when given).
  // The child runs in a session of its own, so it has no terminal to ask a password at.
  Result run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::string& input = "") {
    const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> argStore = {QUANDREL_SQL};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore = {"HOME=" + (dir_ / "home").string(),
                                         "XDG_DATA_HOME=" + (dir_ / "data").string(),
                                         "PATH=/usr/bin:/bin"};
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    Result r;
    int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      r.err = "spawn failed";
      return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

  // Creates the database `name` in the data folder with SYSTEM's password "manager".
  void createDatabase(const std::string& name = "db") {
    Result r = run({"--database", name, "--create"}, {{"QUANDREL_PASSWORD", "manager"}});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  Result system(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> a = {"--database", "db"};
    a.insert(a.end(), args.begin(), args.end());
    return run(a, {{"QUANDREL_PASSWORD", "manager"}}, input);
  }

  fs::path dir_;
};

TEST_F(Shell, CreatesADatabaseInTheDataFolderAndRefusesToOverwriteIt) {
  Result r = run({"--database", "fresh", "--create"}, {{"QUANDREL_PASSWORD", "s3cret"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const fs::path file = dir_ / "data" / "quandrel" / "fresh.qdb";
  ASSERT_TRUE(fs::exists(file));
  const auto size = fs::file_size(file);

  r = run({"--database", "fresh", "--create"}, {{"QUANDREL_PASSWORD", "other"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("ORA-"), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(fs::file_size(file), size);

  // The first password still signs SYSTEM on; the second does not.
  r = run({"--database", "fresh", "-e", "select dummy from dual"}, {{"QUANDREL_PASSWORD", "s3cret"}});
  EXPECT_EQ(r.status, 0) << r.err;
  r = run({"--database", "fresh", "-e", "select dummy from dual"}, {{"QUANDREL_PASSWORD", "other"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ORA-01017: invalid username/password; logon denied\n");

  // A path names a file anywhere.
  const fs::path elsewhere = dir_ / "elsewhere.qdb";
  r = run({"--database", elsewhere.string(), "--create"}, {{"QUANDREL_PASSWORD", "x"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(elsewhere));
}

TEST_F(Shell, UnknownDatabaseIsAnErrorAndCreatesNoFile) {
  Result r = run({"--database", "nothere", "-e", "select 1 from dual"},
                 {{"QUANDREL_PASSWORD", "x"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ORA-12154: TNS:could not resolve the connect identifier specified\n");
  EXPECT_FALSE(fs::exists(dir_ / "data" / "quandrel" / "nothere.qdb"));
}

TEST_F(Shell, WithoutPasswordAndWithoutTerminalItStopsAtOnce) {
  createDatabase();
  Result r = run({"--database", "db", "-e", "select 1 from dual"}, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("QUANDREL_PASSWORD"), std::string::npos) << r.err;
}

TEST_F(Shell, QueriesPrintAlignedTablesAndCsv) {
  createDatabase();
  Result r = system({"-e", "select 1 as n, 'x' b, 0.5 h, -70 m, null z from dual"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "N  B   H    M  Z\n"
            "-  -  --  ---  -\n"
            "1  x  .5  -70\n"
            "\n"
            "1 row selected.\n"
            "\n");
  EXPECT_EQ(r.err, "");

  r = system({"--csv", "-e", "select 1 as n, 'a,b' b, 0.5 h, null z from dual"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "N,B,H,Z\r\n1,\"a,b\",.5,\r\n");

  r = system({"-e", "select dummy from dual where 1 = 0"});
  EXPECT_EQ(r.out, "no rows selected\n\n");
  r = system({"--csv", "-e", "select dummy from dual where 1 = 0"});
  EXPECT_EQ(r.out, "DUMMY\r\n");
}

TEST_F(Shell, ScriptsRunStatementByStatementAndErrorsDoNotStopThem) {
  createDatabase();
  const std::string script =
      "create table t (id number primary key, name varchar2(20), born date);\n"
      "insert into t values (1, 'Anna', to_date('2024-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS'));\n"
      "insert into t values (1, 'Twice', null);\n"
      "select * from no_such_table;\n"
      "insert into t values (2, 'Bo', null)\n"
      "/\n"
      "create or replace procedure p is\n"
      "begin\n"
      "  null;\n"
      "end;\n"
      "/\n"
      "select id, name, born from t order by id;\n";
  Result r = system({"--csv", "-"}, script);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "ID,NAME,BORN\r\n1,Anna,2024-03-05 14:07:09\r\n2,Bo,\r\n");
  // Two failures, one line each, in order.
  const size_t nl = r.err.find('\n');
  ASSERT_NE(nl, std::string::npos) << r.err;
  EXPECT_EQ(r.err.rfind("ORA-00001: unique constraint (SYSTEM.", 0), 0u) << r.err;
  EXPECT_EQ(r.err.substr(nl + 1), "ORA-00942: table or view does not exist\n");

  // The same script from a file, as a table: feedback lines for the statements without rows.
  std::ofstream(dir_ / "s.sql") << "create sequence s;\nselect s.nextval from dual;\n"
                                   "drop sequence s;\n";
  r = system({(dir_ / "s.sql").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Sequence created.\n\n"
            "NEXTVAL\n-------\n      1\n\n1 row selected.\n\n"
            "Sequence dropped.\n\n");

  // A trailing ';' that does not end the line leaves two statements in one: refused, not run.
  r = system({"-e", "select 1 from dual; select 2 from dual"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("ORA-00911", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(Shell, UsersSignOnWithTheirOwnPasswordAndSeeTheirOwnObjects) {
  createDatabase();
  Result r = system({"-e", "create user scott identified by tiger"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "User created.\n\n");
  r = run({"--database", "db", "--user", "scott", "--csv", "-e", "create table emp (a number)",
           "-e", "select table_name from user_tables"},
          {{"QUANDREL_PASSWORD", "tiger"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "TABLE_NAME\r\nEMP\r\n");
  r = run({"--database", "db", "--user", "scott", "-e", "select 1 from dual"},
          {{"QUANDREL_PASSWORD", "TIGER"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ORA-01017: invalid username/password; logon denied\n");
}

TEST_F(Shell, UsageErrors) {
  Result r = run({"--user", "x"}, {{"QUANDREL_PASSWORD", "x"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage:"), std::string::npos);
  r = run({"--database", "db", "--password", "x"}, {});
  EXPECT_EQ(r.status, 2);
  r = run({"--help"}, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--database NAME"), std::string::npos);
}

}  // namespace
