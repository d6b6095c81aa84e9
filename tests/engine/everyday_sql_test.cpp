// The SQL people type every day: row limiting, analytic functions, LISTAGG, q'' quoting,
// regular expressions, EXTRACT, DUMP / LENGTHB / VSIZE. Statement in, exact rows or error out.
#include "engine_fixture.h"

namespace enginetest {
namespace {

struct Case {
  std::string sql;
  Rows want;  // or one row holding the exact error
};

class EverydaySqlTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"create table e (id number primary key, dept varchar2(5), sal number(8,2), "
         "name varchar2(20), hired date, nname nvarchar2(10))",
         "insert into e values (1, 'A', 100, 'Ann', date '2020-01-15', n'ab')",
         "insert into e values (2, 'A', 200, 'Bob', date '2021-02-01', null)",
         "insert into e values (3, 'B', 300.5, 'Cid', null, null)",
         "insert into e values (4, 'B', 300.5, 'Dan', date '2019-12-31', null)",
         "insert into e values (5, 'C', null, 'Eve', date '2018-06-30', null)"});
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

TEST_F(EverydaySqlTest, RowLimiting) {
  check({
      {"select id from e order by id fetch first 2 rows only", {{"1"}, {"2"}}},
      {"select id from e order by id desc fetch first row only", {{"5"}}},
      {"select id from e order by id offset 1 rows fetch next 2 rows only", {{"2"}, {"3"}}},
      {"select id from e order by id offset 3 rows", {{"4"}, {"5"}}},
      {"select id from e order by id offset 9 rows", {}},
      {"select id from e order by id fetch first 0 rows only", {}},
      // a percentage of all rows, rounded up; OFFSET leaves rows out first
      {"select id from e order by id fetch first 50 percent rows only", {{"1"}, {"2"}, {"3"}}},
      {"select id from e order by id fetch first 20 percent rows only", {{"1"}}},
      {"select id from e order by id fetch first 0 percent rows only", {}},
      {"select id from e order by id fetch first 100 percent rows only", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}},
      {"select id from e order by id fetch first 2.5 percent rows only", {{"1"}}},
      {"select id from e order by id offset 1 rows fetch first 40 percent rows only", {{"2"}, {"3"}}},
      {"select id from e order by id offset 4 rows fetch first 40 percent rows only", {{"5"}}},
      // WITH TIES: the rows whose order keys equal the last row's come too
      {"select id from e order by sal, id fetch first 3 rows with ties", {{"1"}, {"2"}, {"3"}}},
      {"select sal from e order by sal fetch first 3 rows with ties", {{"100"}, {"200"}, {"300.5"}, {"300.5"}}},
      {"select id from e order by sal desc fetch first 1 row with ties", {{"5"}}},
      {"select sal from e order by sal desc nulls last fetch first 1 row with ties", {{"300.5"}, {"300.5"}}},
      {"select id from e order by sal offset 1 rows fetch next 1 rows with ties", {{"2"}}},
      {"select sal from e order by sal offset 2 rows fetch next 1 rows with ties", {{"300.5"}, {"300.5"}}},
      {"select sal from e order by sal fetch first 50 percent rows with ties", {{"100"}, {"200"}, {"300.5"}, {"300.5"}}},
      // order keys that are not selected
      {"select name from e order by dept desc fetch first 1 row with ties", {{"Eve"}}},
      {"select count(*) from (select name from e order by dept fetch first 1 row with ties)", {{"2"}}},
      {"select name from e order by length(name) * 0 + id fetch first 2 rows with ties", {{"Ann"}, {"Bob"}}},
      {"select dept, count(*) from e group by dept order by count(*) desc fetch first 1 row with ties",
       {{"A", "2"}, {"B", "2"}}},
      {"select id from e union all select id from e order by 1 fetch first 3 rows with ties",
       {{"1"}, {"1"}, {"2"}, {"2"}}},
      {"select id from e order by id fetch first 2 rows with", {{"ORA-00905: missing keyword"}}},
      {"select count(*) from (select id from e order by id fetch first 3 rows only)", {{"3"}}},
  });
  auto c = s().query("select id from e order by id offset :1 rows fetch first :2 rows only",
                     {engine::Value::number("2"), engine::Value::number("1")});
  engine::Row r;
  ASSERT_TRUE(c->next(r));
  EXPECT_EQ(r[0].data, "3");
  EXPECT_FALSE(c->next(r));
  EXPECT_EQ(rowsOf(s(), "select id from e order by id fetch first :1 percent rows only",
                   {engine::Value::number("40")}),
            (Rows{{"1"}, {"2"}}));
}

TEST_F(EverydaySqlTest, AnalyticFunctions) {
  check({
      {"select id, row_number() over (order by id desc) from e order by id",
       {{"1", "5"}, {"2", "4"}, {"3", "3"}, {"4", "2"}, {"5", "1"}}},
      // descending order puts NULLs first, as Oracle does
      {"select id, rank() over (order by sal desc), dense_rank() over (order by sal desc) from e order by id",
       {{"1", "5", "4"}, {"2", "4", "3"}, {"3", "2", "2"}, {"4", "2", "2"}, {"5", "1", "1"}}},
      {"select id, lag(id) over (order by id), lead(id, 2, -1) over (order by id) from e order by id",
       {{"1", "<null>", "3"}, {"2", "1", "4"}, {"3", "2", "5"}, {"4", "3", "-1"}, {"5", "4", "-1"}}},
      {"select id, sum(sal) over (partition by dept order by id), count(*) over () from e order by id",
       {{"1", "100", "5"}, {"2", "300", "5"}, {"3", "300.5", "5"}, {"4", "601", "5"}, {"5", "<null>", "5"}}},
      {"select id, sum(sal) over (order by id rows between 1 preceding and current row) from e order by id",
       {{"1", "100"}, {"2", "300"}, {"3", "500.5"}, {"4", "601"}, {"5", "300.5"}}},
      {"select id, first_value(name) over (partition by dept order by id) from e order by id",
       {{"1", "Ann"}, {"2", "Ann"}, {"3", "Cid"}, {"4", "Cid"}, {"5", "Eve"}}},
      {"select row_number() from e",
       {{"ORA-30484: missing window clause (OVER) for this function"}}},
  });
}

TEST_F(EverydaySqlTest, ListaggAndQuoting) {
  check({
      {"select dept, listagg(name, ', ') within group (order by name desc) from e group by dept order by dept",
       {{"A", "Bob, Ann"}, {"B", "Dan, Cid"}, {"C", "Eve"}}},
      {"select listagg(name) within group (order by hired) from e", {{"EveDanAnnBobCid"}}},
      {"select listagg(name, ';') within group (order by id) from e where id > 9", {{"<null>"}}},
      {"select q'[it's]', q'{a}b}', nq'!x!', q'<'>' from dual", {{"it's", "a}b", "x", "'"}}},
      {"select q'[open from dual", {{"ORA-01756: quoted string not properly terminated"}}},
  });
}

TEST_F(EverydaySqlTest, RegularExpressions) {
  check({
      {"select regexp_substr('abc123def456', '[0-9]+'), regexp_substr('abc123def456', '[0-9]+', 1, 2) from dual",
       {{"123", "456"}}},
      {"select regexp_instr('abc123', '\\d'), regexp_instr('abc123', '\\d', 1, 1, 1) from dual", {{"4", "5"}}},
      {"select regexp_count('a,b,c', ','), regexp_replace('a b  c', ' +', '-') from dual", {{"2", "a-b-c"}}},
      {"select regexp_replace('John Smith', '(\\w+) (\\w+)', '\\2, \\1') from dual", {{"Smith, John"}}},
      {"select regexp_replace('aaa', 'a', 'b', 1, 2) from dual", {{"aba"}}},
      {"select name from e where regexp_like(name, '^[ab]', 'i') order by 1", {{"Ann"}, {"Bob"}}},
      {"select name from e where regexp_like(name, '^[ab]') order by 1", {}},
      {"select regexp_substr('a(b', '(') from dual",
       {{"ORA-12725: unmatched parentheses in regular expression"}}},
      {"select regexp_substr(null, 'a'), regexp_count('abc', 'x') from dual", {{"<null>", "0"}}},
  });
}

TEST_F(EverydaySqlTest, ExtractDumpLengthbVsize) {
  check({
      {"select extract(year from hired), extract(month from hired), extract(day from hired) from e where id = 1",
       {{"2020", "1", "15"}}},
      {"select extract(year from hired) from e where id = 3", {{"<null>"}}},
      {"select dump('abc'), dump(name), dump(100), dump(-1), dump(0.5), dump(hired) from e where id = 1",
       {{"Typ=96 Len=3: 97,98,99", "Typ=1 Len=3: 65,110,110", "Typ=2 Len=2: 194,2",
         "Typ=2 Len=3: 62,100,102", "Typ=2 Len=2: 192,51", "Typ=12 Len=7: 120,120,1,15,1,1,1"}}},
      {"select dump(name, 16), dump(null) from e where id = 1", {{"Typ=1 Len=3: 41,6e,6e", "NULL"}}},
      {"select lengthb('abc'), vsize(123), vsize(name), lengthb(nname), vsize(hired) from e where id = 1",
       {{"3", "3", "3", "4", "7"}}},
  });
}

TEST_F(EverydaySqlTest, DefaultInValuesAndSet) {
  run({"create table dflt (id number, status varchar2(10) default 'NEW', n number default 7, "
       "note varchar2(5))",
       "insert into dflt values (1, default, default, default)",
       "insert into dflt (id, n) values (2, default)",
       "insert into dflt (id, status, n) values (3, 'OLD', 1)",
       "update dflt set status = default, n = default where id = 3"});
  check({{"select id, status, n, note from dflt order by id",
          {{"1", "NEW", "7", "<null>"}, {"2", "NEW", "7", "<null>"}, {"3", "NEW", "7", "<null>"}}}});
}

}  // namespace
}  // namespace enginetest
