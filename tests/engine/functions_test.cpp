// Oracle's SQL functions and number rendering, through real SQL on a real SQLite connection with
// the functions registered.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "oraclefunctions.h"
#include "oranumber.h"

namespace {

using engine::detail::numberText;

class Functions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    engine::detail::registerOracleFunctions(db_);
  }
  void TearDown() override { sqlite3_close(db_); }

  // The value of `expr`: NULL, a number as TO_CHAR prints it, or 'text' in quotes. An error
  // comes back as its message.
  std::string eval(const std::string& expr) {
    std::string sql = "SELECT " + expr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      return std::string("prepare: ") + sqlite3_errmsg(db_);
    }
    std::string out;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      switch (sqlite3_column_type(st, 0)) {
        case SQLITE_NULL: out = "NULL"; break;
        case SQLITE_INTEGER: out = numberText(static_cast<int64_t>(sqlite3_column_int64(st, 0))); break;
        case SQLITE_FLOAT: out = numberText(sqlite3_column_double(st, 0)); break;
        default:
          out = "'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                  static_cast<size_t>(sqlite3_column_bytes(st, 0))) + "'";
      }
    } else {
      out = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    return out;
  }

  void exec(const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  }

  void expectAll(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [expr, expected] : cases) EXPECT_EQ(eval(expr), expected) << expr;
  }

  sqlite3* db_ = nullptr;
};

TEST(OraNumber, RendersAsToCharWithoutFormat) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0.5", ".5"},
      {"-0.25", "-.25"},
      {"-70", "-70"},
      {"12", "12"},
      {"0", "0"},
      {"-0.0", "0"},
      {"1.50", "1.5"},
      {"100", "100"},
      {"5.", "5"},
      {"  42  ", "42"},
      {"-.5e1", "-5"},
      {"2.5E-4", ".00025"},
      {"9999999999999999999999999999", "9999999999999999999999999999"},
      {"-9999999999999999999999999999", "-9999999999999999999999999999"},
      {"1000000000000000000000000000000000000000", "1000000000000000000000000000000000000000"},
      {"1e40", "1.0000000000000000000000000000000000E+40"},
      {"-1e40", "-1.000000000000000000000000000000000E+40"},
      {"1606938044258990275541962092341162602522202993782792835301376",
       "1.6069380442589902755419620923411626E+60"},
      {"1e-50", "1.0000000000000000000000000000000000E-50"},
      // a fraction below one shows all its 40 digits (TO_CHAR(1/3)), 41 characters
      {".33333333333333333333333333333333333333333333", ".3333333333333333333333333333333333333333"},
      {"123456789012345678901234567890.123456789012345", "123456789012345678901234567890.123456789"},
      {"0.000001", ".000001"},
  };
  for (const auto& [in, out] : cases) {
    auto r = numberText(std::string_view(in));
    ASSERT_TRUE(r.has_value()) << in;
    EXPECT_EQ(*r, out) << in;
    EXPECT_LE(r->size(), out[0] == '.' ? 41u : 40u) << in;
  }
  for (const char* bad : {"", " ", "abc", "1e", ".", "1.2.3", "--1", "1 2", "0x10", "+"}) {
    EXPECT_FALSE(numberText(std::string_view(bad)).has_value()) << bad;
  }
  EXPECT_EQ(numberText(int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
  EXPECT_EQ(numberText(0.1 + 0.2), ".3");
  EXPECT_EQ(numberText(1.0 / 3), ".333333333333333");
  EXPECT_EQ(numberText(1e23), "100000000000000000000000");
  EXPECT_EQ(numberText(1152921504606846976.0), "1152921504606846976");
  EXPECT_EQ(*engine::detail::canonicalDecimal("-.25"), "-0.25");
  EXPECT_EQ(*engine::detail::canonicalDecimal("1.2e3"), "1200");
  EXPECT_EQ(*engine::detail::canonicalDecimal("0000"), "0");
}

// Fills the stack below the caller with digits, as an earlier call may have left it.
[[gnu::noinline]] void stackOfDigits() {
  volatile char bytes[4096];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<char>('1' + i % 9);
}

// A fraction's text comes from its digits alone, whatever the stack held before.
TEST(OraNumber, FractionTextDoesNotDependOnTheStack) {
  const std::pair<double, const char*> cases[] = {
      {0.5, ".5"}, {-0.25, "-.25"}, {15.2, "15.2"}, {1.0 / 3, ".333333333333333"},
      {1e-15 * 3, ".000000000000003"}, {123456.789, "123456.789"}, {2.5e20 + 0.5, "250000000000000000000"}};
  for (int round = 0; round < 4; ++round)
    for (const auto& [value, text] : cases) {
      stackOfDigits();
      EXPECT_EQ(numberText(value), text) << value;
    }
}

TEST(OraNumber, ExactRoundingAndComparison) {
  using namespace engine::detail;
  auto r = [](const char* v, int places, bool trunc = false) {
    return toCharTM(roundPlaces(*parseDecimal(v), places, trunc));
  };
  EXPECT_EQ(r("2.5", 0), "3");
  EXPECT_EQ(r("-2.5", 0), "-3");
  EXPECT_EQ(r("0.4", 0), "0");
  EXPECT_EQ(r("99.5", 0), "100");
  EXPECT_EQ(r("1234.5678", -2), "1200");
  EXPECT_EQ(r("1234.5678", 2), "1234.57");
  EXPECT_EQ(r("1234.5678", 2, true), "1234.56");
  EXPECT_EQ(r("-1234.5678", -3, true), "-1000");
  EXPECT_EQ(r("0.05", 1), ".1");
  EXPECT_EQ(compareDecimal(*parseDecimal("0.12"), *parseDecimal("0.123")), -1);
  EXPECT_EQ(compareDecimal(*parseDecimal("-5"), *parseDecimal("-50")), 1);
  EXPECT_EQ(compareDecimal(*parseDecimal("2E2"), *parseDecimal("200.0")), 0);
  EXPECT_EQ(*toInt64(*parseDecimal("9223372036854775807")), INT64_MAX);
  EXPECT_FALSE(toInt64(*parseDecimal("9223372036854775808")).has_value());
  EXPECT_FALSE(toInt64(*parseDecimal("1.5")).has_value());
  auto big = toInt128(*parseDecimal("9999999999999999999999999999"));
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(toCharTM(decimalFromInt128(*big + 1)), "10000000000000000000000000000");
}

TEST_F(Functions, ToCharOfNumbers) {
  expectAll({
      {"TO_CHAR(0.5)", "'.5'"},
      {"TO_CHAR(-0.25)", "'-.25'"},
      {"TO_CHAR(-70)", "'-70'"},
      {"TO_CHAR(12)", "'12'"},
      {"TO_CHAR(1.50)", "'1.5'"},
      {"TO_CHAR('9999999999999999999999999999')", "'9999999999999999999999999999'"},
      {"TO_CHAR(NULL)", "NULL"},
      {"TO_CHAR('')", "NULL"},
      {"TO_CHAR(1234.567, '9999.99')", "' 1234.57'"},
      {"TO_CHAR(-1234.567, '9999.99')", "'-1234.57'"},
      {"TO_CHAR(1234567, '9,999,999')", "' 1,234,567'"},
      {"TO_CHAR(1234, '9,999,999')", "'     1,234'"},
      {"TO_CHAR(0.5, '990.99')", "'   0.50'"},
      {"TO_CHAR(0.5, '999.99')", "'    .50'"},
      {"TO_CHAR(0, '999')", "'   0'"},
      {"TO_CHAR(7, '000')", "' 007'"},
      {"TO_CHAR(-7, '000')", "'-007'"},
      {"TO_CHAR(12345, '999')", "'####'"},
      {"TO_CHAR(1.5, 'FM999.99')", "'1.5'"},
      {"TO_CHAR(1, 'FM999.99')", "'1.'"},
      {"TO_CHAR(1, 'FM990.00')", "'1.00'"},
      {"TO_CHAR(-5, 'FM999')", "'-5'"},
      {"TO_CHAR(42, '$999')", "'  $42'"},
      {"TO_CHAR(-42, 'FM$999.00')", "'-$42.00'"},
      {"TO_CHAR(42, 'S999')", "' +42'"},
      {"TO_CHAR(-42, '999MI')", "' 42-'"},
      {"TO_CHAR(-42, '999PR')", "' <42>'"},
      {"TO_CHAR(255, 'XXXX')", "'   FF'"},
      {"TO_CHAR(255, 'FM0XXX')", "'00FF'"},
      {"TO_CHAR(255, 'xx')", "' ff'"},
      {"TO_CHAR(1234, '9.99EEEE')", "'  1.23E+03'"},
      {"TO_CHAR(0.00012, 'FM9.9EEEE')", "'1.2E-04'"},
      {"TO_CHAR(1234.5, '9G999D99')", "' 1,234.50'"},
      {"TO_CHAR('12.5', '990.0')", "'  12.5'"},
  });
  EXPECT_EQ(eval("TO_CHAR(5, '99Q')"), "ORA-01481: invalid number format model");
  EXPECT_EQ(eval("TO_CHAR('abc', '999')"), "ORA-01722: invalid number");
}

// The examples of Oracle's SQL Language Reference for number format models (its table of the
// results of number conversions), letter for letter.
TEST_F(Functions, ToCharOfNumbersAsOraclesDocumentedExamples) {
  expectAll({
      {"TO_CHAR(-1234567890, '9999999999S')", "'1234567890-'"},
      {"TO_CHAR(0, '99.99')", "'   .00'"},
      {"TO_CHAR(+0.1, '99.99')", "'   .10'"},
      {"TO_CHAR(-0.2, '99.99')", "'  -.20'"},
      {"TO_CHAR(0, '90.99')", "'  0.00'"},
      {"TO_CHAR(+0.1, '90.99')", "'  0.10'"},
      {"TO_CHAR(-0.2, '90.99')", "' -0.20'"},
      {"TO_CHAR(0, '9999')", "'    0'"},
      {"TO_CHAR(1, '9999')", "'    1'"},
      {"TO_CHAR(0, 'B9999')", "'     '"},
      {"TO_CHAR(1, 'B9999')", "'    1'"},
      {"TO_CHAR(0, 'B90.99')", "'      '"},
      {"TO_CHAR(+123.456, '999.999')", "' 123.456'"},
      {"TO_CHAR(-123.456, '999.999')", "'-123.456'"},
      {"TO_CHAR(+123.456, 'FM999.009')", "'123.456'"},
      {"TO_CHAR(+123.456, '9.9EEEE')", "'  1.2E+02'"},
      {"TO_CHAR(+1E+123, '9.9EEEE')", "' 1.0E+123'"},
      {"TO_CHAR(+123.456, 'FM9.9EEEE')", "'1.2E+02'"},
      {"TO_CHAR(+123.45, 'FM999.009')", "'123.45'"},
      {"TO_CHAR(+123.0, 'FM999.009')", "'123.00'"},
      {"TO_CHAR(+123.45, 'L999.99')", "' $123.45'"},
      {"TO_CHAR(+123.45, 'FML999.99')", "'$123.45'"},
      {"TO_CHAR(+1234567890, '9999999999S')", "'1234567890+'"},
      // the examples given with the elements
      {"TO_CHAR(1234, '9,999')", "' 1,234'"},
      {"TO_CHAR(1234.5, '99999.99')", "'  1234.50'"},
      {"TO_CHAR(1234, '$9999')", "' $1234'"},
      {"TO_CHAR(1234, '09999')", "' 01234'"},
      {"TO_CHAR(1234, '99990')", "'  1234'"},
      {"TO_CHAR(1234.5, '9990.99')", "' 1234.50'"},
      {"TO_CHAR(-1234, '9999MI')", "'1234-'"},
      {"TO_CHAR(-1234, '9999PR')", "'<1234>'"},
      {"TO_CHAR(1234, 'S9999')", "'+1234'"},
      {"TO_CHAR(-1234, 'S9999')", "'-1234'"},
      {"TO_CHAR(0.00012, '9.9EEEE')", "'  1.2E-04'"},
      {"TO_CHAR(0, '9.9EEEE')", "'  0.0E+00'"},
  });
}

TEST_F(Functions, ToCharOfDates) {
  const std::string d = "'2024-03-05 14:07:09'";
  expectAll({
      {"TO_CHAR(" + d + ", 'YYYY-MM-DD HH24:MI:SS')", "'2024-03-05 14:07:09'"},
      {"TO_CHAR(" + d + ", 'DD/MM/YY')", "'05/03/24'"},
      {"TO_CHAR(" + d + ", 'DD-MON-YYYY')", "'05-MAR-2024'"},
      {"TO_CHAR(" + d + ", 'Mon dd, yyyy')", "'Mar 05, 2024'"},
      {"TO_CHAR(" + d + ", 'MONTH')", "'MARCH    '"},
      {"TO_CHAR(" + d + ", 'FMMonth')", "'March'"},
      {"TO_CHAR(" + d + ", 'fmmonth fmDD')", "'march 05'"},
      {"TO_CHAR(" + d + ", 'DY DAY')", "'TUE TUESDAY  '"},
      {"TO_CHAR(" + d + ", 'FMDay')", "'Tuesday'"},
      {"TO_CHAR(" + d + ", 'HH:MI:SS AM')", "'02:07:09 PM'"},
      {"TO_CHAR(" + d + ", 'HH12 a.m.')", "'02 p.m.'"},
      {"TO_CHAR('2024-03-05 00:30:00', 'HH AM')", "'12 AM'"},
      {"TO_CHAR(" + d + ", 'YYYY\"年\"MM')", "'2024年03'"},
      {"TO_CHAR(" + d + ", '\"Quarter\" Q, DDD')", "'Quarter 1, 065'"},
      {"TO_CHAR(" + d + ", 'DDTH')", "'05TH'"},
      {"TO_CHAR(" + d + ", 'J')", "'2460375'"},
      {"TO_CHAR('2024-03-05 14:07:09.123456', 'SS.FF3')", "'09.123'"},
      {"TO_CHAR(" + d + ")", "'2024-03-05 14:07:09'"},
  });
  EXPECT_EQ(eval("TO_CHAR(" + d + ", 'YYYY-QQQ-BAD')"), "ORA-01821: date format not recognized");
}

TEST_F(Functions, ToNumberAndToDate) {
  expectAll({
      {"TO_NUMBER('12')", "12"},
      {"TO_NUMBER(' -0.5 ')", "-.5"},
      {"TO_NUMBER('1E3')", "1000"},
      {"TO_NUMBER('9999999999999999999999999999')", "'9999999999999999999999999999'"},
      {"TO_NUMBER(7)", "7"},
      {"TO_NUMBER('')", "NULL"},
      {"TO_NUMBER('1,234.50', '9,999.99')", "1234.5"},
      {"TO_NUMBER('$42', '$99')", "42"},
      {"TO_NUMBER('FF', 'XX')", "255"},
      {"TO_NUMBER('<5>', '9PR')", "-5"},
      {"TO_DATE('2024-03-05', 'YYYY-MM-DD')", "'2024-03-05 00:00:00'"},
      {"TO_DATE('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS')", "'2024-03-05 14:07:09'"},
      {"TO_DATE('5-mar-2024', 'DD-MON-YYYY')", "'2024-03-05 00:00:00'"},
      {"TO_DATE('March 5, 2024 2:07 PM', 'Month DD, YYYY HH:MI AM')", "'2024-03-05 14:07:00'"},
      {"TO_DATE('20240305', 'YYYYMMDD')", "'2024-03-05 00:00:00'"},
      {"TO_DATE(20240305, 'YYYYMMDD')", "'2024-03-05 00:00:00'"},
      {"TO_DATE('05-MAR-24')", "'2024-03-05 00:00:00'"},
      {"TO_DATE('05-MAR-97')", "'1997-03-05 00:00:00'"},
      {"TO_DATE('2024-03-05 14:07:09')", "'2024-03-05 14:07:09'"},
      {"TO_DATE('2024-060', 'YYYY-DDD')", "'2024-02-29 00:00:00'"},
      {"TO_DATE(NULL, 'YYYY')", "NULL"},
  });
  expectAll({
      {"TO_NUMBER('abc')", "ORA-01722: invalid number"},
      {"TO_NUMBER('1 2')", "ORA-01722: invalid number"},
      {"TO_NUMBER('12345', '999')", "ORA-01722: invalid number"},
      {"TO_DATE('2024-13-01', 'YYYY-MM-DD')", "ORA-01843: not a valid month"},
      {"TO_DATE('2023-02-29', 'YYYY-MM-DD')",
       "ORA-01847: day of month must be between 1 and last day of month"},
      {"TO_DATE('2024-01-01 25:00', 'YYYY-MM-DD HH24:MI')",
       "ORA-01850: hour must be between 0 and 23"},
      {"TO_DATE('2024-01-01 10:60', 'YYYY-MM-DD HH24:MI')",
       "ORA-01851: minutes must be between 0 and 59"},
      {"TO_DATE('2024-01-01x', 'YYYY-MM-DD')",
       "ORA-01830: date format picture ends before converting entire input string"},
      {"TO_DATE('abcd', 'YYYY')",
       "ORA-01858: a non-numeric character was found where a numeric was expected"},
      {"TO_DATE('2024', 'YYYY-ZZ')", "ORA-01821: date format not recognized"},
  });
}

TEST_F(Functions, NullHandlingAndChoices) {
  expectAll({
      {"NVL(NULL, 5)", "5"},
      {"NVL('', 'x')", "'x'"},
      {"NVL('a', 'x')", "'a'"},
      {"NVL(3, '5')", "3"},
      {"NVL(NULL, NULL)", "NULL"},
      {"NVL2(1, 'yes', 'no')", "'yes'"},
      {"NVL2('', 'yes', 'no')", "'no'"},
      {"NVL2(NULL, 1, '2')", "2"},
      {"DECODE(1, 1, 'one', 2, 'two', 'other')", "'one'"},
      {"DECODE(2, 1, 'one', 2, 'two', 'other')", "'two'"},
      {"DECODE(3, 1, 'one', 2, 'two', 'other')", "'other'"},
      {"DECODE(3, 1, 'one', 2, 'two')", "NULL"},
      {"DECODE(NULL, NULL, 'null', 'not')", "'null'"},
      {"DECODE('', 'a', 1, NULL, 2, 3)", "2"},
      {"DECODE(10, '10', 'ten', 'x')", "'ten'"},
      {"DECODE('A', 'A', 1, 'two')", "1"},
      {"DECODE('B', 'A', 'x', 5)", "'5'"},
      {"COALESCE(NULL, '', 'c', 'd')", "'c'"},
      {"COALESCE(NULL, NULL)", "NULL"},
      {"GREATEST(3, 10, '7')", "10"},
      {"GREATEST('3', '10', '7')", "'7'"},
      {"LEAST(3, 10, 7)", "3"},
      {"LEAST('b', 'a', 'c')", "'a'"},
      {"GREATEST(1, NULL, 3)", "NULL"},
      {"GREATEST('2024-01-05 00:00:00', '2023-12-31 23:59:59')", "'2024-01-05 00:00:00'"},
  });
  EXPECT_EQ(eval("NVL(5, 'none')"), "ORA-01722: invalid number");
  EXPECT_EQ(eval("DECODE(1, 'x', 1, 0)"), "ORA-01722: invalid number");
}

TEST_F(Functions, CharacterFunctions) {
  expectAll({
      {"LOWER('ABC Def')", "'abc def'"},
      {"UPPER('abc déf')", "'ABC DÉF'"},
      {"LOWER(0.5)", "'.5'"},
      {"UPPER(123)", "'123'"},
      {"LOWER(NULL)", "NULL"},
      {"INITCAP('hello wORLD-foo_bar')", "'Hello World-Foo_Bar'"},
      {"SUBSTR('ABCDEFG', 3, 2)", "'CD'"},
      {"SUBSTR('ABCDEFG', 0, 2)", "'AB'"},
      {"SUBSTR('ABCDEFG', -3)", "'EFG'"},
      {"SUBSTR('ABCDEFG', -3, 2)", "'EF'"},
      {"SUBSTR('ABCDEFG', 5)", "'EFG'"},
      {"SUBSTR('ABCDEFG', 8)", "NULL"},
      {"SUBSTR('ABCDEFG', -8)", "NULL"},
      {"SUBSTR('ABCDEFG', 2, 0)", "NULL"},
      {"SUBSTR('ABCDEFG', 2.7, 2.9)", "'BC'"},
      {"SUBSTR(12345, 2, 3)", "'234'"},
      {"SUBSTR('ÀÉÎõü', 2, 2)", "'ÉÎ'"},
      {"INSTR('CORPORATE FLOOR', 'OR')", "2"},
      {"INSTR('CORPORATE FLOOR', 'OR', 3)", "5"},
      {"INSTR('CORPORATE FLOOR', 'OR', 3, 2)", "14"},
      {"INSTR('CORPORATE FLOOR', 'OR', -3, 2)", "2"},
      {"INSTR('CORPORATE FLOOR', 'XY')", "0"},
      {"INSTR('ABC', NULL)", "NULL"},
      {"LENGTH('abc')", "3"},
      {"LENGTH('')", "NULL"},
      {"LENGTH(NULL)", "NULL"},
      {"LENGTH(-0.5)", "3"},
      {"LENGTH('ÀÉÎ')", "3"},
      {"TRIM('  a b  ')", "'a b'"},
      {"TRIM('   ')", "NULL"},
      {"TRIM('xxaxx', 'x')", "'a'"},
      {"LTRIM('  ab  ')", "'ab  '"},
      {"RTRIM('  ab  ')", "'  ab'"},
      {"LTRIM('xyxzab', 'xy')", "'zab'"},
      {"RTRIM('abxyyx', 'xy')", "'ab'"},
      {"LPAD('7', 3, '0')", "'007'"},
      {"LPAD('abc', 8, 'xy')", "'xyxyxabc'"},
      {"LPAD('abcdef', 3)", "'abc'"},
      {"LPAD('a', 3)", "'  a'"},
      {"LPAD('a', 0)", "NULL"},
      {"RPAD('ab', 5, '*')", "'ab***'"},
      {"RPAD('ab', 1)", "'a'"},
      {"REPLACE('JACK and JUE', 'J', 'BL')", "'BLACK and BLUE'"},
      {"REPLACE('abcabc', 'b')", "'acac'"},
      {"REPLACE('abc', NULL, 'x')", "'abc'"},
      {"REPLACE('aaa', 'a', '')", "NULL"},
      {"CONCAT('a', NULL)", "'a'"},
      {"CONCAT(NULL, NULL)", "NULL"},
      {"CONCAT('x', 0.5)", "'x.5'"},
      {"ORA_CONCAT('a', NULL, 1, 'b')", "'a1b'"},
      {"CHR(65) || CHR(66)", "'AB'"},
      {"CHR(233)", "'é'"},
      {"CHR(256 + 65)", "'A'"},
      {"ASCII('A')", "65"},
      {"ASCII('é')", "233"},
      {"ASCII('')", "NULL"},
  });
  EXPECT_EQ(eval("TRIM('abc', 'xy')"), "ORA-30001: trim set should have only one character");
  EXPECT_EQ(eval("INSTR('abc', 'b', 1, 0)"), "ORA-01428: argument '0' is out of range");
}

TEST_F(Functions, NumericFunctions) {
  expectAll({
      {"TRUNC(15.79)", "15"},
      {"TRUNC(15.79, 1)", "15.7"},
      {"TRUNC(-15.79)", "-15"},
      {"TRUNC(15.79, -1)", "10"},
      {"ROUND(15.193, 1)", "15.2"},
      {"ROUND(15.193, -1)", "20"},
      {"ROUND(2.5)", "3"},
      {"ROUND(-2.5)", "-3"},
      {"ROUND(2.675, 2)", "2.68"},
      {"ROUND('1.25', 1)", "1.3"},
      {"ROUND(NULL)", "NULL"},
      {"MOD(11, 4)", "3"},
      {"MOD(-11, 4)", "-3"},
      {"MOD(11, -4)", "3"},
      {"MOD(11, 0)", "11"},
      {"MOD(10.5, 3)", "1.5"},
      {"ABS(-15)", "15"},
      {"ABS('-2.5')", "2.5"},
      {"SIGN(-3)", "-1"},
      {"SIGN(0)", "0"},
      {"SIGN(0.001)", "1"},
      {"CEIL(15.2)", "16"},
      {"CEIL(-15.7)", "-15"},
      {"FLOOR(15.7)", "15"},
      {"FLOOR(-15.2)", "-16"},
      {"CEIL(4)", "4"},
      {"POWER(3, 2)", "9"},
      {"POWER(2, -1)", ".5"},
      {"POWER(10, 27)", "1000000000000000000000000000"},
      {"POWER(2, 0.5)", "'1.41421356237309504880168872420969807857'"},
      {"SQRT(16)", "4"},
      {"SQRT(2)", "'1.41421356237309504880168872420969807857'"},
      {"0.1 + 0.2", ".3"},
  });
  expectAll({
      {"SQRT(-4)", "ORA-01428: argument '-4' is out of range"},
      {"ABS('x')", "ORA-01722: invalid number"},
      {"MOD('a', 2)", "ORA-01722: invalid number"},
  });
}

TEST_F(Functions, DateFunctions) {
  expectAll({
      {"TRUNC('2024-03-05 14:07:09')", "'2024-03-05 00:00:00'"},
      {"TRUNC('2024-03-05 14:07:09', 'MM')", "'2024-03-01 00:00:00'"},
      {"TRUNC('2024-03-05 14:07:09', 'YYYY')", "'2024-01-01 00:00:00'"},
      {"TRUNC('2024-03-05 14:07:09', 'HH24')", "'2024-03-05 14:00:00'"},
      {"TRUNC('2024-03-05 14:07:09', 'MI')", "'2024-03-05 14:07:00'"},
      {"TRUNC('2024-03-05 14:07:09', 'Q')", "'2024-01-01 00:00:00'"},
      {"TRUNC('2024-03-07 14:07:09', 'D')", "'2024-03-03 00:00:00'"},
      {"TRUNC('2024-03-07 14:07:09', 'IW')", "'2024-03-04 00:00:00'"},
      {"ROUND('2024-03-05 14:07:09')", "'2024-03-06 00:00:00'"},
      {"ROUND('2024-03-05 11:59:59')", "'2024-03-05 00:00:00'"},
      {"ROUND('2024-03-16 00:00:00', 'MM')", "'2024-04-01 00:00:00'"},
      {"ROUND('2024-07-01 00:00:00', 'YYYY')", "'2025-01-01 00:00:00'"},
      {"ROUND('2024-03-05 14:37:00', 'HH')", "'2024-03-05 15:00:00'"},
      {"ADD_MONTHS('2024-01-31 10:00:00', 1)", "'2024-02-29 10:00:00'"},
      {"ADD_MONTHS('2024-02-29 00:00:00', 12)", "'2025-02-28 00:00:00'"},
      {"ADD_MONTHS('2023-02-28 00:00:00', 1)", "'2023-03-31 00:00:00'"},
      {"ADD_MONTHS('2024-03-15 00:00:00', -3)", "'2023-12-15 00:00:00'"},
      {"LAST_DAY('2024-02-10 08:00:00')", "'2024-02-29 08:00:00'"},
      {"LAST_DAY('2023-12-01')", "'2023-12-31 00:00:00'"},
      {"MONTHS_BETWEEN('1995-02-02', '1995-01-01')", "1.03225806451613"},
      {"MONTHS_BETWEEN('2024-03-31', '2024-02-29')", "1"},
      {"MONTHS_BETWEEN('2024-01-15', '2024-03-15')", "-2"},
      {"ORA_DATE_ADD('2024-02-28 12:00:00', 1.5)", "'2024-03-01 00:00:00'"},
      {"ORA_DATE_ADD('2024-01-01 00:00:00', -1)", "'2023-12-31 00:00:00'"},
      {"ORA_DATE_DIFF('2024-03-01 00:00:00', '2024-02-28 00:00:00')", "2"},
      {"ORA_DATE_DIFF('2024-03-01 12:00:00', '2024-03-01 00:00:00')", ".5"},
      {"LAST_DAY(NULL)", "NULL"},
  });
  EXPECT_EQ(eval("ADD_MONTHS('not a date', 1)"), "ORA-01861: literal does not match format string");
  EXPECT_EQ(eval("TRUNC('2024-03-05', 'XX')"), "ORA-01899: bad precision specifier");
}

TEST_F(Functions, SysdateIsNowAndUsableInFormats) {
  std::string s = eval("SYSDATE()");
  ASSERT_EQ(s.size(), 21u) << s;  // 'YYYY-MM-DD HH24:MI:SS' in quotes
  EXPECT_EQ(eval("TO_CHAR(SYSDATE(), 'YYYY-MM-DD HH24:MI:SS') = " + s + " OR SYSDATE() > " + s),
            "1");
  std::string ts = eval("SYSTIMESTAMP()");
  EXPECT_EQ(ts.size(), 28u) << ts;
  time_t t = time(nullptr);
  struct tm lt;
  localtime_r(&t, &lt);
  EXPECT_EQ(eval("TO_CHAR(SYSDATE(), 'YYYY')"), "'" + std::to_string(lt.tm_year + 1900) + "'");
}

TEST_F(Functions, WorkOverTableRowsAndInConstraints) {
  exec("CREATE TABLE t(n, s, d, CHECK (LENGTH(s) <= 5))");
  exec("INSERT INTO t VALUES (1, 'Ab', '2024-01-31 00:00:00'), (2.5, NULL, NULL), "
       "(-3, 'xyz', '2023-06-15 08:30:00')");
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_,
                               "SELECT TO_CHAR(n), NVL(UPPER(s), '-'), "
                               "NVL(TO_CHAR(ADD_MONTHS(d, 1), 'DD-MON-YYYY'), 'none') "
                               "FROM t ORDER BY n",
                               -1, &st, nullptr),
            SQLITE_OK);
  std::vector<std::string> rows;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < 3; ++c) {
      row += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      row += c < 2 ? "|" : "";
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  EXPECT_EQ(rows, (std::vector<std::string>{"-3|XYZ|15-JUL-2023", "1|AB|29-FEB-2024",
                                            "2.5|-|none"}));
  char* err = nullptr;
  EXPECT_NE(sqlite3_exec(db_, "INSERT INTO t VALUES (4, 'toolong', NULL)", nullptr, nullptr, &err),
            SQLITE_OK);
  sqlite3_free(err);
  EXPECT_EQ(eval("COUNT(*) FROM t WHERE DECODE(SIGN(n), -1, 'neg', 'pos') = 'pos'"), "2");
}

TEST_F(Functions, FurtherFunctions) {
  expectAll({
      {"TRANSLATE('SQL*Plus', '*+', '-')", "'SQL-Plus'"},
      {"TRANSLATE('2KRW229', '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
       "'9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX')", "'9XXX999'"},
      {"NEXT_DAY('2024-03-05 10:00:00', 'FRIDAY')", "'2024-03-08 10:00:00'"},
      {"NEXT_DAY('2024-03-05', 'tue')", "'2024-03-12 00:00:00'"},
      {"TO_TIMESTAMP('2024-03-05 14:07:09.25', 'YYYY-MM-DD HH24:MI:SS.FF')",
       "'2024-03-05 14:07:09.250000'"},
      {"TO_TIMESTAMP('05-MAR-24 02.07.09.5 PM')", "'2024-03-05 14:07:09.500000'"},
      {"TO_TIMESTAMP('2024-03-05 14:07:09')", "'2024-03-05 14:07:09'"},
      {"EXP(0)", "1"},
      {"LN(1)", "0"},
      {"LOG(10, 1000)", "3"},
      {"LOG(2, 8)", "3"},
      {"BITAND(6, 3)", "2"},
      {"REMAINDER(11, 4)", "-1"},
      {"REMAINDER(10, 4)", "2"},
      {"REMAINDER(-11, 4)", "1"},
      {"REMAINDER(5.5, 2)", "-.5"},
      {"NCHR(1605)", "'م'"},
      {"TO_NCHAR(0.5)", "'.5'"},
      {"RAWTOHEX('AB')", "'4142'"},
      {"RAWTOHEX(HEXTORAW('0aff'))", "'0AFF'"},
      {"SOUNDEX('Robert')", "'R163'"},
      {"SOUNDEX('Tymczak')", "'T522'"},
      {"SOUNDEX('Ashcraft')", "'A261'"},
  });
  expectAll({
      {"LN(0)", "ORA-01428: argument '0' is out of range"},
      {"LN(-1)", "ORA-01428: argument '-1' is out of range"},
      {"LOG(1, 5)", "ORA-01428: argument '1' is out of range"},
      {"LOG(10, 0)", "ORA-01428: argument '0' is out of range"},
      {"POWER(-8, 0.5)", "ORA-01428: argument '-8' is out of range"},
      {"EXP(300)", "ORA-01426: numeric overflow"},
      {"NEXT_DAY('2024-03-05', 'FUNDAY')", "ORA-01846: not a valid day of the week"},
      {"HEXTORAW('XY')", "ORA-01465: invalid hex number"},
      {"REMAINDER(1, 0)", "ORA-01476: divisor is equal to zero"},
  });
}

// The same functions through engine::Session: Oracle statements in, Oracle values out.
class SessionFunctions : public enginetest::EngineTest {};

TEST_F(SessionFunctions, ValuesAndTypesOfFunctionResults) {
  auto c = s().query(
      "select to_char(0.5) a, lower(0.5) b, to_char(-70) c, nvl(null, 'x') d, "
      "substr('ABCDEFG', -3, 2) e, length('') f, decode(2, 1, 'one', 2, 'two') g, "
      "to_char(to_date('2024-03-05', 'YYYY-MM-DD'), 'DD-MON-YYYY') h, "
      "to_date('05/03/2024 14:07', 'DD/MM/YYYY HH24:MI') i, round(2.675, 2) j, "
      "mod(-11, 4) k, trunc(-15.79) l from dual");
  std::vector<std::string> names;
  for (const auto& col : c->columns()) names.push_back(col.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                                             "K", "L"}));
  engine::Row row;
  ASSERT_TRUE(c->next(row));
  EXPECT_EQ(enginetest::texts(row),
            (std::vector<std::string>{".5", ".5", "-70", "x", "EF", "<null>", "two", "05-MAR-2024",
                                      "2024-03-05 14:07:00", "2.68", "-3", "-15"}));
  EXPECT_EQ(row[1].kind, engine::Value::Kind::Text);    // LOWER of a number is text
  EXPECT_EQ(row[9].kind, engine::Value::Kind::Number);  // ROUND of a number is a number
  EXPECT_FALSE(c->next(row));
}

TEST_F(SessionFunctions, OverTableRows) {
  run({"create table emp (id number primary key, name varchar2(20), hired date, pay number(8,2))",
       "insert into emp values (1, 'anna smith', to_date('2024-01-31', 'YYYY-MM-DD'), 1200.5)",
       "insert into emp values (2, 'bo', to_date('2023-06-15 08:30:00', 'YYYY-MM-DD HH24:MI:SS'), null)",
       "insert into emp values (3, 'Émile', null, 0.25)"});
  EXPECT_EQ(rows("select id, initcap(name), to_char(add_months(hired, 1), 'YYYY-MM-DD'), "
                 "nvl(to_char(pay), 'none'), lpad(id, 3, '0'), length(name) from emp order by id"),
            (enginetest::Rows{{"1", "Anna Smith", "2024-02-29", "1200.5", "001", "10"},
                              {"2", "Bo", "2023-07-15", "none", "002", "2"},
                              {"3", "Émile", "<null>", ".25", "003", "5"}}));
  EXPECT_EQ(rows("select trunc(hired, 'MM'), last_day(hired) from emp where id = 2"),
            (enginetest::Rows{{"2023-06-01 00:00:00", "2023-06-30 08:30:00"}}));
  EXPECT_EQ(rows("select count(*) from emp where upper(name) like 'A%' or greatest(id, 2) = 3"),
            (enginetest::Rows{{"2"}}));
  EXPECT_EQ(rows("select name from emp where instr(name, 'o') > 0"), (enginetest::Rows{{"bo"}}));
}

TEST_F(SessionFunctions, ErrorsCarryTheWholeOracleMessage) {
  try {
    rows("select to_number('abc') from dual");
    FAIL() << "no error";
  } catch (const engine::OraError& e) {
    EXPECT_EQ(e.code(), 1722);
    EXPECT_STREQ(e.what(), "ORA-01722: invalid number");
  }
  EXPECT_EQ(err("select to_date('2024-13-01', 'YYYY-MM-DD') from dual"),
            "ORA-01843: not a valid month");
  EXPECT_EQ(err("select sqrt(-4) from dual"), "ORA-01428: argument '-4' is out of range");
}

TEST_F(SessionFunctions, SysdateAndExactSequenceValues) {
  auto r = rows("select sysdate, to_char(sysdate, 'YYYY') from dual");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0].size(), 19u);
  EXPECT_EQ(r[0][0].substr(0, 4), r[0][1]);
  run({"create sequence s"});
  EXPECT_EQ(rows("select to_char(max_value), lower(max_value) from user_sequences"),
            (enginetest::Rows{{"9999999999999999999999999999", "9999999999999999999999999999"}}));
}

}  // namespace
