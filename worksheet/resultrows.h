// The rows of a worksheet query, read from the provider's cursor as they are asked for and kept
// compactly: each row is the text of its cells as the grid shows them (UTF-8, each cell preceded
// by its length, NULL marked apart), packed into blocks of 1 MB, so that a million rows of a few
// short columns take about a hundred bytes each. No widget here.
#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

#include "access/access.h"

namespace worksheet {

class ResultRows {
 public:
  // Takes over the cursor of a query (its fields are the result's columns).
  explicit ResultRows(std::unique_ptr<dbaccess::ProviderCursor> cursor);
  ~ResultRows();

  const QVector<dbaccess::FieldDef>& fields() const { return fields_; }
  int columnCount() const { return int(fields_.size()); }
  int rowCount() const { return int(rows_.size()); }
  // True once the cursor has given its last row, failed, or was dropped.
  bool atEnd() const { return !cursor_; }

  // Reads up to `count` more rows from the cursor; returns how many were added. At the end of
  // the rows the cursor is dropped. Throws DbError (the cursor is then dropped too).
  int read(int count);
  // Drops the cursor: no more rows are read (the rows read stay).
  void dropCursor() { cursor_.reset(); }

  // The text of a cell as dbaccess::fieldText gives it (NULL as the empty text).
  QString text(int row, int column) const;
  bool isNull(int row, int column) const;
  // The bytes the rows take (blocks and row index).
  size_t bytes() const;

 private:
  const char* cell(int row, int column, uint32_t& length, bool& null) const;
  void append(const QVector<QVariant>& values);

  std::unique_ptr<dbaccess::ProviderCursor> cursor_;
  QVector<dbaccess::FieldDef> fields_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<size_t> blockSizes_;
  size_t used_ = 0;              // bytes used in the last block
  std::vector<uint64_t> rows_;   // block index << 32 | offset in the block
  std::string scratch_;
};

}  // namespace worksheet
