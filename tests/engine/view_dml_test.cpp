// INSERT, UPDATE and DELETE through views: a view over one table passes the statement to the
// table's rows it shows (its virtual columns refused with ORA-01733); other views are refused
// as Oracle refuses them. Each case starts from the same rows and checks the rows changed (or
// the exact error) and the table afterwards.
#include "engine_fixture.h"

namespace enginetest {
namespace {

struct ViewCase {
  std::string sql;
  std::string want;  // rows changed, or the error
  Rows emp;          // SELECT * FROM emp ORDER BY empno afterwards
};

class ViewDmlTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"create table emp (empno number primary key, ename varchar2(10) not null, sal number(8,2), "
         "deptno number default 10)",
         "create table dept (deptno number primary key, dname varchar2(10))",
         "insert into dept values (10, 'ACCOUNTING')", "insert into dept values (20, 'RESEARCH')",
         "create view v20 as select empno, ename, sal from emp where deptno = 20",
         "create view vren (id, name) as select empno, ename from emp",
         "create view vcalc as select e.empno, e.ename, e.sal * 12 annual from emp e",
         "create view vdist as select distinct deptno from emp",
         "create view vgrp as select deptno, count(*) n from emp group by deptno",
         "create view vjoin as select e.empno, e.ename, d.dname from emp e join dept d on d.deptno = e.deptno",
         "create view vro as select empno, ename from emp with read only",
         "create view vnum as select rownum r, ename from emp",
         "create view vunion as select empno from emp union select deptno from dept"});
  }
  void reset() {
    run({"delete from emp", "insert into emp values (1, 'KING', 5000, 10)",
         "insert into emp values (2, 'JONES', 2975, 20)", "insert into emp values (3, 'SCOTT', 3000, 20)"});
  }
};

const Rows start = {{"1", "KING", "5000", "10"}, {"2", "JONES", "2975", "20"}, {"3", "SCOTT", "3000", "20"}};

TEST_F(ViewDmlTest, Cases) {
  const std::vector<ViewCase> cases = {
      {"update v20 set sal = sal + 1", "2",
       {{"1", "KING", "5000", "10"}, {"2", "JONES", "2976", "20"}, {"3", "SCOTT", "3001", "20"}}},
      {"update v20 v set v.sal = 0 where v.ename = 'SCOTT'", "1",
       {{"1", "KING", "5000", "10"}, {"2", "JONES", "2975", "20"}, {"3", "SCOTT", "0", "20"}}},
      // rows the view does not show are not reached
      {"update v20 set sal = 1 where ename = 'KING'", "0", start},
      {"delete from v20 where sal > 2990", "1", {{"1", "KING", "5000", "10"}, {"2", "JONES", "2975", "20"}}},
      {"delete from v20", "2", {{"1", "KING", "5000", "10"}}},
      // columns the view leaves out take their defaults
      {"insert into v20 values (4, 'FORD', 3000)", "1",
       {{"1", "KING", "5000", "10"}, {"2", "JONES", "2975", "20"}, {"3", "SCOTT", "3000", "20"},
        {"4", "FORD", "3000", "10"}}},
      {"insert into vren (id, name) values (5, 'ADAMS')", "1",
       {{"1", "KING", "5000", "10"}, {"2", "JONES", "2975", "20"}, {"3", "SCOTT", "3000", "20"},
        {"5", "ADAMS", "<null>", "10"}}},
      {"insert into v20 select empno + 10, ename, sal from v20", "2",
       {{"1", "KING", "5000", "10"}, {"2", "JONES", "2975", "20"}, {"3", "SCOTT", "3000", "20"},
        {"12", "JONES", "2975", "10"}, {"13", "SCOTT", "3000", "10"}}},
      {"update vren set name = lower(name) where id = 1", "1",
       {{"1", "king", "5000", "10"}, {"2", "JONES", "2975", "20"}, {"3", "SCOTT", "3000", "20"}}},
      // a virtual column can be read, not written
      {"update vcalc set ename = 'X' where annual > 59000", "1",
       {{"1", "X", "5000", "10"}, {"2", "JONES", "2975", "20"}, {"3", "SCOTT", "3000", "20"}}},
      {"delete from vcalc where annual < 40000", "2", {{"1", "KING", "5000", "10"}}},
      {"insert into vcalc (empno, ename) values (6, 'X')", "1",
       {{"1", "KING", "5000", "10"}, {"2", "JONES", "2975", "20"}, {"3", "SCOTT", "3000", "20"},
        {"6", "X", "<null>", "10"}}},
      {"update vcalc set annual = 0", "ORA-01733: virtual column not allowed here", start},
      {"insert into vcalc values (6, 'X', 1)", "ORA-01733: virtual column not allowed here", start},
      // the table's rules still hold
      {"insert into v20 (empno) values (7)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"EMP\".\"ENAME\")",
       start},
      {"update v20 set sal = 123456789",
       "ORA-01438: value larger than specified precision allowed for this column", start},
      {"update v20 set nosuch = 1", "ORA-00904: \"NOSUCH\": invalid identifier", start},
      // views that do not map their rows to one table's rows
      {"update vdist set deptno = 1", "ORA-01732: data manipulation operation not legal on this view", start},
      {"delete from vgrp", "ORA-01732: data manipulation operation not legal on this view", start},
      {"insert into vnum (ename) values ('X')", "ORA-01732: data manipulation operation not legal on this view",
       start},
      {"delete from vunion", "ORA-01732: data manipulation operation not legal on this view", start},
      {"update vjoin set ename = 'X'", "ORA-01779: cannot modify a column which maps to a non key-preserved table",
       start},
      {"delete from vjoin", "ORA-01752: cannot delete from view without exactly one key-preserved table", start},
      {"update vro set ename = 'X'", "ORA-42399: cannot perform a DML operation on a read-only view", start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    reset();
    std::string got;
    try {
      got = std::to_string(s().execute(c.sql).rowsAffected);
    } catch (const engine::OraError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(rows("select * from emp order by empno"), c.emp);
  }
}

}  // namespace
}  // namespace enginetest
