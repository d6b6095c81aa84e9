// Drop Index, Rebuild Index, Drop Constraint and the constraint column window, against a real
// database.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "access/access.h"
#include "indexes/commands.h"
#include "widgets/datasetmodel.h"
#include "indexes/displayconstraintcolumn.h"
#include "indexesfixture.h"

namespace {

using indexes::TDisplayConstraintColumn;
using indexes_test::IndexesTest;
using indexes_test::rows;
using Rows = std::vector<std::vector<std::string>>;

class IndexCommands : public IndexesTest {
 protected:
  void SetUp() override {
    IndexesTest::SetUp();
    db.run({"CREATE INDEX IX_A ON EMP(LAST_NAME)", "CREATE INDEX IX_B ON EMP(FIRST_NAME)",
            "CREATE INDEX IX_C ON EMP(DEPT)",
            "CREATE TABLE DEPT (DEPTNO NUMBER, DNAME VARCHAR2(20), LOC VARCHAR2(20), "
            "CONSTRAINT PK_DEPT PRIMARY KEY (DEPTNO), CONSTRAINT UQ_DEPT UNIQUE (DNAME, LOC))"});
  }
  // Makes the row whose `field` is `name` the current row of the list of `kind`.
  void goTo(statements::ObjectKind kind, const char* field, const char* name) {
    main->readList(kind);
    ASSERT_TRUE(main->objectList().locate(field, name, false)) << name;
  }
  Rows indexNames() { return rows(db, "SELECT INDEX_NAME FROM USER_INDEXES ORDER BY INDEX_NAME"); }
  Rows constraintNames() {
    return rows(db, "SELECT CONSTRAINT_NAME FROM USER_CONSTRAINTS ORDER BY CONSTRAINT_NAME");
  }
};

TEST_F(IndexCommands, DropIndexAnsweredNoSendsNothing) {
  goTo(statements::ObjectKind::Indexes, "INDEX_NAME", "IX_B");
  const int row = main->objectList().recNo();
  const Rows before = indexNames();
  prompts->answers << QMessageBox::No;
  indexes::dropIndex(*main);
  ASSERT_EQ(prompts->calls.size(), 1);
  const auto& c = prompts->calls[0];
  EXPECT_EQ(c.caption, QStringLiteral("Drop"));
  EXPECT_EQ(c.text, QStringLiteral("Are you want to drop this Index ?"));
  EXPECT_EQ(c.icon, widgets::Icon::None);
  EXPECT_EQ(c.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(main->command().commandText(), QString());
  EXPECT_EQ(indexNames(), before);
  EXPECT_EQ(main->refreshes, 0);
  EXPECT_EQ(main->objectList().recNo(), row);
}

TEST_F(IndexCommands, DropIndexAnsweredYesDropsAndKeepsTheRowNumber) {
  goTo(statements::ObjectKind::Indexes, "INDEX_NAME", "IX_B");
  const int row = main->objectList().recNo();
  prompts->answers << QMessageBox::Yes;
  indexes::dropIndex(*main);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Drop Index IX_B"));
  EXPECT_EQ(indexNames(), (Rows{{"IX_A"}, {"IX_C"}, {"PK_DEPT"}, {"PK_EMP"}, {"UQ_DEPT"}}));
  EXPECT_EQ(main->refreshes, 1);
  EXPECT_EQ(main->objectList().recNo(), row);
  EXPECT_EQ(main->currentField("INDEX_NAME"), QStringLiteral("IX_C"));
}

TEST_F(IndexCommands, DropOfAnIndexThatEnforcesAPrimaryKeyLeavesTheListUnrefreshed) {
  goTo(statements::ObjectKind::Indexes, "INDEX_NAME", "PK_EMP");
  const int row = main->objectList().recNo();
  const Rows before = indexNames();
  prompts->answers << QMessageBox::Yes;
  try {
    indexes::dropIndex(*main);
    ADD_FAILURE() << "the drop was not refused";
  } catch (const dbaccess::DbError& e) {
    EXPECT_TRUE(e.message().startsWith("ORA-02429")) << e.message().toStdString();
  }
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Drop Index PK_EMP"));
  EXPECT_EQ(main->refreshes, 0);
  EXPECT_EQ(main->objectList().recNo(), row);
  EXPECT_EQ(indexNames(), before);
}

TEST_F(IndexCommands, RebuildIndexAsksNothingAndKeepsTheRowNumber) {
  goTo(statements::ObjectKind::Indexes, "INDEX_NAME", "IX_C");
  const int row = main->objectList().recNo();
  indexes::rebuildIndex(*main);
  EXPECT_TRUE(prompts->calls.isEmpty());
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Alter Index IX_C Rebuild"));
  EXPECT_EQ(main->refreshes, 1);
  EXPECT_EQ(main->objectList().recNo(), row);
  EXPECT_EQ(main->currentField("INDEX_NAME"), QStringLiteral("IX_C"));
}

TEST_F(IndexCommands, NamesInMixedCaseGoInDoubleQuoted) {
  db.run({"CREATE INDEX \"ix_Mixed\" ON EMP(ID, DEPT)",
          "CREATE TABLE \"Sales 2024\" (ID NUMBER, CONSTRAINT \"Pk_Sales\" PRIMARY KEY (ID))"});
  goTo(statements::ObjectKind::Indexes, "INDEX_NAME", "ix_Mixed");
  indexes::rebuildIndex(*main);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Alter Index \"ix_Mixed\" Rebuild"));
  EXPECT_EQ(main->refreshes, 1);
  prompts->answers << QMessageBox::Yes;
  indexes::dropIndex(*main);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Drop Index \"ix_Mixed\""));
  EXPECT_EQ(main->refreshes, 2);
  EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'ix_Mixed'"),
            (Rows{{"0"}}));
  goTo(statements::ObjectKind::Constraints, "CONSTRAINT_NAME", "Pk_Sales");
  prompts->answers << QMessageBox::Yes;
  indexes::dropConstraint(*main);
  EXPECT_EQ(main->command().commandText(),
            QStringLiteral("Alter Table \"Sales 2024\" Drop Constraint \"Pk_Sales\""));
  EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'Pk_Sales'"),
            (Rows{{"0"}}));
  // Plain names stay as they are.
  goTo(statements::ObjectKind::Indexes, "INDEX_NAME", "IX_A");
  indexes::rebuildIndex(*main);
  EXPECT_EQ(main->command().commandText(), QStringLiteral("Alter Index IX_A Rebuild"));
}

TEST_F(IndexCommands, DropConstraintAnsweredNoOrCancelSendsNothing) {
  goTo(statements::ObjectKind::Constraints, "CONSTRAINT_NAME", "UQ_DEPT");
  const Rows before = constraintNames();
  for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
    prompts->answers << answer;
    indexes::dropConstraint(*main);
  }
  ASSERT_EQ(prompts->calls.size(), 2);
  for (const auto& c : prompts->calls) {
    EXPECT_EQ(c.caption, QStringLiteral("Drop"));
    EXPECT_EQ(c.text, QStringLiteral("Do you want to drop this constraint ?"));
    EXPECT_EQ(c.icon, widgets::Icon::None);
    EXPECT_EQ(c.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  }
  EXPECT_EQ(main->command().commandText(), QString());
  EXPECT_EQ(constraintNames(), before);
  EXPECT_EQ(main->refreshes, 0);
}

TEST_F(IndexCommands, DropConstraintAnsweredYes) {
  goTo(statements::ObjectKind::Constraints, "CONSTRAINT_NAME", "UQ_DEPT");
  const int row = main->objectList().recNo();
  prompts->answers << QMessageBox::Yes;
  indexes::dropConstraint(*main);
  EXPECT_EQ(main->command().commandText(),
            QStringLiteral("Alter Table DEPT Drop Constraint UQ_DEPT"));
  EXPECT_EQ(constraintNames(), (Rows{{"PK_DEPT"}, {"PK_EMP"}}));
  EXPECT_EQ(main->refreshes, 1);
  // The list keeps its row number, now showing the next constraint.
  EXPECT_EQ(main->objectList().recNo(), row);
  EXPECT_EQ(main->currentField("CONSTRAINT_NAME"), QStringLiteral("PK_EMP"));
}

TEST_F(IndexCommands, DropOfAReferencedKeyIsRefusedAndTheListStays) {
  db.run({"CREATE TABLE EMP2 (ID NUMBER, DEPTNO NUMBER, CONSTRAINT FK_EMP2_DEPT FOREIGN KEY "
          "(DEPTNO) REFERENCES DEPT (DEPTNO))"});
  goTo(statements::ObjectKind::Constraints, "CONSTRAINT_NAME", "PK_DEPT");
  const Rows before = constraintNames();
  prompts->answers << QMessageBox::Yes;
  try {
    indexes::dropConstraint(*main);
    ADD_FAILURE() << "the drop was not refused";
  } catch (const dbaccess::DbError& e) {
    EXPECT_TRUE(e.message().startsWith("ORA-02273")) << e.message().toStdString();
  }
  EXPECT_EQ(main->command().commandText(),
            QStringLiteral("Alter Table DEPT Drop Constraint PK_DEPT"));
  EXPECT_EQ(main->refreshes, 0);
  EXPECT_EQ(constraintNames(), before);
}

// The grid's rows as text, in the grid's column order.
QList<QStringList> gridRows(TDisplayConstraintColumn* w) {
  QAbstractItemModel* m = w->DBGrid1->model();
  while (m->canFetchMore(QModelIndex())) m->fetchMore(QModelIndex());
  QList<QStringList> out;
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
    out << row;
  }
  return out;
}

// Runs a display command; `look` sees the open window before "&Close" is pressed.
void display(void (*command)(widgets::MainWindowApi&), widgets::MainWindowApi& main,
             const std::function<void(TDisplayConstraintColumn*)>& look) {
  bool opened = false;
  testsupport::whenModal([&](QWidget* w) {
    auto* window = qobject_cast<TDisplayConstraintColumn*>(w);
    opened = true;
    ASSERT_NE(window, nullptr);
    look(window);
    window->BitBtn1->click();
  });
  command(main);
  EXPECT_TRUE(opened);
}

TEST_F(IndexCommands, ConstraintColumnsOfOneConstraint) {
  goTo(statements::ObjectKind::Constraints, "CONSTRAINT_NAME", "PK_EMP");
  const int reads = main->listReads;
  QString statement, caption;
  QList<QStringList> grid;
  display(indexes::displayConstraintColumn, *main, [&](TDisplayConstraintColumn* w) {
    statement = w->dataSet().commandText();
    caption = w->windowTitle();
    EXPECT_TRUE(w->dataSet().isOpen());
    grid = gridRows(w);
  });
  EXPECT_EQ(statement, QStringLiteral(
                           "SELECT * FROM USER_CONS_COLUMNS Where CONSTRAINT_NAME ='PK_EMP' "
                           "Order By POSITION"));
  EXPECT_EQ(caption, QStringLiteral("Display Constraint Column"));
  EXPECT_EQ(grid, (QList<QStringList>{{"PK_EMP", "EMP", "ID", "1", "SCOTT"}}));
  EXPECT_EQ(main->listReads, reads);
  EXPECT_EQ(main->refreshes, 0);
  EXPECT_TRUE(prompts->calls.isEmpty());
}

TEST_F(IndexCommands, TableConstraintsInterleaveByPosition) {
  goTo(statements::ObjectKind::Tables, "TABLE_NAME", "DEPT");
  QString statement;
  QList<QStringList> grid;
  display(indexes::displayTableConstraints, *main, [&](TDisplayConstraintColumn* w) {
    statement = w->dataSet().commandText();
    grid = gridRows(w);
  });
  EXPECT_EQ(statement, QStringLiteral(
                           "SELECT * FROM USER_CONS_COLUMNS Where TABLE_NAME ='DEPT' "
                           "Order By POSITION"));
  // Ordered by POSITION alone: the first columns of both constraints, then the second column.
  ASSERT_EQ(grid.size(), 3);
  EXPECT_EQ(grid[0][3], QStringLiteral("1"));
  EXPECT_EQ(grid[1][3], QStringLiteral("1"));
  EXPECT_EQ(grid[2], (QStringList{"UQ_DEPT", "DEPT", "LOC", "2", "SCOTT"}));
  QList<QStringList> firsts{grid[0], grid[1]};
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(firsts, (QList<QStringList>{{"PK_DEPT", "DEPT", "DEPTNO", "1", "SCOTT"},
                                        {"UQ_DEPT", "DEPT", "DNAME", "1", "SCOTT"}}));
}

TEST_F(IndexCommands, TableWithoutConstraintsShowsTheTitlesOnly) {
  db.run({"CREATE TABLE PLAIN (X NUMBER)"});
  goTo(statements::ObjectKind::Tables, "TABLE_NAME", "PLAIN");
  display(indexes::displayTableConstraints, *main, [&](TDisplayConstraintColumn* w) {
    EXPECT_TRUE(gridRows(w).isEmpty());
    EXPECT_EQ(w->DBGrid1->model()->columnCount(), 5);
  });
}

TEST_F(IndexCommands, ConstraintWindowLayout) {
  TDisplayConstraintColumn w(main->connection(), main->window());
  EXPECT_EQ(w.objectName(), QStringLiteral("DisplayConstraintColumn"));
  EXPECT_EQ(w.size(), QSize(536, 348));
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(w.DBGrid1->geometry(), QRect(0, 0, 536, 298));
  EXPECT_EQ(w.Bevel2->geometry(), QRect(0, 298, 536, 50));
  EXPECT_EQ(w.BitBtn1->geometry(), QRect(16, 312, 75, 25));
  EXPECT_EQ(w.BitBtn1->text(), QStringLiteral("&Close"));
  EXPECT_EQ(w.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
  const QStringList titles{"CONSTRAINT_NAME", "TABLE_NAME", "COLUMN_NAME", "POSITION", "OWNER"};
  const int widths[] = {150, 150, 150, 120, 150};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(w.DBGrid1->model()->headerData(i, Qt::Horizontal).toString(), titles[i]);
    EXPECT_EQ(w.DBGrid1->columnWidth(i), widths[i]);
  }
  w.setConstraintName("PK_EMP");
  bool openAfterEsc = false;
  testsupport::whenModal([&](QWidget* m) {
    QTest::keyClick(m, Qt::Key_Escape);
    m->close();
    openAfterEsc = m->isVisible();
    w.BitBtn1->click();
  });
  w.exec();
  EXPECT_TRUE(openAfterEsc);
}

TEST(ConstraintWindowReadFailure, OpensWithAnEmptyGrid) {
  dbaccess::Connection closed;
  testsupport::ScopedPrompts prompts;
  prompts->answers << QMessageBox::Ok;
  TDisplayConstraintColumn w(closed);
  w.setConstraintName("PK_EMP");
  int rowsShown = -1;
  testsupport::whenModal([&](QWidget* m) {
    rowsShown = w.DBGrid1->model()->rowCount();
    w.BitBtn1->click();
  });
  w.exec();
  EXPECT_EQ(rowsShown, 0);
  ASSERT_EQ(prompts->calls.size(), 1);
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
}

}  // namespace
