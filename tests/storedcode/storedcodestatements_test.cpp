// Whole statement texts of the procedure and view editors.
#include <gtest/gtest.h>

#include <QString>

#include "statements/quoting.h"
#include "storedcode/storedcodestatements.h"

using namespace storedcode;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

}  // namespace

TEST(ProcedureStatement, UpperCasesOnlyAtoZAndQuotesTheName) {
  struct Case {
    QString name, source, expected;
  };
  const Case cases[] = {
      {"add_order", " (p_id NUMBER) IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n",
       "CREATE OR REPLACE PROCEDURE \"ADD_ORDER\"  (p_id NUMBER) IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n"},
      // An empty name gives an empty pair of double quotes.
      {"", "IS BEGIN NULL; END;\r\n",
       "CREATE OR REPLACE PROCEDURE \"\" IS BEGIN NULL; END;\r\n"},
      // Letters outside a to z keep their case.
      {QString::fromUtf8("caf\xc3\xa9_\xc3\xa4x1"), "IS\r\n",
       QString::fromUtf8("CREATE OR REPLACE PROCEDURE \"CAF\xc3\xa9_\xc3\xa4X1\" IS\r\n")},
      // The source goes in whole; one empty line is a line end.
      {"P", "\r\n", "CREATE OR REPLACE PROCEDURE \"P\" \r\n"},
      {"Mixed_Case9", "x", "CREATE OR REPLACE PROCEDURE \"MIXED_CASE9\" x"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(procedureStatement({c.name, c.source})), s(c.expected));
}

TEST(ProcedureStatement, ANameInDoubleQuotesGoesInAsItIs) {
  EXPECT_EQ(s(procedureStatement({"\"Close_Old_Sales\"", " IS\r\n"})),
            "CREATE OR REPLACE PROCEDURE \"Close_Old_Sales\"  IS\r\n");
  EXPECT_EQ(s(procedureObjectName("\"Close_Old_Sales\"")), "Close_Old_Sales");
  EXPECT_EQ(s(procedureObjectName("add_order")), "ADD_ORDER");
  EXPECT_EQ(s(dropProcedureStatement("Close_Old_Sales")), "Drop Procedure \"Close_Old_Sales\"");
  EXPECT_EQ(s(dropViewStatement("Open Orders")), "Drop View \"Open Orders\"");
}

TEST(ProcedureStatement, UpperAtoZ) {
  EXPECT_EQ(s(statements::upperAtoZ("abc_XYZ-09 z{`")), "ABC_XYZ-09 Z{`");
  EXPECT_EQ(s(statements::upperAtoZ(QString::fromUtf8("\xc3\xbc\xc3\x9f"))), "\xc3\xbc\xc3\x9f");
}

TEST(ModifyProcedure, ReadsFirstLineUnderListedNameAndTheRestUpperCasedInLineOrder) {
  EXPECT_EQ(s(procedureFirstLineQuery("add_Order")),
            "SELECT TEXT FROM USER_SOURCE  WHERE TYPE = 'PROCEDURE' AND NAME = 'add_Order' "
            "AND LINE = 1");
  EXPECT_EQ(s(procedureFurtherLinesQuery(statements::upperAtoZ("add_Order"))),
            "SELECT TEXT FROM USER_SOURCE  WHERE TYPE = 'PROCEDURE' AND NAME = 'ADD_ORDER' "
            "AND LINE > 1 ORDER BY LINE");
  // An inner quote is doubled.
  EXPECT_EQ(s(procedureFirstLineQuery("O'HARA")),
            "SELECT TEXT FROM USER_SOURCE  WHERE TYPE = 'PROCEDURE' AND NAME = 'O''HARA' "
            "AND LINE = 1");
}

TEST(ModifyProcedure, TwoCutsThroughTheSecondDoubleQuote) {
  struct Case {
    QString line, expected;
  };
  const Case cases[] = {
      {"PROCEDURE \"ADD_ORDER\" (p_id NUMBER) IS\n", " (p_id NUMBER) IS\n"},
      {"PROCEDURE \"P\"", ""},
      // No double quote: the line is kept whole.
      {"PROCEDURE plain_proc IS", "PROCEDURE plain_proc IS"},
      // One double quote: only the first cut removes something.
      {"PROCEDURE \"BROKEN IS", "BROKEN IS"},
      {"PROCEDURE \"P\" (a VARCHAR2 := '\"x\"') IS", " (a VARCHAR2 := '\"x\"') IS"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(s(cutOpeningWordAndName(c.line)), s(c.expected));
}

TEST(ModifyProcedure, TextAfterTheNameForQuotedAndUnquotedNames) {
  struct Case {
    QString line, expected;
  };
  const Case cases[] = {
      // The worked example.
      {"PROCEDURE \"ADD_ORDER\" (p_id NUMBER) IS\n", " (p_id NUMBER) IS\n"},
      {"PROCEDURE ADD_TIMESHEET (\n", " (\n"},
      {"procedure add_timesheet(p NUMBER) IS", "(p NUMBER) IS"},
      {"  Procedure\tAdd$Time#1   is", "   is"},
      {"PROCEDURE /* a */ /* b */ ADD_TIMESHEET /* kept */ IS", " /* kept */ IS"},
      {"/* lead */ PROCEDURE P", ""},
      {"PROCEDURE scott . add_timesheet (p NUMBER)", " (p NUMBER)"},
      {"PROCEDURE \"SCOTT\".\"Close_Old_Sales\" IS", " IS"},
      {"PROCEDURE \"Close Old Sales\"(a VARCHAR2 := '\"x\"') IS", "(a VARCHAR2 := '\"x\"') IS"},
      {"PROCEDURE P -- the rest is a comment", " -- the rest is a comment"},
      // Not of that form: cut twice through the first double quote, as before.
      {"PROCEDURE \"BROKEN IS", "BROKEN IS"},
      {"PROCEDURES X IS", "PROCEDURES X IS"},
      {"PROCEDURE -- the name is on the next line", "PROCEDURE -- the name is on the next line"},
      {"PROCEDURE /* open comment", "PROCEDURE /* open comment"},
      {"PROCEDURE scott.", "PROCEDURE scott."},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s(textAfterProcedureName(c.line)), s(c.expected)) << s(c.line);
}

TEST(ModifyProcedure, StoredLineLosesItsLineEndOnly) {
  EXPECT_EQ(s(withoutLineEnd("BEGIN\r\n")), "BEGIN");
  EXPECT_EQ(s(withoutLineEnd("BEGIN\n")), "BEGIN");
  EXPECT_EQ(s(withoutLineEnd("END;")), "END;");
  EXPECT_EQ(s(withoutLineEnd("a\r\n\n")), "a\r\n");
  EXPECT_EQ(s(withoutLineEnd("  x  \r")), "  x  \r");
  EXPECT_EQ(s(withoutLineEnd("\n")), "");
}

TEST(ViewStatement, TheTwoFormsLetterForLetter) {
  const QString query = "select id,total from orders where closed=0\r\n";
  EXPECT_EQ(s(viewStatement({"OPEN_ORDERS", "ID,TOTAL", query})),
            "Create or Replace View OPEN_ORDERS(ID,TOTAL) AS select id,total from orders "
            "where closed=0\r\n");
  EXPECT_EQ(s(viewStatement({"OPEN_ORDERS", "", query})),
            "Create or Replace View OPEN_ORDERS  AS select id,total from orders where closed=0\r\n");
  // A column list of blanks only is not empty.
  EXPECT_EQ(s(viewStatement({"V", "   ", "select 1 from dual\r\n"})),
            "Create or Replace View V(   ) AS select 1 from dual\r\n");
  // Name and query go in as held: no quoting, no change of case.
  EXPECT_EQ(s(viewStatement({"open_orders", "", ""})), "Create or Replace View open_orders  AS ");
}

TEST(DropStatements, NameUnquoted) {
  EXPECT_EQ(s(dropProcedureStatement("ADD_ORDER")), "Drop Procedure ADD_ORDER");
  EXPECT_EQ(s(dropViewStatement("OPEN_ORDERS")), "Drop View OPEN_ORDERS");
  EXPECT_EQ(s(viewSourceQuery("it's")),
            "Select TEXT from User_Views Where VIEW_NAME = 'it''s'");
}

TEST(CompilationErrors, QueryAndMessage) {
  EXPECT_EQ(s(compilationErrorsQuery("O'HARA", "PROCEDURE")),
            "Select LINE, POSITION, TEXT from User_Errors Where NAME = 'O''HARA' And TYPE = "
            "'PROCEDURE' Order By SEQUENCE");
  const QString warning = "ORA-24344: success with compilation error";
  EXPECT_EQ(s(compilationErrorMessage(warning, {})), s(warning));
  EXPECT_EQ(s(compilationErrorMessage(warning, {{"3", "7", "PLS-00201: a\n"},
                                                {"10", "1", "PLS-00103: b"}})),
            "ORA-24344: success with compilation error\n\nLine 3, position 7: PLS-00201: a\n"
            "Line 10, position 1: PLS-00103: b");
}
