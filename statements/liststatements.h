// The object list's statements, one per object kind, and the name field of each list.
#pragma once

#include <QString>

namespace mainwindow {

// 0 tables, 1 sequences, 2 procedures, 3 views, 4 indexes, 5 constraints.
inline QString listStatement(int kind) {
  switch (kind) {
    case 0:
      return QStringLiteral("Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME");
    case 1:
      return QStringLiteral(
          "Select SEQUENCE_NAME,TO_CHAR(MIN_VALUE) as MIN_VALUE,TO_CHAR(MAX_VALUE) as MAX_VALUE,"
          "INCREMENT_BY,CYCLE_FLAG,ORDER_FLAG,CACHE_SIZE,LAST_NUMBER from user_sequences "
          "Order By SEQUENCE_NAME");
    case 2:
      return QStringLiteral(
                 "Select OBJECT_NAME as PROCEDURE_NAME, CREATED,TIMESTAMP,STATUS,GENERATED  "
                 "from User_Objects Where OBJECT_TYPE = ") +
             QStringLiteral("'PROCEDURE'") + QStringLiteral(" order by Object_NAME");
    case 3:
      return QStringLiteral("Select * from User_Views Order By VIEW_NAME");
    case 4:
      return QStringLiteral("Select * From User_Indexes Order By INDEX_NAME,TABLE_NAME ");
    case 5:
      return QStringLiteral(
          "Select * from user_constraints Order By TABLE_NAME,CONSTRAINT_NAME,CONSTRAINT_TYPE");
    default:
      return QString();
  }
}

inline QString listNameField(int kind) {
  switch (kind) {
    case 0: return QStringLiteral("TABLE_NAME");
    case 1: return QStringLiteral("SEQUENCE_NAME");
    case 2: return QStringLiteral("PROCEDURE_NAME");
    case 3: return QStringLiteral("VIEW_NAME");
    case 4: return QStringLiteral("INDEX_NAME");
    case 5: return QStringLiteral("CONSTRAINT_NAME");
    default: return QString();
  }
}

// A value put in single quotes for a WHERE clause or the list filter, an inner quote doubled.
inline QString quoted(const QString& value) {
  QString v = value;
  v.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

}  // namespace mainwindow
