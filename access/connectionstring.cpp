// Connection strings: quoting a value, reading the attributes, the database file a name stands for.
#include "access/connectionstring.h"

#include <QDir>

#include "access/access.h"

namespace dbaccess {

// ---------------------------------------------------------------------------------------------
// Connection strings

namespace {

[[noreturn]] void badConnectionString() {
  throw DbError(QStringLiteral(
      "Format of the connection string is not valid"));
}

}  // namespace

namespace detail {

// key=value pairs separated by ';'. A value may be put in double or single quotes, the quote
// doubled inside; an unquoted value runs to the next ';' and loses its outer blanks.
QVector<Attribute> parseAttributes(const QString& text) {
  QVector<Attribute> out;
  const int n = int(text.size());
  int i = 0;
  while (i < n) {
    while (i < n && (text[i].isSpace() || text[i] == QLatin1Char(';'))) ++i;
    if (i >= n) break;
    // Key: up to '=' ("==" stands for a '=' inside the key).
    QString key;
    bool sawEquals = false;
    while (i < n) {
      if (text[i] == QLatin1Char('=')) {
        if (i + 1 < n && text[i + 1] == QLatin1Char('=')) {
          key += QLatin1Char('=');
          i += 2;
          continue;
        }
        sawEquals = true;
        ++i;
        break;
      }
      if (text[i] == QLatin1Char(';')) break;
      key += text[i++];
    }
    key = key.trimmed();
    if (!sawEquals || key.isEmpty()) badConnectionString();
    while (i < n && text[i].isSpace() && text[i] != QLatin1Char(';')) ++i;
    Attribute a;
    a.key = key.toUpper();
    a.valueStart = i;
    if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
      const QChar q = text[i++];
      bool closed = false;
      while (i < n) {
        if (text[i] == q) {
          if (i + 1 < n && text[i + 1] == q) {
            a.value += q;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        a.value += text[i++];
      }
      if (!closed) badConnectionString();
      a.valueEnd = i;
      while (i < n && text[i].isSpace()) ++i;
      if (i < n && text[i] != QLatin1Char(';')) badConnectionString();
    } else {
      int start = i;
      while (i < n && text[i] != QLatin1Char(';')) ++i;
      a.value = text.mid(start, i - start);
      int end = i;
      while (end > start && text[end - 1].isSpace()) --end;
      a.value.truncate(end - start);
      a.valueEnd = end;
    }
    if (i < n) ++i;  // the ';'
    out.append(a);
  }
  return out;
}

}  // namespace detail

using detail::Attribute;
using detail::parseAttributes;

QString connectionStringValue(const QString& value) {
  bool quote = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('='));
  if (!value.isEmpty()) {
    const QChar first = value.front(), last = value.back();
    if (first.isSpace() || last.isSpace() || first == QLatin1Char('"') ||
        first == QLatin1Char('\'') || last == QLatin1Char('"') || last == QLatin1Char('\''))
      quote = true;
  }
  if (!quote) return value;
  QString v = value;
  v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}

QMap<QString, QString> parseConnectionString(const QString& text) {
  QMap<QString, QString> out;
  for (const Attribute& a : parseAttributes(text)) out.insert(a.key, a.value);  // the last wins
  return out;
}

QString databasePath(const QString& dataSource) {
  if (dataSource.contains(QLatin1Char('/'))) return dataSource;
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.local/share");
  return base + QStringLiteral("/quandrel/") + dataSource + QStringLiteral(".qdb");
}
}  // namespace dbaccess
