// The statements of the index and constraint commands, as whole texts.
#include <gtest/gtest.h>

#include "indexes/indexstatements.h"

namespace {

using indexes::createIndexStatement;

TEST(IndexStatements, CreateIndexForEachType) {
  struct Case {
    int type;
    const char* expected;
  } cases[] = {
      {0, "Create Unique Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) "},
      {1, "Create Bitmap Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) "},
      {2, "Create Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) "},
      {3, "Create Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) Reverse"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(createIndexStatement({c.type, "IX_EMP_NAME", "EMP", "LAST_NAME,FIRST_NAME"}),
              QString::fromLatin1(c.expected))
        << "type " << c.type;
  }
  EXPECT_EQ(createIndexStatement({4, "I", "T", "C"}), QString());
  EXPECT_EQ(createIndexStatement({-1, "I", "T", "C"}), QString());
}

TEST(IndexStatements, InputsGoInUnchanged) {
  // Nothing is trimmed, upper-cased or quoted; empty inputs leave their places empty.
  EXPECT_EQ(createIndexStatement({0, " ix a ", "emp", "x, y"}),
            QStringLiteral("Create Unique Index  ix a  ON emp(x, y) "));
  EXPECT_EQ(createIndexStatement({2, "", "", ""}), QStringLiteral("Create Index  ON () "));
  EXPECT_EQ(createIndexStatement({3, "I", "T", "C"}), QStringLiteral("Create Index I ON T(C) Reverse"));
}

TEST(IndexStatements, ColumnListJoinedWithoutBlanks) {
  EXPECT_EQ(indexes::joinColumns({}), QString());
  EXPECT_EQ(indexes::joinColumns({"LAST_NAME"}), QStringLiteral("LAST_NAME"));
  EXPECT_EQ(indexes::joinColumns({"LAST_NAME", "FIRST_NAME", "ID"}),
            QStringLiteral("LAST_NAME,FIRST_NAME,ID"));
}

TEST(IndexStatements, TypeItemsAndTableList) {
  EXPECT_EQ(indexes::indexTypeItems(),
            QStringList({"Unique", "Bitmap", "UnSorted", "Reverse"}));
  EXPECT_EQ(indexes::tableListStatement(),
            QStringLiteral("Select TABLE_NAME from User_Tables Order BY TABLE_NAME"));
}

TEST(IndexStatements, DropRebuildAndDropConstraint) {
  EXPECT_EQ(indexes::dropIndexStatement("IX_EMP_NAME"), QStringLiteral("Drop Index IX_EMP_NAME"));
  EXPECT_EQ(indexes::dropIndexStatement(""), QStringLiteral("Drop Index "));
  EXPECT_EQ(indexes::rebuildIndexStatement("IX_EMP_NAME"),
            QStringLiteral("Alter Index IX_EMP_NAME Rebuild"));
  EXPECT_EQ(indexes::dropConstraintStatement("EMP", "PK_EMP"),
            QStringLiteral("Alter Table EMP Drop Constraint PK_EMP"));
  // Names that would not survive unquoted go in double-quoted.
  EXPECT_EQ(indexes::dropIndexStatement("ix_Lower"), QStringLiteral("Drop Index \"ix_Lower\""));
  EXPECT_EQ(indexes::dropConstraintStatement("Sales 2024", "Pk_Sales"),
            QStringLiteral("Alter Table \"Sales 2024\" Drop Constraint \"Pk_Sales\""));
}

TEST(IndexStatements, ConstraintColumnListings) {
  EXPECT_EQ(indexes::constraintColumnsByConstraintStatement("PK_EMP"),
            QStringLiteral(
                "SELECT * FROM USER_CONS_COLUMNS Where CONSTRAINT_NAME ='PK_EMP' Order By POSITION"));
  EXPECT_EQ(indexes::constraintColumnsByTableStatement("EMP"),
            QStringLiteral(
                "SELECT * FROM USER_CONS_COLUMNS Where TABLE_NAME ='EMP' Order By POSITION"));
  // An inner quote is doubled.
  EXPECT_EQ(indexes::constraintColumnsByTableStatement("O'NEIL"),
            QStringLiteral(
                "SELECT * FROM USER_CONS_COLUMNS Where TABLE_NAME ='O''NEIL' Order By POSITION"));
  // Mode 1 lists by table; every other mode by constraint.
  EXPECT_EQ(indexes::constraintColumnsStatement(1, "EMP", "PK_EMP"),
            indexes::constraintColumnsByTableStatement("EMP"));
  for (int mode : {0, 2, -1})
    EXPECT_EQ(indexes::constraintColumnsStatement(mode, "EMP", "PK_EMP"),
              indexes::constraintColumnsByConstraintStatement("PK_EMP"));
}

}  // namespace
