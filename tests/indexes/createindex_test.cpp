// The Create Index dialog and its column picker, against a real database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "indexes/commands.h"
#include "statements/columnlisting.h"
#include "indexesfixture.h"

namespace {

using indexes::TCreateIndex;
using indexes::TSelectColumn;
using indexes_test::comboItems;
using indexes_test::entries;
using indexes_test::IndexesTest;
using indexes_test::move;
using indexes_test::rows;
using indexes_test::runPicker;

using CreateIndexTest = IndexesTest;

// COLUMN_NAME of the column listing statement's rows, in the order the database returns them.
QStringList databaseColumns(const testsupport::TempDatabase& db, const QString& table) {
  QStringList out;
  const auto all = rows(db, statements::columnListingStatement(table, "SCOTT").toStdString());
  for (const auto& r : all) out << QString::fromStdString(r.at(1));
  return out;
}

// Fills the open dialog, picks `columns` in that order, chooses `type` and presses
// "Create &Index". Returns false (and closes the dialog) when it stayed open.
bool createThroughDialog(TCreateIndex* d, const QString& name, const QString& table,
                         const QStringList& columns, int type) {
  d->Edit1->setText(name);
  d->ComboBox1->setCurrentText(table);
  runPicker(d, [&](TSelectColumn* p) {
    for (const QString& c : columns) move(p->ListBox1, c, p->SpeedButton1);
    p->BitBtn1->click();
  });
  d->ComboBox2->setCurrentIndex(type);
  d->BitBtn1->click();
  if (d->isVisible()) {
    d->BitBtn2->click();
    return false;
  }
  return true;
}

TEST_F(CreateIndexTest, WorkedExamplesAndTheIndexesTheyCreate) {
  struct Case {
    int type;
    const char* statement;
    const char* indexType;
    const char* uniqueness;
  } cases[] = {
      {0, "Create Unique Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) ", "NORMAL", "UNIQUE"},
      {1, "Create Bitmap Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) ", "BITMAP", "NONUNIQUE"},
      {2, "Create Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) ", "NORMAL", "NONUNIQUE"},
      {3, "Create Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) Reverse", "NORMAL/REV",
       "NONUNIQUE"},
  };
  main->readList(statements::ObjectKind::Indexes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const int refreshes = main->refreshes;
    bool created = false;
    indexes::IndexDescription taken;
    testsupport::whenModal([&](QWidget* w) {
      auto* d = qobject_cast<TCreateIndex*>(w);
      ASSERT_NE(d, nullptr);
      created = createThroughDialog(d, "IX_EMP_NAME", "EMP", {"LAST_NAME", "FIRST_NAME"},
                                    c.type);
      taken = d->description();
    });
    indexes::createIndex(*main);
    EXPECT_TRUE(created);
    // The index as the dialog describes it, from which the statement was built.
    EXPECT_EQ(taken.typePosition, c.type);
    EXPECT_EQ(taken.name, QStringLiteral("IX_EMP_NAME"));
    EXPECT_EQ(taken.table, QStringLiteral("EMP"));
    EXPECT_EQ(taken.columns, QStringLiteral("LAST_NAME,FIRST_NAME"));
    EXPECT_EQ(main->command().commandText(), QString::fromLatin1(c.statement));
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(rows(db, "SELECT INDEX_TYPE, UNIQUENESS, TABLE_NAME FROM USER_INDEXES "
                       "WHERE INDEX_NAME = 'IX_EMP_NAME'"),
              (Rows{{c.indexType, c.uniqueness, "EMP"}}));
    EXPECT_EQ(rows(db, "SELECT COLUMN_NAME FROM USER_IND_COLUMNS WHERE INDEX_NAME = "
                       "'IX_EMP_NAME' ORDER BY COLUMN_POSITION"),
              (Rows{{"LAST_NAME"}, {"FIRST_NAME"}}));
    // The index list is read again and shows the new index.
    EXPECT_EQ(main->refreshes, refreshes + 1);
    EXPECT_TRUE(main->objectList().locate("INDEX_NAME", "IX_EMP_NAME", false));
    db.run({"DROP INDEX IX_EMP_NAME"});
  }
  EXPECT_TRUE(prompts->calls.isEmpty());
}

TEST_F(CreateIndexTest, PickerOrderFollowsTheMoves) {
  QStringList offered, afterFirstMoves, leftAfterBack, chosen;
  QString caption;
  bool noSelectionLeft = false;
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TCreateIndex*>(w);
    ASSERT_NE(d, nullptr);
    runPicker(d, [&](TSelectColumn* p) {
      caption = p->windowTitle();
      offered = entries(p->ListBox1);
      move(p->ListBox1, "LAST_NAME", p->SpeedButton1);
      // No entry is selected after a move: pressing ">>>" again moves nothing.
      noSelectionLeft = p->ListBox1->selectedItems().isEmpty() &&
                        p->ListBox2->selectedItems().isEmpty();
      p->SpeedButton1->click();
      move(p->ListBox1, "FIRST_NAME", p->SpeedButton1);
      afterFirstMoves = entries(p->ListBox2);
      move(p->ListBox2, "LAST_NAME", p->SpeedButton2);
      leftAfterBack = entries(p->ListBox1);
      p->SpeedButton2->click();  // nothing selected: nothing moves
      move(p->ListBox1, "LAST_NAME", p->SpeedButton1);
      chosen = entries(p->ListBox2);
      p->BitBtn1->click();
    });
    EXPECT_EQ(d->Edit2->text(), QStringLiteral("FIRST_NAME,LAST_NAME"));
    d->BitBtn2->click();
  });
  indexes::createIndex(*main);
  EXPECT_EQ(caption, QStringLiteral("Table name : EMP"));
  // The columns in the order the column listing statement returns them.
  const QStringList listed = databaseColumns(db, "EMP");
  EXPECT_EQ(offered, listed);
  QStringList sorted = listed;
  sorted.sort();
  EXPECT_EQ(sorted, QStringList({"DEPT", "FIRST_NAME", "ID", "LAST_NAME"}));
  QStringList rest = listed;
  rest.removeAll("LAST_NAME");
  rest.removeAll("FIRST_NAME");
  EXPECT_TRUE(noSelectionLeft);
  EXPECT_EQ(afterFirstMoves, QStringList({"LAST_NAME", "FIRST_NAME"}));
  // A column moved back goes to the end of the left list.
  EXPECT_EQ(leftAfterBack, rest + QStringList{"LAST_NAME"});
  EXPECT_EQ(chosen, QStringList({"FIRST_NAME", "LAST_NAME"}));
  // "&Close" sends nothing; the list is read again all the same.
  EXPECT_EQ(main->command().commandText(), QString());
  EXPECT_EQ(main->refreshes, 1);
}

TEST_F(CreateIndexTest, DoubleClickMovesAnEntryToTheOtherList) {
  // A double-click with the mouse on an entry, as a person gives it.
  auto doubleClick = [](QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    const QPoint at = list->visualItemRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  };
  QStringList right, left, rightAfterBack;
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TCreateIndex*>(w);
    ASSERT_NE(d, nullptr);
    d->Edit1->setText("IX_EMP_NAME");
    runPicker(d, [&](TSelectColumn* p) {
      doubleClick(p->ListBox1, "LAST_NAME");
      doubleClick(p->ListBox1, "FIRST_NAME");
      doubleClick(p->ListBox1, "DEPT");
      right = entries(p->ListBox2);
      doubleClick(p->ListBox2, "DEPT");
      rightAfterBack = entries(p->ListBox2);
      left = entries(p->ListBox1);
      p->BitBtn1->click();
    });
    d->ComboBox2->setCurrentIndex(0);
    d->BitBtn1->click();
    if (d->isVisible()) d->BitBtn2->click();
  });
  indexes::createIndex(*main);
  EXPECT_EQ(right, QStringList({"LAST_NAME", "FIRST_NAME", "DEPT"}));
  EXPECT_EQ(rightAfterBack, QStringList({"LAST_NAME", "FIRST_NAME"}));
  EXPECT_EQ(left.last(), QStringLiteral("DEPT"));  // back at the end of the left list
  EXPECT_EQ(main->command().commandText(),
            QStringLiteral("Create Unique Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) "));
  EXPECT_EQ(rows(db, "SELECT COLUMN_NAME FROM USER_IND_COLUMNS WHERE INDEX_NAME = "
                     "'IX_EMP_NAME' ORDER BY COLUMN_POSITION"),
            (std::vector<std::vector<std::string>>{{"LAST_NAME"}, {"FIRST_NAME"}}));
}

TEST_F(CreateIndexTest, CancelAndEmptyOkEmptyTheColumnList) {
  QString afterOne, afterCancel, afterEmptyOk;
  QStringList secondRunLeft, secondRunRight;
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TCreateIndex*>(w);
    ASSERT_NE(d, nullptr);
    runPicker(d, [&](TSelectColumn* p) {
      move(p->ListBox1, "LAST_NAME", p->SpeedButton1);
      p->BitBtn1->click();
    });
    afterOne = d->Edit2->text();
    runPicker(d, [&](TSelectColumn* p) {
      // Every run starts afresh, whatever Edit2 holds.
      secondRunLeft = entries(p->ListBox1);
      secondRunRight = entries(p->ListBox2);
      move(p->ListBox1, "DEPT", p->SpeedButton1);
      p->BitBtn2->click();
    });
    afterCancel = d->Edit2->text();
    runPicker(d, [&](TSelectColumn* p) {
      move(p->ListBox1, "ID", p->SpeedButton1);
      p->BitBtn1->click();
    });
    runPicker(d, [&](TSelectColumn* p) { p->BitBtn1->click(); });
    afterEmptyOk = d->Edit2->text();
    d->BitBtn2->click();
  });
  indexes::createIndex(*main);
  EXPECT_EQ(afterOne, QStringLiteral("LAST_NAME"));
  EXPECT_EQ(secondRunLeft, databaseColumns(db, "EMP"));
  EXPECT_TRUE(secondRunRight.isEmpty());
  EXPECT_EQ(afterCancel, QString());
  EXPECT_EQ(afterEmptyOk, QString());
}

TEST_F(CreateIndexTest, TablesInNameOrderAndEveryOpeningStartsAfresh) {
  db.run({"CREATE TABLE B_TAB (X NUMBER)", "CREATE TABLE A_TAB (Y NUMBER)"});
  main->readList(statements::ObjectKind::Indexes);
  main->objectList().last();
  const int row = main->objectList().recNo();
  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE(use);
    testsupport::whenModal([&](QWidget* w) {
      auto* d = qobject_cast<TCreateIndex*>(w);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(comboItems(d->ComboBox1), QStringList({"A_TAB", "B_TAB", "EMP"}));
      EXPECT_EQ(d->ComboBox1->currentText(), QStringLiteral("A_TAB"));
      EXPECT_EQ(d->Edit1->text(), QString());
      EXPECT_EQ(d->Edit2->text(), QString());
      EXPECT_EQ(d->ComboBox2->currentText(), QStringLiteral("Unique"));
      EXPECT_EQ(comboItems(d->ComboBox2),
                QStringList({"Unique", "Bitmap", "UnSorted", "Reverse"}));
      EXPECT_EQ(d->focusWidget(), d->Edit1);
      // Leave inputs behind; the next opening must not show them.
      d->Edit1->setText("IX_LEFT");
      d->ComboBox1->setCurrentIndex(2);
      d->ComboBox2->setCurrentIndex(3);
      runPicker(d, [&](TSelectColumn* p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Table name : EMP"));
        move(p->ListBox1, "ID", p->SpeedButton1);
        p->BitBtn1->click();
      });
      d->BitBtn2->click();
    });
    indexes::createIndex(*main);
    // Nothing sent; the list is read again and keeps its row.
    EXPECT_EQ(main->command().commandText(), QString());
    EXPECT_EQ(main->refreshes, use + 1);
    EXPECT_EQ(main->objectList().recNo(), row);
  }
}

TEST(CreateIndexNoTables, EmptyTableNameIsRefusedAndTheDialogKeepsItsInputs) {
  testsupport::TempDatabase db("SCOTT", "TIGER");
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Indexes);
  testsupport::ScopedPrompts prompts;
  prompts->answers << QMessageBox::Ok;
  bool stayedOpen = false;
  QString name, table, columns, type, pickerCaption;
  QStringList pickerColumns;
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TCreateIndex*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ComboBox1->count(), 0);
    EXPECT_EQ(d->ComboBox1->currentText(), QString());
    runPicker(d, [&](TSelectColumn* p) {
      pickerCaption = p->windowTitle();
      pickerColumns = entries(p->ListBox1);
      p->BitBtn1->click();
    });
    d->Edit1->setText("IX_NONE");
    d->ComboBox2->setCurrentIndex(1);
    d->BitBtn1->click();
    stayedOpen = d->isVisible();
    name = d->Edit1->text();
    table = d->ComboBox1->currentText();
    columns = d->Edit2->text();
    type = d->ComboBox2->currentText();
    d->BitBtn2->click();
  });
  indexes::createIndex(main);
  EXPECT_EQ(pickerCaption, QStringLiteral("Table name : "));
  EXPECT_TRUE(pickerColumns.isEmpty());
  EXPECT_EQ(main.command().commandText(), QStringLiteral("Create Bitmap Index IX_NONE ON () "));
  ASSERT_EQ(prompts->calls.size(), 1);
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
  EXPECT_TRUE(prompts->calls[0].text.startsWith("ORA-")) << prompts->calls[0].text.toStdString();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(name, QStringLiteral("IX_NONE"));
  EXPECT_EQ(table, QString());
  EXPECT_EQ(columns, QString());
  EXPECT_EQ(type, QStringLiteral("Bitmap"));
  EXPECT_TRUE(rows(db, "SELECT INDEX_NAME FROM USER_INDEXES").empty());
  EXPECT_EQ(main.refreshes, 1);
}

TEST_F(CreateIndexTest, RefusedStatementCanBeCorrectedAndSentAgain) {
  prompts->answers << QMessageBox::Ok;
  bool stayedOpen = false, closedAfterCorrection = false;
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TCreateIndex*>(w);
    ASSERT_NE(d, nullptr);
    d->ComboBox1->setCurrentText("EMP");
    runPicker(d, [&](TSelectColumn* p) {
      move(p->ListBox1, "DEPT", p->SpeedButton1);
      p->BitBtn1->click();
    });
    d->ComboBox2->setCurrentIndex(2);
    d->BitBtn1->click();  // no index name
    stayedOpen = d->isVisible();
    d->Edit1->setText("IX_DEPT");
    d->BitBtn1->click();
    closedAfterCorrection = !d->isVisible();
    if (d->isVisible()) d->BitBtn2->click();
  });
  indexes::createIndex(*main);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(closedAfterCorrection);
  ASSERT_EQ(prompts->calls.size(), 1);
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Create Index IX_DEPT ON EMP(DEPT) "));
  EXPECT_EQ(rows(db, "SELECT UNIQUENESS FROM USER_INDEXES WHERE INDEX_NAME = 'IX_DEPT'"),
            (std::vector<std::vector<std::string>>{{"NONUNIQUE"}}));
}

TEST_F(CreateIndexTest, LayoutFrameAndKeys) {
  TCreateIndex d(main->connection(), main->command(), main->signedOnUser(), main->window());
  EXPECT_EQ(d.objectName(), QStringLiteral("CreateIndex"));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Create Index"));
  EXPECT_EQ(d.size(), QSize(280, 254));
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowSystemMenuHint);
  struct Place {
    QWidget* w;
    QRect r;
  } places[] = {
      {d.Edit1, {96, 22, 121, 19}},   {d.ComboBox1, {96, 62, 145, 21}},
      {d.Edit2, {96, 103, 145, 19}},  {d.SpeedButton1, {244, 101, 23, 22}},
      {d.ComboBox2, {96, 144, 145, 21}}, {d.BitBtn1, {24, 216, 75, 25}},
      {d.BitBtn2, {120, 216, 75, 25}}, {d.Bevel1, {0, 0, 280, 202}},
      {d.Bevel2, {0, 202, 280, 52}},
  };
  for (const Place& p : places) EXPECT_EQ(p.w->geometry(), p.r) << p.w->objectName().toStdString();
  const QPoint labels[] = {{24, 22}, {24, 62}, {24, 103}, {24, 144}};
  QLabel* labelWidgets[] = {d.Label1, d.Label2, d.Label3, d.Label4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(labelWidgets[i]->pos(), labels[i]);
    // No label runs under the control it names.
    EXPECT_LT(labelWidgets[i]->geometry().right(), 96) << labelWidgets[i]->text().toStdString();
  }
  EXPECT_EQ(d.Label1->text(), QStringLiteral("Index Name"));
  EXPECT_EQ(d.Label2->text(), QStringLiteral("Table name"));
  EXPECT_EQ(d.Label3->text(), QStringLiteral("Column names"));
  EXPECT_EQ(d.Label4->text(), QStringLiteral("Index Type"));
  EXPECT_EQ(d.SpeedButton1->text(), QStringLiteral("..."));
  EXPECT_EQ(d.BitBtn1->text(), QStringLiteral("Create &Index"));
  EXPECT_EQ(d.BitBtn2->text(), QStringLiteral("&Close"));
  EXPECT_TRUE(d.Edit2->isReadOnly());
  EXPECT_FALSE(d.ComboBox1->isEditable());
  EXPECT_FALSE(d.ComboBox2->isEditable());

  // Tab order among the controls that take the focus.
  QList<QWidget*> order;
  QWidget* w = d.Edit1;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == &d) order << w;
    w = w->nextInFocusChain();
  } while (w != d.Edit1);
  EXPECT_EQ(order, (QList<QWidget*>{d.Edit1, d.ComboBox1, d.Edit2, d.ComboBox2, d.BitBtn1,
                                    d.BitBtn2}));

  // Esc does not close it; "&Close" does.
  bool openAfterEsc = false;
  testsupport::whenModal([&](QWidget* m) {
    QTest::keyClick(m, Qt::Key_Escape);
    openAfterEsc = m->isVisible();
    m->close();
    openAfterEsc = openAfterEsc && m->isVisible();
    d.BitBtn2->click();
  });
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_TRUE(openAfterEsc);
}

TEST_F(CreateIndexTest, PickerLayoutAndFrame) {
  TSelectColumn p(main->connection(), main->signedOnUser(), main->window());
  EXPECT_EQ(p.objectName(), QStringLiteral("SelectColumn"));
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Select Column name"));
  EXPECT_EQ(p.size(), QSize(536, 348));
  EXPECT_FALSE(p.windowFlags() & Qt::WindowCloseButtonHint);
  struct Place {
    QWidget* w;
    QRect r;
  } places[] = {
      {p.ListBox1, {8, 8, 225, 281}},       {p.ListBox2, {296, 8, 225, 281}},
      {p.SpeedButton1, {248, 104, 23, 22}}, {p.SpeedButton2, {248, 136, 23, 22}},
      {p.BitBtn1, {32, 312, 75, 25}},       {p.BitBtn2, {128, 312, 75, 25}},
      {p.Bevel2, {0, 0, 536, 298}},         {p.Bevel1, {0, 298, 536, 50}},
  };
  for (const Place& pl : places)
    EXPECT_EQ(pl.w->geometry(), pl.r) << pl.w->objectName().toStdString();
  EXPECT_EQ(p.SpeedButton1->text(), QStringLiteral(">>>"));
  EXPECT_EQ(p.SpeedButton2->text(), QStringLiteral("<<<"));
  EXPECT_EQ(p.BitBtn1->text(), QStringLiteral("&Ok"));
  EXPECT_EQ(p.BitBtn2->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(p.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(p.ListBox1->isSortingEnabled());

  p.setTableName("EMP");
  bool openAfterEsc = false;
  QStringList fromEmpty;
  testsupport::whenModal([&](QWidget* m) {
    QTest::keyClick(m, Qt::Key_Escape);
    openAfterEsc = m->isVisible();
    // The move buttons do nothing with an empty list or no selection.
    p.SpeedButton2->click();
    p.SpeedButton1->click();
    fromEmpty = entries(p.ListBox2);
    p.BitBtn2->click();
  });
  p.exec();
  EXPECT_TRUE(openAfterEsc);
  EXPECT_TRUE(fromEmpty.isEmpty());
  EXPECT_EQ(p.result(), QString());
}

TEST(CreateIndexReadFailure, ListsReadWithAnErrorOpenEmpty) {
  // A connection that was never opened: every read fails with the access layer's error.
  dbaccess::Connection closed;
  dbaccess::Command command(closed);
  testsupport::ScopedPrompts prompts;
  prompts->answers << QMessageBox::Ok << QMessageBox::Ok;
  int tables = -1, columns = -1;
  bool pickerOpened = false;
  TCreateIndex d(closed, command, "SCOTT");
  testsupport::whenModal([&](QWidget* w) {
    tables = d.ComboBox1->count();
    runPicker(&d, [&](TSelectColumn* p) {
      pickerOpened = p->isVisible();
      columns = p->ListBox1->count();
      p->BitBtn2->click();
    });
    d.BitBtn2->click();
  });
  d.exec();
  EXPECT_EQ(tables, 0);
  EXPECT_TRUE(pickerOpened);
  EXPECT_EQ(columns, 0);
  ASSERT_EQ(prompts->calls.size(), 2);
  for (const auto& c : prompts->calls) EXPECT_EQ(c.icon, widgets::Icon::Error);
}

}  // namespace
