// Reading connection strings: the attributes of a "key=value;..." text with where each value
// stands, for the connection, which removes the password's value once it has opened.
#pragma once

#include <QString>
#include <QVector>

namespace dbaccess::detail {

struct Attribute {
  QString key;     // upper-cased, blanks trimmed
  QString value;   // unquoted
  int valueStart;  // where the value's text stands in the string (quotes included)
  int valueEnd;
};

// key=value pairs separated by ';' (see connectionStringValue); throws DbError on a malformed text.
QVector<Attribute> parseAttributes(const QString& text);

}  // namespace dbaccess::detail
