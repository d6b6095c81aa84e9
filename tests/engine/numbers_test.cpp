// Oracle's NUMBER: 38 significant digits kept, rounding to the declared scale, ORA-01438 and
// ORA-01426, decimal arithmetic (division to 40 digits), exact comparison, order and unique keys.
#include <cstdio>
#include <random>

#include "engine_fixture.h"

namespace enginetest {
namespace {

struct Case {
  std::string sql;
  Rows want;  // or one row holding the exact error
};

class NumbersTest : public EngineTest {
 protected:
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

TEST_F(NumbersTest, ValuesKeepTheirDigitsOnTheWayInAndOut) {
  run({"create table n (id number(2) primary key, v number, m number(12,2), s number(5,-2), "
       "f float, i integer)"});
  const std::vector<std::pair<std::string, std::string>> stores = {
      {"insert into n (id, v) values (1, 12345678901234567890)", "OK"},
      {"insert into n (id, v) values (2, 1234567890.123456)", "OK"},
      {"insert into n (id, v) values (3, -0.12345678901234567890123456789012345678)", "OK"},
      {"insert into n (id, v) values (4, 99999999999999999999999999999999999999)", "OK"},
      {"insert into n (id, v) values (5, 1.23456789012345678901234567890123456789012)", "OK"},
      {"insert into n (id, m) values (6, 1234567890.125)", "OK"},
      {"insert into n (id, m) values (7, 12345678901.5)", "ORA-01438: value larger than specified precision allowed for this column"},
      {"insert into n (id, s) values (8, 1234567.5)", "OK"},
      {"insert into n (id, i) values (9, 2.5)", "OK"},
      {"insert into n (id, v) values (10, 1e126)", "ORA-01426: numeric overflow"},
      {"insert into n (id, v) values (11, '123456789012345678901234567.5')", "OK"},
      {"insert into n (id, v) values (12, 'abc')", "ORA-01722: invalid number"},
      {"insert into n (id, v) values (13, 9.99e125)", "OK"},
  };
  for (const auto& [sql, want] : stores) EXPECT_EQ(err(sql), want) << sql;
  check({
      {"select id, v, m, s, i from n where id <> 13 order by id",
       {{"1", "12345678901234567890", "<null>", "<null>", "<null>"},
        {"2", "1234567890.123456", "<null>", "<null>", "<null>"},
        {"3", "-.12345678901234567890123456789012345678", "<null>", "<null>", "<null>"},
        {"4", "99999999999999999999999999999999999999", "<null>", "<null>", "<null>"},
        {"5", "1.23456789012345678901234567890123456789", "<null>", "<null>", "<null>"},
        {"6", "<null>", "1234567890.13", "<null>", "<null>"},
        {"8", "<null>", "<null>", "1234600", "<null>"},
        {"9", "<null>", "<null>", "<null>", "3"},
        {"11", "123456789012345678901234567.5", "<null>", "<null>", "<null>"}}},
  });
  // binds carry every digit too
  s().execute("insert into n (id, v) values (20, :1)", {engine::Value::number("-98765432109876543210.0123456789")});
  check({{"select v from n where id = 20", {{"-98765432109876543210.0123456789"}}}});
}

// Fractions of up to 15 digits are doubles to SQLite: each reads back as the digits it was
// stored with, in Oracle's form (no leading zero, no trailing zeros), at every size.
TEST_F(NumbersTest, FractionsKeptAsDoublesReadBackAsTheirDigits) {
  run({"create table f (id number primary key, v number)"});
  const std::vector<std::pair<std::string, std::string>> known = {
      {".5", ".5"}, {"-0.25", "-.25"}, {"1234.25", "1234.25"}, {"0.00001", ".00001"},
      {"123456789.123456", "123456789.123456"}, {"-99999999999999.9", "-99999999999999.9"},
      {"1e-20", ".00000000000000000001"}, {"2.5e-21", ".0000000000000000000025"},
      {"-3.14159265358979", "-3.14159265358979"}, {"1.5e23", "150000000000000000000000"},
      {"123456789012345.5", "123456789012345.5"}, {"9.5e23", "950000000000000000000000"},
      {"1.25e24", "1250000000000000000000000"}, {"0.1", ".1"}};
  int id = 0;
  Rows want;
  for (const auto& [in, out] : known) {
    s().execute("insert into f values (:1, :2)",
                {engine::Value::number(std::to_string(++id)), engine::Value::number(in)});
    want.push_back({out});
  }
  // Random values of 15 significant digits from 1e-20 to 1e14: each reads back as its digits.
  std::mt19937_64 random(20261216);
  for (int k = 0; k < 3000; ++k) {
    const double mantissa = std::uniform_real_distribution<double>(1, 9.5)(random);
    const int exponent = int(random() % 34) - 20;
    char text[40];
    std::snprintf(text, sizeof text, "%s%.14fe%d", k % 2 ? "-" : "", mantissa, exponent);
    s().execute("insert into f values (:1, :2)",
                {engine::Value::number(std::to_string(++id)), engine::Value::number(text)});
    // The expected text, from the digits written: d.dddddddddddddd times 10^exponent.
    std::string digits = std::string(text + (k % 2), 1) + std::string(text + (k % 2) + 2, 14);
    int point = exponent + 1;  // digits before the decimal point
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    std::string expected = k % 2 ? "-" : "";
    if (point <= 0)
      expected += "." + std::string(size_t(-point), '0') + digits;
    else if (point >= int(digits.size()))
      expected += digits + std::string(size_t(point) - digits.size(), '0');
    else
      expected += digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    want.push_back({expected});
  }
  EXPECT_EQ(rows("select v from f order by id"), want);
}

TEST_F(NumbersTest, ArithmeticIsDecimal) {
  check({
      {"select 1/3 from dual", {{".3333333333333333333333333333333333333333"}}},
      {"select 2/3 from dual", {{".6666666666666666666666666666666666666667"}}},
      {"select -10/4, 10/5 from dual", {{"-2.5", "2"}}},
      {"select 0.1 + 0.2, 0.3 - 0.1 from dual", {{".3", ".2"}}},
      {"select 12345678901234567890 + 1 from dual", {{"12345678901234567891"}}},
      {"select 9223372036854775807 + 1, -9223372036854775807 - 2 from dual",
       {{"9223372036854775808", "-9223372036854775809"}}},
      {"select 123456789012 * 123456789012 from dual", {{"15241578753153483936144"}}},
      {"select 1234567890.123456 * 10 from dual", {{"12345678901.23456"}}},
      {"select -(12345678901234567890.5) from dual", {{"-12345678901234567890.5"}}},
      {"select 1/0 from dual", {{"ORA-01476: divisor is equal to zero"}}},
      {"select 1e100 * 1e100 from dual", {{"ORA-01426: numeric overflow"}}},
      {"select 100000000000000000000000000000000000000 + 1 from dual",
       {{"100000000000000000000000000000000000001"}}},
  });
  run({"create table a (v number, w number(10))",
       "insert into a values (0.1, 1)", "insert into a values (0.2, 2)",
       "insert into a values (12345678901234567890.12, 3)", "insert into a values (null, null)"});
  check({
      {"select sum(v), sum(w), avg(w), count(v) from a",
       {{"12345678901234567890.42", "6", "2", "3"}}},
      {"select avg(v) from a where v < 1", {{".15"}}},
      {"select sum(v) from a where w > 5", {{"<null>"}}},
      {"select sum(w) / 7 from a", {{".8571428571428571428571428571428571428571"}}},
  });
}

// POWER, SQRT, EXP, LN and LOG to the digits a NUMBER keeps (20 base-100 digits: 40 decimal
// digits, 39 when the first base-100 digit has one); the values computed exactly elsewhere and
// rounded half up.
TEST_F(NumbersTest, TranscendentalFunctionsKeepANumbersDigits) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sqrt(2)", "1.41421356237309504880168872420969807857"},
      {"power(2, 0.5)", "1.41421356237309504880168872420969807857"},
      {"sqrt(0.5)", ".7071067811865475244008443621048490392848"},
      {"sqrt(1e-10)", ".00001"},
      {"sqrt(123456789012345678901234567890)", "351364182882014.425311122238169812611826"},
      {"exp(1)", "2.71828182845904523536028747135266249776"},
      {"exp(-1)", ".3678794411714423215955237701614608674458"},
      {"exp(10)", "22026.4657948067165169579006452842443664"},
      {"ln(2)", ".6931471805599453094172321214581765680755"},
      {"ln(10)", "2.3025850929940456840179914546843642076"},
      {"ln(0.5)", "-.6931471805599453094172321214581765680755"},
      {"log(10, 2)", ".3010299956639811952137388947244930267682"},
      {"log(2, 10)", "3.32192809488736234787031942948939017586"},
      {"log(10, 1000)", "3"},
      {"power(1.5, 2.5)", "2.75567596063107536047194458404412781596"},
      {"power(10, -3)", ".001"},
      {"power(-2, 3)", "-8"},
      {"power(3, 100)", "5.1537752073201133103646112976562127E+47"},
      {"power(3, 100) / 1e8", "5153775207320113310364611297656212727021"},
      {"power(1.1, 10)", "2.5937424601"},
      {"power(7, -1)", ".1428571428571428571428571428571428571429"},
      {"power(0, 0)", "1"},
      {"exp(0)", "1"},
  };
  for (const auto& [expr, want] : cases)
    EXPECT_EQ(rows("select " + expr + " from dual"), (Rows{{want}})) << expr;
  // a column keeps all of them
  run({"create table r (v number)", "insert into r values (sqrt(2))"});
  check({{"select v, v * v from r", {{"1.41421356237309504880168872420969807857", "2"}}}});
}

TEST_F(NumbersTest, ComparisonsOrderAndUniqueKeysAreExact) {
  run({"create table k (v number primary key)"});
  for (const char* v : {"12345678901234567890", "12345678901234567891", "12345678901234567889.5",
                        "0.1", "-12345678901234567890.000001", "5", "1234567890.1234567",
                        "1234567890.1234568", "-3"})
    s().execute(std::string("insert into k values (") + v + ")");
  check({
      {"select v from k order by v",
       {{"-12345678901234567890.000001"}, {"-3"}, {".1"}, {"5"}, {"1234567890.1234567"},
        {"1234567890.1234568"}, {"12345678901234567889.5"}, {"12345678901234567890"},
        {"12345678901234567891"}}},
      {"select count(*) from k where v = 12345678901234567891", {{"1"}}},
      {"select count(*) from k where v = 1234567890.1234568", {{"1"}}},
      // range conditions and MIN / MAX by value, also for values kept as decimal text
      {"select count(*) from k where v < 0", {{"2"}}},
      {"select v from k where v > 1234567890.1234567 and v < 12345678901234567890 order by v",
       {{"1234567890.1234568"}, {"12345678901234567889.5"}}},
      {"select count(*) from k where v >= 12345678901234567889.5", {{"3"}}},
      {"select count(*) from k where v <= -3", {{"2"}}},
      {"select count(*) from k where 1234567890.12345675 < v", {{"4"}}},
      {"select count(*) from k where v between -12345678901234567890.000001 and 5", {{"4"}}},
      {"select count(*) from k where v not between 0 and 10", {{"7"}}},
      {"select min(v), max(v) from k", {{"-12345678901234567890.000001", "12345678901234567891"}}},
      {"select min(v), max(v) from k where v > 0 and v < 1234567890.12345675",
       {{".1", "1234567890.1234567"}}},
      {"select count(*) from k where v > '12345678901234567890.5'", {{"1"}}},
  });
  EXPECT_EQ(rowsOf(s(), "select count(*) from k where v < :1", {engine::Value::number("1234567890.12345675")}),
            (Rows{{"5"}}));
  EXPECT_EQ(err("insert into k values (12345678901234567891)").substr(0, 30), "ORA-00001: unique constraint (");
  EXPECT_EQ(err("insert into k values (12345678901234567892)"), "OK");
}

}  // namespace
}  // namespace enginetest
