// A child process runs a stream of DDL and DML and reports each statement once it has returned;
// the parent kills it with SIGKILL at random points and checks after each kill that the database
// opens, passes SQLite's integrity check, that the dictionary agrees with the tables that exist,
// and that every statement reported before the kill is there.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "reliability_support.h"

namespace {

using reliability::TempDb;

// The stream: statement i, deterministic. Every statement succeeds when run in order.
std::string statementAt(long i) {
  long block = i / 20, step = i % 20;
  std::string t = "C" + std::to_string(block);
  if (step == 0) return "CREATE TABLE " + t + " (ID NUMBER(10) PRIMARY KEY, V VARCHAR2(40), D DATE)";
  if (step == 5) return "INSERT INTO " + t + " VALUES (" + std::to_string(i) + ", 'x', SYSDATE)";
  if (step == 10) return "CREATE INDEX " + t + "_IX ON " + t + "(V)";
  if (step == 15 && block % 3 == 0) return "DROP TABLE " + t;
  if (step == 17) return "SELECT SQ.NEXTVAL FROM DUAL";
  if (i % 7 == 3) return "UPDATE MAIN SET V = 'upd " + std::to_string(i) + "' WHERE ID = " + std::to_string(i - 1);
  if (i % 11 == 4) return "DELETE FROM MAIN WHERE ID = " + std::to_string(i - 3);
  return "INSERT INTO MAIN (ID, V) VALUES (" + std::to_string(i) + ", 'row " + std::to_string(i) + "')";
}

// What the database holds after statements 0..last have run.
struct Model {
  std::map<long, std::string> main;
  std::set<std::string> tables{"MAIN", "MAIN_LOG"};
  std::set<std::string> indexes;
  std::map<std::string, long> rowsOf;  // rows of each table Cn
  long nextval = 0;  // values drawn
  long changes = 0;  // rows of MAIN inserted, updated or deleted: the trigger's log rows

  void apply(long i) {
    long block = i / 20, step = i % 20;
    std::string t = "C" + std::to_string(block);
    if (step == 0) { tables.insert(t); rowsOf[t] = 0; return; }
    if (step == 5) { ++rowsOf[t]; return; }
    if (step == 10) { indexes.insert(t + "_IX"); return; }
    if (step == 15 && block % 3 == 0) {
      tables.erase(t);
      indexes.erase(t + "_IX");
      rowsOf.erase(t);
      return;
    }
    if (step == 17) { ++nextval; return; }
    if (i % 7 == 3) {
      auto it = main.find(i - 1);
      if (it != main.end()) {
        it->second = "upd " + std::to_string(i);
        ++changes;
      }
      return;
    }
    if (i % 11 == 4) {
      changes += static_cast<long>(main.erase(i - 3));
      return;
    }
    main[i] = "row " + std::to_string(i);
    ++changes;
  }
};

Model modelAfter(long last) {
  Model m;
  for (long i = 0; i <= last; ++i) m.apply(i);
  return m;
}

bool matches(engine::Session& s, const Model& m) {
  auto mainRows = reliability::rows(s, "SELECT ID, V FROM MAIN ORDER BY ID");
  if (mainRows.size() != m.main.size()) return false;
  auto it = m.main.begin();
  for (const auto& r : mainRows) {
    if (r[0] != std::to_string(it->first) || r[1] != it->second) return false;
    ++it;
  }
  // the trigger's log rows went with the changes that wrote them
  if (reliability::rows(s, "SELECT COUNT(*) FROM MAIN_LOG")[0][0] != std::to_string(m.changes)) return false;
  std::set<std::string> tables;
  for (const auto& r : reliability::rows(s, "SELECT TABLE_NAME FROM USER_TABLES")) tables.insert(r[0]);
  if (tables != m.tables) return false;
  // an insert into a table Cn that committed just before the kill is there
  for (const auto& [table, count] : m.rowsOf)
    if (reliability::rows(s, "SELECT COUNT(*) FROM " + table)[0][0] != std::to_string(count)) return false;
  std::set<std::string> indexes;
  for (const auto& r : reliability::rows(s, "SELECT INDEX_NAME FROM USER_INDEXES WHERE INDEX_NAME LIKE '%_IX'"))
    indexes.insert(r[0]);
  return indexes == m.indexes;
}

// Runs statements from `first` on in a child; returns its pid. The child writes -1 once signed on,
// then each statement's number after the statement returned.
pid_t startWriter(const std::string& path, long first, int fd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  try {
    auto s = engine::Session::connect(path, "CRASH", "crash-pw");
    long ready = -1;
    if (write(fd, &ready, sizeof ready) != sizeof ready) _exit(3);
    for (long i = first;; ++i) {
      s->execute(statementAt(i));
      if (write(fd, &i, sizeof i) != sizeof i) _exit(3);
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "writer failed: %s\n", e.what());
    _exit(2);
  }
  _exit(0);
}

TEST(CrashSafety, SurvivesSigkillAtRandomPoints) {
  TempDb db;
  db.addUser("CRASH", "crash-pw");
  {
    auto s = db.connect("CRASH", "crash-pw");
    s->execute("CREATE TABLE MAIN (ID NUMBER(10) PRIMARY KEY, V VARCHAR2(40))");
    s->execute("CREATE SEQUENCE SQ");
    // a PL/SQL trigger writes a log row for each change of MAIN
    s->execute("CREATE TABLE MAIN_LOG (ID NUMBER(10), WHAT VARCHAR2(1))");
    s->execute("CREATE TRIGGER MAIN_CHANGES AFTER INSERT OR UPDATE OR DELETE ON MAIN FOR EACH ROW "
               "BEGIN INSERT INTO MAIN_LOG VALUES (NVL(:NEW.ID, :OLD.ID), "
               "CASE WHEN INSERTING THEN 'I' WHEN UPDATING THEN 'U' ELSE 'D' END); END;");
  }
  std::mt19937 rng(4711);
  std::uniform_int_distribution<int> delayUs(0, 60000);
  long next = 0;
  int kills = 0;
  for (int round = 0; round < 60; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = startWriter(db.path(), next, fds[1]);
    ASSERT_GT(pid, 0);
    close(fds[1]);
    long v = 0;
    ASSERT_EQ(read(fds[0], &v, sizeof v), (ssize_t)sizeof v) << "writer did not sign on";
    ASSERT_EQ(v, -1);
    // The kill falls at a random point after the writer's first statement, so that every round
    // gets on even where the first statement of a session is slow (under the sanitizers).
    ASSERT_EQ(read(fds[0], &v, sizeof v), (ssize_t)sizeof v) << "writer wrote nothing";
    ASSERT_EQ(v, next);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself, status " << status;
    ++kills;
    long lastReported = next;
    while (read(fds[0], &v, sizeof v) == (ssize_t)sizeof v) lastReported = v;
    close(fds[0]);

    ASSERT_EQ(reliability::integrityCheck(db.path()), "ok") << "after kill " << kills;
    auto s = db.connect("CRASH", "crash-pw");
    // The statement after the last reported one may have committed before the kill.
    if (matches(*s, modelAfter(lastReported))) {
      next = lastReported + 1;
    } else {
      ASSERT_TRUE(matches(*s, modelAfter(lastReported + 1)))
          << "after kill " << kills << ", last reported statement " << lastReported << ": "
          << statementAt(lastReported);
      next = lastReported + 2;
    }
    // Every table the dictionary lists can be read, and its columns are listed.
    for (const auto& r : reliability::rows(*s, "SELECT TABLE_NAME FROM USER_TABLES")) {
      EXPECT_NO_THROW(s->query("SELECT COUNT(*) FROM " + r[0])) << r[0];
      EXPECT_FALSE(reliability::rows(*s, "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = '" + r[0] + "'").empty());
    }
    // Every index belongs to a listed table.
    EXPECT_TRUE(reliability::rows(*s,
        "SELECT INDEX_NAME FROM USER_INDEXES WHERE TABLE_NAME NOT IN (SELECT TABLE_NAME FROM USER_TABLES)").empty());
  }
  EXPECT_GE(kills, 50);
  EXPECT_GT(next, 30) << "the stream made too little progress to mean anything";
}

// A child with autocommit off runs transactions of ten inserts each and reports each one after
// its COMMIT returned; after a SIGKILL at a random point every reported transaction is there
// whole, and of the others nothing at all (at most the one whose COMMIT was under way).
TEST(CrashSafety, SigkillKeepsCommittedTransactionsAndLosesUncommittedWork) {
  TempDb db;
  db.addUser("CRASH", "crash-pw");
  {
    auto s = db.connect("CRASH", "crash-pw");
    s->execute("CREATE TABLE TX (ID NUMBER(10) PRIMARY KEY, TXN NUMBER(10))");
  }
  std::mt19937 rng(815);
  std::uniform_int_distribution<int> delayUs(0, 40000);
  long next = 0;
  for (int round = 0; round < 25; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      try {
        auto s = engine::Session::connect(db.path(), "CRASH", "crash-pw");
        s->setAutocommit(false);
        long ready = -1;
        if (write(fds[1], &ready, sizeof ready) != sizeof ready) _exit(3);
        for (long t = next;; ++t) {
          for (long k = 0; k < 10; ++k)
            s->execute("INSERT INTO TX VALUES (" + std::to_string(t * 10 + k) + ", " + std::to_string(t) + ")");
          s->execute("COMMIT");
          if (write(fds[1], &t, sizeof t) != sizeof t) _exit(3);
        }
      } catch (const std::exception& e) {
        fprintf(stderr, "writer failed: %s\n", e.what());
        _exit(2);
      }
    }
    ASSERT_GT(pid, 0);
    close(fds[1]);
    long v = 0;
    ASSERT_EQ(read(fds[0], &v, sizeof v), (ssize_t)sizeof v);
    ASSERT_EQ(v, -1);
    // The kill falls at a random point after the first transaction of the round committed, so
    // that every round gets on even where a session's first transaction is slow (sanitizers).
    ASSERT_EQ(read(fds[0], &v, sizeof v), (ssize_t)sizeof v);
    ASSERT_EQ(v, next);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    long lastReported = next;
    while (read(fds[0], &v, sizeof v) == (ssize_t)sizeof v) lastReported = v;
    close(fds[0]);
    ASSERT_EQ(reliability::integrityCheck(db.path()), "ok");
    auto s = db.connect("CRASH", "crash-pw");
    auto counts = reliability::rows(*s, "SELECT TXN, COUNT(*) FROM TX GROUP BY TXN ORDER BY TXN");
    long last = -1;
    for (const auto& r : counts) {
      EXPECT_EQ(r[1], "10") << "transaction " << r[0] << " is there in part, round " << round;
      EXPECT_EQ(std::stol(r[0]), last + 1) << "a transaction is missing, round " << round;
      last = std::stol(r[0]);
    }
    EXPECT_GE(last, lastReported) << "a committed transaction was lost, round " << round;
    EXPECT_LE(last, lastReported + 1) << "uncommitted work survived, round " << round;
    next = last + 1;
  }
  EXPECT_GT(next, 10) << "the writer made too little progress to mean anything";
}

}  // namespace
