// The data set as a client-side static cursor over the embedded engine.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "access/access.h"
#include "tests/support/tempdatabase.h"

namespace {

class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.run({"CREATE TABLE EMP (ID NUMBER(6) PRIMARY KEY, NAME VARCHAR2(20), FLAG CHAR(1), "
            "HIRED DATE, NOTE NVARCHAR2(30), SAL NUMBER(8,2))",
            "INSERT INTO EMP VALUES (1, 'Smith', 'Y', DATE '2020-01-02', NULL, 800)",
            "INSERT INTO EMP VALUES (2, 'allen', 'n', NULL, 'x', 1600.5)",
            "INSERT INTO EMP VALUES (3, 'Ward', 'T', NULL, NULL, .5)",
            "INSERT INTO EMP VALUES (9, 'Sam', 't', NULL, NULL, NULL)",
            "INSERT INTO EMP VALUES (10, 'Adams', NULL, NULL, NULL, -2)"});
    connection.setConnectionString(db.connectionString());
    connection.open();
  }

  // A column of a query, read on a connection of its own.
  QStringList column(const QString& sql) {
    dbaccess::Connection other;
    other.setConnectionString(db.connectionString());
    other.open();
    dbaccess::DataSet ds(other);
    ds.setCommandText(sql);
    ds.open();
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.field(0).asString();
    return out;
  }

  QStringList names(dbaccess::DataSet& ds) {
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName("NAME").asString();
    return out;
  }

  testsupport::TempDatabase db{"SCOTT", "TIGER"};
  dbaccess::Connection connection;
};

TEST_F(DataSetTest, OpensWithRowsInStatementOrderAndFieldsByName) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP order by ID");
  ds.open();
  EXPECT_TRUE(ds.isOpen());
  ASSERT_EQ(ds.fieldCount(), 6);
  EXPECT_EQ(ds.fieldDef(0).name, "ID");
  EXPECT_EQ(ds.recNo(), 1);
  EXPECT_EQ(ds.recordCount(), 5);
  EXPECT_EQ(ds.fieldByName("name").asString(), "Smith");
  EXPECT_EQ(ds.fieldByName("Name").fieldName(), "NAME");
  EXPECT_EQ(ds.fieldIndex("nOtE"), 4);
  EXPECT_EQ(ds.fieldIndex("MISSING"), -1);
  EXPECT_THROW(ds.fieldByName("MISSING"), dbaccess::DbError);
  EXPECT_THROW(ds.setCommandText("Select 1 from dual"), dbaccess::DbError);  // while open
  ds.close();
  EXPECT_FALSE(ds.isOpen());
  EXPECT_EQ(ds.fieldCount(), 0);
}

TEST_F(DataSetTest, FieldTypesAreToldApart) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP");
  ds.open();
  EXPECT_EQ(ds.fieldByName("ID").dataType(), dbaccess::FieldType::Number);
  EXPECT_EQ(ds.fieldByName("NAME").dataType(), dbaccess::FieldType::Text);
  EXPECT_EQ(ds.fieldByName("NAME").size(), 20);
  EXPECT_EQ(ds.fieldByName("FLAG").dataType(), dbaccess::FieldType::Text);
  EXPECT_EQ(ds.fieldByName("HIRED").dataType(), dbaccess::FieldType::Date);
  EXPECT_EQ(ds.fieldByName("NOTE").dataType(), dbaccess::FieldType::WideText);
  EXPECT_FALSE(ds.fieldByName("ID").isCalculated());
}

TEST_F(DataSetTest, ValuesAsTextIntegerAndTruth) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP order by ID");
  ds.open();
  EXPECT_EQ(ds.fieldByName("ID").asInteger(), 1);
  EXPECT_EQ(ds.fieldByName("SAL").asString(), "800");
  EXPECT_EQ(ds.fieldByName("HIRED").asString(), "2020-01-02");
  EXPECT_TRUE(ds.fieldByName("NOTE").isNull());
  EXPECT_EQ(ds.fieldByName("NOTE").asString(), "");
  EXPECT_FALSE(ds.fieldByName("NOTE").asVariant().isValid());
  EXPECT_THROW(ds.fieldByName("NAME").asInteger(), dbaccess::DbError);
  // Truth: the text begins with T, t, Y or y.
  QStringList truths;
  for (ds.first(); !ds.eof(); ds.next())
    truths << (ds.fieldByName("FLAG").asBoolean() ? "true" : "false");
  EXPECT_EQ(truths, QStringList({"true", "false", "true", "true", "false"}));
  ds.locate("ID", "3", false);
  EXPECT_EQ(ds.fieldByName("SAL").asString(), "0.5");
  EXPECT_EQ(ds.fieldByName("SAL").asInteger(), 1);
}

TEST_F(DataSetTest, MovesStopAtTheEnds) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP order by ID");
  ds.open();
  EXPECT_TRUE(ds.bof());
  EXPECT_FALSE(ds.eof());
  EXPECT_EQ(ds.moveBy(2), 2);
  EXPECT_EQ(ds.recNo(), 3);
  EXPECT_EQ(ds.moveBy(10), 2);  // stops at the last row
  EXPECT_EQ(ds.recNo(), 5);
  EXPECT_TRUE(ds.eof());
  EXPECT_EQ(ds.moveBy(-1), -1);
  EXPECT_EQ(ds.recNo(), 4);
  EXPECT_EQ(ds.moveBy(-10), -3);
  EXPECT_EQ(ds.recNo(), 1);
  ds.last();
  EXPECT_EQ(ds.fieldByName("ID").asString(), "10");
  ds.next();
  EXPECT_TRUE(ds.eof());
  EXPECT_EQ(ds.recNo(), 5);
  ds.setRecNo(2);
  EXPECT_EQ(ds.fieldByName("ID").asString(), "2");
  // Walking with first / next / eof visits every row once.
  int visited = 0;
  for (ds.first(); !ds.eof(); ds.next()) ++visited;
  EXPECT_EQ(visited, 5);
}

TEST_F(DataSetTest, EmptyResult) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP where ID < 0");
  ds.open();
  EXPECT_TRUE(ds.isEmpty());
  EXPECT_LT(ds.recNo(), 1);
  EXPECT_EQ(ds.recordCount(), 0);
  EXPECT_TRUE(ds.eof());
  EXPECT_TRUE(ds.bof());
  EXPECT_EQ(ds.moveBy(3), 0);
  EXPECT_EQ(ds.fieldByName("NAME").asString(), "");
  EXPECT_FALSE(ds.locate("NAME", "S", true));
}

TEST_F(DataSetTest, LocatePartialKeyCaseCounts) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP order by ID");
  ds.open();
  struct Case {
    QString text;
    bool partial;
    bool found;
    QString id;  // current row afterwards
  } cases[] = {
      {"S", true, true, "1"},      // the first in list order
      {"Sa", true, true, "9"},
      {"s", true, false, "9"},     // case counts; row unchanged
      {"a", true, true, "2"},
      {"Ward", false, true, "3"},
      {"War", false, false, "3"},  // without partial key the whole value must match
      {"ward", false, false, "3"},
      {"", true, true, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ds.locate("name", c.text, c.partial), c.found) << c.text.toStdString();
    EXPECT_EQ(ds.fieldByName("ID").asString(), c.id) << c.text.toStdString();
  }
}

TEST_F(DataSetTest, FilterOfTheOneFormWithDoubledQuote) {
  db.run({"CREATE TABLE \"O'K\" (X NUMBER)", "CREATE TABLE ZED (X NUMBER)"});
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME");
  ds.open();
  EXPECT_EQ(ds.recordCount(), 3);
  ds.setFilter("TABLE_NAME = 'O''K'");
  ds.setFiltered(true);
  EXPECT_EQ(ds.recordCount(), 1);
  EXPECT_EQ(ds.recNo(), 1);
  EXPECT_EQ(ds.fieldByName("TABLE_NAME").asString(), "O'K");
  ds.setFilter("TABLE_NAME = 'ZED'");
  EXPECT_EQ(ds.fieldByName("TABLE_NAME").asString(), "ZED");
  ds.setFilter("TABLE_NAME = 'zed'");  // names are compared exactly
  EXPECT_TRUE(ds.isEmpty());
  ds.setFiltered(false);
  EXPECT_EQ(ds.recordCount(), 3);
  EXPECT_EQ(ds.recNo(), 1);
  EXPECT_THROW(ds.setFilter("TABLE_NAME like 'x%'"), dbaccess::DbError);
}

TEST_F(DataSetTest, SortInMemoryByAField) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP order by NAME");
  ds.open();
  EXPECT_EQ(names(ds), QStringList({"Adams", "Sam", "Smith", "Ward", "allen"}));
  QStringList ids;
  ds.setSort("ID");
  EXPECT_EQ(ds.commandText(), "Select * from EMP order by NAME");
  for (ds.first(); !ds.eof(); ds.next()) ids << ds.fieldByName("ID").asString();
  EXPECT_EQ(ids, QStringList({"1", "2", "3", "9", "10"}));  // as numbers
  ds.setSort("SAL");  // NULL first, then -2, .5, 800, 1600.5
  QStringList sal;
  for (ds.first(); !ds.eof(); ds.next()) sal << ds.fieldByName("SAL").asString();
  EXPECT_EQ(sal, QStringList({"", "-2", "0.5", "800", "1600.5"}));
  ds.setSort("");
  EXPECT_EQ(names(ds), QStringList({"Adams", "Sam", "Smith", "Ward", "allen"}));
  // The order survives a reopening.
  ds.setSort("ID");
  ds.close();
  ds.open();
  EXPECT_EQ(ds.fieldByName("ID").asString(), "1");
  EXPECT_THROW(ds.setSort("NOPE"), dbaccess::DbError);
}

TEST_F(DataSetTest, EditPostWritesTheRowAtOnce) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP order by ID");
  ds.open();
  ASSERT_TRUE(ds.canModify());
  ds.locate("ID", "2", false);
  ds.edit();
  EXPECT_EQ(ds.state(), dbaccess::DataSet::State::Edit);
  ds.setFieldValue("name", "O'N; DROP TABLE EMP");
  ds.setFieldValue("SAL", "12.50");
  ds.setFieldValue("HIRED", "2021-03-04");
  ds.post();
  EXPECT_EQ(ds.state(), dbaccess::DataSet::State::Browse);
  EXPECT_EQ(ds.fieldByName("NAME").asString(), "O'N; DROP TABLE EMP");
  EXPECT_EQ(ds.fieldByName("SAL").asString(), "12.5");  // as the database holds it
  EXPECT_EQ(column("Select NAME from EMP where ID = 2"), QStringList({"O'N; DROP TABLE EMP"}));
  EXPECT_EQ(column("Select TO_CHAR(HIRED,'YYYY-MM-DD') from EMP where ID = 2"),
            QStringList({"2021-03-04"}));
  EXPECT_EQ(column("Select count(*) from EMP"), QStringList({"5"}));
  // Setting a value outside edit mode is refused.
  EXPECT_THROW(ds.setFieldValue("NAME", "x"), dbaccess::DbError);
}

TEST_F(DataSetTest, RefusedPostStaysInEditMode) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP order by ID");
  ds.open();
  ds.edit();
  ds.setFieldValue("NAME", QString(30, 'x'));  // longer than VARCHAR2(20)
  try {
    ds.post();
    ADD_FAILURE() << "posted";
  } catch (const dbaccess::DbError& e) {
    EXPECT_TRUE(e.message().startsWith("ORA-")) << e.message().toStdString();
  }
  EXPECT_EQ(ds.state(), dbaccess::DataSet::State::Edit);
  EXPECT_EQ(ds.fieldByName("NAME").asString(), QString(30, 'x'));
  ds.cancel();
  EXPECT_EQ(ds.fieldByName("NAME").asString(), "Smith");
  EXPECT_EQ(column("Select NAME from EMP where ID = 1"), QStringList({"Smith"}));
}

TEST_F(DataSetTest, DeleteAndAppend) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP order by ID");
  ds.open();
  ds.setRecNo(3);
  ds.deleteRecord();
  EXPECT_EQ(ds.recordCount(), 4);
  EXPECT_EQ(ds.recNo(), 3);
  EXPECT_EQ(ds.fieldByName("ID").asString(), "9");  // the row that followed
  EXPECT_EQ(column("Select ID from EMP order by ID"), QStringList({"1", "2", "9", "10"}));
  ds.last();
  ds.deleteRecord();
  EXPECT_EQ(ds.recNo(), 3);
  EXPECT_EQ(ds.fieldByName("ID").asString(), "9");

  ds.append();
  EXPECT_EQ(ds.state(), dbaccess::DataSet::State::Insert);
  ds.setFieldValue("ID", 42);
  ds.setFieldValue("NAME", "New");
  ds.post();
  EXPECT_EQ(ds.recordCount(), 4);
  EXPECT_EQ(column("Select NAME from EMP where ID = 42"), QStringList({"New"}));
  // The new row can be changed again through its locator.
  ds.edit();
  ds.setFieldValue("NAME", "Newer");
  ds.post();
  EXPECT_EQ(column("Select NAME from EMP where ID = 42"), QStringList({"Newer"}));
  // A new row that is deleted before it was posted is simply dropped.
  ds.insert();
  ds.setFieldValue("ID", 43);
  ds.deleteRecord();
  EXPECT_EQ(ds.recordCount(), 4);
  EXPECT_EQ(column("Select count(*) from EMP"), QStringList({"4"}));
  // Leaving an edited row posts it.
  ds.first();
  ds.edit();
  ds.setFieldValue("NAME", "Moved");
  ds.next();
  EXPECT_EQ(column("Select NAME from EMP where ID = 1"), QStringList({"Moved"}));
}

TEST_F(DataSetTest, ReadOnlyWhenNotOneTable) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select ID, NAME || 'x' as X from EMP");
  ds.open();
  EXPECT_THROW(ds.setFieldValue("X", "a"), dbaccess::DbError);
  dbaccess::DataSet count(connection);
  count.setCommandText("Select count(*) as N from EMP");
  count.open();
  EXPECT_FALSE(count.canModify());
  EXPECT_THROW(count.edit(), dbaccess::DbError);
  EXPECT_THROW(count.deleteRecord(), dbaccess::DbError);
}

TEST_F(DataSetTest, FetchesLargeResultsLazily) {
  db.run({"CREATE TABLE BIG (N NUMBER)"});
  {
    auto s = db.session();
    for (int i = 1; i <= 2000; ++i) s->execute("INSERT INTO BIG VALUES (" + std::to_string(i) + ")");
  }
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select N from BIG order by N");
  ds.open();
  EXPECT_LT(ds.fetchedCount(), 2000);
  EXPECT_TRUE(ds.canFetchMore());
  QSignalSpy fetched(&ds, &dbaccess::DataSet::rowsFetched);
  const int before = ds.fetchedCount();
  EXPECT_EQ(ds.fetchMore(100), 100);
  EXPECT_EQ(ds.fetchedCount(), before + 100);
  EXPECT_EQ(fetched.count(), 1);
  EXPECT_EQ(ds.moveBy(1500), 1500);  // fetches as it goes
  EXPECT_EQ(ds.fieldByName("N").asString(), "1501");
  EXPECT_EQ(ds.recordCount(), 2000);
  EXPECT_FALSE(ds.canFetchMore());
  EXPECT_TRUE(ds.locate("N", "1999", false));
  EXPECT_EQ(ds.recNo(), 1999);
}

TEST_F(DataSetTest, ClosingTheConnectionClosesItsDataSets) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from EMP");
  ds.open();
  connection.close();
  EXPECT_FALSE(ds.isOpen());
  EXPECT_THROW(ds.open(), dbaccess::DbError);
}

TEST_F(DataSetTest, ABadStatementRaisesTheOracleError) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from NOT_THERE");
  try {
    ds.open();
    ADD_FAILURE() << "opened";
  } catch (const dbaccess::DbError& e) {
    EXPECT_TRUE(e.message().startsWith("ORA-00942")) << e.message().toStdString();
  }
  EXPECT_FALSE(ds.isOpen());
}

}  // namespace
