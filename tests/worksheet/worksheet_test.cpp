// The SQL worksheet over a real database: queries and their grid, the statement under the cursor,
// scripts with errors, a million-row query read lazily, Cancel, export, copy, find/replace, the
// object list read again after DDL, and the questions on closing.
#include "tests/worksheet/worksheetfixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using worksheettest::WorksheetTest;

// Fills K with the numbers 1 to 1024 (ten doublings).
void makeThousand(const testsupport::TempDatabase& db) {
  db.run({"CREATE TABLE K (N NUMBER)", "INSERT INTO K VALUES (1)"});
  for (int step = 1; step < 1024; step *= 2)
    db.run({"INSERT INTO K SELECT N + " + std::to_string(step) + " FROM K"});
}

// Presses Cancel in the worksheet's progress dialog as soon as it shows.
void cancelWhenShown(bool& pressed) {
  testsupport::whenModal(
      [&pressed](QWidget* w) {
        auto* d = qobject_cast<QProgressDialog*>(w);
        ASSERT_NE(d, nullptr);
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
          if (b->text() == "Cancel") {
            pressed = true;
            QTest::mouseClick(b, Qt::LeftButton);
          }
        }
      },
      nullptr, 20000);
}

TEST_F(WorksheetTest, AQueryShowsItsRowsTitlesNullsAndNumbers) {
  db.run({"CREATE TABLE EMP (ID NUMBER(4), NAME VARCHAR2(30), SAL NUMBER(8,2))",
          "INSERT INTO EMP VALUES (1, 'Ada Lovelace, Countess', 1500.5)",
          "INSERT INTO EMP VALUES (2, NULL, 800)",
          "INSERT INTO EMP VALUES (10, 'Bo', NULL)"});
  type("select id, name, sal as \"Pay\"\n  from emp\n order by id;");
  sheet->runStatementUnderCursor();

  ASSERT_EQ(result().columnCount(), 3);
  EXPECT_EQ(result().titles(), QStringList({"ID", "NAME", "Pay"}));
  ASSERT_EQ(result().rowCount(), 3);
  EXPECT_TRUE(result().allRead());
  const QString expected[3][3] = {{"1", "Ada Lovelace, Countess", "1500.5"},
                                  {"2", "(null)", "800"},
                                  {"10", "Bo", "(null)"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(cell(r, c), expected[r][c]) << r << "," << c;
  // NULL is told apart from text: its own role, grey italics; copies give the empty text.
  EXPECT_TRUE(result().data(result().index(1, 1), worksheet::ResultModel::NullRole).toBool());
  EXPECT_FALSE(result().data(result().index(0, 1), worksheet::ResultModel::NullRole).toBool());
  EXPECT_TRUE(result().data(result().index(1, 1), Qt::FontRole).value<QFont>().italic());
  EXPECT_EQ(result().cellText(1, 1), "");
  // Numbers right-aligned, text left-aligned.
  auto align = [&](int c) {
    return result().data(result().index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>() &
           Qt::AlignHorizontal_Mask;
  };
  EXPECT_EQ(align(0), Qt::AlignRight);
  EXPECT_EQ(align(1), Qt::AlignLeft);
  EXPECT_EQ(align(2), Qt::AlignRight);
  // Widths fitted to the content: the long name's column is wider than its text, the short
  // number column narrower than the name column.
  const QFontMetrics fm(sheet->ResultGrid1->font());
  EXPECT_GE(sheet->ResultGrid1->columnWidth(1), fm.horizontalAdvance("Ada Lovelace, Countess"));
  EXPECT_LT(sheet->ResultGrid1->columnWidth(0), sheet->ResultGrid1->columnWidth(1));
  EXPECT_EQ(sheet->RowsLabel1->text(), "3 rows");
  EXPECT_EQ(outcomes(), QStringList({"Line 1: 3 rows selected."}));
  EXPECT_TRUE(prompts->calls.isEmpty());
}

TEST_F(WorksheetTest, RunStatementTakesTheStatementUnderTheCursor) {
  db.run({"CREATE TABLE T (N NUMBER)", "INSERT INTO T VALUES (7)"});
  const QString text =
      "select 1 as a from dual;\n"
      "\n"
      "select n * 2 as b\n"
      "  from t\n"
      "\n"
      "select 3 as c from dual";
  struct Case {
    int line;
    QString title, value;
  };
  for (const Case& c : {Case{1, "A", "1"}, Case{4, "B", "14"}, Case{5, "B", "14"},
                        Case{6, "C", "3"}}) {
    type(text, c.line);
    sheet->runStatementUnderCursor();
    ASSERT_EQ(result().columnCount(), 1) << c.line;
    EXPECT_EQ(result().titles().value(0), c.title) << c.line;
    EXPECT_EQ(cell(0, 0), c.value) << c.line;
  }
  // A selection: the statement under the cursor inside it.
  type(text);
  sheet->Editor1->setSelection(2, 0, 3, 8);
  sheet->runStatementUnderCursor();
  EXPECT_EQ(result().titles().value(0), "B");
  EXPECT_EQ(outcomes().last(), "Line 3: 1 row selected.");
}

TEST_F(WorksheetTest, AScriptWithAnErrorGoesOnOrStops) {
  const QString script =
      "create table s1 (n number);\n"
      "insert into s1 values (1);\n"
      "\n"
      "insert into nosuch\n"
      "  values (2);\n"
      "insert into s1 values (3);\n"
      "select count(*) from s1;\n";
  struct Case {
    bool stop;
    QStringList messages;
    std::string rows;
  };
  const Case cases[] = {
      {false,
       {"Line 1: Table created.", "Line 2: 1 row created.",
        "Line 4: ORA-00942: table or view does not exist", "Line 6: 1 row created.",
        "Line 7: 1 row selected.", "Script done: 5 statements, 1 failed."},
       "2"},
      {true,
       {"Line 1: Table created.", "Line 2: 1 row created.",
        "Line 4: ORA-00942: table or view does not exist",
        "Script stopped at line 4 after an error."},
       "1"},
  };
  for (const Case& c : cases) {
    sheet->Messages1->clear();
    sheet->StopOnError1->setChecked(c.stop);
    type(script);
    sheet->Editor1->setCursorPosition(0, 0);
    sheet->runScript();
    EXPECT_EQ(outcomes(), c.messages) << "stop " << c.stop;
    int line = -1, index = -1;
    sheet->Editor1->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3) << "the cursor stands on the failed statement's line";
    EXPECT_TRUE(sheet->uncommittedWork());
    sheet->commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM S1"), c.rows) << "stop " << c.stop;
    db.run({"DROP TABLE S1"});
  }
  // The choice lasts for the window's life: a new worksheet goes on after an error.
  worksheet::TWorksheet other(*main);
  EXPECT_FALSE(other.StopOnError1->isChecked());
}

TEST_F(WorksheetTest, AScriptOfTheSelectionOnlyWithEditorLines) {
  type("create table a1 (n number);\ncreate table a2 (n number);\ncreate table a3 (n number);\n");
  sheet->Editor1->setSelection(1, 0, 2, 27);
  sheet->runScript();
  EXPECT_EQ(outcomes(), QStringList({"Line 2: Table created.", "Line 3: Table created.",
                                     "Script done: 2 statements, 0 failed."}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM USER_TABLES"), "2");
}

TEST_F(WorksheetTest, AMillionRowQueryShowsItsFirstRowsWithoutReadingThemAll) {
  makeThousand(db);
  type("select a.n as a, b.n as b from k a, k b");
  sheet->runStatementUnderCursor();
  ASSERT_EQ(result().columnCount(), 2);
  const int first = result().rowCount();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 10000);  // 1,048,576 rows in all
  EXPECT_FALSE(result().allRead());
  EXPECT_EQ(cell(0, 0), "1");
  EXPECT_EQ(sheet->RowsLabel1->text(),
            QString("%1 rows fetched, more as the grid scrolls").arg(first));
  EXPECT_EQ(outcomes(),
            QStringList({QString("Line 1: First %1 rows fetched (more as the grid scrolls).").arg(first)}));
  // Scrolling to the end of what is there reads the next rows.
  sheet->ResultGrid1->scrollToBottom();
  QApplication::processEvents();
  EXPECT_GT(result().rowCount(), first);
  EXPECT_LT(result().rowCount(), 10000);
}

TEST_F(WorksheetTest, TheRowsKeepEveryValueAsTheGridShowsIt) {
  db.run({"CREATE TABLE V (ID NUMBER, A VARCHAR2(400), B NUMBER, C DATE, E NVARCHAR2(20))"});
  const std::string longText(300, 'x');  // a cell longer than one length byte can say
  auto s = db.session();
  s->execute("INSERT INTO V VALUES (1, :1, :2, TO_DATE('2024-02-29 23:59:58', 'YYYY-MM-DD HH24:MI:SS'), :3)",
             {engine::Value::text(longText), engine::Value::number("-.5"),
              engine::Value::text("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC")});
  s->execute("INSERT INTO V VALUES (2, NULL, NULL, NULL, NULL)");
  s->execute("INSERT INTO V VALUES (3, ' ', 0, TO_DATE('2024-01-01', 'YYYY-MM-DD'), 'z')");
  type("select * from v order by id");
  sheet->runStatementUnderCursor();
  ASSERT_EQ(result().rowCount(), 3);
  const QString expected[3][5] = {
      {"1", QString::fromStdString(longText), "-0.5", "2024-02-29 23:59:58",
       QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC")},
      {"2", "", "", "", ""},
      {"3", " ", "0", "2024-01-01", "z"}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(result().cellText(r, c), expected[r][c]) << r << "," << c;
      EXPECT_EQ(result().isNull(r, c), r == 1 && c > 0) << r << "," << c;
    }
  }
}

TEST_F(WorksheetTest, ClosingTheConnectionKeepsTheRowsReadAndReadsNoMore) {
  makeThousand(db);
  type("select n from k order by n");
  sheet->runStatementUnderCursor();
  const int first = result().rowCount();
  ASSERT_FALSE(result().allRead());
  main->connection().close();  // as a new sign-on does
  EXPECT_TRUE(result().allRead());
  sheet->ResultGrid1->scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(result().rowCount(), first);
  EXPECT_EQ(cell(first - 1, 0), QString::number(first));
}

TEST_F(WorksheetTest, CancelStopsALongStatementAndUndoesIt) {
  makeThousand(db);
  db.run({"CREATE TABLE T2 (N NUMBER)"});
  for (const char* sql : {"select count(*) from k a, k b, k c where a.n + b.n + c.n < 0",
                          "insert into t2 select a.n from k a, k b, k c where a.n > b.n + c.n"}) {
    sheet->Messages1->clear();
    type(sql);
    bool pressed = false;
    cancelWhenShown(pressed);
    sheet->runStatementUnderCursor();
    EXPECT_TRUE(pressed) << sql;
    EXPECT_EQ(outcomes(), QStringList({"Line 1: ORA-01013: user requested cancel of current operation",
                                       "Cancelled."}))
        << sql;
    EXPECT_FALSE(sheet->running());
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T2"), "0");
  // A PL/SQL block that would never end stops too, and what it wrote is undone.
  sheet->Messages1->clear();
  type("begin\n  insert into t2 values (1);\n  loop\n    null;\n  end loop;\nend;");
  bool pressed = false;
  cancelWhenShown(pressed);
  sheet->runStatementUnderCursor();
  EXPECT_TRUE(pressed);
  ASSERT_FALSE(outcomes().isEmpty());
  EXPECT_TRUE(outcomes().front().startsWith(
      "Line 1: ORA-01013: user requested cancel of current operation"))
      << outcomes().join('|').toStdString();
  EXPECT_FALSE(sheet->running());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM T2"), "0");
  // The session works on after a cancel.
  type("select count(*) as n from k");
  sheet->runStatementUnderCursor();
  EXPECT_EQ(cell(0, 0), "1024");
}

TEST_F(WorksheetTest, ChangesStayUncommittedUntilCommitOrRollback) {
  db.run({"CREATE TABLE D (N NUMBER)"});
  auto other = db.session();  // a second session sees committed rows only
  auto committed = [&] {
    auto c = other->query("SELECT COUNT(*) FROM D");
    engine::Row r;
    c->next(r);
    return r[0].data;
  };
  type("insert into d values (1);\ninsert into d values (2);\n");
  sheet->runScript();
  EXPECT_TRUE(sheet->uncommittedWork());
  EXPECT_EQ(sheet->PendingLabel1->text(), "Uncommitted changes");
  EXPECT_EQ(committed(), "0");
  type("select count(*) from d");
  sheet->runStatementUnderCursor();
  EXPECT_EQ(cell(0, 0), "2");  // the session sees its own changes
  sheet->rollback();
  EXPECT_EQ(outcomes().last(), "Rollback complete.");
  EXPECT_FALSE(sheet->uncommittedWork());
  EXPECT_EQ(sheet->PendingLabel1->text(), "");
  EXPECT_EQ(committed(), "0");
  type("insert into d values (3)");
  sheet->runStatementUnderCursor();
  EXPECT_EQ(committed(), "0");
  sheet->commit();
  EXPECT_EQ(outcomes().last(), "Commit complete.");
  EXPECT_FALSE(sheet->uncommittedWork());
  EXPECT_EQ(committed(), "1");
  // The statements COMMIT and ROLLBACK typed in the worksheet do the same.
  type("delete from d;\nrollback;\n");
  sheet->runScript();
  EXPECT_EQ(committed(), "1");
  EXPECT_FALSE(sheet->uncommittedWork());
}

TEST_F(WorksheetTest, TheWindowsOwnStatementsStillCommitAtOnce) {
  db.run({"CREATE TABLE D (N NUMBER)"});
  type("insert into d values (1)");
  sheet->runStatementUnderCursor();
  ASSERT_TRUE(sheet->uncommittedWork());
  // A statement of the main window's command object commits at once, and with it what the
  // worksheet left pending: one session, one transaction.
  main->command().setCommandText("INSERT INTO D VALUES (2)");
  main->command().execute();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM D"), "2");
  EXPECT_FALSE(sheet->uncommittedWork());
}

TEST_F(WorksheetTest, ClosingWithUncommittedWorkAsks) {
  db.run({"CREATE TABLE D (N NUMBER)"});
  struct Case {
    QMessageBox::StandardButton answer;
    bool closes;
    std::string rows;
  };
  int n = 0;
  for (const Case& c : {Case{QMessageBox::Cancel, false, "0"}, Case{QMessageBox::No, true, "0"},
                        Case{QMessageBox::Yes, true, "1"}}) {
    sheet->show();
    if (!sheet->uncommittedWork()) {
      type(QString("insert into d values (%1)").arg(++n));
      sheet->runStatementUnderCursor();
    }
    sheet->Editor1->setModified(false);
    prompts->calls.clear();
    prompts->answers << c.answer;
    EXPECT_EQ(sheet->close(), c.closes);
    ASSERT_EQ(prompts->calls.size(), 1);
    EXPECT_EQ(prompts->calls[0].text, "The session has uncommitted changes. Commit them?");
    EXPECT_EQ(prompts->calls[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(sheet->uncommittedWork(), !c.closes);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM D"), c.rows);
  }
}

TEST_F(WorksheetTest, ExportWritesTheWholeResultAsCsv) {
  makeThousand(db);
  db.run({"CREATE TABLE E (ID NUMBER, NAME VARCHAR2(20), D DATE)",
          "INSERT INTO E VALUES (1, 'plain', TO_DATE('2024-03-01', 'YYYY-MM-DD'))",
          "INSERT INTO E VALUES (2, 'a,b \"q\"', NULL)",
          "INSERT INTO E VALUES (-0.5, NULL, TO_DATE('2024-03-01 13:14:15', 'YYYY-MM-DD HH24:MI:SS'))"});
  QTemporaryDir dir;
  struct Case {
    QString sql;
    QByteArray expected;
  };
  QByteArray big = "N,M\r\n";
  for (int n = 1; n <= 1024; ++n)
    for (int m = 1; m <= 5; ++m) big += QByteArray::number(n) + "," + QByteArray::number(m) + "\r\n";
  const Case cases[] = {
      {"select * from e order by id",
       "ID,NAME,D\r\n"
       "-0.5,,2024-03-01 13:14:15\r\n"
       "1,plain,2024-03-01\r\n"
       "2,\"a,b \"\"q\"\"\",\r\n"},
      // More rows than were read when the query ran: the export reads the rest.
      {"select a.n as n, b.n as m from k a, k b where b.n <= 5 order by a.n, b.n", big},
  };
  int k = 0;
  for (const Case& c : cases) {
    type(c.sql);
    sheet->runStatementUnderCursor();
    const QString file = dir.path() + QString("/out%1").arg(++k);
    prompts->saves << std::make_pair(file, 1);
    ASSERT_TRUE(sheet->exportResult());
    QFile f(file + ".csv");  // the extension of the chosen filter is added
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_EQ(f.readAll(), c.expected) << c.sql.toStdString();
    EXPECT_TRUE(sheet->messages().last().startsWith(
        QString("%1 rows exported to ").arg(c.expected.count("\r\n") - 1)));
  }
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[0].request.filters,
            QStringList({"CSV file (*.csv)", "All file (*.*)"}));
}

TEST_F(WorksheetTest, CopyGivesTabSeparatedTextOrCsv) {
  db.run({"CREATE TABLE C (A NUMBER, B VARCHAR2(10), C VARCHAR2(10))",
          "INSERT INTO C VALUES (1, 'x,y', NULL)", "INSERT INTO C VALUES (2, 'tab\there', 'z')"});
  type("select * from c order by a");
  sheet->runStatementUnderCursor();
  auto* sel = sheet->ResultGrid1->selectionModel();
  sel->select(QItemSelection(result().index(0, 1), result().index(1, 2)),
              QItemSelectionModel::ClearAndSelect);
  sheet->copySelection(false);
  EXPECT_EQ(QApplication::clipboard()->text(), "x,y\t\n\"tab\there\"\tz\n");
  sheet->copySelection(true);
  EXPECT_EQ(QApplication::clipboard()->text(), "B,C\r\n\"x,y\",\r\ntab\there,z\r\n");
}

TEST_F(WorksheetTest, SchemaChangesReadTheObjectListAgain) {
  const int before = main->refreshes;
  type("select * from user_tables;\ninsert into nothing values (1);\n");
  sheet->runScript();
  EXPECT_EQ(main->refreshes, before);
  type("create table fresh (n number);\ncreate sequence s1;\n");
  sheet->runScript();
  EXPECT_EQ(main->refreshes, before + 1);  // once after the script
  EXPECT_EQ(main->currentField("TABLE_NAME"), "FRESH");
}

TEST_F(WorksheetTest, FindAndReplaceInTheEditor) {
  type("select ename from emp;\nselect ENAME, sal from emp where ename = 'x';\n");
  sheet->Find1->trigger();
  EXPECT_TRUE(sheet->FindBar1->isVisible());
  sheet->FindEdit1->setText("ename");
  sheet->ReplaceEdit1->setText("name");
  EXPECT_TRUE(sheet->findNext());
  int line, index;
  sheet->Editor1->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 0);
  sheet->MatchCase1->setChecked(true);
  EXPECT_EQ(sheet->replaceAll(), 2);
  EXPECT_EQ(sheet->Editor1->text(),
            "select name from emp;\nselect ENAME, sal from emp where name = 'x';\n");
  sheet->Editor1->undo();  // the whole replacement is one step
  EXPECT_EQ(sheet->Editor1->text(),
            "select ename from emp;\nselect ENAME, sal from emp where ename = 'x';\n");
  sheet->MatchCase1->setChecked(false);
  EXPECT_EQ(sheet->replaceAll(), 3);
}

TEST_F(WorksheetTest, TheEditorShowsLineNumbersAndTheKeysRun) {
  EXPECT_TRUE(sheet->Editor1->marginLineNumbers(0));
  EXPECT_GT(sheet->Editor1->marginWidth(0), 0);
  EXPECT_TRUE(sheet->RunStatement1->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));
  EXPECT_EQ(sheet->RunScript1->shortcut(), QKeySequence(Qt::Key_F5));
  // The keys reach the actions while the editor has the focus.
  sheet->activateWindow();
  QApplication::setActiveWindow(sheet.get());
  sheet->Editor1->setFocus();
  type("select 41 + 1 as x from dual;\nselect 'two' as y from dual;");
  QTest::keyClick(sheet->Editor1, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(result().titles(), QStringList({"X"}));
  EXPECT_EQ(sheet->Editor1->text(), "select 41 + 1 as x from dual;\nselect 'two' as y from dual;");
  QTest::keyClick(sheet->Editor1, Qt::Key_F5);
  EXPECT_EQ(result().titles(), QStringList({"Y"}));
}

TEST_F(WorksheetTest, ClosingWithTextAsks) {
  QTemporaryDir dir;
  struct Case {
    QMessageBox::StandardButton answer;
    bool closes;
  };
  for (const Case& c : {Case{QMessageBox::Cancel, false}, Case{QMessageBox::No, true},
                        Case{QMessageBox::Yes, true}}) {
    sheet->show();
    prompts->calls.clear();
    type("select 1 from dual;");
    prompts->answers << c.answer;
    const QString file = dir.path() + "/kept";
    if (c.answer == QMessageBox::Yes) prompts->saves << std::make_pair(file, 1);
    EXPECT_EQ(sheet->close(), c.closes);
    EXPECT_EQ(sheet->isVisible(), !c.closes);
    ASSERT_GE(prompts->calls.size(), 1);
    EXPECT_EQ(prompts->calls[0].text, "Save the text of the worksheet?");
    EXPECT_EQ(prompts->calls[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (c.answer == QMessageBox::Yes) {
      QFile f(file + ".sql");
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), "select 1 from dual;\r\n");
    }
  }
  // An empty worksheet closes without a question.
  sheet->show();
  type("");
  prompts->calls.clear();
  EXPECT_TRUE(sheet->close());
  EXPECT_TRUE(prompts->calls.isEmpty());
}

TEST_F(WorksheetTest, ClosingTheMainWindowAsksTheWorksheetFirst) {
  main->window()->show();
  type("select 1 from dual;");
  prompts->answers << QMessageBox::Cancel;
  EXPECT_FALSE(main->window()->close());
  EXPECT_TRUE(main->window()->isVisible());
  EXPECT_TRUE(sheet->isVisible());
  prompts->answers << QMessageBox::No;
  EXPECT_TRUE(main->window()->close());
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(prompts->calls.size(), 2);
}

}  // namespace
