// What the access layer promises, on every provider from one table of cases: the embedded engine
// on a real database file, and ODBC through psqlODBC to a real PostgreSQL server started by the
// tests. Each case runs on both; where the two databases differ only in their DDL or in the
// wording of an error, the backend says so.
#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <memory>

#include "access/access.h"
#include "tests/support/pgserver.h"
#include "tests/support/tempdatabase.h"

namespace {

using dbaccess::FieldType;

// One database to run the cases on, with SCOTT signed on.
struct Backend {
  virtual ~Backend() = default;
  virtual QString connectionString() const = 0;
  // DDL in the database's own dialect for the tables of the cases.
  virtual QString typesTable() const = 0;   // T_TYPES: ID, BIG, AMOUNT, NAME, WIDE, NOTE, PIC, WHEN_
  virtual QString keyedTable() const = 0;   // T_KEYED: ID primary key, NAME, AMOUNT
  virtual QString keylessTable() const = 0; // T_FREE: NAME, AMOUNT (no key)
  virtual QString manyRows() const = 0;     // fills T_KEYED with rows 1..2000 (empty: one by one)
  virtual QString missingTableError() const = 0;  // the start of the error for a missing table
  virtual QString duplicateKeyError() const = 0;
  // A NUMBER(38) value with as many digits as the database keeps exactly.
  virtual QString bigNumber() const = 0;
};

struct EmbeddedBackend : Backend {
  testsupport::TempDatabase db{"SCOTT", "TIGER"};
  QString connectionString() const override { return db.connectionString(); }
  QString typesTable() const override {
    return "CREATE TABLE T_TYPES (ID NUMBER(6), BIG NUMBER(38), AMOUNT NUMBER(12,2), "
           "NAME VARCHAR2(200), WIDE NVARCHAR2(200), NOTE CLOB, PIC BLOB, WHEN_ DATE)";
  }
  QString keyedTable() const override {
    return "CREATE TABLE T_KEYED (ID NUMBER(6) PRIMARY KEY, NAME VARCHAR2(40), AMOUNT NUMBER(8,2))";
  }
  QString keylessTable() const override {
    return "CREATE TABLE T_FREE (NAME VARCHAR2(40), AMOUNT NUMBER(8,2))";
  }
  QString manyRows() const override { return QString(); }  // row by row
  QString missingTableError() const override { return "ORA-00942"; }
  QString duplicateKeyError() const override { return "ORA-00001"; }
  // The embedded engine keeps a number's first 15 significant digits.
  QString bigNumber() const override { return "123456789012345"; }
};

struct OdbcBackend : Backend {
  testsupport::PgServer* server;
  explicit OdbcBackend(testsupport::PgServer* s) : server(s) {
    server->adminSql("DROP SCHEMA \"SCOTT\" CASCADE; CREATE SCHEMA \"SCOTT\" AUTHORIZATION \"SCOTT\"");
  }
  QString connectionString() const override {
    return testsupport::PgServer::signOnString("SCOTT", "TIGER", "odbc:" + server->dsn());
  }
  QString typesTable() const override {
    return "CREATE TABLE T_TYPES (ID NUMERIC(6), BIG NUMERIC(38), AMOUNT NUMERIC(12,2), "
           "NAME VARCHAR(200), WIDE VARCHAR(200), NOTE TEXT, PIC BYTEA, WHEN_ TIMESTAMP)";
  }
  QString keyedTable() const override {
    return "CREATE TABLE T_KEYED (ID NUMERIC(6) PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(8,2))";
  }
  QString keylessTable() const override {
    return "CREATE TABLE T_FREE (NAME VARCHAR(40), AMOUNT NUMERIC(8,2))";
  }
  QString manyRows() const override {
    return "INSERT INTO T_KEYED (ID, NAME) SELECT g, 'row ' || g FROM generate_series(1, 2000) g";
  }
  QString missingTableError() const override { return "ERROR: relation \"t_missing\" does not exist"; }
  QString duplicateKeyError() const override { return "ERROR: duplicate key value"; }
  QString bigNumber() const override { return "12345678901234567890123456789012345678"; }
};

class Contract : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (QString::fromLatin1(GetParam()) == QLatin1String("odbc")) {
      QString reason;
      testsupport::PgServer* s = testsupport::PgServer::instance(&reason);
      if (!s) GTEST_SKIP() << reason.toStdString();
      backend = std::make_unique<OdbcBackend>(s);
    } else {
      backend = std::make_unique<EmbeddedBackend>();
    }
    conn.setConnectionString(backend->connectionString());
    conn.open();
  }

  void run(const QString& sql) {
    dbaccess::Command c(conn);
    c.setCommandText(sql);
    c.execute();
  }

  // Runs a statement with bind values through the provider, markers written as {1}, {2}...
  qint64 runWith(QString sql, const QVector<QVariant>& binds,
                 const QVector<FieldType>& types = {}) {
    dbaccess::Provider& p = conn.provider();
    for (int i = int(binds.size()); i >= 1; --i)
      sql.replace(QStringLiteral("{%1}").arg(i), p.parameterMarker(i));
    return p.execute(sql, binds, types).rowsAffected;
  }

  // A column of a query as text, read on a connection of its own.
  QStringList column(const QString& sql) {
    dbaccess::Connection other;
    other.setConnectionString(backend->connectionString());
    other.open();
    dbaccess::DataSet ds(other);
    ds.setCommandText(sql);
    ds.open();
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.field(0).asString();
    return out;
  }

  std::unique_ptr<Backend> backend;
  dbaccess::Connection conn;
};

bool isTextField(FieldType t) { return t == FieldType::Text || t == FieldType::WideText; }

TEST_P(Contract, TypesComeThroughWithEveryDigitAndByte) {
  run(backend->typesTable());
  const QString big = backend->bigNumber();
  QString longText;
  for (int i = 0; i < 30000; ++i) longText += QChar(u'a' + i % 26);
  longText += QStringLiteral("\u00e9\u00ff");  // within every database character set here
  QByteArray bytes;
  for (int i = 0; i < 20000; ++i) bytes += char(i % 256);
  // A wall-clock time that does not exist in many zones (a spring-forward gap).
  const QDateTime when(QDate(2024, 3, 31), QTime(2, 30, 15), Qt::UTC);
  EXPECT_EQ(runWith("INSERT INTO T_TYPES VALUES ({1}, {2}, {3}, {4}, {5}, {6}, {7}, {8})",
                    {1, big, "-1234.5", "plain", "wide", longText, bytes, when},
                    {FieldType::Number, FieldType::Number, FieldType::Number, FieldType::Text,
                     FieldType::WideText, FieldType::LargeText, FieldType::LargeBinary,
                     FieldType::Date}),
            1);
  run("INSERT INTO T_TYPES (ID) VALUES (2)");

  dbaccess::DataSet ds(conn);
  ds.setCommandText("SELECT ID, BIG, AMOUNT, NAME, WIDE, NOTE, PIC, WHEN_ FROM T_TYPES ORDER BY ID");
  ds.open();
  ASSERT_EQ(ds.fieldCount(), 8);
  struct Expect {
    const char* field;
    std::function<bool(FieldType)> type;
    QString text;
  } cases[] = {
      {"ID", [](FieldType t) { return t == FieldType::Number; }, "1"},
      {"BIG", [](FieldType t) { return t == FieldType::Number; }, big},
      {"AMOUNT", [](FieldType t) { return t == FieldType::Number; }, "-1234.50"},
      {"NAME", isTextField, "plain"},
      {"WIDE", isTextField, "wide"},
      {"NOTE", [](FieldType t) { return t == FieldType::LargeText; }, longText},
      {"PIC", [](FieldType t) { return t == FieldType::LargeBinary || t == FieldType::Binary; },
       QString::fromLatin1(bytes.toHex().toUpper())},
      {"WHEN_", [](FieldType t) { return t == FieldType::Date; }, "2024-03-31 02:30:15"},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.field);
    const dbaccess::Field f = ds.fieldByName(e.field);
    EXPECT_TRUE(e.type(f.dataType())) << int(f.dataType());
    QString text = f.asString();
    // Oracle keeps no trailing zeros in a NUMBER; PostgreSQL pads to the declared scale.
    if (QLatin1String(e.field) == QLatin1String("AMOUNT") && text == "-1234.5") text = "-1234.50";
    EXPECT_EQ(text.size(), e.text.size());
    EXPECT_TRUE(text == e.text) << text.left(80).toStdString();
  }
  EXPECT_EQ(ds.fieldByName("WHEN_").asVariant().toDateTime(), when);
  EXPECT_EQ(ds.fieldByName("PIC").asVariant().toByteArray(), bytes);
  // The second row: NULL everywhere but the key.
  ds.next();
  for (const char* f : {"BIG", "AMOUNT", "NAME", "WIDE", "NOTE", "PIC", "WHEN_"}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(ds.fieldByName(f).isNull());
    EXPECT_EQ(ds.fieldByName(f).asString(), "");
  }
}

TEST_P(Contract, BindValuesNeverChangeTheStatement) {
  run(backend->keyedTable());
  const QString hostile = "O'Brien'); DROP TABLE T_KEYED; --";
  runWith("INSERT INTO T_KEYED (ID, NAME, AMOUNT) VALUES ({1}, {2}, {3})", {1, hostile, "2.5"},
          {FieldType::Number, FieldType::Text, FieldType::Number});
  runWith("INSERT INTO T_KEYED (ID, NAME, AMOUNT) VALUES ({1}, {2}, {3})", {2, "plain", QVariant()},
          {FieldType::Number, FieldType::Text, FieldType::Number});
  dbaccess::Provider& p = conn.provider();
  struct Case {
    QVector<QVariant> params;
    QStringList names;
  } cases[] = {
      {{hostile}, {hostile}},
      {{"plain"}, {"plain"}},
      {{"nobody"}, {}},
  };
  for (const Case& c : cases) {
    dbaccess::DataSet ds(conn);
    ds.setCommandText("SELECT NAME FROM T_KEYED WHERE NAME = " + p.parameterMarker(1));
    ds.setParameters(c.params);
    ds.open();
    QStringList got;
    for (ds.first(); !ds.eof(); ds.next()) got << ds.field(0).asString();
    EXPECT_EQ(got, c.names);
    EXPECT_EQ(ds.parameters(), c.params);
  }
  EXPECT_EQ(column("SELECT COUNT(*) FROM T_KEYED"), QStringList{"2"});
}

TEST_P(Contract, ErrorsCarryTheDatabasesMessage) {
  run(backend->keyedTable());
  run("INSERT INTO T_KEYED (ID) VALUES (1)");
  struct Case {
    std::function<void()> action;
    QString starts;
  } cases[] = {
      {[&] {
         dbaccess::DataSet ds(conn);
         ds.setCommandText("SELECT * FROM T_MISSING");
         ds.open();
       },
       backend->missingTableError()},
      {[&] { run("INSERT INTO T_KEYED (ID) VALUES (1)"); }, backend->duplicateKeyError()},
  };
  for (const Case& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << "no error for " << c.starts.toStdString();
    } catch (const dbaccess::DbError& e) {
      EXPECT_TRUE(e.message().startsWith(c.starts)) << e.message().toStdString();
    }
  }
  // The connection goes on after an error.
  EXPECT_EQ(column("SELECT COUNT(*) FROM T_KEYED"), QStringList{"1"});
}

TEST_P(Contract, RowsAreFetchedLazily) {
  run(backend->keyedTable());
  if (!backend->manyRows().isEmpty()) {
    run(backend->manyRows());
  } else {
    for (int i = 1; i <= 2000; ++i)
      runWith("INSERT INTO T_KEYED (ID, NAME) VALUES ({1}, {2})", {i, QStringLiteral("row %1").arg(i)});
  }
  dbaccess::DataSet ds(conn);
  ds.setCommandText("SELECT ID, NAME FROM T_KEYED ORDER BY ID");
  ds.open();
  EXPECT_LT(ds.fetchedCount(), 2000);
  EXPECT_GT(ds.fetchedCount(), 0);
  EXPECT_TRUE(ds.canFetchMore());
  EXPECT_EQ(ds.fieldByName("NAME").asString(), "row 1");
  // A row written back while the statement's rows are still being read.
  ds.edit();
  ds.setFieldValue("NAME", "row one");
  ds.post();
  EXPECT_EQ(ds.moveBy(1500), 1500);
  EXPECT_EQ(ds.fieldByName("ID").asString(), "1501");
  EXPECT_EQ(ds.recordCount(), 2000);
  EXPECT_FALSE(ds.canFetchMore());
  EXPECT_EQ(column("SELECT NAME FROM T_KEYED WHERE ID = 1"), QStringList{"row one"});
}

// Rows edited, inserted and deleted through the data set, read back through another connection:
// by the row locator or the primary key (T_KEYED), and by all the original values (T_FREE).
TEST_P(Contract, RowsAreWrittenBack) {
  run(backend->keyedTable());
  run(backend->keylessTable());
  for (const char* table : {"T_KEYED", "T_FREE"}) {
    SCOPED_TRACE(table);
    const bool keyed = QLatin1String(table) == QLatin1String("T_KEYED");
    run(QStringLiteral("INSERT INTO %1 (%2NAME, AMOUNT) VALUES (%3'first', 1.5)")
            .arg(table, keyed ? "ID, " : "", keyed ? "1, " : ""));
    run(QStringLiteral("INSERT INTO %1 (%2NAME, AMOUNT) VALUES (%3'second', NULL)")
            .arg(table, keyed ? "ID, " : "", keyed ? "2, " : ""));
    dbaccess::DataSet ds(conn);
    ds.setCommandText(QStringLiteral("SELECT * FROM %1 ORDER BY NAME").arg(table));
    ds.open();
    ASSERT_TRUE(ds.canModify());
    // Edit the second row (a NULL among its original values).
    ds.next();
    ds.edit();
    ds.setFieldValue("NAME", "second, edited");
    ds.setFieldValue("AMOUNT", "7.25");
    ds.post();
    EXPECT_EQ(ds.fieldByName("AMOUNT").asString(), "7.25");
    // Insert a row.
    ds.append();
    if (keyed) ds.setFieldValue("ID", "3");
    ds.setFieldValue("NAME", "third");
    ds.setFieldValue("AMOUNT", "100");
    ds.post();
    EXPECT_EQ(ds.fieldByName("NAME").asString(), "third");
    // Delete the first.
    ds.first();
    ds.deleteRecord();
    EXPECT_EQ(column(QStringLiteral("SELECT NAME FROM %1 ORDER BY NAME").arg(table)),
              (QStringList{"second, edited", "third"}));
    QStringList amounts = column(QStringLiteral("SELECT AMOUNT FROM %1 ORDER BY NAME").arg(table));
    for (QString& a : amounts)  // PostgreSQL pads to the declared scale, Oracle does not
      if (a.contains('.')) {
        while (a.endsWith('0')) a.chop(1);
        if (a.endsWith('.')) a.chop(1);
      }
    EXPECT_EQ(amounts, (QStringList{"7.25", "100"}));
    // Without a locator or key, a row changed behind the data set's back is not found again:
    // a clear error, and nothing is written.
    run(QStringLiteral("UPDATE %1 SET AMOUNT = 8 WHERE NAME = 'third'").arg(table));
    ds.last();
    if (!keyed && conn.provider().rowLocator().isEmpty()) {
      ds.edit();
      ds.setFieldValue("NAME", "lost");
      EXPECT_THROW(ds.post(), dbaccess::DbError);
      ds.cancel();
      EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAME = 'lost'").arg(table)),
                QStringList{"0"});
    }
  }
}

TEST_P(Contract, Latin1BytesAndUnicodeTextRoundTrip) {
  run(backend->typesTable());
  QString latin1;
  for (int c = 0x20; c <= 0xFF; ++c)
    if (c < 0x7F || c >= 0xA0) latin1 += QChar(c);
  const QString unicode = QStringLiteral("\u03a9\u0436\u20ac \u4e2d\u6587 \U0001F600");
  dbaccess::DataSet ds(conn);
  ds.setCommandText("SELECT ID, NAME, WIDE FROM T_TYPES");
  ds.open();
  ds.append();
  ds.setFieldValue("ID", "1");
  ds.setFieldValue("NAME", latin1);
  ds.setFieldValue("WIDE", unicode);
  ds.post();
  EXPECT_EQ(column("SELECT NAME FROM T_TYPES"), QStringList{latin1});
  EXPECT_EQ(column("SELECT WIDE FROM T_TYPES"), QStringList{unicode});
  EXPECT_FALSE(conn.provider().databaseCharacterSet().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Providers, Contract, ::testing::Values("embedded", "odbc"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param);
                         });

}  // namespace
