#include "statements/quoting.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace statements {

namespace {

// Oracle's reserved words: they cannot be unquoted names.
constexpr std::string_view kReserved[] = {
    "ACCESS",    "ADD",       "ALL",        "ALTER",     "AND",        "ANY",       "AS",
    "ASC",       "AUDIT",     "BETWEEN",    "BY",        "CHAR",       "CHECK",     "CLUSTER",
    "COLUMN",    "COMMENT", "COMPRESS",  "CONNECT",    "CREATE",    "CURRENT",
    "DATE",      "DECIMAL",   "DEFAULT",    "DELETE",    "DESC",       "DISTINCT",  "DROP",
    "ELSE",      "EXCLUSIVE", "EXISTS",     "FILE",      "FLOAT",      "FOR",       "FROM",
    "GRANT",     "GROUP",     "HAVING",     "IDENTIFIED", "IMMEDIATE", "IN",        "INCREMENT",
    "INDEX",     "INITIAL",   "INSERT",     "INTEGER",   "INTERSECT",  "INTO",      "IS",
    "LEVEL",     "LIKE",      "LOCK",       "LONG",      "MAXEXTENTS", "MINUS",     "MLSLABEL",
    "MODE",      "MODIFY",    "NOAUDIT", "NOCOMPRESS", "NOT",    "NOWAIT",
    "NULL",      "NUMBER",    "OF",         "OFFLINE",   "ON",         "ONLINE",    "OPTION",
    "OR",        "ORDER",     "PCTFREE",    "PRIOR",     "PUBLIC",     "RAW",       "RENAME",
    "RESOURCE",  "REVOKE",    "ROW",        "ROWID",     "ROWNUM",     "ROWS",      "SELECT",
    "SESSION",   "SET",       "SHARE",      "SIZE",      "SMALLINT",   "START",     "SUCCESSFUL",
    "SYNONYM",   "SYSDATE",   "TABLE",      "THEN",      "TO",         "TRIGGER",   "UID",
    "UNION",     "UNIQUE",    "UPDATE",     "USER",      "VALIDATE",   "VALUES",    "VARCHAR",
    "VARCHAR2",  "VIEW",      "WHENEVER",   "WHERE",     "WITH"};

bool isReserved(const QString& name) {
  const QByteArray latin = name.toLatin1();
  const std::string_view word(latin.constData(), size_t(latin.size()));
  return std::find(std::begin(kReserved), std::end(kReserved), word) != std::end(kReserved);
}

}  // namespace

QString quoteLiteral(const QString& value) {
  QString v = value;
  v.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

bool isPlainName(const QString& name) {
  if (name.isEmpty() || name.size() > 128) return false;
  const QChar first = name.front();
  if (first < QLatin1Char('A') || first > QLatin1Char('Z')) return false;
  for (QChar c : name) {
    const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                    (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                    c == QLatin1Char('$') || c == QLatin1Char('#');
    if (!ok) return false;
  }
  return !isReserved(name);
}

QString quoteName(const QString& name) {
  if (isPlainName(name)) return name;
  QString v = name;
  v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}

QString upperAtoZ(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
  }
  return out;
}

}  // namespace statements
