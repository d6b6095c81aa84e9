// The table model over a data set, and the column-width rule.
#include <gtest/gtest.h>

#include <QTableView>

#include "access/access.h"
#include "tests/support/tempdatabase.h"
#include "widgets/datasetmodel.h"

namespace {

class DataSetModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.run({"CREATE TABLE T (ID NUMBER, NAME VARCHAR2(10), WIDE NVARCHAR2(10), D DATE)"});
    {
      auto s = db.session();
      for (int i = 1; i <= 1000; ++i)
        s->execute("INSERT INTO T VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) +
                   "', NULL, NULL)");
    }
    connection.setConnectionString(db.connectionString());
    connection.open();
  }
  testsupport::TempDatabase db{"SCOTT", "TIGER"};
  dbaccess::Connection connection;
};

TEST_F(DataSetModelTest, ColumnsTitledByFieldRowsFetchedAsNeeded) {
  dbaccess::DataSet ds(connection);
  widgets::DataSetModel model(&ds);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
  ds.setCommandText("Select * from T order by ID");
  ds.open();
  EXPECT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "ID");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "n1");
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "");
  const int first = model.rowCount();
  EXPECT_LT(first, 1000);
  EXPECT_TRUE(model.canFetchMore(QModelIndex()));
  while (model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
  EXPECT_EQ(model.rowCount(), 1000);
  EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
  ds.close();
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DataSetModelTest, CurrentRowFollowsTheViewAndTheDataSet) {
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from T order by ID");
  ds.open();
  widgets::DataSetModel model(&ds);
  QTableView view;
  model.bindView(&view);
  view.setCurrentIndex(model.index(4, 1));
  EXPECT_EQ(ds.recNo(), 5);
  ds.locate("NAME", "n9", false);
  EXPECT_EQ(view.currentIndex().row(), 8);
  EXPECT_EQ(model.headerData(8, Qt::Vertical).toString(), QString(QChar(0x25B6)));
  EXPECT_EQ(model.headerData(7, Qt::Vertical).toString(), "");
  ds.moveBy(700);  // beyond what the view had been told of
  EXPECT_EQ(view.currentIndex().row(), 708);
}

TEST_F(DataSetModelTest, ColumnWidthRule) {
  EXPECT_EQ(widgets::columnWidthFor(dbaccess::FieldType::Text), 120);
  EXPECT_EQ(widgets::columnWidthFor(dbaccess::FieldType::WideText), 120);
  for (auto t : {dbaccess::FieldType::Number, dbaccess::FieldType::Date, dbaccess::FieldType::LargeText,
                 dbaccess::FieldType::LargeBinary, dbaccess::FieldType::Binary,
                 dbaccess::FieldType::RowId, dbaccess::FieldType::Other})
    EXPECT_EQ(widgets::columnWidthFor(t), 60);
  dbaccess::DataSet ds(connection);
  ds.setCommandText("Select * from T");
  ds.open();
  widgets::DataSetModel model(&ds);
  QTableView view;
  model.bindView(&view);
  widgets::applyColumnWidths(&view, ds);
  EXPECT_EQ(view.columnWidth(0), 60);
  EXPECT_EQ(view.columnWidth(1), 120);
  EXPECT_EQ(view.columnWidth(2), 120);
  EXPECT_EQ(view.columnWidth(3), 60);
}

}  // namespace
