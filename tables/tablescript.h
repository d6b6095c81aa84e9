// The table script: the dictionary queries it reads and the text it builds from their rows. Plain
// functions of texts and rows; the command that runs the queries is in scriptgeneration.h.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tables {

// The script's line end.
inline constexpr char16_t kCrLf[] = u"\r\n";

// --- The dictionary queries -------------------------------------------------------------------

// The columns of the table's primary key, in key order: INDEX_NAME, COLUMN_NAME, CONSTRAINT_NAME.
QString primaryKeyColumnQuery(const QString& table);
// The columns of the table's foreign keys, grouped by constraint, each in key order: INDEX_NAME,
// COLUMN_NAME, R_CONSTRAINT_NAME, CONSTRAINT_NAME.
QString foreignKeyColumnQuery(const QString& table);
// The columns of constraint `constraintName` (a referenced key), in key order: all columns of
// USER_CONS_COLUMNS, of which TABLE_NAME and COLUMN_NAME are used.
QString referencedColumnQuery(const QString& constraintName);
// The column listing statement with the fields the script needs besides (DATA_PRECISION, and
// CHAR_LENGTH for the national character types), in column order.
QString scriptColumnQuery(const QString& table, const QString& owner);
// The object list's filter that leaves the one row of `table`.
QString tableFilter(const QString& table);

// The same rows for every table of the signed-on user at once, for the script of all tables: each
// query reads its per-table rows for all tables in one statement, with the table's name first and
// the rows of one table in the order the per-table query gives them.
// The primary keys: TABLE_NAME, CONSTRAINT_NAME, INDEX_NAME; and the columns of every index of
// the user in index order: INDEX_NAME, COLUMN_NAME. Joined on INDEX_NAME they give the rows of
// primaryKeyColumnQuery (two statements, as the join of the two views in one statement costs
// time in proportion to the square of the number of tables).
QString allPrimaryKeysQuery();
QString allIndexColumnsQuery();
// TABLE_NAME, INDEX_NAME, COLUMN_NAME, R_CONSTRAINT_NAME, CONSTRAINT_NAME.
QString allForeignKeyColumnsQuery();
// CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME of the columns of every constraint that a foreign key
// of the user references, in key order.
QString allConstraintColumnsQuery();
// TABLE_NAME and the fields of scriptColumnQuery, for every table of `owner`.
QString allScriptColumnsQuery(const QString& owner);

// --- The rows read and the text built ---------------------------------------------------------

// One row of the column query.
struct ScriptColumn {
  QString name;
  QString dataType;
  QString length;      // NVL(precision, length) as text
  QString scale;       // "" where the dictionary has none
  QString precision;   // "" where the dictionary has none
  QString charLength;  // length in characters of character columns
  bool nullable = true;
};

// One foreign key with its columns in key order, and the referenced table and its columns in key
// order (both empty when the referenced key is not among the user's constraints).
struct ScriptForeignKey {
  QString name;
  QStringList columns;
  QString referencedTable;
  QStringList referencedColumns;
};

// The primary key: its name and its columns in key order (no columns: the table has none).
struct ScriptPrimaryKey {
  QString name;
  QStringList columns;
};

// The type as written in a column line: " TYPE (length)", " TYPE (length ,scale)", or " TYPE"
// for the types that take no length in a table definition (and a NUMBER without precision).
QString columnTypeText(const ScriptColumn& column);
// One column line without its line end: " NAME TYPE (10 ,0) NOT NULL" and "," unless `last`.
QString columnLine(const ScriptColumn& column, bool last);
// ",CONSTRAINT "FK" FOREIGN KEY (A, B) REFERENCES  T(X, Y)" without its line end.
QString foreignKeyLine(const ScriptForeignKey& key);
// ",CONSTRAINT "PK" Primary Key ( A, B)" without its line end.
QString primaryKeyLine(const ScriptPrimaryKey& key);
// The whole script of one table, every line ended by CR LF, from "Create Table T" to ")".
QString tableScript(const QString& table, const QList<ScriptColumn>& columns,
                    const QList<ScriptForeignKey>& foreignKeys, const ScriptPrimaryKey& primaryKey);

}  // namespace tables
