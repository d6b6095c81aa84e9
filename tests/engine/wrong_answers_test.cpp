// No silent wrong answers: Oracle's implicit conversions, the errors Oracle gives where a value
// does not convert or a query is malformed, and aggregates over no rows.
#include "engine_fixture.h"

namespace enginetest {
namespace {

struct Case {
  std::string sql;
  Rows want;  // or one row holding the exact error
};

class WrongAnswersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"create table t (id number primary key, v varchar2(10), n number(5,2), d date)",
         "insert into t values (1, '10', 1.5, date '2020-01-01')",
         "insert into t values (2, '20', 2.5, date '2020-01-02')",
         "insert into t values (3, 'abc', null, null)"});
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

const Rows kInvalidNumber{{"ORA-01722: invalid number"}};

TEST_F(WrongAnswersTest, ImplicitConversionsInComparisons) {
  check({
      {"select id from t where v = 10 and id < 3", {{"1"}}},
      {"select id from t where v = 10", kInvalidNumber},
      {"select id from t where id = '2'", {{"2"}}},
      {"select id from t where id = ' 2.0 '", {{"2"}}},
      {"select id from t where id = '2E0'", {{"2"}}},
      {"select id from t where id = 'x'", kInvalidNumber},
      {"select id from t where id in ('1', '3') order by id", {{"1"}, {"3"}}},
      {"select id from t where id in (select v from t where id < 3)", {}},
      {"select id from t where id in (select v from t)", kInvalidNumber},
      {"select id from t where id between '2' and '3' order by id", {{"2"}, {"3"}}},
      {"select id from t where d = to_date('2020-01-02', 'YYYY-MM-DD')", {{"2"}}},
      {"select id + '1', '2' * n from t where id = 1", {{"2", "3"}}},
      {"select id + 'x' from t", kInvalidNumber},
      {"select to_date('2020-13-01', 'YYYY-MM-DD') from dual", {{"ORA-01843: not a valid month"}}},
      {"select to_date('abc', 'YYYY-MM-DD') from dual",
       {{"ORA-01858: a non-numeric character was found where a numeric was expected"}}},
      {"select to_date('2020-01-01x', 'YYYY-MM-DD') from dual",
       {{"ORA-01830: date format picture ends before converting entire input string"}}},
  });
}

TEST_F(WrongAnswersTest, MalformedQueriesGiveOraclesErrors) {
  check({
      {"select (select id from t) from dual",
       {{"ORA-01427: single-row subquery returns more than one row"}}},
      {"select (select id from t where id = 2) from dual", {{"2"}}},
      {"select (select id from t where id = 9) from dual", {{"<null>"}}},
      {"select id from t where id = (select id from t where id > 1)",
       {{"ORA-01427: single-row subquery returns more than one row"}}},
      {"select id from t union select v from t",
       {{"ORA-01790: expression must have same datatype as corresponding expression"}}},
      {"select d from t union all select n from t",
       {{"ORA-01790: expression must have same datatype as corresponding expression"}}},
      {"select null from dual union select id from t where id = 1 order by 1", {{"1"}, {"<null>"}}},
      {"select id from t where count(*) > 1", {{"ORA-00934: group function is not allowed here"}}},
      {"select sum(max(id)) from t", {{"ORA-00978: nested group function without GROUP BY"}}},
      {"select nosuch(1) from dual", {{"ORA-00904: \"NOSUCH\": invalid identifier"}}},
      {"select upper(1, 2) from dual", {{"ORA-00909: invalid number of arguments"}}},
      {"select count(*) from t group by count(*)", {{"ORA-00934: group function is not allowed here"}}},
      {"select id from t where d > 5", {{"ORA-00932: inconsistent datatypes: expected DATE got NUMBER"}}},
      {"select id from t where 5 = d", {{"ORA-00932: inconsistent datatypes: expected NUMBER got DATE"}}},
      {"select sysdate - 'x' from dual", kInvalidNumber},
      {"select -v from t where id = 1", {{"-10"}}},
      {"select * from t where (id, v) in (select id from t)", {{"ORA-00947: not enough values"}}},
      {"select * from t where id in (select id, v from t)", {{"ORA-00913: too many values"}}},
  });
}

TEST_F(WrongAnswersTest, LargeObjectsAreNotCompared) {
  run({"create table l (c clob)", "insert into l values ('x')"});
  check({
      {"select count(*) from l where c = 'x'", {{"ORA-00932: inconsistent datatypes: expected - got CLOB"}}},
      {"select count(*) from l where c like 'x'", {{"1"}}},
  });
}

TEST_F(WrongAnswersTest, AggregatesOverNoRowsGiveTheirRow) {
  check({
      {"select count(*), max(id), sum(id) from t where 1 = 0", {{"0", "<null>", "<null>"}}},
      {"select count(*) from t where rownum < 1", {{"0"}}},
      {"select count(*), sum(id) from t where rownum <= 0", {{"0", "<null>"}}},
      {"select count(*) from t where rownum > 1", {{"0"}}},
      {"select count(*) from t where rownum <= 2", {{"2"}}},
      {"select count(*) from t where id > 1 and rownum = 1", {{"1"}}},
      {"select nvl(max(id), 0) from t where id > 100 and rownum = 1", {{"0"}}},
      {"select count(*) from t a, t b where rownum < 1", {{"0"}}},
      {"select v, count(*) from t where rownum < 1 group by v", {}},
      {"select 1 from t having count(*) > 1", {{"1"}}},
      {"select count(*) from t having count(*) > 5", {}},
      {"select count(*) from t where id > 9 having count(*) = 0", {{"0"}}},
  });
  for (const auto& [bind, want] : std::vector<std::pair<std::string, Rows>>{
           {"1", {{"1"}}}, {"2", {}}}) {
    EXPECT_EQ(rowsOf(s(), "select id from t where rownum = :1 order by id", {engine::Value::number(bind)}), want);
  }
}

}  // namespace
}  // namespace enginetest
