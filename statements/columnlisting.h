// The column listing statement: the one dictionary query by which the tool lists the columns of
// a table (the columns viewer, the table script generator and the index column picker use it).
#pragma once

#include <QString>

#include "statements/quoting.h"

namespace statements {

// The statement text for table `table` owned by `owner`, both put in single quotes with an inner
// quote doubled. No ordering clause: rows come in the order the database returns them. Fields:
// COLUMN_ID, COLUMN_NAME, DATA_TYPE, LENGTH, DATA_SCALE, NULLABLE.
inline QString columnListingStatement(const QString& table, const QString& owner) {
  return QStringLiteral(
             "SELECT  tab.column_id                            column_id  "
             ",tab.COLUMN_NAME                         Column_name  "
             ",tab.DATA_TYPE                           Data_type  "
             ",NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length  "
             ",lower(tab.DATA_SCALE)                   Data_Scale  "
             ",tab.NULLABLE                            nullable  "
             "FROM     all_tab_columns tab  "
             ",all_tables      all_tabs  "
             "WHERE   tab.table_name = all_tabs.table_name  "
             "AND tab.TABLE_NAME = ") +
         quoteLiteral(table) + QStringLiteral(" AND tab.OWNER  = ") +
         quoteLiteral(owner) + QStringLiteral(" AND all_tabs.OWNER = ") +
         quoteLiteral(owner);
}

// The same statement with the rows in column order, for the table script generator, whose script
// must list the columns in the order the table has them.
inline QString orderedColumnListingStatement(const QString& table, const QString& owner) {
  return columnListingStatement(table, owner) + QStringLiteral(" Order By tab.column_id");
}

}  // namespace statements
