// The statements of the index and constraint commands, built from their stored pieces and the
// names the user typed or chose. Names the user typed go in unchanged (not trimmed, not
// upper-cased, not quoted); names read from the dictionary (drop, rebuild) go in through
// statements::quoteName, double-quoted when they are not plain; values compared in a WHERE clause
// go in single quotes with an inner quote doubled.
#pragma once

#include <QString>
#include <QStringList>

namespace indexes {

// The items of the Create Index dialog's "Index Type" box, at their positions.
enum class IndexType { Unique = 0, Bitmap = 1, UnSorted = 2, Reverse = 3 };

// "Unique", "Bitmap", "UnSorted", "Reverse".
QStringList indexTypeItems();

// The table list of the Create Index dialog.
QString tableListStatement();

// An index as the Create Index dialog takes it: the position of the chosen "Index Type" item
// (0 to 3 as in indexTypeItems()), the index name as typed, the chosen table and the column list
// from the column picker.
struct IndexDescription {
  int typePosition = static_cast<int>(IndexType::Unique);
  QString name;
  QString table;
  QString columns;
};

// The index-creation statement for the type at `index.typePosition`. The first three end with a
// blank after the closing parenthesis; "Reverse" ends with the keyword. Empty for a position
// outside 0 to 3.
QString createIndexStatement(const IndexDescription& index);

// The column list of the column picker: the chosen columns joined by "," with no blanks.
QString joinColumns(const QStringList& columns);

QString dropIndexStatement(const QString& indexName);
QString rebuildIndexStatement(const QString& indexName);
QString dropConstraintStatement(const QString& tableName, const QString& constraintName);

// The constraint column window's listing mode that lists by table; any other mode lists by
// constraint.
constexpr int kListByTable = 1;
constexpr int kListByConstraint = 0;

QString constraintColumnsByConstraintStatement(const QString& constraintName);
QString constraintColumnsByTableStatement(const QString& tableName);
// The statement for a listing mode: by table for mode 1, by constraint for any other mode.
QString constraintColumnsStatement(int mode, const QString& tableName,
                                   const QString& constraintName);

}  // namespace indexes
