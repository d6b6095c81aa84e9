// The Create Table and Drop Table statements, and the extension rule of script file saving.
#include <gtest/gtest.h>

#include "tables/createtablestatement.h"
#include "widgets/scriptfile.h"

using namespace tables;

namespace {
std::string s(const QString& q) { return q.toStdString(); }
}  // namespace

TEST(CreateTableStatement, WorkedExample) {
  const QList<CreateTableRow> rows = {{"ID", "NUMBER", "10", "", "NOT NULL", "Primary Key"},
                                      {"NAME", "VARCHAR2", "40", "", "", ""}};
  EXPECT_EQ(s(createTableStatement({"ORDERS", rows})),
            "Create table  ORDERS( ID NUMBER(10,0) NOT NULL ,NAME VARCHAR2(40) NULL  ,Constraint "
            "PK_ORDERS Primary Key ( ID))");
}

TEST(CreateTableStatement, TypesSizesAndScales) {
  const QList<CreateTableRow> rows = {
      {"A", "NUMBER", "8", "2", "NULL", ""},        // scale as typed
      {"B", "FLOAT", "126", "", "", ""},            // empty scale: 0
      {"C", "VARCHAR2", "30", "5", "", ""},         // the scale of a text type is ignored
      {"D", "DATE", "7", "3", "", ""},              // a DATE ignores both
      {"E", "NVARCHAR2", "10", "", "", ""},
      {"F", "CHAR", "", "", "", ""},                // a missing size is sent as it is
      {"G", "CLOB", "", "", "NOT NULL", ""},
      {"H", "number", "5", "", "", ""},             // types compare with their letter case
      {"I", "", "", "", "", ""}};
  EXPECT_EQ(s(createTableStatement({"T", rows})),
            "Create table  T( A NUMBER(8,2) NULL ,B FLOAT(126,0) NULL ,C VARCHAR2(30) NULL ,D "
            "DATE NULL ,E NVARCHAR2(10) NULL ,F CHAR() NULL ,G CLOB NOT NULL ,H number NULL ,I  "
            "NULL )");
}

TEST(CreateTableStatement, NullEntries) {
  // Empty and "NULL" give NULL; "NOT NULL" and the null list's blank entry give NOT NULL.
  const QList<CreateTableRow> rows = {{"A", "DATE", "", "", "", ""},
                                      {"B", "DATE", "", "", "NULL", ""},
                                      {"C", "DATE", "", "", "NOT NULL", ""},
                                      {"D", "DATE", "", "", QString(14, ' '), ""},
                                      {"E", "DATE", "", "", "null", ""}};
  EXPECT_EQ(s(createTableStatement({"T", rows})),
            "Create table  T( A DATE NULL ,B DATE NULL ,C DATE NOT NULL ,D DATE NOT NULL ,E "
            "DATE NOT NULL )");
}

TEST(CreateTableStatement, TwoKeyColumnsInRowOrder) {
  const QList<CreateTableRow> rows = {{"ORDER_ID", "NUMBER", "10", "", "NOT NULL", "Primary Key"},
                                      {"NOTE", "VARCHAR2", "40", "", "", QString(16, ' ')},
                                      {"LINE_NO", "NUMBER", "4", "", "NOT NULL", "Primary Key"}};
  EXPECT_EQ(s(createTableStatement({"ORDER_LINE", rows})),
            "Create table  ORDER_LINE( ORDER_ID NUMBER(10,0) NOT NULL ,NOTE VARCHAR2(40) NULL "
            ",LINE_NO NUMBER(4,0) NOT NULL  ,Constraint PK_ORDER_LINE Primary Key ( "
            "ORDER_ID,LINE_NO))");
}

TEST(CreateTableStatement, NoKeyColumnLeavesTheClauseOut) {
  const QList<CreateTableRow> rows = {{"ID", "NUMBER", "10", "", "NOT NULL", ""},
                                      {"NAME", "VARCHAR2", "40", "", "", "primary key"}};
  EXPECT_EQ(s(createTableStatement({"NOTES", rows})),
            "Create table  NOTES( ID NUMBER(10,0) NOT NULL ,NAME VARCHAR2(40) NULL )");
}

TEST(CreateTableStatement, GapInTheGrid) {
  // Names in rows 1, 2 and 4: N is 3, so rows 1 to 3 are used and row 3 adds an empty name.
  QList<CreateTableRow> grid(255);
  grid[0] = {"A", "NUMBER", "5", "", "", ""};
  grid[1] = {"B", "DATE", "", "", "", ""};
  grid[3] = {"D", "DATE", "", "", "", ""};
  const int n = namedRowCount(grid);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s(createTableStatement({"T", grid.mid(0, n)})),
            "Create table  T( A NUMBER(5,0) NULL ,B DATE NULL ,  NULL )");
}

TEST(CreateTableStatement, TableNameSentUnchanged) {
  EXPECT_EQ(s(createTableStatement({"my table", {{"A", "DATE", "", "", "", ""}}})),
            "Create table  my table( A DATE NULL )");
}

TEST(DropTableStatement, PlainAndQuotedNames) {
  EXPECT_EQ(s(dropTableStatement("ORDERS")), "Drop Table ORDERS");
  EXPECT_EQ(s(dropTableStatement("ORDER_LINE$2#")), "Drop Table ORDER_LINE$2#");
  // A name that is not a plain name can only name its own table.
  EXPECT_EQ(s(dropTableStatement("Mixed")), "Drop Table \"Mixed\"");
  EXPECT_EQ(s(dropTableStatement("X CASCADE CONSTRAINTS")),
            "Drop Table \"X CASCADE CONSTRAINTS\"");
  EXPECT_EQ(s(dropTableStatement("O'HARA")), "Drop Table \"O'HARA\"");
}

TEST(ExtensionRule, NamesAndFilters) {
  struct Case {
    const char* chosen;
    int filter;
    const char* written;
  };
  const Case cases[] = {
      {"scripts", 1, "scripts.Sql"},
      {"scripts", 2, "scripts.Txt"},
      {"scripts", 3, "scripts"},
      {"scripts.txt", 1, "scripts.txt"},
      {"scripts.txt", 3, "scripts.txt"},
      {"scripts.sql", 2, "scripts.sql"},
      {"scripts.", 1, "scripts."},  // a name ending in "." has an extension
      {"a.b\\scripts", 1, "a.b\\scripts.Sql"},
      {"a.b\\scripts", 2, "a.b\\scripts.Txt"},
      {"/home/u/a.b/scripts", 1, "/home/u/a.b/scripts.Sql"},
      {"/home/u/a.b/scripts", 3, "/home/u/a.b/scripts"},
      {"/home/u/a.b/scripts.bak", 2, "/home/u/a.b/scripts.bak"},
      {"c:scripts", 2, "c:scripts.Txt"},
      {"x.y:scripts", 1, "x.y:scripts.Sql"},
      {"/tmp/.hidden", 1, "/tmp/.hidden"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s(widgets::fileNameForFilter(c.chosen, c.filter)), c.written)
        << c.chosen << " filter " << c.filter;
}
