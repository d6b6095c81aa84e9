// RowStore: rows packed into blocks, given up beyond a budget.
#include "access/rowstore.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace dbaccess::detail {

namespace {

constexpr uint32_t kBlockBytes = 1u << 20;

// How a value is kept: a kind byte, then
enum Kind : unsigned char {
  kNull = 0,      // nothing
  kText = 1,      // length, UTF-8 bytes
  kBytes = 2,     // length, bytes
  kUtcTime = 3,   // 8 bytes: milliseconds since the epoch of a UTC date and time
  kVariant = 4,   // length, the value as QDataStream writes it (any other type)
};

void putLength(QByteArray& out, uint32_t n) {
  while (n >= 0x80) {
    out.append(char(n | 0x80));
    n >>= 7;
  }
  out.append(char(n));
}

uint32_t getLength(const unsigned char*& p) {
  uint32_t n = 0;
  int shift = 0;
  while (*p & 0x80) {
    n |= uint32_t(*p++ & 0x7F) << shift;
    shift += 7;
  }
  n |= uint32_t(*p++) << shift;
  return n;
}

void encode(QByteArray& out, const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    out.append(char(kNull));
    return;
  }
  switch (v.typeId()) {
    case QMetaType::QString: {
      const QByteArray b = v.toString().toUtf8();
      out.append(char(kText));
      putLength(out, uint32_t(b.size()));
      out.append(b);
      return;
    }
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      out.append(char(kBytes));
      putLength(out, uint32_t(b.size()));
      out.append(b);
      return;
    }
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      if (dt.timeSpec() == Qt::UTC && dt.isValid()) {
        const qint64 ms = dt.toMSecsSinceEpoch();
        out.append(char(kUtcTime));
        out.append(reinterpret_cast<const char*>(&ms), sizeof ms);
        return;
      }
      break;
    }
    default:
      break;
  }
  QByteArray b;
  {
    QDataStream s(&b, QIODevice::WriteOnly);
    s << v;
  }
  out.append(char(kVariant));
  putLength(out, uint32_t(b.size()));
  out.append(b);
}

// Skips one value.
void skip(const unsigned char*& p) {
  switch (*p++) {
    case kNull: return;
    case kUtcTime: p += sizeof(qint64); return;
    default: {
      const uint32_t n = getLength(p);
      p += n;
    }
  }
}

QVariant decode(const unsigned char*& p) {
  const unsigned char kind = *p++;
  switch (kind) {
    case kNull: return QVariant();
    case kUtcTime: {
      qint64 ms;
      std::memcpy(&ms, p, sizeof ms);
      p += sizeof ms;
      return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    default: break;
  }
  const uint32_t n = getLength(p);
  const char* at = reinterpret_cast<const char*>(p);
  p += n;
  switch (kind) {
    case kText: return QVariant(QString::fromUtf8(at, qsizetype(n)));
    case kBytes: return QVariant(QByteArray(at, qsizetype(n)));
    default: {
      QVariant v;
      QDataStream s(QByteArray::fromRawData(at, qsizetype(n)));
      s >> v;
      return v;
    }
  }
}

}  // namespace

RowStore::RowStore() = default;
RowStore::~RowStore() = default;

void RowStore::clear() {
  entries_.clear();
  deleted_.clear();
  deleted_.shrink_to_fit();
  blocks_.clear();
  oldest_ = 0;
  rowIdChunks_.clear();
  groups_.clear();
  lastRowId_.clear();
  hasRowId_.clear();
  hasRowId_.shrink_to_fit();
  laterRowIds_.clear();
  held_ = 0;
  givenUp_ = false;
}

char* RowStore::reserve(size_t bytes, uint32_t& block, uint32_t& offset) {
  if (blocks_.empty() || !blocks_.back().data ||
      blocks_.back().capacity - blocks_.back().size < bytes) {
    Block b;
    b.capacity = uint32_t(std::max<size_t>(kBlockBytes, bytes));
    b.data.reset(new char[b.capacity]);
    held_ += b.capacity;
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  block = uint32_t(blocks_.size() - 1);
  offset = b.size;
  b.size += uint32_t(bytes);
  return b.data.get() + offset;
}

void RowStore::store(int row, const QVector<QVariant>& values) {
  scratch_.clear();
  putLength(scratch_, uint32_t(values.size()));
  for (const QVariant& v : values) encode(scratch_, v);
  place(row);
}

void RowStore::place(int row) {
  Entry& e = entries_[size_t(row)];
  char* at = reserve(size_t(scratch_.size()), e.block, e.offset);
  std::memcpy(at, scratch_.constData(), size_t(scratch_.size()));
  blocks_[e.block].rows.push_back(row);
}

int RowStore::append(const QVector<QVariant>& values, const QString& rowId) {
  const int row = int(entries_.size());
  entries_.emplace_back();
  deleted_.push_back(false);
  store(row, values);
  const QByteArray id = rowId.toUtf8();
  addRowId(id.constData(), size_t(id.size()));
  return row;
}

int RowStore::append(const std::vector<RowCells::Cell>& cells, const std::string& rowId) {
  const int row = int(entries_.size());
  entries_.emplace_back();
  deleted_.push_back(false);
  // The row is written straight into its block: room for the most it can take (a length of
  // five bytes at most before each value), the bytes not used given back at the end.
  size_t most = 5;
  for (const RowCells::Cell& c : cells) most += 1 + 5 + c.data.size();
  Entry& e = entries_.back();
  char* const start = reserve(most, e.block, e.offset);
  unsigned char* p = reinterpret_cast<unsigned char*>(start);
  auto length = [&p](uint32_t n) {
    while (n >= 0x80) {
      *p++ = static_cast<unsigned char>(n | 0x80);
      n >>= 7;
    }
    *p++ = static_cast<unsigned char>(n);
  };
  auto bytes = [&](unsigned char kind, const std::string& data) {
    *p++ = kind;
    length(uint32_t(data.size()));
    std::memcpy(p, data.data(), data.size());
    p += data.size();
  };
  length(uint32_t(cells.size()));
  for (const RowCells::Cell& c : cells) {
    switch (c.kind) {
      case RowCells::Kind::Null:
        *p++ = kNull;
        break;
      case RowCells::Kind::Date: {
        qint64 ms;
        if (utcMilliseconds(c.data.data(), c.data.size(), ms)) {
          *p++ = kUtcTime;
          std::memcpy(p, &ms, sizeof ms);
          p += sizeof ms;
        } else {
          bytes(kText, c.data);  // no such date: its text, as cellValue gives it
        }
        break;
      }
      case RowCells::Kind::Binary:
        bytes(kBytes, c.data);
        break;
      default:
        bytes(kText, c.data);
        break;
    }
  }
  Block& b = blocks_[e.block];
  b.size -= uint32_t(most - size_t(reinterpret_cast<char*>(p) - start));
  b.rows.push_back(row);
  addRowId(rowId.data(), rowId.size());
  return row;
}

QVariant RowStore::value(int row, int column) const {
  const Entry& e = entries_[size_t(row)];
  if (e.block == kNone || column < 0) return QVariant();
  const unsigned char* p =
      reinterpret_cast<const unsigned char*>(blocks_[e.block].data.get() + e.offset);
  const uint32_t n = getLength(p);
  if (uint32_t(column) >= n) return QVariant();
  for (int c = 0; c < column; ++c) skip(p);
  return decode(p);
}

QVector<QVariant> RowStore::values(int row) const {
  const Entry& e = entries_[size_t(row)];
  QVector<QVariant> out;
  if (e.block == kNone) return out;
  const unsigned char* p =
      reinterpret_cast<const unsigned char*>(blocks_[e.block].data.get() + e.offset);
  const uint32_t n = getLength(p);
  out.reserve(qsizetype(n));
  for (uint32_t c = 0; c < n; ++c) out.append(decode(p));
  return out;
}

void RowStore::setValues(int row, const QVector<QVariant>& values) { store(row, values); }

void RowStore::addRowId(const char* utf8, size_t size) {
  const int row = int(hasRowId_.size());
  size = std::min<size_t>(size, 0xFFFF);
  hasRowId_.push_back(size > 0);
  const bool first = row % kGroupRows == 0;
  if (first) lastRowId_.clear();
  size_t shared = 0;
  const size_t most = std::min<size_t>({size, lastRowId_.size(), kNoRowId - 1});
  while (shared < most && lastRowId_[shared] == utf8[shared]) ++shared;
  unsigned char head[4];
  size_t headSize = 0;
  head[headSize++] = size == 0 ? kNoRowId : static_cast<unsigned char>(shared);
  if (size > 0) {
    uint32_t n = uint32_t(size - shared);
    while (n >= 0x80) {
      head[headSize++] = static_cast<unsigned char>(n | 0x80);
      n >>= 7;
    }
    head[headSize++] = static_cast<unsigned char>(n);
  }
  const size_t need = headSize + (size - shared);
  // The group's bytes so far, moved with it to a new chunk when this row's do not fit.
  const size_t groupBytes = first ? 0 : rowIdChunks_.back().size - groups_.back().offset;
  if (rowIdChunks_.empty() || rowIdChunks_.back().capacity - rowIdChunks_.back().size < need) {
    Chunk c;
    c.capacity = uint32_t(std::max<size_t>(kBlockBytes, (groupBytes + need) * 2));
    c.data.reset(new char[c.capacity]);
    if (groupBytes > 0) {
      const Chunk& old = rowIdChunks_.back();
      std::memcpy(c.data.get(), old.data.get() + groups_.back().offset, groupBytes);
      rowIdChunks_.back().size -= uint32_t(groupBytes);
      c.size = uint32_t(groupBytes);
      groups_.back() = {uint32_t(rowIdChunks_.size()), 0};
    }
    rowIdChunks_.push_back(std::move(c));
  }
  Chunk& c = rowIdChunks_.back();
  if (first) groups_.push_back({uint32_t(rowIdChunks_.size() - 1), c.size});
  char* p = c.data.get() + c.size;
  std::memcpy(p, head, headSize);
  std::memcpy(p + headSize, utf8 + shared, size - shared);
  c.size += uint32_t(need);
  lastRowId_.assign(utf8, size);
}

QString RowStore::rowId(int row) const {
  if (!hasRowId_[size_t(row)]) return QString();
  if (!laterRowIds_.empty()) {
    const auto it = laterRowIds_.find(row);
    if (it != laterRowIds_.end())
      return QString::fromUtf8(it->second.data(), qsizetype(it->second.size()));
  }
  // Read from the start of the row's group up to the row.
  const Group& g = groups_[size_t(row / kGroupRows)];
  const unsigned char* p =
      reinterpret_cast<const unsigned char*>(rowIdChunks_[g.chunk].data.get() + g.offset);
  std::string id;
  for (int r = row - row % kGroupRows;; ++r) {
    const unsigned char shared = *p++;
    if (shared == kNoRowId) {
      id.clear();
    } else {
      const uint32_t rest = getLength(p);
      id.resize(shared);
      id.append(reinterpret_cast<const char*>(p), rest);
      p += rest;
    }
    if (r == row) break;
  }
  return QString::fromUtf8(id.data(), qsizetype(id.size()));
}

void RowStore::setRowId(int row, const QString& rowId) {
  const QByteArray b = rowId.toUtf8();
  setRowId(row, b.constData(), size_t(b.size()));
}

void RowStore::setRowId(int row, const char* utf8, size_t size) {
  size = std::min<size_t>(size, 0xFFFF);
  hasRowId_[size_t(row)] = size > 0;
  if (size > 0)
    laterRowIds_[row].assign(utf8, size);
  else
    laterRowIds_.erase(row);
}

void RowStore::giveUp(size_t block) {
  Block& b = blocks_[block];
  held_ -= b.capacity;
  b.data.reset();
  b.rows.clear();
  b.rows.shrink_to_fit();
  b.size = b.capacity = 0;
  givenUp_ = true;
}

}  // namespace dbaccess::detail
