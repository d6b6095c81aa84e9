// The data viewer over a real database: opening, character sets, sorting, editing, deleting.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "dataview/commands.h"
#include "dataviewfixture.h"

using dataviewtest::DataViewTest;

namespace {

constexpr int kId = 0, kName = 1, kDate = 2;

QStringList columnTexts(const QAbstractItemModel* m, int column) {
  QStringList out;
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
  return out;
}

TEST_F(DataViewTest, OpensInWindowsModeWithTheFirstRowCurrent) {
  auto v = open("T");
  EXPECT_EQ(v->windowTitle(), QStringLiteral("View data"));
  EXPECT_EQ(v->size(), QSize(544, 375));
  EXPECT_FALSE(v->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(v->windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(v->ComboBox1->count(), 2);
  EXPECT_EQ(v->ComboBox1->itemText(0), QStringLiteral("Windows"));
  EXPECT_EQ(v->ComboBox1->itemText(1), QStringLiteral("UTF-8"));
  EXPECT_EQ(v->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(v->CharsetMode, 1);
  EXPECT_TRUE(v->DBGrid1->isVisible());
  EXPECT_FALSE(v->UTF8_DBGRID1->isVisible());
  EXPECT_EQ(v->ADODataSet1.commandText(), QStringLiteral("Select * from T"));
  EXPECT_EQ(v->DataSource1->rowCount(), 4);
  EXPECT_EQ(v->DBGrid1->currentIndex().row(), 0);
  EXPECT_EQ(v->ADODataSet1.currentRow(), 0);
  // Titles are the field names; text columns 120 pixels wide, the others 60.
  EXPECT_EQ(v->DataSource1->headerData(kName, Qt::Horizontal).toString(), QStringLiteral("NAME"));
  EXPECT_EQ(v->DBGrid1->columnWidth(kId), 60);
  EXPECT_EQ(v->DBGrid1->columnWidth(kName), 120);
  EXPECT_EQ(v->DBGrid1->columnWidth(kDate), 60);
  // Controls and their places.
  EXPECT_EQ(v->Label1->text(), QStringLiteral("Character Set"));
  EXPECT_EQ(v->Label1->pos(), QPoint(15, 10));
  EXPECT_EQ(v->ComboBox1->geometry().topLeft(), QPoint(88, 8));
  EXPECT_EQ(v->ComboBox1->width(), 145);
  EXPECT_EQ(v->SpeedButton1->text(), QStringLiteral("Del"));
  EXPECT_EQ(v->SpeedButton1->geometry(), QRect(496, 8, 23, 22));
  EXPECT_EQ(v->BitBtn1->text(), QStringLiteral("&Close"));
  EXPECT_EQ(v->BitBtn1->geometry(), QRect(24, 8, 75, 25));
  EXPECT_EQ(v->Panel1->geometry(), QRect(0, 375 - 41, 544, 41));
  EXPECT_EQ(v->Bevel1->geometry(), QRect(0, 0, 544, 40));
  EXPECT_EQ(v->DBGrid1->geometry(), QRect(0, 40, 544, 375 - 40 - 41));
  EXPECT_EQ(v->UTF8_DBGRID1->geometry(), v->DBGrid1->geometry());
  // The grids follow the window's size.
  v->resize(700, 500);
  EXPECT_EQ(v->DBGrid1->geometry(), QRect(0, 40, 700, 500 - 40 - 41));
  EXPECT_EQ(v->Panel1->geometry(), QRect(0, 500 - 41, 700, 41));
}

TEST_F(DataViewTest, ViewDataOpensTheViewerModallyForTheCurrentTable) {
  db.run({"CREATE TABLE A_FIRST (X NUMBER)"});
  main->readList(statements::ObjectKind::Tables);
  ASSERT_TRUE(main->objectList().locate(QStringLiteral("TABLE_NAME"), QStringLiteral("T"), false));
  const int reads = main->listReads;
  bool seen = false;
  testsupport::whenModal([&](QWidget* w) {
    auto* v = qobject_cast<dataview::TViewdata*>(w);
    ASSERT_NE(v, nullptr);
    seen = true;
    EXPECT_EQ(v->parentWidget(), main->window());
    EXPECT_EQ(v->ViewedTableName, QStringLiteral("T"));
    EXPECT_EQ(v->ADODataSet1.commandText(), QStringLiteral("Select * from T"));
    EXPECT_EQ(v->DataSource1->rowCount(), 4);
    // Esc does not close the window; "&Close" does.
    QTest::keyClick(v->DBGrid1, Qt::Key_Escape);
    EXPECT_TRUE(v->isVisible());
    v->BitBtn1->click();
  });
  dataview::viewData(*main);
  EXPECT_TRUE(seen);
  EXPECT_EQ(main->listReads, reads);
  EXPECT_TRUE(main->window()->findChildren<dataview::TViewdata*>().isEmpty());
}

TEST_F(DataViewTest, SwitchingTheCharacterSetAndBackReadsTwiceAndReturnsToTheFirstRow) {
  auto v = open("T");
  int reads = 0;
  QObject::connect(&v->ADODataSet1, &dbaccess::DataSet::opened, [&]() { ++reads; });
  v->DBGrid1->setCurrentIndex(v->DataSource1->index(2, kName));
  EXPECT_EQ(v->ADODataSet1.currentRow(), 2);

  v->ComboBox1->setCurrentIndex(1);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(v->CharsetMode, 2);
  EXPECT_TRUE(v->UTF8_DBGRID1->isVisible());
  EXPECT_FALSE(v->DBGrid1->isVisible());
  EXPECT_EQ(v->UTF8_DBGRID1->currentIndex().row(), 0);
  EXPECT_EQ(v->UTF8_DBGRID1->columnWidth(kName), 120);
  EXPECT_EQ(v->UTF8_DBGRID1->columnWidth(kId), 60);

  v->ComboBox1->setCurrentIndex(0);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(v->CharsetMode, 1);
  EXPECT_TRUE(v->DBGrid1->isVisible());
  EXPECT_FALSE(v->UTF8_DBGRID1->isVisible());
  EXPECT_EQ(v->DBGrid1->currentIndex().row(), 0);
  EXPECT_EQ(v->ADODataSet1.currentRow(), 0);
}

TEST_F(DataViewTest, ATitleClickSortsAndTheOrderStaysAcrossACharacterSetChange) {
  db.run({"CREATE TABLE S (ID NUMBER, NAME VARCHAR2(10))", "INSERT INTO S VALUES (1, 'pear')",
          "INSERT INTO S VALUES (2, 'apple')", "INSERT INTO S VALUES (3, 'fig')",
          "INSERT INTO S VALUES (10, 'banana')"});
  auto v = open("S");
  int reads = 0;
  QObject::connect(&v->ADODataSet1, &dbaccess::DataSet::opened, [&]() { ++reads; });
  emit v->DBGrid1->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(reads, 0);  // the data set is not reopened
  EXPECT_EQ(v->sortField(), QStringLiteral("NAME"));
  EXPECT_EQ(columnTexts(v->DataSource1, 1),
            QStringList({"apple", "banana", "fig", "pear"}));
  // A second click keeps the order.
  emit v->DBGrid1->horizontalHeader()->sectionClicked(1);
  EXPECT_EQ(columnTexts(v->DataSource1, 1), QStringList({"apple", "banana", "fig", "pear"}));

  v->ComboBox1->setCurrentIndex(1);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(columnTexts(v->DataSource1, 1), QStringList({"apple", "banana", "fig", "pear"}));
  EXPECT_EQ(v->UTF8_DBGRID1->currentIndex().row(), 0);

  // Another title replaces the order; numbers sort as numbers.
  emit v->UTF8_DBGRID1->horizontalHeader()->sectionClicked(0);
  EXPECT_EQ(columnTexts(v->DataSource1, 0), QStringList({"1", "2", "3", "10"}));
  v->ComboBox1->setCurrentIndex(0);
  EXPECT_EQ(columnTexts(v->DataSource1, 0), QStringList({"1", "2", "3", "10"}));
}

TEST_F(DataViewTest, LargeTextAndLargeBinaryTitlesDoNotSort) {
  db.run({"CREATE TABLE L (ID NUMBER, NOTE CLOB, PIC BLOB, R RAW(4))",
          "INSERT INTO L VALUES (2, 'b', NULL, NULL)", "INSERT INTO L VALUES (1, 'c', NULL, NULL)",
          "INSERT INTO L VALUES (3, 'a', NULL, NULL)"});
  auto v = open("L");
  ASSERT_EQ(v->ADODataSet1.fieldDef(1).type, dbaccess::FieldType::LargeText);
  ASSERT_EQ(v->ADODataSet1.fieldDef(2).type, dbaccess::FieldType::LargeBinary);
  for (int column : {1, 2}) {
    emit v->DBGrid1->horizontalHeader()->sectionClicked(column);
    EXPECT_EQ(v->sortField(), QString());
    EXPECT_EQ(columnTexts(v->DataSource1, 0), QStringList({"2", "1", "3"}));
  }
  // A RAW column is no large binary column: it sorts.
  emit v->DBGrid1->horizontalHeader()->sectionClicked(3);
  EXPECT_EQ(v->sortField(), QStringLiteral("R"));
}

TEST_F(DataViewTest, DelAskedAndAnsweredNoKeepsTheRowYesDeletesIt) {
  auto v = open("T");
  v->DBGrid1->setCurrentIndex(v->DataSource1->index(1, kName));
  prompts->answers << QMessageBox::No;
  v->SpeedButton1->click();
  ASSERT_EQ(prompts->calls.size(), 1);
  EXPECT_EQ(prompts->calls[0].text, QStringLiteral("Do you want to delete this record"));
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Question);
  EXPECT_EQ(prompts->calls[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(count("T"), 4);
  EXPECT_EQ(v->DataSource1->rowCount(), 4);

  prompts->answers << QMessageBox::Yes;
  v->SpeedButton1->click();
  EXPECT_EQ(count("T"), 3);
  EXPECT_EQ(stored("T", "ID", 2), QByteArray("<none>"));
  EXPECT_EQ(v->DataSource1->rowCount(), 3);
  EXPECT_EQ(v->DBGrid1->currentIndex().row(), 1);
  EXPECT_EQ(v->DataSource1->index(1, kId).data().toString(), QStringLiteral("3"));
}

TEST_F(DataViewTest, DelOnAnUnpostedNewRowDropsItAndOnAnEmptyTableIsRefused) {
  db.run({"CREATE TABLE EMPTY_T (ID NUMBER)"});
  auto v = open("T");
  auto* grid = v->DBGrid1;
  grid->setFocus();
  grid->setCurrentIndex(v->DataSource1->index(3, kId));
  QTest::keyClick(grid, Qt::Key_Down);  // below the last row: a new row
  ASSERT_EQ(v->DataSource1->rowCount(), 5);
  ASSERT_TRUE(v->DataSource1->inserting());
  EXPECT_TRUE(v->DataSource1->setData(v->DataSource1->index(4, kId), QStringLiteral("9")));
  prompts->answers << QMessageBox::Yes;
  v->SpeedButton1->click();
  EXPECT_EQ(v->DataSource1->rowCount(), 4);
  EXPECT_FALSE(v->DataSource1->editing());
  EXPECT_EQ(count("T"), 4);

  auto e = open("EMPTY_T");
  prompts->answers << QMessageBox::Yes << QMessageBox::Ok;
  e->SpeedButton1->click();
  ASSERT_EQ(prompts->messages().size(), 3);
  EXPECT_EQ(prompts->messages()[2], QStringLiteral("Cannot perform this operation on an empty dataset."));
}

TEST_F(DataViewTest, ARefusedPostKeepsTheRowInEditModeWithTheUsersValues) {
  auto v = open("T");
  auto* grid = v->DBGrid1;
  auto* model = v->DataSource1;
  grid->setCurrentIndex(model->index(3, kName));
  EXPECT_TRUE(model->setData(model->index(3, kName), QStringLiteral("far too long")));
  EXPECT_TRUE(model->editing());
  prompts->answers << QMessageBox::Ok;
  grid->setCurrentIndex(model->index(0, kName));  // leaving the row posts it
  ASSERT_EQ(prompts->messages().size(), 1);
  EXPECT_TRUE(prompts->messages()[0].startsWith(QStringLiteral("ORA-12899")))
      << prompts->messages()[0].toStdString();
  EXPECT_EQ(grid->currentIndex().row(), 3);
  EXPECT_TRUE(model->editing());
  EXPECT_EQ(model->index(3, kName).data().toString(), QStringLiteral("far too long"));
  EXPECT_EQ(stored("T", "NAME", 4), QByteArray("abc"));

  // Corrected, the row is written once the user leaves it.
  EXPECT_TRUE(model->setData(model->index(3, kName), QStringLiteral("short")));
  grid->setCurrentIndex(model->index(0, kName));
  EXPECT_EQ(prompts->messages().size(), 1);
  EXPECT_EQ(grid->currentIndex().row(), 0);
  EXPECT_FALSE(model->editing());
  EXPECT_EQ(stored("T", "NAME", 4), QByteArray("short"));
}

TEST_F(DataViewTest, TypingInACellWritesTheRowOnLeavingItAndEscCancels) {
  auto v = open("T");
  auto* grid = v->DBGrid1;
  auto* model = v->DataSource1;
  v->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
  grid->setFocus();
  grid->setCurrentIndex(model->index(3, kName));
  QTest::keyClick(grid, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("xyz"));
  QTest::keyClick(editor, Qt::Key_Tab);  // next cell, same row: nothing written yet
  EXPECT_TRUE(model->editing());
  EXPECT_EQ(stored("T", "NAME", 4), QByteArray("abc"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);  // leaves the row
  EXPECT_FALSE(model->editing());
  EXPECT_EQ(grid->currentIndex().row(), 2);
  EXPECT_EQ(stored("T", "NAME", 4), QByteArray("xyz"));

  // Esc in the cell restores the cell; Esc again cancels the row's edit.
  grid->setCurrentIndex(model->index(2, kName));
  QTest::keyClick(grid, Qt::Key_F2);
  editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("q"));
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_TRUE(model->editing());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTest::keyClick(grid, Qt::Key_Escape);
  EXPECT_FALSE(model->editing());
  EXPECT_EQ(model->index(2, kName).data().toString(), QString());
  grid->setCurrentIndex(model->index(0, kName));
  EXPECT_EQ(stored("T", "NAME", 3), QByteArray("<null>"));
}

TEST_F(DataViewTest, AppendingAndInsertingRowsWritesThemWhenPosted) {
  auto v = open("T");
  auto* grid = v->DBGrid1;
  auto* model = v->DataSource1;
  grid->setFocus();
  grid->setCurrentIndex(model->index(3, kId));
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(model->rowCount(), 5);
  EXPECT_EQ(grid->currentIndex().row(), 4);
  EXPECT_TRUE(model->setData(model->index(4, kId), QStringLiteral("5")));
  EXPECT_TRUE(model->setData(model->index(4, kName), QStringLiteral("new")));
  EXPECT_TRUE(model->setData(model->index(4, kDate), QStringLiteral("2020-02-03")));
  EXPECT_EQ(count("T"), 4);
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(count("T"), 5);
  EXPECT_EQ(stored("T", "NAME", 5), QByteArray("new"));
  EXPECT_EQ(model->index(4, kDate).data().toString(), QStringLiteral("2020-02-03"));

  // An untouched new row is dropped when left.
  grid->setCurrentIndex(model->index(4, kId));
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(model->rowCount(), 6);
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_EQ(model->rowCount(), 5);
  EXPECT_EQ(count("T"), 5);

  // Insert: a new row before the current one.
  grid->setCurrentIndex(model->index(1, kId));
  QTest::keyClick(grid, Qt::Key_Insert);
  ASSERT_EQ(model->rowCount(), 6);
  EXPECT_EQ(grid->currentIndex().row(), 1);
  EXPECT_TRUE(model->inserting());
  EXPECT_TRUE(model->setData(model->index(1, kId), QStringLiteral("6")));
  grid->setCurrentIndex(model->index(3, kId));
  EXPECT_EQ(count("T"), 6);
  EXPECT_EQ(stored("T", "ID", 6), QByteArray("6"));
  EXPECT_EQ(model->index(1, kId).data().toString(), QStringLiteral("6"));

  // The grid's own deletion asks "Delete record?".
  grid->setCurrentIndex(model->index(1, kId));
  prompts->answers << QMessageBox::Cancel << QMessageBox::Ok;
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(count("T"), 6);
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(count("T"), 5);
  EXPECT_EQ(prompts->messages(), QStringList({"Delete record?", "Delete record?"}));
}

TEST_F(DataViewTest, ALargeTableIsReadAsNeededAlsoInTheOrderOfASort) {
  db.run({"CREATE TABLE BIG (ID NUMBER, NAME VARCHAR2(20))"});
  {
    auto s = db.session();
    for (int i = 0; i < 3000; ++i)
      s->execute("INSERT INTO BIG VALUES (:1, :2)",
                 {engine::Value::number(std::to_string(i)),
                  engine::Value::text("n" + std::to_string((i * 7919) % 3000))});
  }
  auto v = open("BIG");
  auto* model = v->DataSource1;
  EXPECT_LT(model->rowCount(), 3000);
  EXPECT_TRUE(model->canFetchMore(QModelIndex()));
  EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("0"));
  const int before = model->rowCount();
  v->DBGrid1->scrollToBottom();
  QApplication::processEvents();
  EXPECT_GT(model->rowCount(), before);

  // The database sorts the table: the rows come in order, again as the grid needs them.
  emit v->DBGrid1->horizontalHeader()->sectionClicked(1);
  EXPECT_LT(model->rowCount(), 3000);
  EXPECT_TRUE(model->canFetchMore(QModelIndex()));
  EXPECT_TRUE(model->readAll());
  EXPECT_EQ(model->rowCount(), 3000);
  EXPECT_FALSE(model->canFetchMore(QModelIndex()));
  const QStringList names = columnTexts(model, 1);
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
}

TEST_F(DataViewTest, ATableThatCannotBeReadShowsTheErrorAndNoRows) {
  prompts->answers << QMessageBox::Ok;
  auto v = open("mixed_Case");
  ASSERT_EQ(prompts->messages().size(), 1);
  EXPECT_TRUE(prompts->messages()[0].startsWith(QStringLiteral("ORA-00942"))) << prompts->messages()[0].toStdString();
  EXPECT_TRUE(v->isVisible());
  EXPECT_EQ(v->DataSource1->rowCount(), 0);
  EXPECT_EQ(v->ADODataSet1.commandText(), QStringLiteral("Select * from \"mixed_Case\""));
}

}  // namespace
