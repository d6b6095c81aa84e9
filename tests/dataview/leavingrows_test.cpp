// The data viewer never loses a row the user typed: a new or changed row is written when the
// user leaves it by any key or click, also in a table that had no rows, and when the window
// closes or the character set changes.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include "dataviewfixture.h"

using dataviewtest::DataViewTest;

namespace {

class LeavingRowsTest : public DataViewTest {
 protected:
  void SetUp() override {
    DataViewTest::SetUp();
    db.run({"CREATE TABLE E (ID NUMBER(5), NAME VARCHAR2(10))"});
  }

  // The viewer on the empty table E, active, with the keyboard in the grid.
  std::unique_ptr<dataview::TViewdata> openEmpty() {
    auto v = open("E");
    v->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
    v->shownGrid()->setFocus();
    return v;
  }

  // Types text where the keyboard is, key by key, as a user does (the first key may open an
  // editor that takes the next ones).
  static void type(const QString& text) {
    for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }
  // Types a value into the cell the keyboard is on, and moves to the next cell with Tab.
  static void typeCell(const QString& text) {
    type(text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
};

// Each way of leaving a new row: the key (or action) and where the keyboard is when it acts.
struct Leave {
  const char* what;
  std::function<void(dataview::TViewdata&)> act;
};

TEST_F(LeavingRowsTest, TypingIntoAnEmptyGridStartsARowThatEveryWayOfLeavingWrites) {
  const Leave leaves[] = {
      {"Down", [](dataview::TViewdata&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); }},
      {"Up", [](dataview::TViewdata&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); }},
      {"Enter", [](dataview::TViewdata&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
      {"Tab past the last cell", [](dataview::TViewdata&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
      {"Ctrl+End", [](dataview::TViewdata&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier); }},
      {"PageDown", [](dataview::TViewdata&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown); }},
      {"PageUp", [](dataview::TViewdata&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp); }},
      {"Ctrl+Home", [](dataview::TViewdata&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier); }},
      {"a click on a column title", [](dataview::TViewdata& v) { emit v.shownGrid()->horizontalHeader()->sectionClicked(0); }},
      {"&Close", [](dataview::TViewdata& v) { v.BitBtn1->click(); }},
      {"the character set", [](dataview::TViewdata& v) { v.ComboBox1->setCurrentIndex(1); }},
  };
  int id = 0;
  for (const Leave& leave : leaves) {
    SCOPED_TRACE(leave.what);
    db.run({"DELETE FROM E"});
    auto v = openEmpty();
    ++id;
    // No Down first: the first key typed opens the new row.
    typeCell(QString::number(id));
    type(QStringLiteral("n%1").arg(id));
    EXPECT_EQ(count("E"), 0);
    leave.act(*v);
    QApplication::processEvents();
    EXPECT_EQ(count("E"), 1);
    EXPECT_EQ(stored("E", "NAME", id), QByteArray("n") + QByteArray::number(id));
    if (v->isVisible()) {
      // Written; at most an untouched new row is open (Down opens one).
      EXPECT_FALSE(v->DataSource1->editing() && v->DataSource1->rowModified());
      v->BitBtn1->click();
    }
    EXPECT_EQ(count("E"), 1) << "written once";
  }
}

TEST_F(LeavingRowsTest, ASecondRowTypedAfterTheFirstIsWrittenToo) {
  auto v = openEmpty();
  typeCell(QStringLiteral("1"));
  type(QStringLiteral("one"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // writes it, opens a new row
  EXPECT_EQ(count("E"), 1);
  ASSERT_EQ(v->DataSource1->rowCount(), 2);
  EXPECT_EQ(v->shownGrid()->currentIndex().row(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);  // back to the first column
  typeCell(QStringLiteral("2"));
  type(QStringLiteral("two"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(count("E"), 2);
  EXPECT_EQ(stored("E", "NAME", 2), QByteArray("two"));
  // An untouched new row is still dropped when left.
  QTest::keyClick(v->shownGrid(), Qt::Key_Down);
  QTest::keyClick(v->shownGrid(), Qt::Key_Down);
  QTest::keyClick(v->shownGrid(), Qt::Key_Up);
  EXPECT_EQ(v->DataSource1->rowCount(), 2);
  EXPECT_EQ(count("E"), 2);
}

TEST_F(LeavingRowsTest, ClosingWithAChangedRowWritesItAndARefusedRowKeepsTheWindowOpen) {
  // A change of an existing row, still in the cell's editor, is written on closing.
  auto v = open("T");
  auto* model = v->DataSource1;
  v->DBGrid1->setCurrentIndex(model->index(3, 1));
  v->DBGrid1->edit(model->index(3, 1));
  auto* editor = v->DBGrid1->openEditor();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("typed"));
  v->BitBtn1->click();
  EXPECT_FALSE(v->isVisible());
  EXPECT_EQ(stored("T", "NAME", 4), QByteArray("typed"));

  // A row the database refuses: the error box, the window stays open with the user's values.
  db.run({"CREATE TABLE K (ID NUMBER(5) PRIMARY KEY, NAME VARCHAR2(10))",
          "INSERT INTO K VALUES (1, 'a')", "INSERT INTO K VALUES (2, 'b')"});
  auto k = open("K");
  ASSERT_TRUE(k->DataSource1->setData(k->DataSource1->index(1, 0), QStringLiteral("1")));
  prompts->answers << QMessageBox::Ok;
  k->BitBtn1->click();
  ASSERT_EQ(prompts->messages().size(), 1);
  EXPECT_TRUE(prompts->messages()[0].startsWith(QStringLiteral("ORA-00001"))) << prompts->messages()[0].toStdString();
  EXPECT_TRUE(k->isVisible());
  EXPECT_TRUE(k->DataSource1->editing());
  EXPECT_EQ(k->DataSource1->index(1, 0).data().toString(), QStringLiteral("1"));
  // Cancelling the row's edit lets the window close.
  QTest::keyClick(k->DBGrid1, Qt::Key_Escape);
  k->BitBtn1->click();
  EXPECT_FALSE(k->isVisible());
  EXPECT_EQ(stored("K", "NAME", 2), QByteArray("b"));
}

TEST_F(LeavingRowsTest, ChangingTheCharacterSetWritesAChangedRowFirst) {
  auto v = open("T");
  auto* model = v->DataSource1;
  EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("77")));
  v->ComboBox1->setCurrentIndex(1);
  EXPECT_FALSE(model->editing());
  EXPECT_EQ(count("T"), 4);
  EXPECT_EQ(stored("T", "NAME", 77), QByteArray("\xC3\xA9"));
  EXPECT_EQ(v->CharsetMode, 2);
}

// Qt's model checker over the grid's model through appending, inserting, posting, deleting,
// sorting and reading again.
TEST_F(LeavingRowsTest, TheGridModelKeepsTheItemModelContract) {
  auto v = open("T");
  QAbstractItemModelTester tester(v->DataSource1, QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto* grid = v->DBGrid1;
  grid->setFocus();
  grid->setCurrentIndex(v->DataSource1->index(3, 0));
  QTest::keyClick(grid, Qt::Key_Down);  // a new row
  ASSERT_TRUE(v->DataSource1->setData(v->DataSource1->index(4, 0), QStringLiteral("9")));
  QTest::keyClick(grid, Qt::Key_Up);  // posted
  QTest::keyClick(grid, Qt::Key_Insert);
  QTest::keyClick(grid, Qt::Key_Escape);  // dropped
  emit grid->horizontalHeader()->sectionClicked(0);
  prompts->answers << QMessageBox::Yes;
  v->SpeedButton1->click();
  v->ComboBox1->setCurrentIndex(1);
  EXPECT_EQ(v->DataSource1->rowCount(), 4);
  v->BitBtn1->click();
}

TEST_F(LeavingRowsTest, CtrlEndAndCtrlDownGoToTheLastRowOfTheTable) {
  db.run({"CREATE TABLE BIG (ID NUMBER, NAME VARCHAR2(20))"});
  {
    auto s = db.session();
    for (int i = 0; i < 3000; ++i)
      s->execute("INSERT INTO BIG VALUES (:1, :2)",
                 {engine::Value::number(std::to_string(i)), engine::Value::text("n")});
  }
  for (auto [key, mods] : {std::pair{Qt::Key_End, Qt::ControlModifier},
                           std::pair{Qt::Key_Down, Qt::ControlModifier}}) {
    auto v = open("BIG");
    auto* grid = v->DBGrid1;
    ASSERT_LT(v->DataSource1->rowCount(), 3000);
    grid->setFocus();
    QTest::keyClick(grid, key, mods);
    EXPECT_EQ(v->DataSource1->rowCount(), 3000);
    EXPECT_EQ(grid->currentIndex().row(), 2999);
    EXPECT_EQ(v->ADODataSet1.currentRow(), 2999);
    EXPECT_EQ(grid->currentIndex().data().toString(), QStringLiteral("2999"));
    // Once at the end, Ctrl+Home goes back to the first row.
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    v->BitBtn1->click();
  }
}

TEST_F(LeavingRowsTest, ReadingToTheLastRowCanBeCancelled) {
  db.run({"CREATE TABLE BIG (ID NUMBER, NAME VARCHAR2(60))"});
  {
    // 2^20 rows, by doubling. The progress shows at once (below), so whether the read would have
    // outlasted the usual delay on this machine does not matter.
    auto s = db.session();
    s->execute("INSERT INTO BIG VALUES (1, RPAD('row', 60, '.'))");
    for (int i = 0; i < 20; ++i)
      s->execute("INSERT INTO BIG SELECT ID + " + std::to_string(1 << i) + ", NAME FROM BIG");
  }
  auto v = open("BIG");
  v->progressDelayMs = 0;
  // Cancel as soon as the progress shows.
  testsupport::whenModal([](QWidget* w) {
    if (auto* p = qobject_cast<QProgressDialog*>(w)) p->cancel();
  });
  v->DBGrid1->setFocus();
  QTest::keyClick(v->DBGrid1, Qt::Key_End, Qt::ControlModifier);
  EXPECT_LT(v->DataSource1->rowCount(), count("BIG"));
  // The keyboard is on the last row read when the reading stopped (the view may have read a few
  // more rows to show the rows after it).
  const int row = v->DBGrid1->currentIndex().row();
  EXPECT_GT(row, 0);
  EXPECT_GE(row, v->DataSource1->rowCount() - 2 * dataview::DataGridModel::kFetchChunk);
  EXPECT_EQ(v->ADODataSet1.currentRow(), row);
  v->BitBtn1->click();
}

}  // namespace
