// A capability a provider's cursor may have beside dbaccess::ProviderCursor: its rows as the
// kind and bytes of each value, which a data set packs as they come instead of making a Qt
// value of each first. The values are those next() gives: cellValue() makes them.
#pragma once

#include <QVariant>

#include <string>
#include <vector>

namespace dbaccess {

class ProviderCursor;

class RowCells {
 public:
  enum class Kind : unsigned char {
    Null,
    Text,    // UTF-8 text
    Number,  // decimal text
    Date,    // "YYYY-MM-DD HH24:MI:SS[.FFFFFF]"
    Binary,  // bytes
  };
  struct Cell {
    Kind kind = Kind::Null;
    std::string data;
  };
  virtual ~RowCells() = default;
  // The next row and its locator (empty when none); false at the end. Throws DbError.
  virtual bool nextCells(std::vector<Cell>& row, std::string* rowId) = 0;
};

// The cursor's cells, or nullptr when it has none.
RowCells* rowCellsOf(ProviderCursor* cursor);

// The value ProviderCursor::next gives for a cell: texts and numbers as QString, a date as a
// QDateTime (UTC, milliseconds; the text itself when it is no such date), bytes as QByteArray.
QVariant cellValue(RowCells::Kind kind, const char* data, size_t size);

// A date cell's text ("YYYY-MM-DD[ HH24:MI:SS[.FFFFFF]]") as the milliseconds since the epoch of
// that wall-clock time taken as UTC, as cellValue's QDateTime holds it; false when the text is
// no such date (cellValue then gives the text).
bool utcMilliseconds(const char* data, size_t size, qint64& ms);

}  // namespace dbaccess
