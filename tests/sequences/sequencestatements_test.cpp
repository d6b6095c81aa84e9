// The statements of the sequence dialog and commands, as whole texts.
#include <gtest/gtest.h>

#include "sequences/sequencestatements.h"

using namespace sequences;

namespace {
// The texts below are written with "·" for one blank, as the statements are read aloud.
QString b(const char* text) { return QString::fromUtf8(text).replace(QStringLiteral("·"), QStringLiteral(" ")); }
}  // namespace

TEST(SequenceStatements, CreateWorkedExample) {
  EXPECT_EQ(createStatement({"ORDER_SEQ", "1", "999", "1", 20, false, false}),
            b("Create·sequence·ORDER_SEQ·Start·With·1·Increment·By·1·Maxvalue·999·MINVALUE·1·"
              "NoCycle··NoOrder··CACHE·20"));
}

TEST(SequenceStatements, CreateWithBothBoxesAndNoCache) {
  EXPECT_EQ(createStatement({"S", "-5", "+10", "-1", 0, true, true}),
            b("Create·sequence·S·Start·With·-5·Increment·By·-1·Maxvalue·+10·MINVALUE·-5·"
              "Cycle··Order··NOCACHE·"));
}

TEST(SequenceStatements, ModifyWorkedExampleWithRename) {
  EXPECT_EQ(alterStatement({"ORDER_SEQ", "1", "999", "1", 20, false, false},
                           {"ORDER_NO_SEQ", "1", "900", "1", 0, true, false}),
            b("Alter·Sequence·ORDER_SEQ·Increment·By·1·Maxvalue·900·Cycle··NoOrder··NOCACHE·"));
  EXPECT_EQ(renameStatement("ORDER_SEQ", "ORDER_NO_SEQ"), b("Rename·ORDER_SEQ·To·ORDER_NO_SEQ"));
}

TEST(SequenceStatements, ModifyWithChangedMinValue) {
  EXPECT_EQ(alterStatement({"ORDER_SEQ", "1", "999", "1", 0, false, false},
                           {"ORDER_SEQ", "10", "900", "1", 0, true, false}),
            b("Alter·Sequence·ORDER_SEQ·Increment·By·1·Maxvalue·900·MINVALUE·10·Cycle··NoOrder··"
              "NOCACHE·"));
  // The comparison is of the texts: "01" is a change although it is the same number.
  EXPECT_EQ(alterStatement({"S", "1", "9", "1", 5, false, true}, {"S", "01", "9", "1", 5, false, true}),
            b("Alter·Sequence·S·Increment·By·1·Maxvalue·9·MINVALUE·01·NoCycle··Order··CACHE·5"));
}

TEST(SequenceStatements, CachePiece) {
  EXPECT_EQ(cachePiece(0), QStringLiteral(" NOCACHE "));
  EXPECT_EQ(cachePiece(20), QStringLiteral(" CACHE 20"));
  EXPECT_EQ(cachePiece(4294967295u), QStringLiteral(" CACHE 4294967295"));
}

TEST(SequenceStatements, Drop) {
  EXPECT_EQ(dropStatement("ORDER_SEQ"), QStringLiteral("Drop Sequence ORDER_SEQ"));
  EXPECT_EQ(dropStatement(""), QStringLiteral("Drop Sequence "));
}

TEST(SequenceStatements, NextValueChangeWorkedExample) {
  EXPECT_EQ(drawAsTextQuery("ORDER_SEQ"), b("Select·TO_CHAR(ORDER_SEQ.nextval)·as·mynum·from·Dual"));
  EXPECT_EQ(differenceExpression("21", "100"), QStringLiteral("-21+100-1"));
  // A negative drawn value must not make "--", which would start a comment.
  EXPECT_EQ(differenceExpression("-3", "-5"), QStringLiteral("-(-3)+-5-1"));
  EXPECT_EQ(incrementQuery("ORDER_SEQ"),
            b("Select··INCREMENT_BY·From·User_Sequences·Where··Sequence_name·='ORDER_SEQ'"));
  EXPECT_EQ(differenceQuery("-21+100-1"), b("Select·TO_CHAR(-21+100-1)·as·Mynum·from·Dual"));
  EXPECT_EQ(alterIncrementStatement("ORDER_SEQ", "78"), b("Alter·Sequence·ORDER_SEQ·Increment·by·78"));
  EXPECT_EQ(drawStatement("ORDER_SEQ"), b("Select·ORDER_SEQ.nextval·from·Dual"));
}

TEST(SequenceStatements, DifferenceExpressionEndsOneIncrementBeforeTheAnswer) {
  EXPECT_EQ(differenceExpression("21", "100", "1"), QStringLiteral("-21+100-1"));
  EXPECT_EQ(differenceExpression("16", "50", "5"), QStringLiteral("-16+50-5"));
  // The increment put back is the absolute value.
  EXPECT_EQ(differenceExpression("98", "50", "-1"), QStringLiteral("-98+50-1"));
  EXPECT_EQ(differenceExpression("-3", "7", "1000000000000"),
            QStringLiteral("-(-3)+7-1000000000000"));
}

TEST(SequenceStatements, QuotedNameInWhereClause) {
  EXPECT_EQ(incrementQuery("O'S"),
            QStringLiteral("Select  INCREMENT_BY From User_Sequences Where  Sequence_name ='O''S'"));
}

TEST(SequenceStatements, AbsoluteIncrement) {
  EXPECT_EQ(absoluteIncrement("1"), QStringLiteral("1"));
  EXPECT_EQ(absoluteIncrement("-1"), QStringLiteral("1"));
  EXPECT_EQ(absoluteIncrement("-1000000000000"), QStringLiteral("1000000000000"));
  EXPECT_EQ(absoluteIncrement("99999999999999999999"), QStringLiteral("99999999999999999999"));
}

TEST(SequenceStatements, WholeNumberAnswer) {
  struct Case {
    const char* answer;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"100", QStringLiteral("100")},
      {"  100 ", QStringLiteral("100")},
      {"-5", QStringLiteral("-5")},
      {"+7", QStringLiteral("+7")},
      {" +0 ", QStringLiteral("+0")},
      {"123456789012345678901234567", QStringLiteral("123456789012345678901234567")},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"1 2", std::nullopt},
      {"--1", std::nullopt},
      {"abc", std::nullopt},
      {"1) as mynum from Dual union select 2", std::nullopt},
      {"100-1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wholeNumberAnswer(QString::fromUtf8(c.answer)), c.expected) << c.answer;
}

TEST(SequenceStatements, ScriptQuery) {
  EXPECT_EQ(scriptQuery("ORDER_SEQ"),
            QStringLiteral("Select SEQUENCE_NAME,TO_CHAR(MIN_VALUE) as MIN_VALUE,TO_CHAR(MAX_VALUE) "
                           "as MAX_VALUE,TO_CHAR(INCREMENT_BY) as INCREMENT_BY,CYCLE_FLAG,ORDER_FLAG,"
                           "TO_CHAR(CACHE_SIZE) as CACHE_SIZE,LAST_NUMBER from user_sequences Where "
                           "SEQUENCE_NAME = 'ORDER_SEQ'"));
}

TEST(SequenceStatements, ScriptLine) {
  EXPECT_EQ(scriptLine("ORDER_SEQ", "1", "999", "1", "N", "N", "20"),
            b("Create·Sequence·ORDER_SEQ·START·WITH·1·INCREMENT·BY·1·MAXVALUE·999·MINVALUE·1·"
              "NOCYCLE··NOORDER··CACHE··20"));
  EXPECT_EQ(scriptLine("S", "1", "9", "2", "Y", "y", "0"),
            b("Create·Sequence·S·START·WITH·1·INCREMENT·BY·2·MAXVALUE·9·MINVALUE·1·CYCLE··ORDER··"
              "NOCACHE·"));
  // The line for an empty object list, letter for letter.
  EXPECT_EQ(scriptLine("", "", "", "", "", "", ""),
            b("Create·Sequence··START·WITH··INCREMENT·BY··MAXVALUE··MINVALUE··NOCYCLE··NOORDER··"
              "NOCACHE·"));
}

TEST(SequenceStatements, FlagTruth) {
  for (const char* t : {"Y", "y", "T", "true", "Yes"}) EXPECT_TRUE(flagIsTrue(t)) << t;
  for (const char* f : {"", "N", "n", "F", " Y", "1"}) EXPECT_FALSE(flagIsTrue(f)) << f;
}
