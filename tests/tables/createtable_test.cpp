// The Create Table dialog on a real database, and the Drop Table command.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "access/access.h"
#include "tables/commands.h"
#include "tables/createtable.h"
#include "tests/tables/tablesfixture.h"

using tables::TCreatetable;
using tables::TableDescription;
using tables::createTableStatement;

namespace {

class CreateTableTest : public tablestest::TablesFixture {
 protected:
  std::unique_ptr<TCreatetable> dlg;

  void open() {
    start();
    dlg = std::make_unique<TCreatetable>(main->command(), main->window());
    dlg->show();
  }
  void selectCell(int column, int row) { dlg->StringGrid1->setCurrentCell(row - 1, column); }
  void pick(QComboBox* list, const QString& text) {
    const int i = list->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    list->setCurrentIndex(i);
    emit list->activated(i);
  }
  // Fills one grid row the way a user does: name typed, lists picked, size and scale typed.
  void fillRow(int row, const QString& name, const QString& type, const QString& size,
               const QString& scale, const QString& nullText, const QString& key) {
    dlg->setCell(0, row, name);
    selectCell(1, row);
    pick(dlg->ComboBox1, type);
    dlg->setCell(2, row, size);
    dlg->setCell(3, row, scale);
    selectCell(4, row);
    if (!nullText.isNull()) pick(dlg->ComboBox2, nullText);
    selectCell(5, row);
    if (!key.isNull()) {
      pick(dlg->ComboBox3, key);
      dlg->ComboBox3Exit();
    }
    selectCell(0, row + 1);
  }
  std::vector<std::string> tables() const {
    return rows("SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME");
  }
};

}  // namespace

TEST_F(CreateTableTest, FormShowSetsTheGrid) {
  open();
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Create Table"));
  EXPECT_FALSE(dlg->windowFlags() & Qt::WindowCloseButtonHint);
  auto* grid = dlg->StringGrid1;
  EXPECT_EQ(grid->rowCount() + 1, 256);  // the title row and rows 1 to 255
  EXPECT_EQ(grid->columnCount(), 6);
  const char* titles[] = {"Field name", "Field Type", "Field Size", "Scale", "Null", "Primary"};
  const int widths[] = {150, 120, 100, 50, 80, 80};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), QLatin1String(titles[c]));
    EXPECT_EQ(grid->columnWidth(c), widths[c]);
  }
  EXPECT_EQ(grid->rowHeight(0), 17);
  EXPECT_EQ(dlg->typeListCell(), QPoint(-1, -1));
  EXPECT_EQ(dlg->nullListCell(), QPoint(-1, -1));
  EXPECT_EQ(dlg->keyListCell(), QPoint(-1, -1));
  EXPECT_FALSE(dlg->ComboBox1->isVisible());
  EXPECT_EQ(dlg->ComboBox1->count(), 16);
  EXPECT_EQ(dlg->ComboBox1->itemText(15), QStringLiteral("FLOAT"));
  EXPECT_EQ(dlg->ComboBox2->itemText(0), QString(14, ' '));
  EXPECT_EQ(dlg->ComboBox2->currentText(), QString());
  EXPECT_EQ(dlg->ComboBox3->itemText(0), QString(16, ' '));
  EXPECT_EQ(dlg->ComboBox3->currentText(), QString());
}

TEST_F(CreateTableTest, CellSelection) {
  open();
  dlg->setCell(0, 1, "ID");
  // A type cell of a named row: the type list over it, "CHAR" at once in an empty cell.
  selectCell(1, 1);
  EXPECT_TRUE(dlg->ComboBox1->isVisible());
  const QRect cellRect = dlg->StringGrid1->visualRect(dlg->StringGrid1->model()->index(0, 1));
  EXPECT_EQ(dlg->ComboBox1->pos(), cellRect.topLeft() + QPoint(1, 1));
  EXPECT_EQ(dlg->typeListCell(), QPoint(1, 1));
  EXPECT_EQ(dlg->cell(1, 1), QStringLiteral("CHAR"));
  // A picked type goes into the cell at once.
  pick(dlg->ComboBox1, "NUMBER");
  EXPECT_EQ(dlg->cell(1, 1), QStringLiteral("NUMBER"));

  // A type cell shows its own type; a text not among the entries shows none and is emptied.
  dlg->setCell(0, 2, "NAME");
  dlg->setCell(1, 2, "VARCHAR2");
  selectCell(1, 2);
  EXPECT_EQ(dlg->ComboBox1->currentText(), QStringLiteral("VARCHAR2"));
  dlg->setCell(0, 3, "X");
  dlg->setCell(1, 3, "varchar2");
  selectCell(1, 3);
  EXPECT_EQ(dlg->cell(1, 3), QString());
  EXPECT_EQ(dlg->ComboBox1->currentIndex(), -1);

  // The null list: nothing until a first choice, then that choice at once in the next cell.
  selectCell(4, 1);
  EXPECT_TRUE(dlg->ComboBox2->isVisible());
  EXPECT_FALSE(dlg->ComboBox1->isVisible());
  EXPECT_EQ(dlg->cell(4, 1), QString());
  pick(dlg->ComboBox2, "NOT NULL");
  EXPECT_EQ(dlg->cell(4, 1), QStringLiteral("NOT NULL"));
  selectCell(4, 2);
  EXPECT_EQ(dlg->cell(4, 2), QStringLiteral("NOT NULL"));
  EXPECT_EQ(dlg->nullListCell(), QPoint(4, 2));
  pick(dlg->ComboBox2, QString(14, ' '));
  EXPECT_EQ(dlg->cell(4, 2), QString(14, ' '));

  // The key list is written when focus leaves it, and on the next selection.
  selectCell(5, 1);
  EXPECT_TRUE(dlg->ComboBox3->isVisible());
  dlg->ComboBox3->setCurrentIndex(1);
  dlg->ComboBox3Exit();
  EXPECT_EQ(dlg->cell(5, 1), QStringLiteral("Primary Key"));
  selectCell(5, 2);
  EXPECT_EQ(dlg->cell(5, 2), QStringLiteral("Primary Key"));

  // A row without a name gets no list.
  selectCell(1, 10);
  selectCell(4, 10);
  selectCell(5, 10);
  EXPECT_FALSE(dlg->ComboBox1->isVisible());
  EXPECT_FALSE(dlg->ComboBox2->isVisible());
  EXPECT_FALSE(dlg->ComboBox3->isVisible());
  EXPECT_EQ(dlg->cell(1, 10), QString());
  EXPECT_EQ(dlg->cell(4, 10), QString());
}

TEST_F(CreateTableTest, WorkedExampleCreatesTheTable) {
  open();
  dlg->Edit1->setText("ORDERS");
  fillRow(1, "ID", "NUMBER", "10", "", "NOT NULL", "Primary Key");
  dlg->setCell(0, 2, "NAME");
  selectCell(1, 2);
  pick(dlg->ComboBox1, "VARCHAR2");
  dlg->setCell(2, 2, "40");
  // Row 2's Null and Primary cells were never selected: empty.
  EXPECT_EQ(dlg->cell(4, 2), QString());
  EXPECT_EQ(dlg->cell(5, 2), QString());
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(main->command().commandText(),
            QStringLiteral("Create table  ORDERS( ID NUMBER(10,0) NOT NULL ,NAME VARCHAR2(40) "
                           "NULL  ,Constraint PK_ORDERS Primary Key ( ID))"));
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(rows("SELECT COLUMN_NAME, DATA_TYPE, NULLABLE FROM USER_TAB_COLUMNS WHERE TABLE_NAME "
                 "= 'ORDERS' ORDER BY COLUMN_ID"),
            (std::vector<std::string>{"ID|NUMBER|N", "NAME|VARCHAR2|Y"}));
  EXPECT_EQ(rows("SELECT CONSTRAINT_NAME FROM USER_CONSTRAINTS WHERE CONSTRAINT_TYPE = 'P'"),
            (std::vector<std::string>{"PK_ORDERS"}));
  // The table as the dialog took it: the name and the two named rows, the lists' texts as shown.
  const TableDescription& taken = dlg->description();
  EXPECT_EQ(taken.name, QStringLiteral("ORDERS"));
  ASSERT_EQ(taken.rows.size(), 2);
  EXPECT_EQ(taken.rows[0].name, QStringLiteral("ID"));
  EXPECT_EQ(taken.rows[0].nullText, QStringLiteral("NOT NULL"));
  EXPECT_EQ(taken.rows[0].primary, QStringLiteral("Primary Key"));
  EXPECT_EQ(taken.rows[1].type, QStringLiteral("VARCHAR2"));
  EXPECT_EQ(taken.rows[1].size, QStringLiteral("40"));
  EXPECT_EQ(createTableStatement(taken), main->command().commandText());
}

TEST_F(CreateTableTest, TwoKeyColumnsAndNoKeyColumn) {
  open();
  dlg->Edit1->setText("ORDER_LINE");
  fillRow(1, "ORDER_ID", "NUMBER", "10", "", "NOT NULL", "Primary Key");
  fillRow(2, "LINE_NO", "NUMBER", "4", "", "NOT NULL", "Primary Key");
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(main->command().commandText(),
            QStringLiteral("Create table  ORDER_LINE( ORDER_ID NUMBER(10,0) NOT NULL ,LINE_NO "
                           "NUMBER(4,0) NOT NULL  ,Constraint PK_ORDER_LINE Primary Key ( "
                           "ORDER_ID,LINE_NO))"));
  EXPECT_EQ(rows("SELECT COLUMN_NAME FROM USER_CONS_COLUMNS WHERE CONSTRAINT_NAME = "
                 "'PK_ORDER_LINE' ORDER BY POSITION"),
            (std::vector<std::string>{"ORDER_ID", "LINE_NO"}));

  // No row marked "Primary Key": a table without a key.
  dlg = std::make_unique<TCreatetable>(main->command(), main->window());
  dlg->show();
  dlg->Edit1->setText("NOTES");
  fillRow(1, "BODY", "CLOB", "", "", QString(), QString());
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Create table  NOTES( BODY CLOB NULL )"));
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(tables(), (std::vector<std::string>{"NOTES", "ORDER_LINE"}));
}

TEST_F(CreateTableTest, NameAskedWhenEditIsEmpty) {
  open();
  fillRow(1, "A", "DATE", "", "", QString(), QString());
  // Cancel with nothing remembered: the error box, nothing sent, the dialog stays open.
  prompts->inputs.append(std::nullopt);
  prompts->answers.append(QMessageBox::Yes);
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[0].kind, QStringLiteral("input"));
  EXPECT_EQ(prompts->calls[0].caption, QStringLiteral("Table name"));
  EXPECT_EQ(prompts->calls[0].text, QStringLiteral("Enter Table name"));
  EXPECT_EQ(prompts->calls[0].initialText, QString());
  EXPECT_EQ(prompts->calls[1].text, QStringLiteral("Invalid Table name"));
  EXPECT_EQ(prompts->calls[1].icon, widgets::Icon::Error);
  EXPECT_EQ(prompts->calls[1].buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(main->command().commandText(), QString());

  // A name typed in the prompt is used and remembered (lower case and all, sent unchanged).
  prompts->inputs.append(QStringLiteral("log_entries"));
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Create table  log_entries( A DATE NULL )"));
  EXPECT_EQ(dlg->rememberedTableName(), QStringLiteral("log_entries"));
  EXPECT_EQ(tables(), (std::vector<std::string>{"LOG_ENTRIES"}));
}

TEST_F(CreateTableTest, RejectedStatementLeavesTheDialogOpenAsEntered) {
  open();
  db.run({"CREATE TABLE ORDERS (ID NUMBER)"});
  dlg->Edit1->setText("ORDERS");
  fillRow(1, "ID", "NUMBER", "10", "", "NOT NULL", QString());
  prompts->answers.append(QMessageBox::Ok);  // the error box
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  ASSERT_EQ(prompts->messages().size(), 1);
  EXPECT_TRUE(prompts->messages()[0].startsWith("ORA-00955")) << prompts->messages()[0].toStdString();
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->Edit1->text(), QStringLiteral("ORDERS"));
  EXPECT_EQ(dlg->cell(0, 1), QStringLiteral("ID"));
  EXPECT_EQ(dlg->cell(1, 1), QStringLiteral("NUMBER"));
  EXPECT_EQ(dlg->cell(4, 1), QStringLiteral("NOT NULL"));

  // Corrected, it goes through.
  dlg->Edit1->setText("ORDERS2");
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(tables(), (std::vector<std::string>{"ORDERS", "ORDERS2"}));
}

TEST_F(CreateTableTest, GapInTheGridIsRejectedByTheDatabase) {
  open();
  dlg->Edit1->setText("T");
  dlg->setCell(0, 1, "A");
  dlg->setCell(1, 1, "DATE");
  dlg->setCell(0, 2, "B");
  dlg->setCell(1, 2, "DATE");
  dlg->setCell(0, 4, "D");
  dlg->setCell(1, 4, "DATE");
  prompts->answers.append(QMessageBox::Ok);
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(main->command().commandText(),
            QStringLiteral("Create table  T( A DATE NULL ,B DATE NULL ,  NULL )"));
  EXPECT_EQ(prompts->messages().size(), 1);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(tables(), std::vector<std::string>{});
}

TEST_F(CreateTableTest, CancelAndEscapeSendNothing) {
  open();
  dlg->Edit1->setText("T");
  fillRow(1, "A", "DATE", "", "", QString(), QString());
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  EXPECT_TRUE(dlg->isVisible());
  QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  EXPECT_EQ(main->command().commandText(), QString());
  EXPECT_EQ(tables(), std::vector<std::string>{});
}

TEST_F(CreateTableTest, CommandRefreshesTheListWhetherOrNotCreated) {
  start();
  testsupport::whenModal([](QWidget* w) {
    auto* d = qobject_cast<TCreatetable*>(w);
    ASSERT_NE(d, nullptr);
    d->Edit1->setText("FRESH");
    d->setCell(0, 1, "A");
    d->setCell(1, 1, "DATE");
    d->BitBtn1->click();
  });
  tables::createTable(*main);
  EXPECT_EQ(main->refreshes, 1);
  EXPECT_EQ(tables(), (std::vector<std::string>{"FRESH"}));
  EXPECT_EQ(main->objectList().recordCount(), 1);

  testsupport::whenModal([](QWidget* w) { qobject_cast<TCreatetable*>(w)->BitBtn2->click(); });
  tables::createTable(*main);
  EXPECT_EQ(main->refreshes, 2);
}

TEST_F(CreateTableTest, TheKeyboardReachesTheListsAndNoTextEditorOpensUnderThem) {
  open();
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  // Keys go where the keyboard is, as a person's would.
  auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, m);
  };
  auto type = [](const char* text) { QTest::keyClicks(QApplication::focusWidget(), text); };
  // No text editor anywhere in the grid.
  auto editorShown = [this] {
    for (QLineEdit* e : dlg->StringGrid1->findChildren<QLineEdit*>())
      if (e->isVisible()) return true;
    return false;
  };
  dlg->StringGrid1->setFocus();
  selectCell(0, 1);
  type("ID");
  key(Qt::Key_Tab);
  // The type list takes the keyboard: type-ahead, Up and Down pick at once.
  EXPECT_EQ(QApplication::focusWidget(), dlg->ComboBox1);
  EXPECT_FALSE(editorShown());
  EXPECT_EQ(dlg->cell(1, 1), QStringLiteral("CHAR"));
  type("V");
  EXPECT_EQ(dlg->cell(1, 1), QStringLiteral("VARCHAR2"));
  EXPECT_FALSE(editorShown());
  key(Qt::Key_Down);
  EXPECT_EQ(dlg->cell(1, 1), QStringLiteral("NCHAR"));
  key(Qt::Key_Up);
  EXPECT_EQ(dlg->cell(1, 1), QStringLiteral("VARCHAR2"));
  // Tab leaves the list for the next cell, a plain text cell with its editor.
  key(Qt::Key_Tab);
  EXPECT_TRUE(editorShown());
  type("40");
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);  // over Scale to Null
  EXPECT_EQ(QApplication::focusWidget(), dlg->ComboBox2);
  EXPECT_FALSE(editorShown());
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_EQ(dlg->cell(4, 1), QStringLiteral("NOT NULL"));
  key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dlg->ComboBox3);
  EXPECT_FALSE(editorShown());
  type("P");
  key(Qt::Key_Return);  // Enter puts the entry into its cell
  EXPECT_EQ(dlg->cell(5, 1), QStringLiteral("Primary Key"));
  // Shift+Tab goes back into the null list, Tab again to the key list, Tab on to the next row.
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), dlg->ComboBox2);
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);
  EXPECT_TRUE(editorShown());
  EXPECT_EQ(dlg->StringGrid1->currentRow(), 1);  // grid row 2
  EXPECT_EQ(dlg->StringGrid1->currentColumn(), 0);
  EXPECT_EQ(dlg->cell(1, 1), QStringLiteral("VARCHAR2"));
  dlg->Edit1->setText("T9");
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(main->command().commandText(),
            QStringLiteral("Create table  T9( ID VARCHAR2(40) NOT NULL  ,Constraint PK_T9 Primary "
                           "Key ( ID))"));
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(tables(), (std::vector<std::string>{"T9"}));
}

// --- Drop Table ---------------------------------------------------------------------------------

class DropTableTest : public tablestest::TablesFixture {};

TEST_F(DropTableTest, NoAndCancelSendNothingAndDoNotRefresh) {
  start({"CREATE TABLE A (X NUMBER)"});
  for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
    prompts->answers.append(answer);
    tables::dropTable(*main);
  }
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[0].text, QStringLiteral("Do you want do drop this table ?"));
  EXPECT_EQ(prompts->calls[0].caption, QStringLiteral("Drop table"));
  EXPECT_EQ(prompts->calls[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(main->refreshes, 0);
  EXPECT_EQ(main->command().commandText(), QString());
  EXPECT_EQ(rows("SELECT TABLE_NAME FROM USER_TABLES"), std::vector<std::string>{"A"});
}

TEST_F(DropTableTest, YesDropsTheCurrentTableAndRefreshes) {
  start({"CREATE TABLE A (X NUMBER)", "CREATE TABLE B (X NUMBER)"});
  select("B");
  prompts->answers.append(QMessageBox::Yes);
  tables::dropTable(*main);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Drop Table B"));
  EXPECT_EQ(main->refreshes, 1);
  EXPECT_EQ(rows("SELECT TABLE_NAME FROM USER_TABLES"), std::vector<std::string>{"A"});
}

TEST_F(DropTableTest, AQuotedNameDropsOnlyItsOwnTable) {
  start({"CREATE TABLE X (A NUMBER)", "CREATE TABLE \"X CASCADE CONSTRAINTS\" (A NUMBER)"});
  select("X CASCADE CONSTRAINTS");
  prompts->answers.append(QMessageBox::Yes);
  tables::dropTable(*main);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Drop Table \"X CASCADE CONSTRAINTS\""));
  EXPECT_EQ(rows("SELECT TABLE_NAME FROM USER_TABLES"), std::vector<std::string>{"X"});
}

TEST_F(DropTableTest, EmptyListShowsInvalidNameAndRefreshes) {
  start();
  prompts->answers.append(QMessageBox::Yes);
  prompts->answers.append(QMessageBox::Yes);
  tables::dropTable(*main);
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[1].text, QStringLiteral("Invalid Table name"));
  EXPECT_EQ(prompts->calls[1].buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
  EXPECT_EQ(main->command().commandText(), QString());
  EXPECT_EQ(main->refreshes, 1);
}

TEST_F(DropTableTest, RejectedDropIsRaisedAndTheListNotRefreshed) {
  start({"CREATE TABLE P (ID NUMBER PRIMARY KEY)",
         "CREATE TABLE C (P_ID NUMBER REFERENCES P(ID))"});
  select("P");
  prompts->answers.append(QMessageBox::Yes);
  EXPECT_THROW(tables::dropTable(*main), dbaccess::DbError);
  EXPECT_EQ(main->refreshes, 0);
  EXPECT_EQ(rows("SELECT TABLE_NAME FROM USER_TABLES ORDER BY 1"),
            (std::vector<std::string>{"C", "P"}));
}

TEST_F(DropTableTest, OtherPagesDoNothing) {
  start({"CREATE TABLE A (X NUMBER)"});
  main->setObjectKind(statements::ObjectKind::Sequences);
  tables::dropTable(*main);
  EXPECT_TRUE(prompts->calls.isEmpty());
  EXPECT_EQ(main->refreshes, 0);
}
