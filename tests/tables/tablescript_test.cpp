// The table script's statements and texts, built from rows without a database.
#include <gtest/gtest.h>

#include "statements/columnlisting.h"
#include "tables/tablescript.h"

using namespace tables;

namespace {

ScriptColumn col(const QString& name, const QString& type, const QString& length,
                 const QString& scale, bool nullable, const QString& precision = QString(),
                 const QString& charLength = QString()) {
  ScriptColumn c;
  c.name = name;
  c.dataType = type;
  c.length = length;
  c.scale = scale;
  c.nullable = nullable;
  // NVL(precision, length): where the test gives no precision, LENGTH is the precision for
  // NUMBER columns with one.
  c.precision = precision;
  c.charLength = charLength;
  return c;
}

std::string s(const QString& q) { return q.toStdString(); }

}  // namespace

TEST(ColumnListing, StatementLetterForLetter) {
  EXPECT_EQ(
      s(statements::columnListingStatement("ORDERS", "SCOTT")),
      "SELECT  tab.column_id                            column_id  ,tab.COLUMN_NAME          "
      "               Column_name  ,tab.DATA_TYPE                           Data_type  "
      ",NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length  ,lower(tab.DATA_SCALE)              "
      "     Data_Scale  ,tab.NULLABLE                            nullable  FROM     "
      "all_tab_columns tab  ,all_tables      all_tabs  WHERE   tab.table_name = "
      "all_tabs.table_name  AND tab.TABLE_NAME = 'ORDERS' AND tab.OWNER  = 'SCOTT' AND "
      "all_tabs.OWNER = 'SCOTT'");
}

TEST(ColumnListing, QuotesDoubledAndOrderedVariant) {
  const QString sql = statements::columnListingStatement("O'HARA", "A'B");
  EXPECT_TRUE(sql.endsWith(
      "AND tab.TABLE_NAME = 'O''HARA' AND tab.OWNER  = 'A''B' AND all_tabs.OWNER = 'A''B'"));
  EXPECT_EQ(statements::orderedColumnListingStatement("T", "U"),
            statements::columnListingStatement("T", "U") + " Order By tab.column_id");
}

TEST(TableScriptQueries, WholeTexts) {
  EXPECT_EQ(s(primaryKeyColumnQuery("ORDER_LINE")),
            "SELECT user_constraints.INDEX_NAME,COLUMN_NAME,CONSTRAINT_NAME FROM  "
            "user_constraints INNER JOIN USER_IND_COLUMNS  ON user_constraints.INDEX_NAME = "
            "USER_IND_COLUMNS.INDEX_NAME  WHERE CONSTRAINT_TYPE = 'P' AND "
            "user_constraints.TABLE_NAME = 'ORDER_LINE' Order By "
            "USER_IND_COLUMNS.COLUMN_POSITION");
  EXPECT_EQ(s(foreignKeyColumnQuery("ORDER_LINE")),
            "SELECT user_constraints.INDEX_NAME,COLUMN_NAME,user_constraints.R_CONSTRAINT_NAME,"
            "user_constraints.CONSTRAINT_NAME FROM  user_constraints INNER JOIN "
            "USER_CONS_COLUMNS  ON user_constraints.CONSTRAINT_NAME = "
            "USER_CONS_COLUMNS.CONSTRAINT_NAME  WHERE CONSTRAINT_TYPE = 'R' AND "
            "user_constraints.TABLE_NAME = 'ORDER_LINE' Order By "
            "user_constraints.CONSTRAINT_NAME,USER_CONS_COLUMNS.POSITION");
  EXPECT_EQ(s(referencedColumnQuery("PK_ORDERS")),
            "SELECT * FROM USER_CONS_COLUMNS Where  CONSTRAINT_NAME = 'PK_ORDERS' Order By "
            "POSITION");
  EXPECT_EQ(s(scriptColumnQuery("ORDERS", "SCOTT")),
            "SELECT  tab.column_id                            column_id  ,tab.COLUMN_NAME      "
            "                   Column_name  ,tab.DATA_TYPE                           Data_type  "
            ",NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length  ,lower(tab.DATA_SCALE)          "
            "         Data_Scale  ,tab.NULLABLE                            nullable  "
            ",tab.DATA_PRECISION                      Data_Precision  ,tab.CHAR_LENGTH        "
            "                 Char_Length  FROM     all_tab_columns tab  ,all_tables      "
            "all_tabs  WHERE   tab.table_name = all_tabs.table_name  AND tab.TABLE_NAME = "
            "'ORDERS' AND tab.OWNER  = 'SCOTT' AND all_tabs.OWNER = 'SCOTT' Order By "
            "tab.column_id");
  EXPECT_EQ(s(tableFilter("ORDERS")), "TABLE_NAME = 'ORDERS'");
}

TEST(TableScriptQueries, QuoteInTableNameDoubledEverywhere) {
  const QString t = "O'HARA";
  EXPECT_TRUE(primaryKeyColumnQuery(t).contains("user_constraints.TABLE_NAME = 'O''HARA' Order"));
  EXPECT_TRUE(foreignKeyColumnQuery(t).contains("user_constraints.TABLE_NAME = 'O''HARA' Order"));
  EXPECT_TRUE(scriptColumnQuery(t, "SCOTT").contains("tab.TABLE_NAME = 'O''HARA' AND"));
  EXPECT_EQ(s(referencedColumnQuery("PK_O'HARA")),
            "SELECT * FROM USER_CONS_COLUMNS Where  CONSTRAINT_NAME = 'PK_O''HARA' Order By "
            "POSITION");
  EXPECT_EQ(s(tableFilter(t)), "TABLE_NAME = 'O''HARA'");
  for (const QString& sql : {primaryKeyColumnQuery(t), foreignKeyColumnQuery(t),
                             scriptColumnQuery(t, "SCOTT"), tableFilter(t)})
    EXPECT_FALSE(sql.contains("'O'HARA'")) << s(sql);
}

TEST(TableScript, WorkedExampleEightLines) {
  const QString text = tableScript(
      "ORDER_LINE",
      {col("ORDER_ID", "NUMBER", "10", "0", false, "10"),
       col("LINE_NO", "NUMBER", "4", "0", false, "4"),
       col("NOTE", "VARCHAR2", "40", "", true, "", "40")},
      {ScriptForeignKey{"FK_LINE_ORDER", {"ORDER_ID"}, "ORDERS", {"ORDER_ID"}}},
      ScriptPrimaryKey{"PK_ORDER_LINE", {"ORDER_ID", "LINE_NO"}});
  EXPECT_EQ(s(text),
            "Create Table ORDER_LINE\r\n"
            "(\r\n"
            " ORDER_ID NUMBER (10 ,0) NOT NULL,\r\n"
            " LINE_NO NUMBER (4 ,0) NOT NULL,\r\n"
            " NOTE VARCHAR2 (40) NULL\r\n"
            ",CONSTRAINT \"FK_LINE_ORDER\" FOREIGN KEY (ORDER_ID) REFERENCES  ORDERS(ORDER_ID)\r\n"
            ",CONSTRAINT \"PK_ORDER_LINE\" Primary Key ( ORDER_ID, LINE_NO)\r\n"
            ")\r\n");
}

TEST(TableScript, WithoutKeys) {
  EXPECT_EQ(s(tableScript("NOTES", {col("ID", "NUMBER", "6", "0", false, "6"),
                                    col("BODY", "VARCHAR2", "200", "", true)},
                          {}, {})),
            "Create Table NOTES\r\n(\r\n ID NUMBER (6 ,0) NOT NULL,\r\n"
            " BODY VARCHAR2 (200) NULL\r\n)\r\n");
}

TEST(TableScript, OnlyAForeignKey) {
  EXPECT_EQ(s(tableScript("LOG", {col("ORDER_ID", "NUMBER", "10", "0", true, "10")},
                          {ScriptForeignKey{"FK_LOG", {"ORDER_ID"}, "ORDERS", {"ID"}}}, {})),
            "Create Table LOG\r\n(\r\n ORDER_ID NUMBER (10 ,0) NULL\r\n"
            ",CONSTRAINT \"FK_LOG\" FOREIGN KEY (ORDER_ID) REFERENCES  ORDERS(ID)\r\n)\r\n");
}

TEST(TableScript, TwoColumnForeignKeyOnOneLine) {
  EXPECT_EQ(s(tableScript(
                "SHIPMENT",
                {col("ID", "NUMBER", "10", "0", false, "10"),
                 col("ORDER_ID", "NUMBER", "10", "0", false, "10"),
                 col("LINE_NO", "NUMBER", "4", "0", false, "4")},
                {ScriptForeignKey{"FK_SHIP_LINE", {"ORDER_ID", "LINE_NO"}, "ORDER_LINE",
                                  {"ORDER_ID", "LINE_NO"}}},
                ScriptPrimaryKey{"PK_SHIPMENT", {"ID"}})),
            "Create Table SHIPMENT\r\n(\r\n ID NUMBER (10 ,0) NOT NULL,\r\n"
            " ORDER_ID NUMBER (10 ,0) NOT NULL,\r\n LINE_NO NUMBER (4 ,0) NOT NULL\r\n"
            ",CONSTRAINT \"FK_SHIP_LINE\" FOREIGN KEY (ORDER_ID, LINE_NO) REFERENCES  "
            "ORDER_LINE(ORDER_ID, LINE_NO)\r\n"
            ",CONSTRAINT \"PK_SHIPMENT\" Primary Key ( ID)\r\n)\r\n");
}

TEST(TableScript, ReferencedKeyNotFound) {
  EXPECT_EQ(s(foreignKeyLine(ScriptForeignKey{"FK_X", {"A"}, "", {}})),
            ",CONSTRAINT \"FK_X\" FOREIGN KEY (A) REFERENCES  ()");
}

// Column lines by type: the dictionary's row (type, LENGTH, DATA_SCALE, DATA_PRECISION,
// CHAR_LENGTH) and the line written.
TEST(TableScript, ColumnLinesByType) {
  struct Case {
    ScriptColumn column;
    const char* line;
  };
  const Case cases[] = {
      {col("D", "DATE", "7", "", true), " D DATE NULL"},
      {col("C", "CLOB", "4000", "", true), " C CLOB NULL"},
      {col("NC", "NCLOB", "4000", "", true), " NC NCLOB NULL"},
      {col("B", "BLOB", "4000", "", false), " B BLOB NOT NULL"},
      {col("F", "BFILE", "530", "", true), " F BFILE NULL"},
      {col("L", "LONG", "0", "", true), " L LONG NULL"},
      {col("LR", "LONG RAW", "0", "", true), " LR LONG RAW NULL"},
      {col("R", "ROWID", "10", "", true), " R ROWID NULL"},
      {col("BF", "BINARY_FLOAT", "4", "", true), " BF BINARY_FLOAT NULL"},
      {col("BD", "BINARY_DOUBLE", "8", "", true), " BD BINARY_DOUBLE NULL"},
      {col("T", "TIMESTAMP(6)", "11", "6", true), " T TIMESTAMP(6) NULL"},
      {col("TZ", "TIMESTAMP(3) WITH TIME ZONE", "13", "3", true),
       " TZ TIMESTAMP(3) WITH TIME ZONE NULL"},
      {col("TL", "TIMESTAMP(6) WITH LOCAL TIME ZONE", "11", "6", true),
       " TL TIMESTAMP(6) WITH LOCAL TIME ZONE NULL"},
      {col("N", "NUMBER", "22", "", true), " N NUMBER NULL"},
      {col("I", "NUMBER", "22", "0", false), " I INTEGER NOT NULL"},
      {col("NS", "NUMBER", "22", "2", true), " NS NUMBER (* ,2) NULL"},
      {col("N22", "NUMBER", "22", "0", true, "22"), " N22 NUMBER (22 ,0) NULL"},
      {col("P", "NUMBER", "10", "2", true, "10"), " P NUMBER (10 ,2) NULL"},
      {col("FL", "FLOAT", "126", "", true, "126"), " FL FLOAT (126) NULL"},
      {col("V", "VARCHAR2", "40", "", true, "", "40"), " V VARCHAR2 (40) NULL"},
      {col("CH", "CHAR", "1", "", false, "", "1"), " CH CHAR (1) NOT NULL"},
      {col("RW", "RAW", "16", "", true), " RW RAW (16) NULL"},
      {col("NV", "NVARCHAR2", "20", "", true, "", "10"), " NV NVARCHAR2 (10) NULL"},
      {col("NCH", "NCHAR", "8", "", true, "", "4"), " NCH NCHAR (4) NULL"},
      {col("U", "UROWID", "4000", "", true), " U UROWID (4000) NULL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s(columnLine(c.column, true)), c.line);
    EXPECT_EQ(s(columnLine(c.column, false)), std::string(c.line) + ",");
  }
}

TEST(TableScript, PrimaryKeyLine) {
  EXPECT_EQ(s(primaryKeyLine(ScriptPrimaryKey{"PK_A", {"X"}})),
            ",CONSTRAINT \"PK_A\" Primary Key ( X)");
  EXPECT_EQ(s(primaryKeyLine(ScriptPrimaryKey{"PK_A", {"X", "Y", "Z"}})),
            ",CONSTRAINT \"PK_A\" Primary Key ( X, Y, Z)");
}
