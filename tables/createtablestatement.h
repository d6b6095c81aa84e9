// The statements of the Create Table dialog and of Drop Table, built from the grid's texts.
#pragma once

#include <QList>
#include <QString>

namespace tables {

// One row of the Create Table grid: the texts of its six cells.
struct CreateTableRow {
  QString name;
  QString type;
  QString size;
  QString scale;
  QString nullText;  // "", "NULL", "NOT NULL" or the null list's blank entry
  QString primary;   // "Primary Key" marks a key column
};

// A table as the Create Table dialog takes it: the table name and the rows the statement uses.
struct TableDescription {
  QString name;
  QList<CreateTableRow> rows;
};

// The number of rows whose name is not empty: the statement uses that many rows from the top.
int namedRowCount(const QList<CreateTableRow>& rows);

// The table-creation statement from the first rows of the grid (all of `table.rows` are used), e.g.
// "Create table  ORDERS( ID NUMBER(10,0) NOT NULL ,NAME VARCHAR2(40) NULL  ,Constraint PK_ORDERS
// Primary Key ( ID))". Without a row marked "Primary Key" the key clause is left out.
QString createTableStatement(const TableDescription& table);

// "Drop Table " and the table name through statements::quoteName: a plain name unchanged, any
// other name double-quoted, so that the name can only ever name the one table.
QString dropTableStatement(const QString& table);

}  // namespace tables
