// The object list's statements, one per object kind, and the name field of each list.
#pragma once

#include <QString>

#include "statements/objectkind.h"

namespace statements {

inline QString listStatement(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Tables:
      return QStringLiteral("Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME");
    case ObjectKind::Sequences:
      return QStringLiteral(
          "Select SEQUENCE_NAME,TO_CHAR(MIN_VALUE) as MIN_VALUE,TO_CHAR(MAX_VALUE) as MAX_VALUE,"
          "INCREMENT_BY,CYCLE_FLAG,ORDER_FLAG,CACHE_SIZE,LAST_NUMBER from user_sequences "
          "Order By SEQUENCE_NAME");
    case ObjectKind::Procedures:
      return QStringLiteral(
                 "Select OBJECT_NAME as PROCEDURE_NAME, CREATED,TIMESTAMP,STATUS,GENERATED  "
                 "from User_Objects Where OBJECT_TYPE = ") +
             QStringLiteral("'PROCEDURE'") + QStringLiteral(" order by Object_NAME");
    case ObjectKind::Views:
      return QStringLiteral("Select * from User_Views Order By VIEW_NAME");
    case ObjectKind::Indexes:
      return QStringLiteral("Select * From User_Indexes Order By INDEX_NAME,TABLE_NAME ");
    case ObjectKind::Constraints:
      return QStringLiteral(
          "Select * from user_constraints Order By TABLE_NAME,CONSTRAINT_NAME,CONSTRAINT_TYPE");
  }
  return QString();
}

inline QString listNameField(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Tables: return QStringLiteral("TABLE_NAME");
    case ObjectKind::Sequences: return QStringLiteral("SEQUENCE_NAME");
    case ObjectKind::Procedures: return QStringLiteral("PROCEDURE_NAME");
    case ObjectKind::Views: return QStringLiteral("VIEW_NAME");
    case ObjectKind::Indexes: return QStringLiteral("INDEX_NAME");
    case ObjectKind::Constraints: return QStringLiteral("CONSTRAINT_NAME");
  }
  return QString();
}

}  // namespace statements
