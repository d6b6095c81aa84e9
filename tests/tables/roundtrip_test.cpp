// The round trip: script every table of a schema with "Create Sql for all tables", run the script's
// statements as another user in an empty schema, and compare both users' dictionary rows for the
// tables, columns, types, nullability, primary and foreign keys.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <fstream>
#include <sstream>

#include "cli/script.h"
#include "tables/commands.h"
#include "tests/tables/tablesfixture.h"

namespace {

class RoundTripTest : public tablestest::TablesFixture {
 protected:
  // The script's statements: the text from one "Create Table " line to the next.
  static std::vector<std::string> splitAtCreateTable(const QString& script) {
    std::vector<std::string> out;
    QString current;
    const QStringList lines = script.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
      if (line.startsWith(QStringLiteral("Create Table ")) && !current.trimmed().isEmpty()) {
        out.push_back(current.trimmed().toStdString());
        current.clear();
      }
      current += line + QStringLiteral("\r\n");
    }
    if (!current.trimmed().isEmpty()) out.push_back(current.trimmed().toStdString());
    return out;
  }

  // Runs the statements as `user`, retrying those whose referenced table does not exist yet
  // until a pass makes no progress. Returns the errors of the statements that never ran.
  std::vector<std::string> runAll(std::vector<std::string> statements, const std::string& user,
                                  const std::string& password) {
    auto session = db.session(user, password);
    std::vector<std::string> failures;
    for (;;) {
      std::vector<std::string> again;
      failures.clear();
      for (const std::string& s : statements) {
        try {
          session->execute(s);
        } catch (const engine::OraError& e) {
          if (e.code() == 942) again.push_back(s);
          failures.push_back(std::string(e.what()) + "\n" + s);
        }
      }
      if (again.empty() || again.size() == statements.size()) return failures;
      statements = std::move(again);
    }
  }

  // The dictionary rows compared between the two users (USER_TAB_COLUMNS also lists the
  // columns of views, which the table script does not cover).
  std::vector<std::vector<std::string>> dictionary(const std::string& user,
                                                   const std::string& password) {
    return {
        rows("SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME", user, password),
        rows("SELECT TABLE_NAME, COLUMN_ID, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, "
             "DATA_SCALE, NULLABLE, CHAR_LENGTH FROM USER_TAB_COLUMNS WHERE TABLE_NAME IN "
             "(SELECT TABLE_NAME FROM USER_TABLES) ORDER BY TABLE_NAME, COLUMN_ID",
             user, password),
        rows("SELECT TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE, R_CONSTRAINT_NAME FROM "
             "USER_CONSTRAINTS WHERE CONSTRAINT_TYPE IN ('P', 'R') ORDER BY CONSTRAINT_NAME",
             user, password),
        rows("SELECT USER_CONS_COLUMNS.CONSTRAINT_NAME, USER_CONS_COLUMNS.TABLE_NAME, "
             "POSITION, COLUMN_NAME FROM USER_CONS_COLUMNS INNER JOIN USER_CONSTRAINTS ON "
             "USER_CONS_COLUMNS.CONSTRAINT_NAME = USER_CONSTRAINTS.CONSTRAINT_NAME WHERE "
             "CONSTRAINT_TYPE IN ('P', 'R') ORDER BY USER_CONS_COLUMNS.CONSTRAINT_NAME, POSITION",
             user, password),
    };
  }

  void roundTrip() {
    main->readList(statements::ObjectKind::Tables);
    ASSERT_GT(main->objectList().recordCount(), 0);
    prompts->saves.append(std::make_pair(path("all.sql"), 1));
    tables::createSqlForAllTables(*main);
    QFile f(path("all.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(f.readAll());
    const std::vector<std::string> statements = splitAtCreateTable(script);
    EXPECT_EQ(int(statements.size()), main->objectList().recordCount());

    db.addUser("COPY", "COPY");
    const std::vector<std::string> errors = runAll(statements, "COPY", "COPY");
    for (const std::string& e : errors) ADD_FAILURE() << e;

    const auto original = dictionary("SCOTT", "TIGER");
    const auto copy = dictionary("COPY", "COPY");
    const char* what[] = {"tables", "columns", "key constraints", "key columns"};
    for (size_t i = 0; i < original.size(); ++i) {
      EXPECT_FALSE(original[i].empty()) << what[i];
      if (copy[i] == original[i]) continue;
      // Name the first row that differs; the script follows for the whole picture.
      size_t k = 0;
      while (k < copy[i].size() && k < original[i].size() && copy[i][k] == original[i][k]) ++k;
      ADD_FAILURE() << what[i] << " differ at row " << k << ": copy "
                    << (k < copy[i].size() ? copy[i][k] : std::string("(none)")) << ", original "
                    << (k < original[i].size() ? original[i][k] : std::string("(none)"))
                    << "\nscript:\n" << script.toStdString();
    }
  }
};

}  // namespace

TEST_F(RoundTripTest, RichSchema) {
  start({
      // Referenced by tables that sort before it, so that their statements wait for it.
      "CREATE TABLE ZONE (ZONE_ID NUMBER(6) NOT NULL, NAME VARCHAR2(40) NOT NULL, "
      "CONSTRAINT PK_ZONE PRIMARY KEY (ZONE_ID))",
      "CREATE TABLE CUSTOMER (CUSTOMER_ID NUMBER(10) NOT NULL, NAME VARCHAR2(80) NOT NULL, "
      "CODE CHAR(4), ZONE_ID NUMBER(6), CREDIT NUMBER(12,2), RATING FLOAT, BORN DATE, "
      "NOTES CLOB, PHOTO BLOB, CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID), "
      "CONSTRAINT FK_CUSTOMER_ZONE FOREIGN KEY (ZONE_ID) REFERENCES ZONE (ZONE_ID))",
      "CREATE TABLE ORDERS (ORDER_ID NUMBER(10) NOT NULL, CUSTOMER_ID NUMBER(10) NOT NULL, "
      "ORDERED TIMESTAMP, SHIPPED TIMESTAMP(3), TOTAL NUMBER, LINES INTEGER, "
      "CONSTRAINT PK_ORDERS PRIMARY KEY (ORDER_ID), "
      "CONSTRAINT FK_ORDERS_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER (CUSTOMER_ID))",
      "CREATE TABLE ORDER_LINE (ORDER_ID NUMBER(10) NOT NULL, LINE_NO NUMBER(4) NOT NULL, "
      "QUANTITY NUMBER(7,3) NOT NULL, LABEL NVARCHAR2(30), TAG NCHAR(2), CHECKSUM RAW(16), "
      "CONSTRAINT PK_ORDER_LINE PRIMARY KEY (ORDER_ID, LINE_NO), "
      "CONSTRAINT FK_LINE_ORDER FOREIGN KEY (ORDER_ID) REFERENCES ORDERS (ORDER_ID))",
      "CREATE TABLE DELIVERY (DELIVERY_ID NUMBER(10) NOT NULL, ORDER_ID NUMBER(10), "
      "LINE_NO NUMBER(4), CONSTRAINT PK_DELIVERY PRIMARY KEY (DELIVERY_ID), "
      "CONSTRAINT FK_DELIVERY_LINE FOREIGN KEY (ORDER_ID, LINE_NO) REFERENCES "
      "ORDER_LINE (ORDER_ID, LINE_NO))",
      "CREATE TABLE AUDIT_LOG (AT DATE NOT NULL, WHO VARCHAR2(30), WHAT VARCHAR2(4000), "
      "AMOUNT NUMBER(5,-2), RATIO BINARY_DOUBLE, PORTION NUMBER(*,2))",
      "CREATE TABLE ATTACHMENT (ORDER_ID NUMBER(10) NOT NULL, SEQ NUMBER(3) NOT NULL, "
      "BODY NCLOB, CONSTRAINT FK_ATTACHMENT_ORDER FOREIGN KEY (ORDER_ID) REFERENCES ORDERS "
      "(ORDER_ID))",
  });
  roundTrip();
}

// A table whose foreign key references its own primary key: the script writes the key lines
// before the primary-key line, as in every table, and the statement must create the table.
TEST_F(RoundTripTest, SelfReferencingTable) {
  start({"CREATE TABLE STAFF (STAFF_ID NUMBER(6) NOT NULL, MANAGER_ID NUMBER(6), "
         "CONSTRAINT PK_STAFF PRIMARY KEY (STAFF_ID), CONSTRAINT FK_STAFF_MANAGER FOREIGN KEY "
         "(MANAGER_ID) REFERENCES STAFF (STAFF_ID))"});
  roundTrip();
}

TEST_F(RoundTripTest, DemoSchema) {
  const QString demo = QStringLiteral(QUANDREL_SOURCE_DIR "/demo/demo.sql");
  if (!QFile::exists(demo)) GTEST_SKIP() << "no demo/demo.sql in the tree";
  std::ifstream in(demo.toStdString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  start();
  auto session = db.session();
  for (const cli::ScriptStatement& s : cli::splitScript(text.str())) {
    try {
      session->execute(s.text);
    } catch (const engine::OraError& e) {
      ADD_FAILURE() << "demo.sql line " << s.line << ": " << e.what();
    }
  }
  roundTrip();
}
