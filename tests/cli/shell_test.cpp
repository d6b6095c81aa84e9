// quandrel-sql itself: the real binary run against real temporary databases.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    return runProgram(QUANDREL_SQL, args, env, input);
  }

  Result runProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& input = "") {
    const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> argStore = {program};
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

// At a terminal without QUANDREL_PASSWORD the shell asks for the password and does not echo it.
TEST_F(Shell, PromptsForThePasswordWithoutEcho) {
  createDatabase();
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string xdg = "XDG_DATA_HOME=" + (dir_ / "data").string();
    char* argv[] = {const_cast<char*>(QUANDREL_SQL), const_cast<char*>("--database"),
                    const_cast<char*>("db"), const_cast<char*>("-e"),
                    const_cast<char*>("select 'ok' r from dual"), nullptr};
    char* envp[] = {const_cast<char*>(xdg.c_str()), nullptr};
    execve(QUANDREL_SQL, argv, envp);
    _exit(127);
  }
  std::string seen;
  auto readUntil = [&](const std::string& want) {
    for (int waited = 0; waited < 20000 && seen.find(want) == std::string::npos; waited += 50) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
      }
    }
  };
  readUntil("Password: ");
  ASSERT_NE(seen.find("Password: "), std::string::npos) << seen;
  ASSERT_EQ(write(fd, "manager\n", 8), 8);
  readUntil("row selected.");
  int status = 0;
  waitpid(pid, &status, 0);
  close(fd);
  EXPECT_EQ(seen.find("manager"), std::string::npos) << seen;
  EXPECT_NE(seen.find("ok"), std::string::npos) << seen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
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

  // A query that fails prints its error alone, header included.
  r = system({"--csv", "-e", "select to_number('x') n from dual", "-e", "select 2 m from dual"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "M\r\n2\r\n");
  EXPECT_EQ(r.err, "ORA-01722: invalid number\n");

  // Values print as the database holds them: every fractional digit of a timestamp, raw bytes
  // as hex.
  r = system({"--csv", "-e",
              "select timestamp '2026-01-02 03:04:05.123456' t, date '2026-01-02' d, "
              "hextoraw('0aFF') r from dual"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "T,D,R\r\n2026-01-02 03:04:05.123456,2026-01-02 00:00:00,0AFF\r\n");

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

  // An error raised inside PL/SQL: its error stack, one line each, as Oracle's shell prints it.
  r = system({"-"}, "create or replace procedure bad is\nbegin\n"
                    "  raise_application_error(-20001, 'no such order');\nend;\n/\n"
                    "begin\n  bad;\nend;\n/\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ORA-20001: no such order\n"
                   "ORA-06512: at \"SYSTEM.BAD\", line 3\n"
                   "ORA-06512: at line 2\n");

  // The same script from a file, as a table: feedback lines for the statements without rows.
  std::ofstream(dir_ / "s.sql") << "create sequence s;\nselect s.nextval from dual;\n"
                                   "drop sequence s;\n";
  r = system({(dir_ / "s.sql").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Sequence created.\n\n"
            "NEXTVAL\n-------\n      1\n\n1 row selected.\n\n"
            "Sequence dropped.\n\n");

  // A unit stored with compilation errors is a warning, not a failure.
  r = system({"-"}, "create procedure broken is\nbegin\n  null;\n/\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Warning: Procedure created with compilation errors.\n\n");
  EXPECT_EQ(r.err, "Warning: ORA-24344: success with compilation error\n");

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

// demo/create-demo builds the demo database through the shell, once.
class Demo : public Shell {
 protected:
  Result createDemo(const std::map<std::string, std::string>& env = {}) {
    return runProgram("/bin/bash", {CREATE_DEMO, QUANDREL_SQL}, env);
  }
  // A query as DEMO, in CSV.
  std::string demo(const std::string& sql) {
    Result r = run({"--database", "demo", "--user", "demo", "--csv", "-e", sql},
                   {{"QUANDREL_PASSWORD", "DEMO"}});
    EXPECT_EQ(r.status, 0) << sql << "\n" << r.err;
    return r.out;
  }
};

// The code points of UTF-8 text.
std::u32string codePoints(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + static_cast<size_t>(k) < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    }
    out += cp;
    i += static_cast<size_t>(n);
  }
  return out;
}

std::vector<std::string> csvLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = out.find("\r\n", start)) != std::string::npos) {
    lines.push_back(out.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST_F(Demo, BuildsTheDemoSchemaOnceAndShowsEveryFeature) {
  Result r = createDemo({{"QUANDREL_SYSTEM_PASSWORD", "adminpw"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const fs::path file = dir_ / "data" / "quandrel" / "demo.qdb";
  EXPECT_EQ(r.err, "Created the demo database " + file.string() +
                       " (user DEMO, password DEMO).\n");
  ASSERT_TRUE(fs::exists(file));
  // Nothing is left over from the build.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("demo.qdb", 0), 0u) << entry.path();
  }

  // A second run leaves the database alone.
  const auto before = fs::last_write_time(file);
  r = createDemo();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(fs::last_write_time(file), before);

  // SYSTEM got the given password.
  r = run({"--database", "demo", "-e", "select username from all_users where username = 'DEMO'"},
          {{"QUANDREL_PASSWORD", "adminpw"}});
  EXPECT_EQ(r.status, 0) << r.err;

  EXPECT_EQ(demo("select count(*) n from user_tables"), "N\r\n10\r\n");
  EXPECT_EQ(demo("select count(*) n from sales"), "N\r\n3000\r\n");
  // Every column type of the Create Table dialog.
  EXPECT_EQ(demo("select data_type from user_tab_columns "
                 "where table_name in ('ALL_TYPES', 'DOCUMENT_IMAGES') and column_name like 'C/_%' "
                 "escape '/' or column_name = 'IMAGE' order by data_type"),
            "DATA_TYPE\r\nBFILE\r\nBLOB\r\nCHAR\r\nCLOB\r\nDATE\r\nFLOAT\r\nLONG\r\nLONG RAW\r\n"
            "NCHAR\r\nNCLOB\r\nNUMBER\r\nNVARCHAR2\r\nRAW\r\nROWID\r\nUROWID\r\nVARCHAR2\r\n");
  // Indexes of the four kinds.
  EXPECT_EQ(demo("select index_name, index_type, uniqueness from user_indexes "
                 "where index_name in ('EMPLOYEES_NAME_IX', 'PROJECTS_TITLE_UIX', "
                 "'SALES_REGION_BIX', 'SALES_DATE_RIX') order by index_name"),
            "INDEX_NAME,INDEX_TYPE,UNIQUENESS\r\nEMPLOYEES_NAME_IX,NORMAL,NONUNIQUE\r\n"
            "PROJECTS_TITLE_UIX,NORMAL,UNIQUE\r\nSALES_DATE_RIX,NORMAL/REV,NONUNIQUE\r\n"
            "SALES_REGION_BIX,BITMAP,NONUNIQUE\r\n");
  // Keys over one and two columns, a foreign key over two columns, unique and check constraints.
  EXPECT_EQ(demo("select constraint_name, count(*) n from user_cons_columns "
                 "where constraint_name in ('EMPLOYEES_PK', 'ASSIGNMENTS_PK', "
                 "'TIMESHEETS_ASSIGNMENT_FK', 'EMPLOYEES_EMAIL_UK', 'SALES_STATUS_CK') "
                 "group by constraint_name order by constraint_name"),
            "CONSTRAINT_NAME,N\r\nASSIGNMENTS_PK,2\r\nEMPLOYEES_EMAIL_UK,1\r\nEMPLOYEES_PK,1\r\n"
            "SALES_STATUS_CK,1\r\nTIMESHEETS_ASSIGNMENT_FK,2\r\n");
  // Sequences: cached, NOCACHE, descending, cycling.
  EXPECT_EQ(demo("select sequence_name, increment_by, cycle_flag, cache_size from user_sequences "
                 "order by sequence_name"),
            "SEQUENCE_NAME,INCREMENT_BY,CYCLE_FLAG,CACHE_SIZE\r\nCOUNTDOWN_SEQ,-1,N,0\r\n"
            "DEPT_SEQ,10,N,20\r\nEMP_SEQ,1,N,0\r\nINVOICE_SEQ,1,N,20\r\nWEEKDAY_SEQ,1,Y,5\r\n");
  EXPECT_EQ(demo("select object_name from user_objects where object_type = 'PROCEDURE' "
                 "order by object_name"),
            "OBJECT_NAME\r\nADD_TIMESHEET\r\nClose_Old_Sales\r\nRAISE_SALARY\r\n");
  EXPECT_EQ(demo("select view_name from user_views order by view_name"),
            "VIEW_NAME\r\nEMPLOYEE_DETAILS\r\nPROJECT_STAFF\r\nREGION_SALES\r\n");
  EXPECT_EQ(demo("select * from region_sales where region = 'NORTH'"),
            "REGION,SALES_COUNT,TOTAL_AMOUNT\r\nNORTH,750,392610\r\n");

  // The VARCHAR2 column holds exactly the UTF-8 bytes of the national-character text: each of
  // its characters (one byte each) is one byte of that text's UTF-8 form.
  auto lines = csvLines(demo("select utf8_text, unicode_text from text_samples order by sample_id"));
  ASSERT_EQ(lines.size(), 9u);
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t comma = lines[i].find(',');
    ASSERT_NE(comma, std::string::npos) << lines[i];
    std::string bytes;
    for (char32_t c : codePoints(lines[i].substr(0, comma))) {
      ASSERT_LT(c, 256u);
      bytes += static_cast<char>(c);
    }
    EXPECT_EQ(bytes, lines[i].substr(comma + 1));
  }
  EXPECT_NE(lines[1].find("مرحبا بالعالم"), std::string::npos);
  EXPECT_NE(lines[4].find("کتابخانه ملی ایران"), std::string::npos);
}

TEST_F(Demo, KeepsTheRandomSystemPasswordToItself) {
  Result r = createDemo();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  r = run({"--database", "demo", "-e", "select 1 from dual"}, {{"QUANDREL_PASSWORD", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(demo("select count(*) n from employees"), "N\r\n12\r\n");
}

}  // namespace
