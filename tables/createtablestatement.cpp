#include "tables/createtablestatement.h"

#include "statements/quoting.h"

namespace tables {

namespace {

// A name read from the object list: through the one quoting of names, except the empty name of
// an empty list, which goes in as nothing.
QString listedName(const QString& name) {
  return name.isEmpty() ? name : statements::quoteName(name);
}

}  // namespace

int namedRowCount(const QList<CreateTableRow>& rows) {
  int n = 0;
  for (const CreateTableRow& r : rows)
    if (!r.name.isEmpty()) ++n;
  return n;
}

QString createTableStatement(const TableDescription& description) {
  const QString& table = description.name;
  const QList<CreateTableRow>& rows = description.rows;
  QString sql = QStringLiteral("Create table  ") + table + QStringLiteral("( ");
  QStringList keys;
  for (qsizetype k = 0; k < rows.size(); ++k) {
    const CreateTableRow& r = rows[k];
    const QString scale = r.scale.isEmpty() ? QStringLiteral("0") : r.scale;
    if (r.type == QLatin1String("NUMBER") || r.type == QLatin1String("FLOAT")) {
      sql += r.name + QLatin1Char(' ') + r.type + QLatin1Char('(') + r.size + QLatin1Char(',') +
             scale + QLatin1Char(')');
    } else if (r.type == QLatin1String("CHAR") || r.type == QLatin1String("NCHAR") ||
               r.type == QLatin1String("VARCHAR") || r.type == QLatin1String("NVARCHAR") ||
               r.type == QLatin1String("VARCHAR2") || r.type == QLatin1String("NVARCHAR2")) {
      sql += r.name + QLatin1Char(' ') + r.type + QLatin1Char('(') + r.size + QLatin1Char(')');
    } else {
      sql += r.name + QLatin1Char(' ') + r.type;
    }
    if (r.nullText.isEmpty() || r.nullText == QLatin1String("NULL"))
      sql += QStringLiteral(" NULL ");
    else
      sql += QStringLiteral(" NOT NULL ");
    if (k + 1 < rows.size()) sql += QLatin1Char(',');
    if (r.primary == QLatin1String("Primary Key")) keys << r.name;
  }
  if (!keys.isEmpty())
    sql += QStringLiteral(" ,Constraint PK_") + table + QStringLiteral(" Primary Key ( ") +
           keys.join(QLatin1Char(',')) + QStringLiteral(")");
  return sql + QStringLiteral(")");
}

QString dropTableStatement(const QString& table) {
  return QStringLiteral("Drop Table ") + listedName(table);
}

}  // namespace tables
