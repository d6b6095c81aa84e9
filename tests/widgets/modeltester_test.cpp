// Qt's own model checker over the models of this folder while their data sets open, fetch, move
// and close: any broken promise of the item-model contract stops the test.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTableView>

#include "access/access.h"
#include "tests/support/tempdatabase.h"
#include "widgets/datasetmodel.h"

namespace {

using Mode = QAbstractItemModelTester::FailureReportingMode;

class ModelContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.run({"CREATE TABLE T (ID NUMBER, NAME VARCHAR2(10), D DATE)"});
    {
      auto s = db.session();
      for (int i = 1; i <= 300; ++i)
        s->execute("INSERT INTO T VALUES (:1, :2, NULL)",
                   {engine::Value::number(std::to_string(i)), engine::Value::text("n")});
    }
    connection.setConnectionString(db.connectionString());
    connection.open();
  }

  // Opens, fetches everything, moves, re-opens with other fields, closes: the life of a list.
  // The table fits in the data set's first reading: Qt 6.4's checker calls fetchMore() from its
  // own modelReset handler before it has marked the reset as finished, and would take the rows
  // that fetchMore() announces for a change nested in the reset.
  void exercise(dbaccess::DataSet& ds, QAbstractItemModel& model) {
    ds.setCommandText("Select * from T order by ID");
    ds.open();
    while (model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 300);
    ds.moveBy(10);
    ds.close();
    ds.setCommandText("Select NAME, ID from T where ID < 5");
    ds.open();
    EXPECT_EQ(model.rowCount(), 4);
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
  }

  testsupport::TempDatabase db{"SCOTT", "TIGER"};
  dbaccess::Connection connection;
};

TEST_F(ModelContractTest, DataSetModelWithAndWithoutAView) {
  dbaccess::DataSet ds(connection);
  widgets::DataSetModel model(&ds);
  QAbstractItemModelTester tester(&model, Mode::Fatal);
  exercise(ds, model);
  QTableView view;
  view.setModel(&model);
  model.bindView(&view);
  exercise(ds, model);
}

TEST_F(ModelContractTest, DataSetModelWithFixedColumns) {
  dbaccess::DataSet ds(connection);
  widgets::DataSetModel model(&ds);
  model.setFixedColumns({QStringLiteral("NAME"), QStringLiteral("MISSING"), QStringLiteral("ID")});
  QAbstractItemModelTester tester(&model, Mode::Fatal);
  exercise(ds, model);
  EXPECT_EQ(model.columnCount(), 3);
}

}  // namespace
