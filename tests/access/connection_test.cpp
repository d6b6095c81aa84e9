// The connection and the command object over the embedded engine, on a real database file.
#include <gtest/gtest.h>

#include "access/access.h"
#include "tests/support/tempdatabase.h"

namespace {

QString stringFor(const testsupport::TempDatabase& db, const QString& user, const QString& password) {
  return QStringLiteral("Provider=MSDAORA.1;Password=") + dbaccess::connectionStringValue(password) +
         QStringLiteral(";User ID=") + dbaccess::connectionStringValue(user) +
         QStringLiteral(";Data Source=") + dbaccess::connectionStringValue(db.qpath()) +
         QStringLiteral(";Persist Security Info=True");
}

TEST(Connection, OpensAndForgetsThePassword) {
  testsupport::TempDatabase db("SCOTT", "TIGER");
  dbaccess::Connection c;
  c.setConnectionString(db.connectionString());
  EXPECT_FALSE(c.isOpen());
  c.open();
  EXPECT_TRUE(c.isOpen());
  const QString after = c.connectionString();
  EXPECT_FALSE(after.contains("TIGER")) << after.toStdString();
  EXPECT_TRUE(after.contains("User ID=SCOTT"));
  EXPECT_TRUE(after.contains("Persist Security Info=True"));
  c.close();
  EXPECT_FALSE(c.isOpen());
  EXPECT_THROW(c.provider(), dbaccess::DbError);
}

TEST(Connection, FailuresCarryTheProvidersMessage) {
  testsupport::TempDatabase db("SCOTT", "TIGER");
  struct Case {
    QString text;
    QString starts;
  } cases[] = {
      {stringFor(db, "SCOTT", "WRONG"), "ORA-01017"},
      {stringFor(db, "NOBODY", "TIGER"), "ORA-01017"},
      {stringFor(db, "SCOTT", "tiger"), "ORA-01017"},  // passwords are case-sensitive
      {QStringLiteral("Provider=MSDAORA.1;Password=TIGER;User ID=SCOTT;Data Source=") +
           db.qpath() + ".missing",
       "ORA-12154"},
      {QStringLiteral("Provider=Other.1;Password=TIGER;User ID=SCOTT;Data Source=") + db.qpath(),
       "Provider cannot be found"},
  };
  for (const Case& k : cases) {
    dbaccess::Connection c;
    c.setConnectionString(k.text);
    try {
      c.open();
      ADD_FAILURE() << "opened: " << k.text.toStdString();
    } catch (const dbaccess::DbError& e) {
      EXPECT_TRUE(e.message().startsWith(k.starts)) << e.message().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
  }
}

TEST(Connection, QuotedPasswordHoldingSeparators) {
  testsupport::TempDatabase db("SCOTT", "TIGER");
  db.addUser("ODD", "P;W=1 ");
  dbaccess::Connection c;
  c.setConnectionString(stringFor(db, "ODD", "P;W=1 "));
  c.open();
  EXPECT_TRUE(c.isOpen());
  EXPECT_FALSE(c.connectionString().contains("P;W=1"));
}

TEST(Command, RunsStatementsAndRaisesOracleErrors) {
  testsupport::TempDatabase db("SCOTT", "TIGER");
  dbaccess::Connection c;
  c.setConnectionString(db.connectionString());
  c.open();
  dbaccess::Command cmd(c);
  cmd.setCommandText("Create Table T1 (ID NUMBER)");
  cmd.execute();
  EXPECT_EQ(cmd.commandText(), "Create Table T1 (ID NUMBER)");
  cmd.setCommandText("Create Table T1 (ID NUMBER)");
  try {
    cmd.execute();
    ADD_FAILURE() << "no error";
  } catch (const dbaccess::DbError& e) {
    EXPECT_TRUE(e.message().startsWith("ORA-00955")) << e.message().toStdString();
  }
  c.close();
  EXPECT_THROW(cmd.execute(), dbaccess::DbError);
}

}  // namespace
