#include "indexes/indexstatements.h"

#include "statements/quoting.h"

namespace indexes {

namespace {

// A name read from the object list: through the one quoting of names, except the empty name of
// an empty list, which goes in as nothing.
QString listedName(const QString& name) {
  return name.isEmpty() ? name : statements::quoteName(name);
}

}  // namespace

QStringList indexTypeItems() {
  return {QStringLiteral("Unique"), QStringLiteral("Bitmap"), QStringLiteral("UnSorted"),
          QStringLiteral("Reverse")};
}

QString tableListStatement() {
  return QStringLiteral("Select TABLE_NAME from User_Tables Order BY TABLE_NAME");
}

QString createIndexStatement(const IndexDescription& index) {
  const QString& indexName = index.name;
  const QString& tableName = index.table;
  const QString& columns = index.columns;
  QString head;
  QString tail = QStringLiteral(") ");
  switch (static_cast<IndexType>(index.typePosition)) {
    case IndexType::Unique:
      head = QStringLiteral("Create Unique Index ");
      break;
    case IndexType::Bitmap:
      head = QStringLiteral("Create Bitmap Index ");
      break;
    case IndexType::UnSorted:
      head = QStringLiteral("Create Index ");
      break;
    case IndexType::Reverse:
      head = QStringLiteral("Create Index ");
      tail = QStringLiteral(") Reverse");
      break;
    default:
      return QString();
  }
  return head + indexName + QStringLiteral(" ON ") + tableName + QStringLiteral("(") + columns +
         tail;
}

QString joinColumns(const QStringList& columns) { return columns.join(QLatin1Char(',')); }

QString dropIndexStatement(const QString& indexName) {
  return QStringLiteral("Drop Index ") + listedName(indexName);
}

QString rebuildIndexStatement(const QString& indexName) {
  return QStringLiteral("Alter Index ") + listedName(indexName) +
         QStringLiteral(" Rebuild");
}

QString dropConstraintStatement(const QString& tableName, const QString& constraintName) {
  return QStringLiteral("Alter Table ") + listedName(tableName) +
         QStringLiteral(" Drop Constraint ") + listedName(constraintName);
}

QString constraintColumnsByConstraintStatement(const QString& constraintName) {
  return QStringLiteral("SELECT * FROM USER_CONS_COLUMNS Where CONSTRAINT_NAME =") +
         statements::quoteLiteral(constraintName) + QStringLiteral(" Order By POSITION");
}

QString constraintColumnsByTableStatement(const QString& tableName) {
  return QStringLiteral("SELECT * FROM USER_CONS_COLUMNS Where TABLE_NAME =") +
         statements::quoteLiteral(tableName) + QStringLiteral(" Order By POSITION");
}

QString constraintColumnsStatement(int mode, const QString& tableName,
                                   const QString& constraintName) {
  return mode == kListByTable ? constraintColumnsByTableStatement(tableName)
                              : constraintColumnsByConstraintStatement(constraintName);
}

}  // namespace indexes
