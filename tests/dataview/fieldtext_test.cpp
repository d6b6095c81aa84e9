// Decoding and encoding of UTF-8 held in single-byte text fields.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "dataview/fieldtext.h"

using dataview::decodeFieldText;
using dataview::encodeFieldText;

namespace {

// The field text of some bytes: one character per byte.
QString bytes(const QByteArray& b) { return QString::fromLatin1(b); }

struct DecodeCase {
  const char* what;
  QByteArray stored;
  QString shown;
};

TEST(FieldTextTest, DecodesWellFormedUtf8AndGivesEmptyTextForAnythingElse) {
  const DecodeCase cases[] = {
      {"empty", QByteArray(), QString()},
      {"plain ASCII", "Hello, world", QStringLiteral("Hello, world")},
      {"two-byte e acute", "\xC3\xA9", QStringLiteral("\u00E9")},
      {"Arabic", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", QStringLiteral("\u0633\u0644\u0627\u0645")},
      {"Persian letters", "\xDA\xAF\xD9\xBE\xDA\x86\xDA\x98", QStringLiteral("\u06AF\u067E\u0686\u0698")},
      {"euro sign", "\xE2\x82\xAC", QStringLiteral("\u20AC")},
      {"four-byte emoji", "\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
      {"byte order mark kept", "\xEF\xBB\xBF" "a", QStringLiteral("\uFEFFa")},
      {"NUL byte", QByteArray("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
      {"single Latin-1 byte E9", "\xE9", QString()},
      {"lead byte alone", "\xC3", QString()},
      {"ends inside a sequence", "abc\xE2\x82", QString()},
      {"fault after good text", "\xC3\xA9\xE9", QString()},
      {"continuation byte out of place", "a\x80" "b", QString()},
      {"overlong form", "\xC0\x80", QString()},
      {"surrogate", "\xED\xA0\x80", QString()},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", QString()},
      {"FF byte", "\xFF", QString()},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decodeFieldText(bytes(c.stored)), c.shown) << c.what;
  }
}

TEST(FieldTextTest, CharacterThatIsNoByteDecodesToEmptyText) {
  // Wide text holding a character beyond U+00FF has no bytes in the client character set.
  EXPECT_EQ(decodeFieldText(QStringLiteral("a\u0633")), QString());
}

TEST(FieldTextTest, EncodesTextAsUtf8BytesOneCharacterEach) {
  EXPECT_EQ(encodeFieldText(QStringLiteral("\u00E9")), QStringLiteral("\u00C3\u00A9"));
  EXPECT_EQ(encodeFieldText(QString()), QString());
  EXPECT_EQ(encodeFieldText(QStringLiteral("abc")), QStringLiteral("abc"));
  EXPECT_EQ(encodeFieldText(QStringLiteral("\u0633")), bytes("\xD8\xB3"));
  for (QChar c : encodeFieldText(QStringLiteral("\u06AF\u20AC\u00E9 x"))) EXPECT_LE(c.unicode(), 0xFF);
}

TEST(FieldTextTest, EncodingAndDecodingGiveTheTextBack) {
  for (const QString& text : {QStringLiteral("\u0633\u0644\u0627\u0645 \u06AF\u067E"),
                              QStringLiteral("caf\u00E9 cr\u00E8me"), QStringLiteral("\uFEFFbom"),
                              QString::fromUtf8("\xF0\x9F\x98\x80 ok")}) {
    EXPECT_EQ(decodeFieldText(encodeFieldText(text)), text);
  }
}

TEST(FieldTextTest, TextFieldsAreCharacterColumns) {
  using T = dbaccess::FieldType;
  EXPECT_TRUE(dataview::isTextField(T::Text));
  EXPECT_TRUE(dataview::isTextField(T::WideText));
  for (T t : {T::LargeText, T::LargeBinary, T::Binary, T::Number, T::Date, T::RowId, T::Other})
    EXPECT_FALSE(dataview::isTextField(t));
}

TEST(FieldTextTest, EditTextAndValuesFromIt) {
  using T = dbaccess::FieldType;
  EXPECT_EQ(dataview::editText(QVariant(), T::Text), QString());
  EXPECT_EQ(dataview::editText(QVariant(QStringLiteral("12.5")), T::Number), QStringLiteral("12.5"));
  EXPECT_EQ(dataview::editText(QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0))), T::Date),
            QStringLiteral("2024-01-02"));
  EXPECT_EQ(dataview::editText(QVariant(QByteArray("\x01\xAB", 2)), T::Binary), QStringLiteral("01AB"));

  EXPECT_FALSE(dataview::valueFromEditText(QString(), T::Text).isValid());
  EXPECT_EQ(dataview::valueFromEditText(QStringLiteral("x"), T::Text), QVariant(QStringLiteral("x")));
  EXPECT_EQ(dataview::valueFromEditText(QStringLiteral("01ab"), T::Binary),
            QVariant(QByteArray("\x01\xAB", 2)));
  EXPECT_EQ(dataview::valueFromEditText(QStringLiteral("xyz"), T::Binary),
            QVariant(QStringLiteral("xyz")));  // left for the database to refuse
}

}  // namespace
