// The procedure and view commands against a real database, through the windows.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "access/access.h"
#include "storedcode/commands.h"
#include "storedcode/createprocedure.h"
#include "storedcode/createview.h"
#include "storedcode/sqleditor.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testmain.h"

using namespace storedcode;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// The rows of a query as text, columns joined with '|'.
std::vector<std::string> rows(const testsupport::TempDatabase& db, const std::string& sql) {
  auto session = db.session();
  auto cursor = session->query(sql);
  std::vector<std::string> out;
  engine::Row row;
  while (cursor->next(row)) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i].data;
    out.push_back(line);
  }
  return out;
}

// The stored source of a procedure, its lines joined in line order.
std::string storedSource(const testsupport::TempDatabase& db, const std::string& name) {
  std::string all;
  for (const auto& l : rows(db, "SELECT TEXT FROM USER_SOURCE WHERE TYPE = 'PROCEDURE' AND "
                                "NAME = '" + name + "' ORDER BY LINE"))
    all += l;
  return all;
}

// Acts on the procedure editor once it is shown.
void onProcedureEditor(std::function<void(TCreateProcedure&)> act) {
  testsupport::whenModal([act](QWidget* w) {
    auto* d = qobject_cast<TCreateProcedure*>(w);
    ASSERT_NE(d, nullptr);
    act(*d);
  });
}

void onViewEditor(std::function<void(TCreateView&)> act) {
  testsupport::whenModal([act](QWidget* w) {
    auto* d = qobject_cast<TCreateView*>(w);
    ASSERT_NE(d, nullptr);
    act(*d);
  });
}

void selectRow(testsupport::TestMain& main, statements::ObjectKind kind, const QString& name) {
  main.readList(kind);
  ASSERT_TRUE(main.objectList().locate(statements::listNameField(kind), name, false))
      << name.toStdString();
}

class StoredCodeCommands : public ::testing::Test {
 protected:
  testsupport::TempDatabase db;
  testsupport::ScopedPrompts prompts;
};

}  // namespace

TEST_F(StoredCodeCommands, CreateProcedureSendsTheStatementAndRefreshes) {
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Procedures);
  onProcedureEditor([](TCreateProcedure& d) {
    d.Edit1->setText("add_order");
    d.JvHLEditor1->setText("(p_id NUMBER) IS\nBEGIN\n  NULL;\nEND;");
    d.BitBtn1->click();
  });
  createProcedure(main);
  EXPECT_EQ(s(main.command().commandText()),
            "CREATE OR REPLACE PROCEDURE \"ADD_ORDER\" (p_id NUMBER) IS\r\nBEGIN\r\n  NULL;\r\n"
            "END;\r\n");
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(storedSource(db, "ADD_ORDER"),
            "PROCEDURE \"ADD_ORDER\" (p_id NUMBER) IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n");
  EXPECT_EQ(s(main.currentField("PROCEDURE_NAME")), "ADD_ORDER");
  EXPECT_TRUE(prompts->calls.isEmpty());

  // Lines stored with CR LF come back without doubled line ends.
  QString loaded;
  onProcedureEditor([&](TCreateProcedure& d) {
    loaded = d.JvHLEditor1->wholeText();
    d.BitBtn2->click();
  });
  modifyProcedure(main);
  EXPECT_EQ(s(loaded), " (p_id NUMBER) IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n");
  EXPECT_EQ(main.refreshes, 1);
}

TEST_F(StoredCodeCommands, ExitAndAnEditorWithoutLinesSendNothing) {
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Procedures);
  onProcedureEditor([](TCreateProcedure& d) {
    d.Edit1->setText("p1");
    d.JvHLEditor1->setText("IS BEGIN NULL; END;");
    d.BitBtn2->click();
  });
  createProcedure(main);
  onProcedureEditor([](TCreateProcedure& d) {
    d.Edit1->setText("p1");
    d.BitBtn1->click();
  });
  createProcedure(main);
  EXPECT_TRUE(main.command().commandText().isEmpty());
  EXPECT_EQ(main.refreshes, 0);
  EXPECT_TRUE(rows(db, "SELECT OBJECT_NAME FROM USER_OBJECTS").empty());
}

TEST_F(StoredCodeCommands, OneEmptyLineOrAnEmptyNameIsStillSent) {
  struct Case {
    QString name, text, expected;
  };
  const Case cases[] = {
      {"p1", "", "CREATE OR REPLACE PROCEDURE \"P1\" \r\n"},
      {"", "IS BEGIN NULL; END;", "CREATE OR REPLACE PROCEDURE \"\" IS BEGIN NULL; END;\r\n"},
  };
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Procedures);
  for (const Case& c : cases) {
    onProcedureEditor([&c](TCreateProcedure& d) {
      d.Edit1->setText(c.name);
      if (c.text.isEmpty())
        d.JvHLEditor1->addLine("");
      else
        d.JvHLEditor1->setText(c.text);
      d.BitBtn1->click();
      // The database refuses the statement or stores it with compilation errors; either way it
      // was sent as built, the box shows over the editor and the editor stays open.
      EXPECT_TRUE(d.isVisible());
      d.BitBtn2->click();
    });
    prompts->answers << QMessageBox::Ok;
    createProcedure(main);
    EXPECT_EQ(prompts->messages().size(), 1);
    prompts->calls.clear();
    prompts->answers.clear();
    EXPECT_EQ(s(main.command().commandText()), s(c.expected));
  }
}

TEST_F(StoredCodeCommands, ModifyProcedureWorkedExample) {
  db.run({"CREATE OR REPLACE PROCEDURE \"ADD_ORDER\" (p_id NUMBER) IS\nBEGIN\n  NULL;\nEND;"});
  testsupport::TestMain main(db);
  selectRow(main, statements::ObjectKind::Procedures, "ADD_ORDER");
  QString firstLine, name;
  int lines = 0;
  onProcedureEditor([&](TCreateProcedure& d) {
    firstLine = d.JvHLEditor1->text(0);
    name = d.Edit1->text();
    lines = d.JvHLEditor1->lineCount();
    d.BitBtn1->click();
  });
  modifyProcedure(main);
  EXPECT_EQ(s(firstLine), " (p_id NUMBER) IS\r\n");
  EXPECT_EQ(s(name), "ADD_ORDER");
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(s(main.command().commandText()),
            "CREATE OR REPLACE PROCEDURE \"ADD_ORDER\"  (p_id NUMBER) IS\r\nBEGIN\r\n  NULL;\r\n"
            "END;\r\n");
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(storedSource(db, "ADD_ORDER"),
            "PROCEDURE \"ADD_ORDER\"  (p_id NUMBER) IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n");
}

TEST_F(StoredCodeCommands, ModifyProcedureOfANameThatIsNotPlainKeepsItsOwnSource) {
  // Two procedures whose names differ only in case: each is read and replaced under its own name.
  db.run({"CREATE PROCEDURE \"add_order\" (a NUMBER) IS\nBEGIN\n  lower_body;\nEND;",
          "CREATE PROCEDURE ADD_ORDER (b NUMBER) IS\nBEGIN\n  upper_body;\nEND;"});
  testsupport::TestMain main(db);
  selectRow(main, statements::ObjectKind::Procedures, "add_order");
  ASSERT_EQ(s(main.currentField("PROCEDURE_NAME")), "add_order");
  QString text, name;
  onProcedureEditor([&](TCreateProcedure& d) {
    text = d.JvHLEditor1->wholeText();
    name = d.Edit1->text();
    d.BitBtn2->click();
  });
  modifyProcedure(main);
  EXPECT_EQ(s(text), " (a NUMBER) IS\r\nBEGIN\r\n  lower_body;\r\nEND;\r\n");
  EXPECT_EQ(s(name), "\"add_order\"");
  // "&Exit": nothing sent, no refresh.
  EXPECT_TRUE(main.command().commandText().isEmpty());
  EXPECT_EQ(main.refreshes, 0);
}

TEST_F(StoredCodeCommands, NamesThatAreNotPlainGoInDoubleQuoted) {
  db.run({"CREATE TABLE ORDERS (ID NUMBER, TOTAL NUMBER)",
          "CREATE PROCEDURE \"Close_Old_Sales\" (p_days NUMBER) IS\nBEGIN\n  NULL;\nEND;",
          "CREATE PROCEDURE CLOSE_OLD_SALES IS\nBEGIN\n  NULL;\nEND;",
          "CREATE VIEW \"Open Orders\" AS SELECT ID FROM ORDERS"});
  testsupport::TestMain main(db);

  // Modify shows the whole source; Create unchanged gives back the same procedure.
  selectRow(main, statements::ObjectKind::Procedures, "Close_Old_Sales");
  QString text, name;
  onProcedureEditor([&](TCreateProcedure& d) {
    text = d.JvHLEditor1->wholeText();
    name = d.Edit1->text();
    d.BitBtn1->click();
    if (d.isVisible()) d.BitBtn2->click();
  });
  modifyProcedure(main);
  EXPECT_EQ(s(text), " (p_days NUMBER) IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n");
  EXPECT_EQ(s(name), "\"Close_Old_Sales\"");
  EXPECT_EQ(s(main.command().commandText()),
            "CREATE OR REPLACE PROCEDURE \"Close_Old_Sales\"  (p_days NUMBER) IS\r\nBEGIN\r\n"
            "  NULL;\r\nEND;\r\n");
  EXPECT_EQ(rows(db, "SELECT OBJECT_NAME, STATUS FROM USER_OBJECTS WHERE OBJECT_TYPE = "
                     "'PROCEDURE' ORDER BY OBJECT_NAME"),
            (std::vector<std::string>{"CLOSE_OLD_SALES|VALID", "Close_Old_Sales|VALID"}));
  EXPECT_TRUE(prompts->calls.isEmpty());

  // Drop takes the procedure of that name, and only that one.
  selectRow(main, statements::ObjectKind::Procedures, "Close_Old_Sales");
  prompts->answers << QMessageBox::Yes;
  dropProcedure(main);
  EXPECT_EQ(s(main.command().commandText()), "Drop Procedure \"Close_Old_Sales\"");
  EXPECT_EQ(rows(db, "SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_TYPE = 'PROCEDURE'"),
            std::vector<std::string>{"CLOSE_OLD_SALES"});

  // Modify View source and Drop View.
  selectRow(main, statements::ObjectKind::Views, "Open Orders");
  QString viewName;
  onViewEditor([&](TCreateView& d) {
    viewName = d.Edit1->text();
    d.BitBtn1->click();
    if (d.isVisible()) d.BitBtn2->click();
  });
  modifyViewSource(main);
  EXPECT_EQ(s(viewName), "\"Open Orders\"");
  EXPECT_EQ(rows(db, "SELECT VIEW_NAME FROM USER_VIEWS"), std::vector<std::string>{"Open Orders"});
  selectRow(main, statements::ObjectKind::Views, "Open Orders");
  prompts->answers << QMessageBox::Yes;
  dropView(main);
  EXPECT_EQ(s(main.command().commandText()), "Drop View \"Open Orders\"");
  EXPECT_TRUE(rows(db, "SELECT VIEW_NAME FROM USER_VIEWS").empty());
  EXPECT_EQ(prompts->messages().size(), 2);  // the two drop questions, no error box
}

TEST_F(StoredCodeCommands, ModifyThenCreateUnchangedGivesBackTheSameProcedure) {
  // Procedures created outside the tool, with their names written in every way the first line
  // allows: the name and the rest of the line are read alike for quoted and unquoted names.
  struct Case {
    std::string create;     // the statement that made it
    QString listed;         // PROCEDURE_NAME in the list
    std::string firstLine;  // what the editor's first line holds
  };
  const Case cases[] = {
      {"CREATE PROCEDURE ADD_TIMESHEET (\n  p_hours NUMBER\n) IS\nBEGIN\n  NULL;\nEND;",
       "ADD_TIMESHEET", " ("},
      {"CREATE PROCEDURE add_timesheet(p_hours NUMBER) IS\nBEGIN\n  NULL;\nEND;",
       "ADD_TIMESHEET", "(p_hours NUMBER) IS"},
      {"create or replace procedure   Add_Timesheet   is\nbegin\n  null;\nend;",
       "ADD_TIMESHEET", "   is"},
      {"CREATE PROCEDURE /* hours */ add_timesheet /* kept */ (p NUMBER) IS\nBEGIN\n  NULL;\n"
       "END;",
       "ADD_TIMESHEET", " /* kept */ (p NUMBER) IS"},
      {"CREATE PROCEDURE scott.add_timesheet (p NUMBER) IS\nBEGIN\n  NULL;\nEND;",
       "ADD_TIMESHEET", " (p NUMBER) IS"},
      {"CREATE PROCEDURE \"SCOTT\" . \"ADD_TIMESHEET\" IS\nBEGIN\n  NULL;\nEND;",
       "ADD_TIMESHEET", " IS"},
      {"CREATE PROCEDURE \"ADD_TIMESHEET\"(p NUMBER) IS\nBEGIN\n  NULL;\nEND;",
       "ADD_TIMESHEET", "(p NUMBER) IS"},
  };
  // The stored lines without their line ends (the editor sends CR LF).
  auto lines = [](const testsupport::TempDatabase& db, const std::string& condition) {
    std::vector<std::string> out =
        rows(db, "SELECT LINE, TEXT FROM USER_SOURCE WHERE " + condition + " ORDER BY LINE");
    for (std::string& l : out)
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    return out;
  };
  for (const Case& c : cases) {
    testsupport::TempDatabase fresh;
    fresh.run({c.create});
    const std::vector<std::string> before = lines(fresh, "LINE > 1");
    testsupport::TestMain main(fresh);
    selectRow(main, statements::ObjectKind::Procedures, c.listed);
    QString firstLine, name;
    onProcedureEditor([&](TCreateProcedure& d) {
      firstLine = d.JvHLEditor1->text(0);
      name = d.Edit1->text();
      d.BitBtn1->click();
      if (d.isVisible()) d.BitBtn2->click();
    });
    modifyProcedure(main);
    EXPECT_EQ(s(firstLine), c.firstLine + "\r\n") << c.create;
    EXPECT_EQ(s(name), s(c.listed)) << c.create;
    EXPECT_TRUE(prompts->calls.isEmpty()) << c.create;
    prompts->calls.clear();
    prompts->answers.clear();
    // The same procedure, still valid, with the rest of its first line and its further lines.
    EXPECT_EQ(rows(fresh, "SELECT OBJECT_NAME, STATUS FROM USER_OBJECTS"),
              std::vector<std::string>{s(c.listed) + "|VALID"})
        << c.create;
    EXPECT_EQ(lines(fresh, "LINE = 1"),
              std::vector<std::string>{"1|PROCEDURE \"" + s(c.listed) + "\" " + c.firstLine})
        << c.create;
    EXPECT_EQ(lines(fresh, "LINE > 1"), before) << c.create;
  }
}

TEST_F(StoredCodeCommands, ModifyProcedureOfAnUnknownNameOpensWithOneEmptyLine) {
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Procedures);  // empty list: the name is ""
  QString text, name;
  onProcedureEditor([&](TCreateProcedure& d) {
    text = d.JvHLEditor1->wholeText();
    name = d.Edit1->text();
    d.BitBtn2->click();
  });
  modifyProcedure(main);
  EXPECT_EQ(s(text), "\r\n");
  EXPECT_EQ(s(name), "");
}

TEST_F(StoredCodeCommands, CreatedModifiedAndDroppedThroughTheWindows) {
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Procedures);
  onProcedureEditor([](TCreateProcedure& d) {
    d.Edit1->setText("bump");
    d.JvHLEditor1->setText("(n IN OUT NUMBER) IS\nBEGIN\n  n := n + 1;\nEND;");
    d.BitBtn1->click();
  });
  createProcedure(main);
  ASSERT_EQ(s(main.currentField("PROCEDURE_NAME")), "BUMP");

  // Load, edit, replace.
  QString loaded, edited;
  onProcedureEditor([&](TCreateProcedure& d) {
    loaded = d.JvHLEditor1->wholeText();
    d.JvHLEditor1->setText(" (n IN OUT NUMBER) IS\n  step CONSTANT NUMBER := 2; -- two\nBEGIN\n"
                           "  n := n + step;\nEND;");
    edited = d.JvHLEditor1->wholeText();
    d.BitBtn1->click();
  });
  modifyProcedure(main);
  EXPECT_EQ(s(loaded), " (n IN OUT NUMBER) IS\r\nBEGIN\r\n  n := n + 1;\r\nEND;\r\n");
  EXPECT_EQ(storedSource(db, "BUMP"), "PROCEDURE \"BUMP\" " + s(edited));
  EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM USER_SOURCE WHERE NAME = 'BUMP'"),
            std::vector<std::string>{"5"});

  // Drop: No keeps it, Yes drops it.
  prompts->answers << QMessageBox::No << QMessageBox::Yes;
  dropProcedure(main);
  EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM USER_SOURCE WHERE NAME = 'BUMP'"),
            std::vector<std::string>{"5"});
  const int refreshesBefore = main.refreshes;
  dropProcedure(main);
  EXPECT_EQ(s(main.command().commandText()), "Drop Procedure BUMP");
  EXPECT_EQ(main.refreshes, refreshesBefore + 1);
  EXPECT_TRUE(rows(db, "SELECT TEXT FROM USER_SOURCE").empty());
  ASSERT_EQ(prompts->calls.size(), 2);
  for (const auto& c : prompts->calls) {
    EXPECT_EQ(s(c.caption), "Drop");
    EXPECT_EQ(s(c.text), "Are you want to drop this Procedure ?");
    EXPECT_EQ(c.icon, widgets::Icon::None);
    EXPECT_EQ(c.buttons, QMessageBox::Yes | QMessageBox::No);
  }
}

TEST_F(StoredCodeCommands, AProcedureMadeAndChangedInTheEditorRuns) {
  db.run({"CREATE TABLE COUNTER (N NUMBER)", "INSERT INTO COUNTER VALUES (1)"});
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Procedures);
  onProcedureEditor([](TCreateProcedure& d) {
    d.Edit1->setText("bump_counter");
    d.JvHLEditor1->setText("(step IN NUMBER DEFAULT 1) IS\nBEGIN\n  UPDATE counter SET n = n + step;\nEND;");
    d.BitBtn1->click();
  });
  createProcedure(main);
  EXPECT_TRUE(prompts->calls.empty());
  EXPECT_EQ(s(main.currentField("STATUS")), "VALID");
  db.run({"BEGIN bump_counter; bump_counter(step => 5); END;"});
  EXPECT_EQ(rows(db, "SELECT N FROM COUNTER"), std::vector<std::string>{"7"});

  onProcedureEditor([](TCreateProcedure& d) {
    d.JvHLEditor1->setText("(step IN NUMBER DEFAULT 1) IS\nBEGIN\n  UPDATE counter SET n = n * step;\nEND;");
    d.BitBtn1->click();
  });
  modifyProcedure(main);
  db.run({"CALL bump_counter(3)"});
  EXPECT_EQ(rows(db, "SELECT N FROM COUNTER"), std::vector<std::string>{"21"});
}

TEST_F(StoredCodeCommands, DropProcedureAndDropViewWithNoSendNothing) {
  db.run({"CREATE PROCEDURE P1 IS BEGIN NULL; END;", "CREATE VIEW V1 AS SELECT 1 X FROM DUAL"});
  testsupport::TestMain main(db);
  selectRow(main, statements::ObjectKind::Procedures, "P1");
  prompts->answers << QMessageBox::No;
  dropProcedure(main);
  selectRow(main, statements::ObjectKind::Views, "V1");
  prompts->answers << QMessageBox::No;
  dropView(main);
  EXPECT_TRUE(main.command().commandText().isEmpty());
  EXPECT_EQ(main.refreshes, 0);
  EXPECT_EQ(rows(db, "SELECT OBJECT_NAME FROM USER_OBJECTS ORDER BY OBJECT_NAME"),
            (std::vector<std::string>{"P1", "V1"}));
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(s(prompts->calls[1].caption), "Drop");
  EXPECT_EQ(s(prompts->calls[1].text), "Are you want to drop this View ?");
  EXPECT_EQ(prompts->calls[1].buttons, QMessageBox::Yes | QMessageBox::No);
}

TEST_F(StoredCodeCommands, CompilationErrorIsShownAndTheListShowsStatus) {
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Procedures);
  onProcedureEditor([](TCreateProcedure& d) {
    d.Edit1->setText("broken");
    d.JvHLEditor1->setText("IS\nBEGIN\n  NULL;\n");  // no END
    d.BitBtn1->click();
    // The editor stays open for the text to be corrected.
    EXPECT_TRUE(d.isVisible());
    d.BitBtn2->click();
  });
  prompts->answers << QMessageBox::Ok;
  createProcedure(main);
  ASSERT_EQ(prompts->calls.size(), 1);
  // the engine's compiler lists what it found in USER_ERRORS, and the message shows it
  EXPECT_EQ(s(prompts->calls[0].text),
            "ORA-24344: success with compilation error\n"
            "\n"
            "Line 4, position 1: PLS-00103: Encountered the symbol \"end-of-file\" when expecting one "
            "of the following:\n\n   END");
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Warning);
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(s(main.currentField("PROCEDURE_NAME")), "BROKEN");
  EXPECT_EQ(s(main.currentField("STATUS")), "INVALID");
}

TEST_F(StoredCodeCommands, CreateViewWorkedExampleRefreshesTheList) {
  db.run({"CREATE TABLE ORDERS (ID NUMBER, TOTAL NUMBER, CLOSED NUMBER)",
          "INSERT INTO ORDERS VALUES (1, 10, 0)", "INSERT INTO ORDERS VALUES (2, 20, 1)"});
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Views);
  for (bool withColumns : {true, false}) {
    onViewEditor([withColumns](TCreateView& d) {
      d.Edit1->setText(withColumns ? "OPEN_ORDERS" : "OPEN_ORDERS2");
      if (withColumns) d.Edit2->setText("ID,TOTAL");
      d.JvHLEditor1->addLine("select id,total from orders where closed=0");
      d.BitBtn1->click();
    });
    createView(main);
  }
  EXPECT_EQ(s(main.command().commandText()),
            "Create or Replace View OPEN_ORDERS2  AS select id,total from orders where "
            "closed=0\r\n");
  EXPECT_EQ(main.refreshes, 2);
  EXPECT_EQ(main.objectList().recordCount(), 2);  // the new views are listed
  EXPECT_EQ(rows(db, "SELECT VIEW_NAME FROM USER_VIEWS ORDER BY VIEW_NAME"),
            (std::vector<std::string>{"OPEN_ORDERS", "OPEN_ORDERS2"}));
  EXPECT_EQ(rows(db, "SELECT ID, TOTAL FROM OPEN_ORDERS"), std::vector<std::string>{"1|10"});
}

TEST_F(StoredCodeCommands, CreateViewStatementForms) {
  struct Case {
    const char* what;
    bool create;
    QString name, columns, query, expected;
    bool refused;  // the database refuses what was typed (here: no table ORDERS)
  };
  const Case cases[] = {
      {"with column list", true, "OPEN_ORDERS", "ID,TOTAL",
       "select id,total from orders where closed=0",
       "Create or Replace View OPEN_ORDERS(ID,TOTAL) AS select id,total from orders where "
       "closed=0\r\n",
       true},
      {"blanks-only column list", true, "v_blank", "   ", "select 1 from dual",
       "Create or Replace View v_blank(   ) AS select 1 from dual\r\n", true},
      {"empty query", true, "v_empty", "", "", "Create or Replace View v_empty  AS ", true},
      {"empty name", true, "", "ID", "select 1 from dual", "", false},
      {"exit with a name typed", false, "v_exit", "", "select 1 from dual", "", false},
  };
  for (const Case& c : cases) {
    testsupport::TempDatabase fresh;
    testsupport::TestMain main(fresh);
    bool stayedOpen = false;
    onViewEditor([&c, &stayedOpen](TCreateView& d) {
      d.Edit1->setText(c.name);
      d.Edit2->setText(c.columns);
      if (!c.query.isEmpty()) d.JvHLEditor1->addLine(c.query);
      (c.create ? d.BitBtn1 : d.BitBtn2)->click();
      // A refused statement leaves the editor open; the statement was sent as built.
      stayedOpen = d.isVisible();
      if (stayedOpen) d.BitBtn2->click();
    });
    prompts->answers << QMessageBox::Ok;
    createView(main);
    EXPECT_EQ(s(main.command().commandText()), s(c.expected)) << c.what;
    EXPECT_EQ(stayedOpen, c.refused) << c.what;
    EXPECT_EQ(prompts->messages().size(), c.refused ? 1 : 0) << c.what;
    EXPECT_EQ(main.refreshes, 0) << c.what;
    prompts->calls.clear();
    prompts->answers.clear();
  }
}

TEST_F(StoredCodeCommands, DropViewWithYes) {
  db.run({"CREATE VIEW V1 AS SELECT 1 X FROM DUAL", "CREATE VIEW V2 AS SELECT 2 X FROM DUAL"});
  testsupport::TestMain main(db);
  selectRow(main, statements::ObjectKind::Views, "V1");
  prompts->answers << QMessageBox::Yes;
  dropView(main);
  EXPECT_EQ(s(main.command().commandText()), "Drop View V1");
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(s(main.currentField("VIEW_NAME")), "V2");
}

TEST_F(StoredCodeCommands, ModifyViewSourceLoadsAndReplacesTheView) {
  db.run({"CREATE TABLE ORDERS (ID NUMBER, TOTAL NUMBER, CLOSED NUMBER)",
          "INSERT INTO ORDERS VALUES (1, 10, 0)", "INSERT INTO ORDERS VALUES (2, 20, 1)",
          "CREATE VIEW OPEN_ORDERS AS select id,total from orders where closed=0"});
  testsupport::TestMain main(db);
  selectRow(main, statements::ObjectKind::Views, "OPEN_ORDERS");
  QString name, query;
  onViewEditor([&](TCreateView& d) {
    name = d.Edit1->text();
    query = d.JvHLEditor1->wholeText();
    d.JvHLEditor1->setText("select id,total\nfrom orders");
    d.BitBtn1->click();
  });
  modifyViewSource(main);
  EXPECT_EQ(s(name), "OPEN_ORDERS");
  EXPECT_EQ(s(query), "select id,total from orders where closed=0\r\n");
  EXPECT_EQ(s(main.command().commandText()),
            "Create or Replace View OPEN_ORDERS  AS select id,total\r\nfrom orders\r\n");
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM OPEN_ORDERS"), std::vector<std::string>{"2"});

  // "&Exit" sends nothing.
  onViewEditor([](TCreateView& d) { d.BitBtn2->click(); });
  modifyViewSource(main);
  EXPECT_EQ(main.refreshes, 1);
}

// --- The editors stay open after a refused statement ------------------------------------------

TEST_F(StoredCodeCommands, ARefusedProcedureStatementKeepsTheEditorOpenWithItsText) {
  struct Case {
    const char* what;
    void (*command)(widgets::MainWindowApi&);
  };
  const Case cases[] = {{"Create Procedure", createProcedure},
                        {"Modify Procedure", modifyProcedure}};
  for (const Case& c : cases) {
    testsupport::TempDatabase fresh;
    fresh.run({"CREATE TABLE ORDERS (ID NUMBER)",
               "CREATE PROCEDURE P1 (n NUMBER) IS\nBEGIN\n  NULL;\nEND;"});
    testsupport::TestMain main(fresh);
    selectRow(main, statements::ObjectKind::Procedures, "P1");
    const QString body = " (n IN OUT NUMBER) IS\r\nBEGIN\r\n  n := 1;\r\nEND;\r\n";
    bool openAfterRefusal = false, openAfterSuccess = true;
    QString keptName, keptText;
    QWidget* editor = nullptr;
    onProcedureEditor([&](TCreateProcedure& d) {
      editor = &d;
      d.Edit1->setText("orders");  // the name of a table: the database refuses it
      d.JvHLEditor1->setText(body);
      prompts->answers << QMessageBox::Ok;
      d.BitBtn1->click();
      openAfterRefusal = d.isVisible();
      keptName = d.Edit1->text();
      keptText = d.JvHLEditor1->wholeText();
      // Corrected, it goes through and the editor closes.
      d.Edit1->setText("orders_proc");
      d.BitBtn1->click();
      openAfterSuccess = d.isVisible();
      if (openAfterSuccess) d.BitBtn2->click();
    });
    c.command(main);
    EXPECT_TRUE(openAfterRefusal) << c.what;
    EXPECT_EQ(s(keptName), "orders") << c.what;
    EXPECT_EQ(s(keptText), s(body)) << c.what;
    ASSERT_EQ(prompts->calls.size(), 1) << c.what;
    EXPECT_TRUE(prompts->calls[0].text.startsWith("ORA-00955")) << s(prompts->calls[0].text);
    EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error) << c.what;
    EXPECT_EQ(prompts->calls[0].parent, editor) << c.what;  // the box shows over the editor
    EXPECT_FALSE(openAfterSuccess) << c.what;
    EXPECT_EQ(s(main.command().commandText()),
              "CREATE OR REPLACE PROCEDURE \"ORDERS_PROC\" " + s(body))
        << c.what;
    EXPECT_EQ(storedSource(fresh, "ORDERS_PROC"), "PROCEDURE \"ORDERS_PROC\" " + s(body))
        << c.what;
    EXPECT_EQ(main.refreshes, 1) << c.what;
    prompts->calls.clear();
  }
}

TEST_F(StoredCodeCommands, ARefusedViewStatementKeepsTheEditorOpenWithItsText) {
  struct Case {
    const char* what;
    void (*command)(widgets::MainWindowApi&);
  };
  const Case cases[] = {{"Create View", createView}, {"Modify View source", modifyViewSource}};
  for (const Case& c : cases) {
    testsupport::TempDatabase fresh;
    fresh.run({"CREATE TABLE ORDERS (ID NUMBER, TOTAL NUMBER)",
               "CREATE VIEW OPEN_ORDERS AS select id from orders"});
    testsupport::TestMain main(fresh);
    selectRow(main, statements::ObjectKind::Views, "OPEN_ORDERS");
    bool openAfterRefusal = false, openAfterSuccess = true;
    QString keptName, keptColumns, keptQuery;
    QWidget* editor = nullptr;
    onViewEditor([&](TCreateView& d) {
      editor = &d;
      d.Edit1->setText("OPEN_ORDERS");
      d.Edit2->setText("NO,SUM");
      d.JvHLEditor1->setText("select id,total from order_lines");  // no such table
      prompts->answers << QMessageBox::Ok;
      d.BitBtn1->click();
      openAfterRefusal = d.isVisible();
      keptName = d.Edit1->text();
      keptColumns = d.Edit2->text();
      keptQuery = d.JvHLEditor1->wholeText();
      d.JvHLEditor1->setText("select id,total from orders");
      d.BitBtn1->click();
      openAfterSuccess = d.isVisible();
      if (openAfterSuccess) d.BitBtn2->click();
    });
    c.command(main);
    EXPECT_TRUE(openAfterRefusal) << c.what;
    EXPECT_EQ(s(keptName), "OPEN_ORDERS") << c.what;
    EXPECT_EQ(s(keptColumns), "NO,SUM") << c.what;
    EXPECT_EQ(s(keptQuery), "select id,total from order_lines\r\n") << c.what;
    ASSERT_EQ(prompts->calls.size(), 1) << c.what;
    EXPECT_TRUE(prompts->calls[0].text.startsWith("ORA-00942")) << s(prompts->calls[0].text);
    EXPECT_EQ(prompts->calls[0].parent, editor) << c.what;
    EXPECT_FALSE(openAfterSuccess) << c.what;
    EXPECT_EQ(s(main.command().commandText()),
              "Create or Replace View OPEN_ORDERS(NO,SUM) AS select id,total from orders\r\n")
        << c.what;
    EXPECT_EQ(rows(fresh, "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = "
                          "'OPEN_ORDERS' ORDER BY COLUMN_ID"),
              (std::vector<std::string>{"NO", "SUM"}))
        << c.what;
    EXPECT_EQ(main.refreshes, 1) << c.what;
    prompts->calls.clear();
  }
}

TEST_F(StoredCodeCommands, CreateViewRefreshesTheListKeepingPosition) {
  db.run({"CREATE VIEW V1 AS SELECT 1 X FROM DUAL", "CREATE VIEW V3 AS SELECT 3 X FROM DUAL"});
  testsupport::TestMain main(db);
  selectRow(main, statements::ObjectKind::Views, "V3");  // the second row
  onViewEditor([](TCreateView& d) {
    d.Edit1->setText("V2");
    d.JvHLEditor1->addLine("SELECT 2 X FROM DUAL");
    d.BitBtn1->click();
  });
  createView(main);
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(main.objectList().recordCount(), 3);  // the new view is listed
  EXPECT_EQ(s(main.currentField("VIEW_NAME")), "V2");  // still the second row

  // "&Exit" sends nothing and the list is not re-read.
  onViewEditor([](TCreateView& d) { d.BitBtn2->click(); });
  createView(main);
  EXPECT_EQ(main.refreshes, 1);
}

// --- Compilation errors ------------------------------------------------------------------------

TEST_F(StoredCodeCommands, CompilationErrorsFromUserErrorsAreShownWithTheWarning) {
  // USER_ERRORS as the provider returns it: a table of that name in the user's own schema comes
  // before the dictionary's view, as in Oracle, so the rows here are the ones the message lists.
  db.run({"CREATE TABLE USER_ERRORS (NAME VARCHAR2(128), TYPE VARCHAR2(12), SEQUENCE NUMBER, "
          "LINE NUMBER, POSITION NUMBER, TEXT VARCHAR2(4000))",
          "INSERT INTO USER_ERRORS VALUES ('BROKEN', 'PROCEDURE', 2, 4, 1, 'PLS-00103: "
          "Encountered the symbol \"end-of-file\" when expecting one of the following: end')",
          "INSERT INTO USER_ERRORS VALUES ('BROKEN', 'PROCEDURE', 1, 3, 7, 'PLS-00201: "
          "identifier ''NOPE'' must be declared')",
          "INSERT INTO USER_ERRORS VALUES ('OTHER', 'PROCEDURE', 1, 1, 1, 'not this one')",
          "INSERT INTO USER_ERRORS VALUES ('BROKEN', 'FUNCTION', 1, 1, 1, 'nor this one')"});
  testsupport::TestMain main(db);
  main.readList(statements::ObjectKind::Procedures);
  QWidget* editor = nullptr;
  onProcedureEditor([&](TCreateProcedure& d) {
    editor = &d;
    d.Edit1->setText("broken");
    d.JvHLEditor1->setText("IS\nBEGIN\n  nope;\n");  // no END
    d.BitBtn1->click();
    d.BitBtn2->click();
  });
  prompts->answers << QMessageBox::Ok;
  createProcedure(main);
  ASSERT_EQ(prompts->calls.size(), 1);
  EXPECT_EQ(s(prompts->calls[0].caption), "Create Procedure");
  EXPECT_EQ(s(prompts->calls[0].text),
            "ORA-24344: success with compilation error\n"
            "\n"
            "Line 3, position 7: PLS-00201: identifier 'NOPE' must be declared\n"
            "Line 4, position 1: PLS-00103: Encountered the symbol \"end-of-file\" when "
            "expecting one of the following: end");
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Warning);
  EXPECT_EQ(prompts->calls[0].parent, editor);
}

TEST_F(StoredCodeCommands, CompilationWarningAloneWhenUserErrorsHasNoRowsOrCannotBeRead) {
  // Whether or not the engine serves USER_ERRORS yet, a name it has no rows for, and a
  // USER_ERRORS that cannot be read, leave the warning as the provider gave it.
  for (bool unreadable : {false, true}) {
    testsupport::TempDatabase fresh;
    if (unreadable) fresh.run({"CREATE TABLE USER_ERRORS (X NUMBER)"});
    testsupport::TestMain main(fresh);
    main.readList(statements::ObjectKind::Procedures);
    onProcedureEditor([](TCreateProcedure& d) {
      d.Edit1->setText("broken");
      d.JvHLEditor1->setText("IS\nBEGIN\n  NULL;\n");
      d.BitBtn1->click();
      d.BitBtn2->click();
    });
    prompts->answers << QMessageBox::Ok;
    createProcedure(main);
    ASSERT_EQ(prompts->calls.size(), 1) << unreadable;
    const QString text = prompts->calls[0].text;
    EXPECT_TRUE(text.startsWith("ORA-24344: success with compilation error")) << s(text);
    if (unreadable) {
      EXPECT_EQ(s(text), "ORA-24344: success with compilation error");
    }
    prompts->calls.clear();
  }
}

TEST_F(StoredCodeCommands, ModifyViewSourceLoadsTheColumnListWhenTheViewHasOne) {
  struct Case {
    std::string create;
    std::string columnList;  // what "View Alliase" shows
    std::vector<std::string> columns;
  };
  const Case cases[] = {
      {"CREATE VIEW V (NO, \"Sum\") AS select id, total from orders", "NO,\"Sum\"",
       {"NO", "Sum"}},
      {"CREATE VIEW V (DOUBLED) AS select total*2 from orders", "DOUBLED", {"DOUBLED"}},
      // No column list: the query names its columns itself.
      {"CREATE VIEW V AS select id, total from orders", "", {"ID", "TOTAL"}},
      {"CREATE VIEW V AS select id, total*2 doubled from orders", "", {"ID", "DOUBLED"}},
  };
  for (const Case& c : cases) {
    testsupport::TempDatabase fresh;
    fresh.run({"CREATE TABLE ORDERS (ID NUMBER, TOTAL NUMBER)", c.create});
    testsupport::TestMain main(fresh);
    selectRow(main, statements::ObjectKind::Views, "V");
    QString columnList;
    onViewEditor([&](TCreateView& d) {
      columnList = d.Edit2->text();
      d.BitBtn1->click();
      if (d.isVisible()) d.BitBtn2->click();
    });
    modifyViewSource(main);
    EXPECT_EQ(s(columnList), c.columnList) << c.create;
    // Saved unchanged, the view keeps its columns.
    EXPECT_TRUE(prompts->calls.isEmpty()) << c.create;
    prompts->calls.clear();
    prompts->answers.clear();
    EXPECT_EQ(rows(fresh, "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'V' "
                          "ORDER BY COLUMN_ID"),
              c.columns)
        << c.create;
    EXPECT_EQ(main.refreshes, 1) << c.create;
  }
}
