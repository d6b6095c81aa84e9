// Fault injection in the manner of SQLite's own I/O error tests: a VFS wrapped around the default
// one fails the k-th write to any file (xWrite, xTruncate or xSync) with SQLITE_IOERR. For each
// statement of a table of DDL and DML, and for every k until the statement gets through, the
// statement must fail with an Oracle error and leave the database intact (integrity_check) and
// equal, row for row in every table, SQLite's own schema included, to its state before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "reliability_support.h"

namespace {

// -- the failing VFS ---------------------------------------------------------------------------

struct Faults {
  sqlite3_vfs* base = nullptr;
  long long writes = 0;    // writes seen since armed
  long long failAt = 0;    // the write that fails (1-based); 0: none
  bool failed = false;
  bool countWrite() {
    if (failAt == 0) return false;
    if (++writes == failAt) {
      failed = true;
      return true;
    }
    return false;
  }
};
Faults faults;

struct FaultFile {
  sqlite3_file base;       // pMethods of the wrapper
  sqlite3_file* real;      // the default VFS's file, allocated after this struct
};

FaultFile* self(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f); }

int xClose(sqlite3_file* f) {
  int rc = self(f)->real->pMethods ? self(f)->real->pMethods->xClose(self(f)->real) : SQLITE_OK;
  return rc;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return self(f)->real->pMethods->xRead(self(f)->real, b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  if (faults.countWrite()) return SQLITE_IOERR_WRITE;
  return self(f)->real->pMethods->xWrite(self(f)->real, b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (faults.countWrite()) return SQLITE_IOERR_TRUNCATE;
  return self(f)->real->pMethods->xTruncate(self(f)->real, size);
}
int xSync(sqlite3_file* f, int flags) {
  if (faults.countWrite()) return SQLITE_IOERR_FSYNC;
  return self(f)->real->pMethods->xSync(self(f)->real, flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return self(f)->real->pMethods->xFileSize(self(f)->real, s); }
int xLock(sqlite3_file* f, int l) { return self(f)->real->pMethods->xLock(self(f)->real, l); }
int xUnlock(sqlite3_file* f, int l) { return self(f)->real->pMethods->xUnlock(self(f)->real, l); }
int xCheckReservedLock(sqlite3_file* f, int* r) { return self(f)->real->pMethods->xCheckReservedLock(self(f)->real, r); }
int xFileControl(sqlite3_file* f, int op, void* a) { return self(f)->real->pMethods->xFileControl(self(f)->real, op, a); }
int xSectorSize(sqlite3_file* f) { return self(f)->real->pMethods->xSectorSize(self(f)->real); }
int xDeviceCharacteristics(sqlite3_file* f) {
  return self(f)->real->pMethods->xDeviceCharacteristics(self(f)->real);
}
int xShmMap(sqlite3_file* f, int i, int sz, int e, void volatile** p) {
  return self(f)->real->pMethods->xShmMap(self(f)->real, i, sz, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl) { return self(f)->real->pMethods->xShmLock(self(f)->real, o, n, fl); }
void xShmBarrier(sqlite3_file* f) { self(f)->real->pMethods->xShmBarrier(self(f)->real); }
int xShmUnmap(sqlite3_file* f, int d) { return self(f)->real->pMethods->xShmUnmap(self(f)->real, d); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return self(f)->real->pMethods->xFetch(self(f)->real, o, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return self(f)->real->pMethods->xUnfetch(self(f)->real, o, p); }

const sqlite3_io_methods kMethods = {
    3,          xClose,     xRead,        xWrite,       xTruncate,          xSync,
    xFileSize,  xLock,      xUnlock,      xCheckReservedLock, xFileControl,  xSectorSize,
    xDeviceCharacteristics, xShmMap,      xShmLock,     xShmBarrier,        xShmUnmap,
    xFetch,     xUnfetch};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  FaultFile* ff = self(f);
  ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
  std::memset(ff->real, 0, static_cast<size_t>(faults.base->szOsFile));
  int rc = faults.base->xOpen(faults.base, name, ff->real, flags, outFlags);
  ff->base.pMethods = ff->real->pMethods ? &kMethods : nullptr;
  return rc;
}

sqlite3_vfs faultVfs;

// Makes the failing VFS the default one, once per process.
void installFaultVfs() {
  static bool done = [] {
    faults.base = sqlite3_vfs_find(nullptr);
    faultVfs = *faults.base;
    faultVfs.zName = "quandrel-faults";
    faultVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + faults.base->szOsFile;
    faultVfs.xOpen = vfsOpen;
    faultVfs.pNext = nullptr;
    return sqlite3_vfs_register(&faultVfs, 1) == SQLITE_OK;
  }();
  ASSERT_TRUE(done);
}

// -- the database's whole state ----------------------------------------------------------------

// Every row of every table of the file (the engine's catalog, the users' tables, sqlite_schema
// itself), sorted within each table, read on a plain connection.
std::vector<std::string> wholeState(const std::string& path, std::string* integrity) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto each = [&](const std::string& sql, auto&& row) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
  };
  std::vector<std::string> tables;
  each("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name",
       [&](sqlite3_stmt* st) { tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); });
  tables.push_back("sqlite_schema");
  for (const std::string& t : tables) {
    std::vector<std::string> lines;
    each("SELECT * FROM \"" + t + "\"", [&](sqlite3_stmt* st) {
      std::string line = t + ":";
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* v = sqlite3_column_text(st, c);
        line += v ? std::string("|") + reinterpret_cast<const char*>(v) : std::string("|<null>");
      }
      lines.push_back(line);
    });
    std::sort(lines.begin(), lines.end());
    out.insert(out.end(), lines.begin(), lines.end());
  }
  if (integrity) {
    integrity->clear();
    each("PRAGMA integrity_check", [&](sqlite3_stmt* st) {
      *integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    });
  }
  sqlite3_close(db);
  return out;
}

// A failed statement may leave a sequence drawn (Oracle keeps NEXTVAL's draws): the state
// without the sequences' values (their objects stay in q_objects).
std::vector<std::string> withoutSequenceValues(std::vector<std::string> lines) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("q_sequences:", 0) == 0; }),
              lines.end());
  return lines;
}

std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
    if (x != y) return "before: " + x + "\n after: " + y;
  }
  return "";
}

}  // namespace

TEST(FaultInjection, AFailedWriteLeavesTheDatabaseAsItWas) {
  installFaultVfs();
  reliability::TempDb db;
  db.addUser("FAULTS", "Faults-Pw-1");
  auto s = db.connect("FAULTS", "Faults-Pw-1");
  const char* const setup[] = {
      "create table dept (id number(4) primary key, name varchar2(20) not null unique)",
      "create table emp (id number primary key, dept_id number constraint emp_dept references dept "
      "on delete cascade, name varchar2(30) not null, sal number(8,2) check (sal > 0), hired date)",
      "insert into dept values (10, 'SALES')", "insert into dept values (20, 'RESEARCH')",
      "insert into emp values (1, 10, 'KING', 5000, date '2020-01-01')",
      "insert into emp values (2, 20, 'SCOTT', 3000, null)", "create sequence emp_seq start with 100",
  };
  for (const char* sql : setup) s->execute(sql);

  // Each statement runs on the state the ones before it left; each must get through in the end.
  const char* const statements[] = {
      "create table proj (id number primary key, emp_id number references emp, title varchar2(40) not null)",
      "create index emp_name_ix on emp (name, hired)",
      "alter table emp add (bonus number(6) default 0)",
      "alter table emp add constraint emp_bonus_ck check (bonus >= 0)",
      "alter table emp modify (name varchar2(40))",
      "alter table proj rename column title to name",
      "insert into emp (id, dept_id, name, sal) values (3, 10, 'ADAMS', 1100)",
      "insert into emp (id, dept_id, name, sal) select emp_seq.nextval, 20, 'N' || id, 10 from emp",
      "update emp set sal = sal * 2 where dept_id = 10",
      "insert into proj values (1, 1, 'P1')",
      "delete from dept where id = 20",
      "create or replace view rich as select name, sal from emp where sal > 2000",
      "create or replace procedure p1 as begin null; end;",
      "create sequence s2",
      "alter table emp drop column bonus",
      "truncate table proj",
      "drop index emp_name_ix",
      "drop table proj",
      "rename rich to rich_emps",
      "comment on table dept is 'Departments'",
      "comment on column emp.name is 'Who'",
      "create table ids (id number generated always as identity primary key, v varchar2(10 char)) "
      "organization index nologging",
      "insert into ids (v) values ('a')",
      "alter table emp disable constraint emp_dept",
      "alter table emp enable validate constraint emp_dept",
      "create synonym staff for emp",
      "update staff set sal = sal + 1",
      "create index dept_name_desc on dept (name desc, id)",
      "drop synonym staff",
      "drop table ids",
      "drop table emp cascade constraints",
  };
  for (const char* sql : statements) {
    bool through = false;
    for (long long k = 1; !through && k < 2000; ++k) {
      std::string integrity;
      const auto before = wholeState(db.path(), nullptr);
      faults.writes = 0;
      faults.failed = false;
      faults.failAt = k;
      try {
        s->execute(sql);
        through = !faults.failed;
      } catch (const engine::OraError& e) {
        EXPECT_TRUE(faults.failed) << sql << " failed on its own: " << e.what();
      }
      faults.failAt = 0;
      if (through) break;
      if (!faults.failed) ADD_FAILURE() << sql << ": write " << k << " failed but the statement went on";
      // A fresh session as a user would sign on again after such an error.
      s.reset();
      const auto after = wholeState(db.path(), &integrity);
      EXPECT_EQ(integrity, "ok") << sql << " with write " << k << " failing";
      EXPECT_EQ(firstDifference(withoutSequenceValues(before), withoutSequenceValues(after)), "")
          << sql << " with write " << k << " failing";
      s = db.connect("FAULTS", "Faults-Pw-1");
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(through) << sql << " never got through";
  }
  // And the end state is what the statements make.
  EXPECT_EQ(reliability::rows(*s, "select table_name from user_tables order by 1"),
            (std::vector<std::vector<std::string>>{{"DEPT"}}));
  EXPECT_EQ(reliability::rows(*s, "select object_name from user_objects where object_type = 'VIEW'"),
            (std::vector<std::vector<std::string>>{{"RICH_EMPS"}}));
}
