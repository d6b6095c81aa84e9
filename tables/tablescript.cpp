#include "tables/tablescript.h"

#include <QSet>

#include "statements/quoting.h"
#include "statements/columnlisting.h"

namespace tables {

QString primaryKeyColumnQuery(const QString& table) {
  return QStringLiteral(
             "SELECT user_constraints.INDEX_NAME,COLUMN_NAME,CONSTRAINT_NAME FROM  "
             "user_constraints INNER JOIN USER_IND_COLUMNS  ON user_constraints.INDEX_NAME = "
             "USER_IND_COLUMNS.INDEX_NAME  WHERE CONSTRAINT_TYPE = ") +
         statements::quoteLiteral(QStringLiteral("P")) +
         QStringLiteral(" AND user_constraints.TABLE_NAME = ") + statements::quoteLiteral(table) +
         QStringLiteral(" Order By USER_IND_COLUMNS.COLUMN_POSITION");
}

QString foreignKeyColumnQuery(const QString& table) {
  return QStringLiteral(
             "SELECT user_constraints.INDEX_NAME,COLUMN_NAME,user_constraints.R_CONSTRAINT_NAME,"
             "user_constraints.CONSTRAINT_NAME FROM  user_constraints INNER JOIN "
             "USER_CONS_COLUMNS  ON user_constraints.CONSTRAINT_NAME = "
             "USER_CONS_COLUMNS.CONSTRAINT_NAME  WHERE CONSTRAINT_TYPE = ") +
         statements::quoteLiteral(QStringLiteral("R")) +
         QStringLiteral(" AND user_constraints.TABLE_NAME = ") + statements::quoteLiteral(table) +
         QStringLiteral(" Order By user_constraints.CONSTRAINT_NAME,USER_CONS_COLUMNS.POSITION");
}

QString referencedColumnQuery(const QString& constraintName) {
  return QStringLiteral("SELECT * FROM USER_CONS_COLUMNS Where  CONSTRAINT_NAME = ") +
         statements::quoteLiteral(constraintName) + QStringLiteral(" Order By POSITION");
}

QString scriptColumnQuery(const QString& table, const QString& owner) {
  QString sql = statements::columnListingStatement(table, owner);
  // The fixed text ends its field list with "nullable  " before "FROM"; the two fields go there.
  static const QString from = QStringLiteral("FROM     all_tab_columns");
  sql.insert(sql.indexOf(from), QStringLiteral(",tab.DATA_PRECISION                      "
                                               "Data_Precision  "
                                               ",tab.CHAR_LENGTH                         "
                                               "Char_Length  "));
  return sql + QStringLiteral(" Order By tab.column_id");
}

QString allPrimaryKeysQuery() {
  return QStringLiteral(
             "SELECT TABLE_NAME,CONSTRAINT_NAME,INDEX_NAME FROM user_constraints WHERE "
             "CONSTRAINT_TYPE = ") +
         statements::quoteLiteral(QStringLiteral("P")) + QStringLiteral(" Order By TABLE_NAME");
}

QString allIndexColumnsQuery() {
  return QStringLiteral(
      "SELECT INDEX_NAME,COLUMN_NAME FROM USER_IND_COLUMNS Order By INDEX_NAME,COLUMN_POSITION");
}

QString allForeignKeyColumnsQuery() {
  return QStringLiteral(
             "SELECT user_constraints.TABLE_NAME,user_constraints.INDEX_NAME,COLUMN_NAME,"
             "user_constraints.R_CONSTRAINT_NAME,user_constraints.CONSTRAINT_NAME FROM  "
             "user_constraints INNER JOIN USER_CONS_COLUMNS  ON user_constraints.CONSTRAINT_NAME = "
             "USER_CONS_COLUMNS.CONSTRAINT_NAME  WHERE CONSTRAINT_TYPE = ") +
         statements::quoteLiteral(QStringLiteral("R")) +
         QStringLiteral(
             " Order By user_constraints.TABLE_NAME,user_constraints.CONSTRAINT_NAME,"
             "USER_CONS_COLUMNS.POSITION");
}

QString allConstraintColumnsQuery() {
  return QStringLiteral(
             "SELECT CONSTRAINT_NAME,TABLE_NAME,COLUMN_NAME FROM USER_CONS_COLUMNS Where  "
             "CONSTRAINT_NAME IN (SELECT R_CONSTRAINT_NAME FROM user_constraints WHERE "
             "CONSTRAINT_TYPE = ") +
         statements::quoteLiteral(QStringLiteral("R")) +
         QStringLiteral(") Order By CONSTRAINT_NAME,POSITION");
}

QString allScriptColumnsQuery(const QString& owner) {
  return QStringLiteral(
             "SELECT  tab.TABLE_NAME                          Table_name  "
             ",tab.column_id                            column_id  "
             ",tab.COLUMN_NAME                         Column_name  "
             ",tab.DATA_TYPE                           Data_type  "
             ",NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length  "
             ",lower(tab.DATA_SCALE)                   Data_Scale  "
             ",tab.NULLABLE                            nullable  "
             ",tab.DATA_PRECISION                      Data_Precision  "
             ",tab.CHAR_LENGTH                         Char_Length  "
             "FROM     all_tab_columns tab  "
             ",all_tables      all_tabs  "
             "WHERE   tab.table_name = all_tabs.table_name  "
             "AND tab.OWNER  = ") +
         statements::quoteLiteral(owner) + QStringLiteral(" AND all_tabs.OWNER = ") +
         statements::quoteLiteral(owner) +
         QStringLiteral(" Order By tab.TABLE_NAME,tab.column_id");
}

QString tableFilter(const QString& table) {
  return QStringLiteral("TABLE_NAME = ") + statements::quoteLiteral(table);
}

namespace {

// Types whose table definition takes no length: the dictionary's length of these is a storage
// figure, not a part of the declaration.
bool takesNoLength(const QString& type) {
  static const QSet<QString> types = {
      QStringLiteral("DATE"),          QStringLiteral("CLOB"),         QStringLiteral("NCLOB"),
      QStringLiteral("BLOB"),          QStringLiteral("BFILE"),        QStringLiteral("LONG"),
      QStringLiteral("LONG RAW"),      QStringLiteral("ROWID"),        QStringLiteral("BINARY_FLOAT"),
      QStringLiteral("BINARY_DOUBLE"), QStringLiteral("XMLTYPE")};
  // TIMESTAMP(n), its time-zone forms and the INTERVAL types carry their figures in the name.
  return types.contains(type) || type.contains(QLatin1Char('('));
}

bool isNationalCharType(const QString& type) {
  return type == QLatin1String("NCHAR") || type == QLatin1String("NVARCHAR2");
}

}  // namespace

QString columnTypeText(const ScriptColumn& c) {
  const QString type = QLatin1Char(' ') + c.dataType;
  if (takesNoLength(c.dataType)) return type;
  if (c.dataType == QLatin1String("NUMBER") && c.precision.isEmpty()) {
    // NUMBER as declared; NUMBER(*,0) is what INTEGER and its kin become; NUMBER(*,s) as such.
    if (c.scale.isEmpty()) return type;
    if (c.scale == QLatin1String("0")) return QStringLiteral(" INTEGER");
    return type + QStringLiteral(" (* ,") + c.scale + QLatin1Char(')');
  }
  QString length = c.length;
  if (isNationalCharType(c.dataType) && !c.charLength.isEmpty()) length = c.charLength;
  QString text = type + QStringLiteral(" (") + length;
  if (!c.scale.isEmpty()) text += QStringLiteral(" ,") + c.scale;
  return text + QLatin1Char(')');
}

QString columnLine(const ScriptColumn& c, bool last) {
  QString line = QLatin1Char(' ') + c.name + columnTypeText(c) +
                 (c.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
  if (!last) line += QLatin1Char(',');
  return line;
}

QString foreignKeyLine(const ScriptForeignKey& key) {
  return QStringLiteral(",CONSTRAINT ") + QLatin1Char('"') + key.name + QLatin1Char('"') +
         QStringLiteral(" FOREIGN KEY (") + key.columns.join(QStringLiteral(", ")) +
         QStringLiteral(")") + QStringLiteral(" REFERENCES  ") + key.referencedTable +
         QStringLiteral("(") + key.referencedColumns.join(QStringLiteral(", ")) +
         QStringLiteral(")");
}

QString primaryKeyLine(const ScriptPrimaryKey& key) {
  QString line = QStringLiteral(",CONSTRAINT ") + QLatin1Char('"') + key.name + QLatin1Char('"') +
                 QStringLiteral(" Primary Key (");
  for (qsizetype i = 0; i < key.columns.size(); ++i) {
    line += QLatin1Char(' ') + key.columns[i];
    if (i + 1 < key.columns.size()) line += QLatin1Char(',');
  }
  return line + QStringLiteral(")");
}

QString tableScript(const QString& table, const QList<ScriptColumn>& columns,
                    const QList<ScriptForeignKey>& foreignKeys,
                    const ScriptPrimaryKey& primaryKey) {
  const QString crlf = QString::fromUtf16(kCrLf);
  QString text = QStringLiteral("Create Table ") + table + crlf + QStringLiteral("(") + crlf;
  for (qsizetype i = 0; i < columns.size(); ++i)
    text += columnLine(columns[i], i + 1 == columns.size()) + crlf;
  for (const ScriptForeignKey& key : foreignKeys) text += foreignKeyLine(key) + crlf;
  if (!primaryKey.columns.isEmpty()) text += primaryKeyLine(primaryKey) + crlf;
  return text + QStringLiteral(")") + crlf;
}

}  // namespace tables
