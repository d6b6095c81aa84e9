// Two processes working on one database at once: no corruption, no lost statement; a statement
// that waits too long for a lock fails with ORA-00054 instead of hanging.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "reliability_support.h"

namespace {

using reliability::rows;
using reliability::TempDb;

// Child: signs on and runs its share of statements; exits 0 when every one succeeded.
pid_t worker(const std::string& path, int id, int count) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  try {
    auto s = engine::Session::connect(path, "CONC", "conc-pw");
    s->execute("CREATE TABLE OWN" + std::to_string(id) + " (ID NUMBER)");
    for (int i = 0; i < count; ++i) {
      int key = id * 100000 + i;
      s->execute("INSERT INTO SHARED (ID, WHO, V) VALUES (" + std::to_string(key) + ", " +
                 std::to_string(id) + ", 'v')");
      if (i % 10 == 0) s->execute("UPDATE SHARED SET V = 'w' WHERE ID = " + std::to_string(key));
      if (i % 25 == 0) s->execute("SELECT COUNT(*) FROM SHARED");
      if (i % 50 == 0) s->execute("SELECT SEQ.NEXTVAL FROM DUAL");
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "worker %d: %s\n", id, e.what());
    _exit(1);
  }
  _exit(0);
}

TEST(Concurrency, TwoProcessesWritingAtOnceLoseNothing) {
  TempDb db;
  db.addUser("CONC", "conc-pw");
  {
    auto s = db.connect("CONC", "conc-pw");
    s->execute("CREATE TABLE SHARED (ID NUMBER PRIMARY KEY, WHO NUMBER, V VARCHAR2(5))");
    s->execute("CREATE SEQUENCE SEQ NOCACHE");
  }
  const int n = 300;
  pid_t p1 = worker(db.path(), 1, n);
  pid_t p2 = worker(db.path(), 2, n);
  int st1 = 0, st2 = 0;
  waitpid(p1, &st1, 0);
  waitpid(p2, &st2, 0);
  ASSERT_TRUE(WIFEXITED(st1) && WEXITSTATUS(st1) == 0);
  ASSERT_TRUE(WIFEXITED(st2) && WEXITSTATUS(st2) == 0);
  EXPECT_EQ(reliability::integrityCheck(db.path()), "ok");
  auto s = db.connect("CONC", "conc-pw");
  EXPECT_EQ(rows(*s, "SELECT WHO, COUNT(*) FROM SHARED GROUP BY WHO ORDER BY WHO"),
            (std::vector<std::vector<std::string>>{{"1", std::to_string(n)}, {"2", std::to_string(n)}}));
  EXPECT_EQ(rows(*s, "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE 'OWN%' ORDER BY 1"),
            (std::vector<std::vector<std::string>>{{"OWN1"}, {"OWN2"}}));
  // NOCACHE: every draw of both processes moved the sequence once.
  EXPECT_EQ(rows(*s, "SELECT LAST_NUMBER FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'SEQ'")[0][0],
            std::to_string(2 * (n / 50) + 1));
}

TEST(Concurrency, AHeldLockGivesResourceBusyInsteadOfAHang) {
  TempDb db;
  db.addUser("CONC", "conc-pw");
  auto s = db.connect("CONC", "conc-pw");
  s->execute("CREATE TABLE T (ID NUMBER)");
  // Another process holds the write lock.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int release[2];
  ASSERT_EQ(pipe(release), 0);
  pid_t holder = fork();
  if (holder == 0) {
    sqlite3* raw = nullptr;
    sqlite3_open(db.path().c_str(), &raw);
    char ok = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
    if (write(fds[1], &ok, 1) != 1) _exit(2);
    char c;
    if (read(release[0], &c, 1) < 0) _exit(2);
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    _exit(0);
  }
  // However the test ends, the holder is released and reaped.
  struct Release {
    int fd;
    pid_t pid;
    ~Release() {
      char c = 'x';
      if (pid <= 0) return;
      if (write(fd, &c, 1) != 1) kill(pid, SIGKILL);
      int st = 0;
      waitpid(pid, &st, 0);
    }
  } releaser{release[1], holder};
  char ok = 0;
  ASSERT_EQ(read(fds[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  auto start = std::chrono::steady_clock::now();
  try {
    s->execute("INSERT INTO T VALUES (1)");
    ADD_FAILURE() << "the insert went through a held lock";
  } catch (const engine::OraError& e) {
    EXPECT_EQ(e.code(), 54) << e.what();
  }
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(waited, 60.0);
  // Reading goes on while the lock is held.
  try {
    EXPECT_EQ(rows(*s, "SELECT COUNT(*) FROM T")[0][0], "0");
  } catch (const engine::OraError& e) {
    ADD_FAILURE() << "a read waited for the writer: " << e.what();
  }
  char c = 'x';
  ASSERT_EQ(write(release[1], &c, 1), 1);
  int st = 0;
  waitpid(holder, &st, 0);
  releaser.pid = 0;
  s->execute("INSERT INTO T VALUES (2)");
  EXPECT_EQ(rows(*s, "SELECT ID FROM T")[0][0], "2");
}

TEST(Concurrency, AnotherProcessSeesOnlyCommittedWorkAndWaitsForTheLock) {
  TempDb db;
  db.addUser("CONC", "conc-pw");
  auto s = db.connect("CONC", "conc-pw");
  s->execute("CREATE TABLE T (ID NUMBER PRIMARY KEY)");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  if (child == 0) {
    // a session with autocommit off: one committed row, one pending, then the pending one
    // rolled back and another committed when the parent says so
    try {
      auto c = db.connect("CONC", "conc-pw");
      c->setAutocommit(false);
      c->execute("INSERT INTO T VALUES (1)");
      c->execute("COMMIT");
      c->execute("INSERT INTO T VALUES (2)");
      c->execute("SAVEPOINT A");
      c->execute("INSERT INTO T VALUES (3)");
      char x = 'y';
      if (write(ready[1], &x, 1) != 1) _exit(2);
      if (read(release[0], &x, 1) != 1) _exit(2);
      c->execute("ROLLBACK TO SAVEPOINT A");
      c->execute("COMMIT");
    } catch (const std::exception& e) {
      fprintf(stderr, "child: %s\n", e.what());
      _exit(1);
    }
    _exit(0);
  }
  char x = 0;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  EXPECT_EQ(rows(*s, "SELECT ID FROM T ORDER BY ID"), (std::vector<std::vector<std::string>>{{"1"}}));
  try {
    s->execute("INSERT INTO T VALUES (4)");
    ADD_FAILURE() << "wrote through another process's open transaction";
  } catch (const engine::OraError& e) {
    EXPECT_EQ(std::string(e.what()),
              "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
  }
  ASSERT_EQ(write(release[1], &x, 1), 1);
  int st = 0;
  waitpid(child, &st, 0);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  s->execute("INSERT INTO T VALUES (4)");
  EXPECT_EQ(rows(*s, "SELECT ID FROM T ORDER BY ID"),
            (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"4"}}));
  EXPECT_EQ(reliability::integrityCheck(db.path()), "ok");
}

}  // namespace
