#include "worksheet/resultrows.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace worksheet {

namespace {

constexpr size_t kBlockSize = size_t(1) << 20;

void putLength(std::string& out, uint32_t n) {  // LEB128
  do {
    unsigned char b = n & 0x7f;
    n >>= 7;
    if (n) b |= 0x80;
    out += char(b);
  } while (n);
}

uint32_t getLength(const char*& p) {
  uint32_t n = 0;
  int shift = 0;
  for (;;) {
    const unsigned char b = static_cast<unsigned char>(*p++);
    n |= uint32_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return n;
    shift += 7;
  }
}

}  // namespace

ResultRows::ResultRows(std::unique_ptr<dbaccess::ProviderCursor> cursor)
    : cursor_(std::move(cursor)) {
  if (cursor_) fields_ = cursor_->fields();
}

ResultRows::~ResultRows() = default;

void ResultRows::append(const QVector<QVariant>& values) {
  // Each cell: its length + 1 (0 for NULL), then its UTF-8 text.
  scratch_.clear();
  for (qsizetype c = 0; c < fields_.size(); ++c) {
    const QVariant v = c < values.size() ? values[c] : QVariant();
    if (!v.isValid() || v.isNull()) {
      putLength(scratch_, 0);
      continue;
    }
    const QByteArray t = dbaccess::fieldText(v, fields_[c].type).toUtf8();
    putLength(scratch_, uint32_t(t.size()) + 1);
    scratch_.append(t.constData(), size_t(t.size()));
  }
  const size_t need = scratch_.size();
  if (blocks_.empty() || used_ + need > blockSizes_.back()) {
    const size_t size = std::max(kBlockSize, need);
    blocks_.push_back(std::make_unique<char[]>(size));
    blockSizes_.push_back(size);
    used_ = 0;
  }
  std::memcpy(blocks_.back().get() + used_, scratch_.data(), need);
  rows_.push_back((uint64_t(blocks_.size() - 1) << 32) | uint64_t(used_));
  used_ += need;
}

int ResultRows::read(int count) {
  if (!cursor_) return 0;
  int added = 0;
  QVector<QVariant> values;
  try {
    while (added < count) {
      if (!cursor_->next(values, nullptr)) {
        cursor_.reset();
        break;
      }
      append(values);
      ++added;
    }
  } catch (...) {
    cursor_.reset();
    throw;
  }
  return added;
}

const char* ResultRows::cell(int row, int column, uint32_t& length, bool& null) const {
  const uint64_t at = rows_[size_t(row)];
  const char* p = blocks_[size_t(at >> 32)].get() + (at & 0xffffffffu);
  for (int c = 0;; ++c) {
    const uint32_t n = getLength(p);
    if (c == column) {
      null = n == 0;
      length = n == 0 ? 0 : n - 1;
      return p;
    }
    if (n > 0) p += n - 1;
  }
}

QString ResultRows::text(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return QString();
  uint32_t length = 0;
  bool null = false;
  const char* p = cell(row, column, length, null);
  return QString::fromUtf8(p, qsizetype(length));
}

bool ResultRows::isNull(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  uint32_t length = 0;
  bool null = false;
  cell(row, column, length, null);
  return null;
}

size_t ResultRows::bytes() const {
  size_t n = rows_.capacity() * sizeof(uint64_t);
  for (size_t s : blockSizes_) n += s;
  return n;
}

}  // namespace worksheet
