// The main window over a real database: pages and their lists, refresh keeping position,
// type-ahead, column widths, the navigation bar, the menu and the About box.
#include "tests/app/signonfixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "mainwindow/about.h"
#include "mainwindow/dbgrid.h"
#include "statements/liststatements.h"
#include "widgets/datasetmodel.h"
#include "widgets/sqleditor.h"
#include "worksheet/resultmodel.h"
#include "worksheet/worksheet.h"

namespace {

using testsupport::SignOnTest;

class MainFormTest : public SignOnTest {
 protected:
  void selectPage(int page) {
    main->JvOutlookBar1->setCurrentIndex(page);
    QApplication::processEvents();
  }
  void press(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(main->DBGrid1, Qt::Key(key), m);
  }
};

TEST_F(MainFormTest, EachPageReadsItsListStatementWithItsNameField) {
  db.run({"CREATE TABLE EMP (ID NUMBER CONSTRAINT PK_EMP PRIMARY KEY, NAME VARCHAR2(10))",
          "CREATE SEQUENCE SEQ_A",
          "CREATE PROCEDURE PROC_A AS BEGIN NULL; END;",
          "CREATE VIEW V_EMP AS SELECT * FROM EMP",
          "CREATE INDEX IX_NAME ON EMP (NAME)"});
  startAs("scott", "tiger");
  const QString expected[] = {"EMP", "SEQ_A", "PROC_A", "V_EMP", "IX_NAME", "PK_EMP"};
  for (int page : {1, 2, 3, 4, 5, 0}) {
    selectPage(page);
    const statements::ObjectKind kind = statements::kindOfPage(page);
    EXPECT_EQ(main->objectKind(), kind);
    EXPECT_EQ(list().commandText(), statements::listStatement(kind));
    EXPECT_GE(list().fieldIndex(statements::listNameField(kind)), 0) << page;
    EXPECT_EQ(current(statements::listNameField(kind)), expected[page]) << page;
    EXPECT_EQ(main->DataSource1->columnCount(), list().fieldCount());
    EXPECT_EQ(main->DataSource1->headerData(0, Qt::Horizontal).toString(),
              list().fieldDef(0).name);
  }
  selectPage(5);
  EXPECT_EQ(current("table_name"), "EMP");  // fields by name, whatever the case
  EXPECT_TRUE(prompts->calls.isEmpty());
}

TEST_F(MainFormTest, ChangingPageReadsEachListOnce) {
  startAs("scott", "tiger");
  EXPECT_EQ(main->listReadCount(), 1);
  selectPage(4);
  EXPECT_EQ(main->listReadCount(), 2);
  selectPage(0);
  EXPECT_EQ(main->listReadCount(), 3);
  selectPage(0);  // already selected: nothing is read
  EXPECT_EQ(main->listReadCount(), 3);
  EXPECT_EQ(main->objectKind(), statements::ObjectKind::Tables);
}

TEST_F(MainFormTest, AFailingTableListKeepsTheFormerKind) {
  startAs("scott", "tiger");
  selectPage(3);
  ASSERT_EQ(main->objectKind(), statements::ObjectKind::Views);
  dataModule->connection().close();  // every list statement fails from now on
  prompts->answers << QMessageBox::Ok << QMessageBox::Ok;
  selectPage(0);
  EXPECT_EQ(main->objectKind(), statements::ObjectKind::Views);  // the table list is read before the kind is set
  selectPage(1);
  EXPECT_EQ(main->objectKind(), statements::ObjectKind::Sequences);  // the kind is set before the list is read
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[0].caption, "Quandrel");
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
  EXPECT_FALSE(list().isOpen());
  EXPECT_EQ(main->DataSource1->rowCount(), 0);
}

TEST_F(MainFormTest, RefreshKeepsThePositionAfterADrop) {
  for (int i = 1; i <= 10; ++i)
    db.run({QStringLiteral("CREATE TABLE T%1 (X NUMBER)").arg(i, 2, 10, QChar('0')).toStdString()});
  startAs("scott", "tiger");
  ASSERT_EQ(list().recordCount(), 10);
  list().setRecNo(7);
  EXPECT_EQ(main->DBGrid1->currentIndex().row(), 6);
  db.run({"DROP TABLE T07"});
  main->refreshKeepingPosition();
  EXPECT_EQ(list().recNo(), 7);
  EXPECT_EQ(current("TABLE_NAME"), "T08");
  EXPECT_EQ(main->DBGrid1->currentIndex().row(), 6);

  list().last();
  EXPECT_EQ(current("TABLE_NAME"), "T10");
  db.run({"DROP TABLE T10"});
  main->refreshKeepingPosition();
  EXPECT_EQ(list().recNo(), 8);
  EXPECT_EQ(current("TABLE_NAME"), "T09");
  EXPECT_EQ(main->DBGrid1->columnWidth(list().fieldIndex("TABLE_NAME")), 120);
}

TEST_F(MainFormTest, RefreshOfAnEmptyListShowsItsFirstNewRow) {
  startAs("scott", "tiger");
  EXPECT_TRUE(list().isEmpty());
  EXPECT_EQ(current("TABLE_NAME"), "");
  db.run({"CREATE TABLE FIRST_ONE (X NUMBER)", "CREATE TABLE SECOND_ONE (X NUMBER)"});
  main->refreshKeepingPosition();
  EXPECT_EQ(list().recNo(), 1);
  EXPECT_EQ(current("TABLE_NAME"), "FIRST_ONE");
}

TEST_F(MainFormTest, TypeAheadOnTablesAndSequencesOnly) {
  db.run({"CREATE TABLE APPLE (X NUMBER)", "CREATE TABLE BANANA (X NUMBER)",
          "CREATE TABLE BERRY (X NUMBER)", "CREATE TABLE CHERRY (X NUMBER)",
          "CREATE SEQUENCE A_SEQ", "CREATE SEQUENCE S_ONE", "CREATE SEQUENCE S_TWO",
          "CREATE VIEW V_A AS SELECT * FROM APPLE", "CREATE VIEW V_B AS SELECT * FROM BERRY"});
  startAs("scott", "tiger");
  press(Qt::Key_B);
  EXPECT_EQ(current("TABLE_NAME"), "BANANA");
  press(Qt::Key_B);  // again: the same row
  EXPECT_EQ(current("TABLE_NAME"), "BANANA");
  press(Qt::Key_C, Qt::ShiftModifier);
  EXPECT_EQ(current("TABLE_NAME"), "CHERRY");
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(current("TABLE_NAME"), "APPLE");
  press(Qt::Key_Z);  // no name begins with Z: the row stays
  EXPECT_EQ(current("TABLE_NAME"), "APPLE");
  press(Qt::Key_F2);
  press(Qt::Key_5, Qt::KeypadModifier);
  EXPECT_EQ(current("TABLE_NAME"), "APPLE");
  EXPECT_EQ(main->DBGrid1->currentIndex().row(), 0);
  press(Qt::Key_Down);  // keys still reach the grid
  EXPECT_EQ(current("TABLE_NAME"), "BANANA");

  selectPage(1);
  press(Qt::Key_S);
  EXPECT_EQ(current("SEQUENCE_NAME"), "S_ONE");
  press(Qt::Key_S, Qt::ShiftModifier);
  EXPECT_EQ(current("SEQUENCE_NAME"), "S_ONE");

  selectPage(3);
  EXPECT_EQ(current("VIEW_NAME"), "V_A");
  press(Qt::Key_V);
  press(Qt::Key_B);
  EXPECT_EQ(current("VIEW_NAME"), "V_A");  // letters do nothing on the Views page
  EXPECT_TRUE(prompts->calls.isEmpty());
}

TEST_F(MainFormTest, ColumnWidthsByFieldType) {
  db.run({"CREATE TABLE T (X NUMBER)", "CREATE SEQUENCE S"});
  startAs("scott", "tiger");
  auto width = [&](const char* field) { return main->DBGrid1->columnWidth(list().fieldIndex(field)); };
  EXPECT_EQ(width("TABLE_NAME"), 120);
  EXPECT_EQ(width("TABLESPACE_NAME"), 120);
  EXPECT_EQ(width("PCT_FREE"), 60);
  EXPECT_EQ(width("NUM_ROWS"), 60);
  EXPECT_EQ(width("LAST_ANALYZED"), 60);
  for (int i = 0; i < list().fieldCount(); ++i)
    EXPECT_EQ(main->DBGrid1->columnWidth(i), widgets::columnWidthFor(list().fieldDef(i).type));
  selectPage(1);
  EXPECT_EQ(width("SEQUENCE_NAME"), 120);
  EXPECT_EQ(width("MIN_VALUE"), 120);  // TO_CHAR: text
  EXPECT_EQ(width("INCREMENT_BY"), 60);
  EXPECT_EQ(width("LAST_NUMBER"), 60);
}

TEST_F(MainFormTest, NavigationBarPagesAndButtons) {
  startAs("scott", "tiger");
  const QStringList titles = {"Tables", "Sequences", "Procedues and Functions", "Views", "Indexs",
                              "Constraints"};
  const QList<QStringList> captions = {
      {"Create Table", "Drop Table", "View Fields", "Create Sql", "Create Sql for all tables",
       "Display Table Constraints", "View data"},
      {"Create Sequence", "Drop Sequence", "Modify", "Change Next Value", "Create Sql"},
      {"Create Procedure", "Drop Procedure", "Modify Procedure"},
      {"Create View", "Drop View", "Modify View source"},
      {"Create Index", "Drop Index", "Rebuild Index"},
      {"Create Constraint", "Drop Constraint", "Display  Constraint Column"}};
  auto* bar = main->JvOutlookBar1;
  EXPECT_EQ(bar->width(), 150);
  ASSERT_EQ(bar->count(), 6);
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(bar->itemText(p), titles[p]);
    ASSERT_EQ(bar->buttonCount(p), captions[p].size());
    for (int b = 0; b < captions[p].size(); ++b) {
      EXPECT_EQ(bar->button(p, b)->text(), captions[p][b]);
      EXPECT_EQ(bar->button(p, b)->isEnabled(), !(p == 5 && b == 0));
    }
  }
}

TEST_F(MainFormTest, TheGridIsReadOnlyWithTitlesAndRowIndicator) {
  db.run({"CREATE TABLE T (X NUMBER)"});
  startAs("scott", "tiger");
  EXPECT_EQ(main->DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(main->DBGrid1->horizontalHeader()->isVisible());
  EXPECT_TRUE(main->DBGrid1->verticalHeader()->isVisible());
  EXPECT_EQ(main->DataSource1->headerData(0, Qt::Vertical).toString(), QString(QChar(0x25B6)));
  EXPECT_FALSE(main->Memo1->isVisible());
  EXPECT_EQ(main->font().pointSize(), 8);
}

// The grid's headers measure only the titles that can differ; the sizes the grid takes from them
// (the row titles' width, the column titles' height) are those of every title measured.
TEST_F(MainFormTest, TheGridsHeadersAreAsLargeAsAllTheirTitles) {
  for (int i = 1; i <= 300; ++i)
    db.run({QStringLiteral("CREATE TABLE T%1 (X NUMBER)").arg(i, 3, 10, QChar('0')).toStdString()});
  db.run({"CREATE SEQUENCE S"});
  startAs("scott", "tiger");
  QHeaderView* rows = main->DBGrid1->verticalHeader();
  QHeaderView* columns = main->DBGrid1->horizontalHeader();
  auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(rows->sizeHint().width(), rows->QHeaderView::sizeHint().width());
    EXPECT_EQ(columns->sizeHint().height(), columns->QHeaderView::sizeHint().height());
    EXPECT_EQ(rows->width(), std::max(rows->minimumWidth(), rows->QHeaderView::sizeHint().width()));
  };
  check("first row");
  const int width = rows->width();
  // Qt measures the first and the last 100 rows' titles: the current row among them.
  for (int recNo : {2, 50, 300}) {
    list().setRecNo(recNo);
    QApplication::processEvents();
    check("row moved");
    EXPECT_EQ(rows->width(), width);
  }
  list().setRecNo(150);  // beyond them too
  QApplication::processEvents();
  EXPECT_EQ(rows->width(), width);
  for (int page : {1, 5, 0}) {
    selectPage(page);
    check("page");
  }
}

TEST_F(MainFormTest, TextBufferAddsCrLf) {
  startAs("scott", "tiger");
  main->clearTextBuffer();
  main->addToTextBuffer("Create Table A");
  main->addToTextBuffer("(");
  EXPECT_EQ(main->textBuffer(), "Create Table A\r\n(\r\n");
  main->clearTextBuffer();
  EXPECT_EQ(main->textBuffer(), "");
}

TEST_F(MainFormTest, TheTextBufferControlHoldsTheBufferWhenShown) {
  startAs("scott", "tiger");
  // What the control shows: the buffer's text as a plain text control holds it.
  const auto asHeld = [](const QString& text) {
    QPlainTextEdit edit;
    edit.setPlainText(text);
    return edit.toPlainText();
  };
  main->clearTextBuffer();
  main->addToTextBuffer("Create Table A");
  main->addToTextBuffer("(");
  main->Memo1->show();
  EXPECT_EQ(main->Memo1->toPlainText(), asHeld("Create Table A\r\n(\r\n"));
  main->addToTextBuffer(")");  // while shown, at once
  EXPECT_EQ(main->Memo1->toPlainText(), asHeld("Create Table A\r\n(\r\n)\r\n"));
  main->Memo1->hide();
  main->clearTextBuffer();
  main->addToTextBuffer("B");
  main->clearTextBuffer();
  main->Memo1->show();
  EXPECT_EQ(main->Memo1->toPlainText(), "");
  main->Memo1->hide();
}

TEST_F(MainFormTest, SqlWorksheetsOpenOverTheSession) {
  db.run({"CREATE TABLE T1 (N NUMBER)"});
  startAs("scott", "tiger");
  main->SqlWorksheet1->trigger();
  main->SqlWorksheet1->trigger();  // several at once, each with its own text
  const auto sheets = main->findChildren<worksheet::TWorksheet*>();
  ASSERT_EQ(sheets.size(), 2);
  EXPECT_TRUE(sheets[0]->isVisible());
  EXPECT_TRUE(sheets[0]->isWindow());
  sheets[0]->Editor1->setText("select table_name from user_tables");
  sheets[0]->runStatementUnderCursor();
  EXPECT_EQ(sheets[0]->Result1->cellText(0, 0), "T1");
  EXPECT_EQ(sheets[1]->Editor1->text(), "");
  sheets[0]->Editor1->setText("create table t2 (n number)");
  sheets[0]->runStatementUnderCursor();
  EXPECT_EQ(main->DataSource1->rowCount(), 2);  // the object list is read again
  for (auto* s : sheets) {
    s->Editor1->setModified(false);
    EXPECT_TRUE(s->close());
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->findChildren<worksheet::TWorksheet*>().isEmpty());  // freed when closed
  EXPECT_TRUE(prompts->calls.isEmpty());
}

TEST_F(MainFormTest, MenuAndAboutBox) {
  startAs("scott", "tiger");
  EXPECT_EQ(main->Database1->title(), "&Database");
  const auto items = main->Database1->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->text(), "Change user");
  EXPECT_EQ(items[1]->text(), "SQL Worksheet");
  EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->text(), "&Exit");
  ASSERT_EQ(main->Setting1->actions().size(), 1);
  EXPECT_EQ(main->About1->text(), "About");

  QString caption, line;
  QSize size;
  testsupport::whenModal([&](QWidget* w) {
    auto* about = qobject_cast<mainwindow::TAbout*>(w);
    ASSERT_NE(about, nullptr);
    caption = about->windowTitle();
    size = about->size();
    line = about->Label1->text();
    EXPECT_EQ(about->BitBtn1->text(), "&Close");
    EXPECT_FALSE(about->Label2->text().isEmpty());
    QTest::mouseClick(about->BitBtn1, Qt::LeftButton);
  });
  main->About1->trigger();
  EXPECT_EQ(caption, "About");
  EXPECT_EQ(size, QSize(355, 88));
  EXPECT_EQ(line, "This is First version of Quandrel");
  EXPECT_TRUE(main->findChildren<mainwindow::TAbout*>().isEmpty());  // freed
}

}  // namespace
