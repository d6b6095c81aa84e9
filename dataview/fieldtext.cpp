#include "dataview/fieldtext.h"

#include <QByteArray>
#include <QStringDecoder>

namespace dataview {

bool isTextField(dbaccess::FieldType type) {
  return type == dbaccess::FieldType::Text || type == dbaccess::FieldType::WideText;
}

QString decodeFieldText(const QString& fieldText) {
  if (fieldText.isEmpty()) return QString();
  QByteArray bytes;
  bytes.resize(fieldText.size());
  char* out = bytes.data();
  for (QChar c : fieldText) {
    const char16_t u = c.unicode();
    if (u > 0xFF) return QString();  // no byte of the client character set
    *out++ = static_cast<char>(u);
  }
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                   QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return QString();
  return text;
}

QString encodeFieldText(const QString& text) { return QString::fromLatin1(text.toUtf8()); }

namespace {

bool isHexText(const QString& text) {
  if (text.size() % 2 != 0) return false;
  for (QChar c : text) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
      return false;
  }
  return true;
}

}  // namespace

QString editText(const QVariant& value, dbaccess::FieldType type) {
  return dbaccess::fieldText(value, type);
}

QVariant valueFromEditText(const QString& text, dbaccess::FieldType type) {
  if (text.isEmpty()) return QVariant();
  if (type == dbaccess::FieldType::Binary && isHexText(text))
    return QByteArray::fromHex(text.toLatin1());
  return text;  // numbers and dates are read from their text when the row is written
}

}  // namespace dataview
