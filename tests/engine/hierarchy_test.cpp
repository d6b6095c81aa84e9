// Hierarchical queries: START WITH / CONNECT BY [NOCYCLE] PRIOR, LEVEL, SYS_CONNECT_BY_PATH,
// CONNECT_BY_ROOT, CONNECT_BY_ISLEAF, CONNECT_BY_ISCYCLE, ORDER SIBLINGS BY, ORA-01436 on a
// loop, and CONNECT BY LEVEL <= n as a row generator. Statement in, exact rows or error out.
#include "engine_fixture.h"

namespace enginetest {
namespace {

struct Case {
  std::string sql;
  Rows want;  // or one row holding the exact error
};

class HierarchyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"create table emp (empno number primary key, ename varchar2(10), mgr number, deptno number)",
         "create table dept (deptno number primary key, dname varchar2(10))",
         "insert into dept values (10, 'ACCOUNTING')", "insert into dept values (20, 'RESEARCH')",
         "insert into emp values (1, 'KING', null, 10)", "insert into emp values (2, 'JONES', 1, 20)",
         "insert into emp values (3, 'SCOTT', 2, 20)", "insert into emp values (4, 'ADAMS', 3, 20)",
         "insert into emp values (5, 'FORD', 2, 20)", "insert into emp values (6, 'BLAKE', 1, 10)",
         "insert into emp values (7, 'ALLEN', 6, 10)"});
  }
  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.sql);
      Rows got;
      try {
        got = rows(c.sql);
      } catch (const engine::OraError& e) {
        got = {{e.what()}};
      }
      EXPECT_EQ(got, c.want);
    }
  }
};

TEST_F(HierarchyTest, Trees) {
  check({
      // depth first, each row before its children, siblings in ORDER SIBLINGS BY order
      {"select level, ename from emp start with mgr is null connect by prior empno = mgr "
       "order siblings by ename",
       {{"1", "KING"}, {"2", "BLAKE"}, {"3", "ALLEN"}, {"2", "JONES"}, {"3", "FORD"}, {"3", "SCOTT"},
        {"4", "ADAMS"}}},
      {"select lpad(' ', 2 * (level - 1)) || ename from emp start with ename = 'JONES' "
       "connect by prior empno = mgr order siblings by ename desc",
       {{"JONES"}, {"  SCOTT"}, {"    ADAMS"}, {"  FORD"}}},
      // PRIOR on either side; START WITH after CONNECT BY
      {"select ename from emp connect by mgr = prior empno start with empno = 6 order siblings by ename",
       {{"BLAKE"}, {"ALLEN"}}},
      // upwards: from a row to the root
      {"select ename, level from emp start with ename = 'ADAMS' connect by prior mgr = empno",
       {{"ADAMS", "1"}, {"SCOTT", "2"}, {"JONES", "3"}, {"KING", "4"}}},
      {"select sys_connect_by_path(ename, '/') from emp where level = 3 start with mgr is null "
       "connect by prior empno = mgr order by 1",
       {{"/KING/BLAKE/ALLEN"}, {"/KING/JONES/FORD"}, {"/KING/JONES/SCOTT"}}},
      {"select ename, connect_by_root ename, connect_by_isleaf from emp where connect_by_isleaf = 1 "
       "start with mgr = 1 connect by prior empno = mgr order by ename",
       {{"ADAMS", "JONES", "1"}, {"ALLEN", "BLAKE", "1"}, {"FORD", "JONES", "1"}}},
      {"select ename, connect_by_isleaf, sys_connect_by_path(empno, '-') p from emp "
       "start with empno = 2 connect by prior empno = mgr and level <= 2 order siblings by empno",
       {{"JONES", "0", "-2"}, {"SCOTT", "1", "-2-3"}, {"FORD", "1", "-2-5"}}},
      // WHERE filters the hierarchy's rows; their children stay
      {"select ename from emp where ename <> 'JONES' start with mgr is null "
       "connect by prior empno = mgr order siblings by ename",
       {{"KING"}, {"BLAKE"}, {"ALLEN"}, {"FORD"}, {"SCOTT"}, {"ADAMS"}}},
      // without START WITH every row is a root
      {"select count(*) from emp connect by prior empno = mgr", {{"18"}}},
      {"select level, count(*) from emp start with mgr is null connect by prior empno = mgr "
       "group by level order by level",
       {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "1"}}},
      // a join in WHERE joins before the hierarchy is built; an ANSI join likewise
      {"select e.ename, d.dname from emp e, dept d where e.deptno = d.deptno and d.dname <> 'ACCOUNTING' "
       "start with e.mgr is null connect by prior e.empno = e.mgr order siblings by e.ename",
       {{"JONES", "RESEARCH"}, {"FORD", "RESEARCH"}, {"SCOTT", "RESEARCH"}, {"ADAMS", "RESEARCH"}}},
      {"select e.ename, level from emp e join dept d on d.deptno = e.deptno where d.dname = 'ACCOUNTING' "
       "start with e.mgr is null connect by prior e.empno = e.mgr order siblings by e.ename",
       {{"KING", "1"}, {"BLAKE", "2"}, {"ALLEN", "3"}}},
      {"select ename from (select * from emp where deptno = 10) start with mgr is null "
       "connect by prior empno = mgr",
       {{"KING"}, {"BLAKE"}, {"ALLEN"}}},
      // the first rows in hierarchical order
      {"select ename from emp where rownum <= 3 start with mgr is null connect by prior empno = mgr "
       "order siblings by ename",
       {{"KING"}, {"BLAKE"}, {"ALLEN"}}},
      {"select ename, (select count(*) from emp x start with x.empno = e.empno connect by prior x.empno = x.mgr) "
       "from emp e where mgr = 1 order by 1",
       {{"BLAKE", "2"}, {"JONES", "4"}}},
  });
}

TEST_F(HierarchyTest, Loops) {
  run({"update emp set mgr = 4 where empno = 1"});
  check({
      {"select ename from emp start with empno = 1 connect by prior empno = mgr",
       {{"ORA-01436: CONNECT BY loop in user data"}}},
      {"select * from dual connect by prior dummy = dummy", {{"ORA-01436: CONNECT BY loop in user data"}}},
      {"select ename, connect_by_iscycle, connect_by_isleaf from emp start with empno = 1 "
       "connect by nocycle prior empno = mgr order siblings by ename",
       {{"KING", "0", "0"}, {"BLAKE", "0", "0"}, {"ALLEN", "0", "1"}, {"JONES", "0", "0"},
        {"FORD", "0", "1"}, {"SCOTT", "0", "0"}, {"ADAMS", "1", "1"}}},
      {"select connect_by_iscycle from emp connect by prior empno = mgr",
       {{"ORA-30930: NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudocolumn"}}},
  });
}

TEST_F(HierarchyTest, RowGenerators) {
  check({
      {"select level from dual connect by level <= 5", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}},
      {"select rownum from dual connect by rownum <= 3", {{"1"}, {"2"}, {"3"}}},
      {"select sum(level), count(*) from dual connect by level <= 1000", {{"500500", "1000"}}},
      {"select max(level) from dual connect by level <= 2000", {{"2000"}}},
      {"select count(*), sum(level), max(level) from dual connect by level <= 100000",
       {{"100000", "5000050000", "100000"}}},
      {"select level from dual where rownum <= 3 connect by level <= 100000", {{"1"}, {"2"}, {"3"}}},
      {"select to_char(date '2024-01-30' + level - 1, 'YYYY-MM-DD') from dual connect by level <= 3",
       {{"2024-01-30"}, {"2024-01-31"}, {"2024-02-01"}}},
      {"select level from dual connect by level <= 0", {{"1"}}},
      // WHERE filters after the rows are connected: all 7 roots, each with 7 children
      {"select count(*) from emp where empno <= 2 connect by level <= 2", {{"16"}}},
      {"select ename, level from (select * from emp where empno <= 2) connect by level <= 2 order by 1, 2",
       {{"JONES", "1"}, {"JONES", "2"}, {"JONES", "2"}, {"KING", "1"}, {"KING", "2"}, {"KING", "2"}}},
      {"select l from (select level l from dual connect by level <= 4) where mod(l, 2) = 0",
       {{"2"}, {"4"}}},
  });
  EXPECT_EQ(rowsOf(s(), "select level from dual connect by level <= :1", {engine::Value::number("3")}),
            (Rows{{"1"}, {"2"}, {"3"}}));
}

TEST_F(HierarchyTest, ViewsAndGeneratedRows) {
  run({"create view chain as select empno, ename, level lvl, sys_connect_by_path(ename, '>') path "
       "from emp start with mgr is null connect by prior empno = mgr",
       "create table big (id number primary key, mgr number)",
       // a tree of 5000 rows, each row the child of the one with half its number
       "insert into big select level, case when level > 1 then trunc(level / 2) end from dual "
       "connect by level <= 5000"});
  check({
      {"select path from chain where ename = 'ADAMS'", {{">KING>JONES>SCOTT>ADAMS"}}},
      {"select lvl, count(*) from chain group by lvl order by lvl",
       {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "1"}}},
      {"select count(*), max(level), sum(connect_by_isleaf) from big start with mgr is null "
       "connect by prior id = mgr",
       {{"5000", "13", "2500"}}},
      {"select sys_connect_by_path(id, '/') from big where id = 4999 start with id = 1 "
       "connect by prior id = mgr",
       {{"/1/2/4/9/19/39/78/156/312/624/1249/2499/4999"}}},
  });
}

TEST_F(HierarchyTest, Errors) {
  check({
      {"select level from dual", {{"ORA-01788: CONNECT BY clause required in this query block"}}},
      {"select sys_connect_by_path(dummy, '/') from dual",
       {{"ORA-30002: SYS_CONNECT_BY_PATH function is not allowed here"}}},
      {"select ename from emp order siblings by ename",
       {{"ORA-30929: ORDER SIBLINGS BY clause not allowed here"}}},
      {"select prior ename from emp connect by prior empno = mgr",
       {{"ORA-00976: Specified pseudocolumn or operator not allowed here."}}},
      {"select ename from emp start with mgr is null", {{"ORA-00905: missing keyword"}}},
      {"select ename from emp connect by prior nosuch = mgr", {{"ORA-00904: \"NOSUCH\": invalid identifier"}}},
  });
}

}  // namespace
}  // namespace enginetest
