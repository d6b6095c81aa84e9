// TIntEdit: the Value property, the text-to-number rule and the key filter.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/support/scriptedprompts.h"
#include "widgets/intedit.h"

using widgets::TIntEdit;

// A fresh box holds the text "0", not an empty text. The number is read through value() and
// through the Qt property "Value", and both must give 0.
TEST(TIntEdit, NewBox) {
  TIntEdit e;
  EXPECT_EQ(e.text(), QStringLiteral("0"));
  EXPECT_EQ(e.width(), 33);
  EXPECT_EQ(e.value(), 0);
  EXPECT_EQ(e.property("Value").toLongLong(), 0);
}

// Conversion is all or nothing: one optional leading sign, then digits, within the signed 32-bit
// range. Anything else reads as 0 instead of raising an error, so "12a" gives 0, not 12.
TEST(TIntEdit, ValueReadsThirtyTwoBitNumbers) {
  struct Case {
    const char* text;
    qint64 value;
  };
  // The limits are tested from both sides: 2147483647 is kept, while 2147483648, one more, reads
  // as 0.
  const Case cases[] = {
      {"0", 0},           {"42", 42},          {"+42", 42},     {"-42", -42},
      {"007", 7},         {"2147483647", 2147483647LL},         {"-2147483648", -2147483648LL},
      {"2147483648", 0},  {"-2147483649", 0},  {"99999999999", 0},
      {"", 0},            {"+", 0},            {"-", 0},        {"1-", 0},
      {"12a", 0},         {" 5", 0},           {"5 ", 0},       {"+-1", 0},
  };
  TIntEdit e;
  for (const Case& c : cases) {
    e.setText(QString::fromLatin1(c.text));
    EXPECT_EQ(e.value(), c.value) << c.text;
  }
}

TEST(TIntEdit, SettingValueShowsItsDecimalText) {
  TIntEdit e;
  e.setValue(-5);
  EXPECT_EQ(e.text(), QStringLiteral("-5"));
  // The explicit qint64 keeps the property's variant 64 bits wide, so the setter receives the full
  // number and shows all its digits.
  e.setProperty("Value", qint64(1000000000000LL));
  EXPECT_EQ(e.text(), QStringLiteral("1000000000000"));
  // Beyond 32 bits the text stays, but reads as 0.
  EXPECT_EQ(e.value(), 0);
}

TEST(TIntEdit, KeyFilterPassesDigitsSignsBackspaceAndEnter) {
  testsupport::ScopedPrompts prompts;
  TIntEdit e;
  e.clear();
  // Each character is judged alone, so signs pass even in the middle of the digits.
  QTest::keyClicks(&e, QStringLiteral("12-+34"));
  EXPECT_EQ(e.text(), QStringLiteral("12-+34"));
  QTest::keyClick(&e, Qt::Key_Backspace);
  EXPECT_EQ(e.text(), QStringLiteral("12-+3"));
  int returns = 0;
  QObject::connect(&e, &QLineEdit::returnPressed, [&] { ++returns; });
  // Enter has to get through the filter to the line edit, or returnPressed would not fire.
  QTest::keyClick(&e, Qt::Key_Return);
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(e.text(), QStringLiteral("12-+3"));
  EXPECT_EQ(prompts->beeps, 0);
}

TEST(TIntEdit, KeyFilterRefusesOtherCharactersWithABeep) {
  testsupport::ScopedPrompts prompts;
  TIntEdit e;
  e.setText(QStringLiteral("15"));
  QTest::keyClick(&e, 'a');
  EXPECT_EQ(e.text(), QStringLiteral("15"));
  EXPECT_EQ(prompts->beeps, 1);
  // Four refused characters (letter, dot, space, asterisk) add four beeps to the earlier one,
  // which makes 5.
  QTest::keyClicks(&e, QStringLiteral("x. *"));
  EXPECT_EQ(e.text(), QStringLiteral("15"));
  EXPECT_EQ(prompts->beeps, 5);
  // The filter acts on printable characters only: a control character (Escape, Ctrl+A) is the
  // edit box's, without a beep.
  QTest::keyClick(&e, Qt::Key_Escape);
  // The selection checked below shows that Ctrl+A reached the edit box.
  QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(prompts->beeps, 5);
  EXPECT_EQ(e.text(), QStringLiteral("15"));
  EXPECT_EQ(e.selectedText(), QStringLiteral("15"));
}

TEST(TIntEdit, KeysThatTypeNothingAndTextSetOtherwiseAreNotFiltered) {
  testsupport::ScopedPrompts prompts;
  TIntEdit e;
  e.setText(QStringLiteral("12"));
  QTest::keyClick(&e, Qt::Key_Home);
  // Home put the cursor before the "1", so Delete removes that digit and leaves "2".
  QTest::keyClick(&e, Qt::Key_Delete);
  EXPECT_EQ(e.text(), QStringLiteral("2"));
  // No check of the sign's position, and text put in by the program is not filtered.
  QTest::keyClick(&e, Qt::Key_End);
  QTest::keyClicks(&e, QStringLiteral("-"));
  EXPECT_EQ(e.text(), QStringLiteral("2-"));
  e.setText(QStringLiteral("abc"));
  EXPECT_EQ(e.text(), QStringLiteral("abc"));
  EXPECT_EQ(prompts->beeps, 0);
}
