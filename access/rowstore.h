// The rows a data set has read, packed: each row's values as bytes in blocks of about 1 MB, its
// row locator in an arena of its own (front-coded: the part it shares with the row before it is
// not written again), a few words per row beside them.
//
// A store may be given a budget: once the blocks of values hold more than that, the oldest block
// whose rows can all be read again (they carry a locator) and hold no pinned row is given up, and
// its rows are marked as not loaded. Their locators stay, so the data set reads such rows again by
// locator when they are needed; the values held stay bounded however many rows go by.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "access/rowcells.h"

namespace dbaccess::detail {

class RowStore {
 public:
  RowStore();
  ~RowStore();
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  void clear();
  int size() const { return int(entries_.size()); }

  // A new row at the end; returns its index. Never gives up a block (see trim).
  int append(const QVector<QVariant>& values, const QString& rowId);
  // The same from a cursor's cells (their values as RowCells' cellValue gives them).
  int append(const std::vector<RowCells::Cell>& cells, const std::string& rowId);
  // True while the row's values are held.
  bool loaded(int row) const { return entries_[size_t(row)].block != kNone; }
  // A value of a loaded row; an invalid QVariant for a row not loaded or a column it lacks.
  QVariant value(int row, int column) const;
  // All values of a loaded row (an empty vector for a row not loaded).
  QVector<QVariant> values(int row) const;
  // New values for a row (loaded or not): the row is loaded afterwards.
  void setValues(int row, const QVector<QVariant>& values);

  QString rowId(int row) const;
  bool hasRowId(int row) const { return hasRowId_[size_t(row)]; }
  void setRowId(int row, const QString& rowId);
  void setRowId(int row, const char* utf8, size_t size);
  bool deleted(int row) const { return deleted_[size_t(row)]; }
  void setDeleted(int row) { deleted_[size_t(row)] = true; }

  // The bytes of values held beyond which blocks are given up by trim(); 0 keeps every block.
  void setBudget(qint64 bytes) { budget_ = bytes; }
  qint64 budget() const { return budget_; }
  // Gives up the oldest blocks while the values held exceed the budget, skipping blocks that
  // hold a (not deleted) row without a locator or a row for which `pinned(row)` is true.
  // Returns how many rows were given up.
  template <typename Pinned>
  int trim(Pinned pinned);
  // True once a block has been given up since the last clear().
  bool anyGivenUp() const { return givenUp_; }
  // The bytes of values held now.
  qint64 heldBytes() const { return held_; }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  struct Entry {
    uint32_t block = kNone;  // the block holding the values; kNone when not loaded
    uint32_t offset = 0;     // where in the block
  };
  struct Block {
    std::unique_ptr<char[]> data;
    uint32_t size = 0, capacity = 0;
    std::vector<int> rows;  // the rows whose values are here (some may have moved on)
  };
  // Room for `bytes` more bytes at the end of the newest block (a new block when needed).
  char* reserve(size_t bytes, uint32_t& block, uint32_t& offset);
  void store(int row, const QVector<QVariant>& values);
  void place(int row);  // the encoded row in scratch_ into a block
  void giveUp(size_t block);

  std::deque<Entry> entries_;  // grows without copying what it holds
  std::vector<bool> deleted_;
  std::vector<Block> blocks_;
  size_t oldest_ = 0;  // blocks before it have all been given up
  // The locator of a new row (none when empty), written after those of the rows before it.
  void addRowId(const char* utf8, size_t size);

  // The locators in the order of the rows, in groups of kGroupRows rows, each group's bytes in
  // one chunk (of 1 MB, or more for a group that needs more). A row's locator is a byte, the
  // length of the start it shares with the locator of the row before it in its group (0 for
  // the first row; kNoRowId for a row without one), then the length of the rest and its UTF-8
  // bytes. A locator set later, out of that order, is kept in laterRowIds_.
  static constexpr int kGroupRows = 32;
  static constexpr unsigned char kNoRowId = 0xFF;
  struct Chunk {
    std::unique_ptr<char[]> data;
    uint32_t size = 0, capacity = 0;
  };
  std::vector<Chunk> rowIdChunks_;
  struct Group {
    uint32_t chunk, offset;
  };
  std::vector<Group> groups_;
  std::string lastRowId_;  // the locator of the last row added (empty when none)
  std::vector<bool> hasRowId_;
  std::unordered_map<int, std::string> laterRowIds_;
  qint64 budget_ = 0;
  qint64 held_ = 0;
  bool givenUp_ = false;
  // Encoded values reused between rows.
  QByteArray scratch_;
};

template <typename Pinned>
int RowStore::trim(Pinned pinned) {
  if (budget_ <= 0) return 0;
  int rows = 0;
  // The newest block is being filled: never given up.
  for (size_t b = oldest_; held_ > budget_ && b + 1 < blocks_.size(); ++b) {
    Block& bl = blocks_[b];
    if (!bl.data) continue;
    bool ok = true;
    for (int r : bl.rows) {
      const Entry& e = entries_[size_t(r)];
      if (e.block != uint32_t(b) || deleted_[size_t(r)]) continue;  // moved on, or gone
      if (!hasRowId_[size_t(r)] || pinned(r)) {
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    for (int r : bl.rows)
      if (entries_[size_t(r)].block == uint32_t(b)) {
        entries_[size_t(r)].block = kNone;
        ++rows;
      }
    giveUp(b);
  }
  while (oldest_ < blocks_.size() && !blocks_[oldest_].data) ++oldest_;
  return rows;
}

}  // namespace dbaccess::detail
