// Connection strings: quoting of values by the usual rules, and reading them back.
#include <gtest/gtest.h>

#include <QDir>

#include "access/access.h"

namespace {

TEST(ConnectionStringValue, QuotesOnlyWhatNeedsIt) {
  struct Case {
    QString value, expected;
  } cases[] = {
      {"DEMO", "DEMO"},
      {"", ""},
      {"a b", "a b"},
      {"O'Brien", "O'Brien"},
      {"pa\"ss", "pa\"ss"},
      {"a;b", "\"a;b\""},
      {"a=b", "\"a=b\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"\"q", "\"\"\"q\""},
      {"'q", "\"'q\""},
      {"q'", "\"q'\""},
      {"x\";Data Source=evil", "\"x\"\";Data Source=evil\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dbaccess::connectionStringValue(c.value), c.expected) << c.value.toStdString();
}

TEST(ConnectionString, ReadsBackWhatWasQuoted) {
  const QStringList values = {"DEMO",     "a;b",  "a=b",   " x ",  "\"",   "'",
                              "x\";y='z", ";;==", "Ünïcødé", "tab\there", "O'Brien"};
  for (const QString& v : values) {
    const QString text = QStringLiteral("Provider=MSDAORA.1;Password=") +
                         dbaccess::connectionStringValue(v) + QStringLiteral(";User ID=") +
                         dbaccess::connectionStringValue(v) +
                         QStringLiteral(";Data Source=x;Persist Security Info=True");
    const auto map = dbaccess::parseConnectionString(text);
    EXPECT_EQ(map.value("PASSWORD"), v) << text.toStdString();
    EXPECT_EQ(map.value("USER ID"), v) << text.toStdString();
    EXPECT_EQ(map.value("DATA SOURCE"), "x");
    EXPECT_EQ(map.value("PROVIDER"), "MSDAORA.1");
    EXPECT_EQ(map.value("PERSIST SECURITY INFO"), "True");
    EXPECT_EQ(map.size(), 5);
  }
}

TEST(ConnectionString, AValueCannotAddAnAttribute) {
  const QString password = QStringLiteral("x;Data Source=/tmp/other");
  const QString text = QStringLiteral("Password=") + dbaccess::connectionStringValue(password) +
                       QStringLiteral(";Data Source=demo");
  const auto map = dbaccess::parseConnectionString(text);
  EXPECT_EQ(map.value("PASSWORD"), password);
  EXPECT_EQ(map.value("DATA SOURCE"), "demo");
}

TEST(ConnectionString, ParsesTheUsualForms) {
  const auto map = dbaccess::parseConnectionString(
      "  provider = MSDAORA.1 ; Password='it''s' ;user id=\"a\"\"b\";Data Source=  my db  ;;");
  EXPECT_EQ(map.value("PROVIDER"), "MSDAORA.1");
  EXPECT_EQ(map.value("PASSWORD"), "it's");
  EXPECT_EQ(map.value("USER ID"), "a\"b");
  EXPECT_EQ(map.value("DATA SOURCE"), "my db");
  // Empty values and the last of a repeated key.
  const auto again = dbaccess::parseConnectionString("Password=;User ID=A;User ID=B");
  EXPECT_EQ(again.value("PASSWORD"), "");
  EXPECT_TRUE(again.contains("PASSWORD"));
  EXPECT_EQ(again.value("USER ID"), "B");
}

TEST(ConnectionString, RefusesMalformedText) {
  for (const char* bad : {"Password=\"open", "Password=\"a\"b", "NoEquals", "=value"})
    EXPECT_THROW(dbaccess::parseConnectionString(QString::fromUtf8(bad)), dbaccess::DbError) << bad;
}

TEST(DatabasePath, PathOrBareNameInTheDataFolder) {
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", "/data/home");
  EXPECT_EQ(dbaccess::databasePath("demo"), "/data/home/quandrel/demo.qdb");
  EXPECT_EQ(dbaccess::databasePath("/tmp/x.qdb"), "/tmp/x.qdb");
  EXPECT_EQ(dbaccess::databasePath("./rel/x.qdb"), "./rel/x.qdb");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(dbaccess::databasePath("demo"), QDir::homePath() + "/.local/share/quandrel/demo.qdb");
  if (!saved.isNull()) qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
