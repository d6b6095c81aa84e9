#include "worksheet/resultmodel.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QGuiApplication>

#include <algorithm>

namespace worksheet {

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultModel::~ResultModel() = default;

void ResultModel::setResult(std::unique_ptr<ResultRows> result, dbaccess::Connection* connection) {
  beginResetModel();
  disconnect(closing_);
  rows_ = std::move(result);
  rowCount_ = rows_ ? rows_->rowCount() : 0;
  columns_ = rows_ ? rows_->columnCount() : 0;
  if (rows_ && connection) {
    // The cursor belongs to the connection's provider: it goes when the connection closes.
    closing_ = connect(connection, &dbaccess::Connection::closing, this, [this] {
      if (rows_) rows_->dropCursor();
      emit rowsRead();
    });
  }
  endResetModel();
  emit rowsRead();
}

bool ResultModel::allRead() const { return !rows_ || rows_->atEnd(); }

int ResultModel::readMore(int rows) {
  if (allRead() || columns_ == 0) return 0;
  try {
    rows_->read(rows);
  } catch (...) {
    emit rowsRead();
    throw;
  }
  const int now = rows_->rowCount();
  if (now <= rowCount_) {
    emit rowsRead();
    return 0;
  }
  const int added = now - rowCount_;
  beginInsertRows(QModelIndex(), rowCount_, now - 1);
  rowCount_ = now;
  endInsertRows();
  emit rowsRead();
  return added;
}

QString ResultModel::cellText(int row, int column) const {
  if (row < 0 || row >= rowCount_ || column < 0 || column >= columns_) return QString();
  return rows_->text(row, column);
}

bool ResultModel::isNull(int row, int column) const {
  if (row < 0 || row >= rowCount_ || column < 0 || column >= columns_) return false;
  return rows_->isNull(row, column);
}

QStringList ResultModel::titles() const {
  QStringList out;
  for (int c = 0; c < columns_; ++c) out << rows_->fields()[c].name;
  return out;
}

bool ResultModel::isNumber(int column) const {
  return column >= 0 && column < columns_ &&
         rows_->fields()[column].type == dbaccess::FieldType::Number;
}

QList<int> ResultModel::fittedWidths(const QFontMetrics& cells, const QFontMetrics& titleFont,
                                     int sampleRows, int maxWidth) const {
  QList<int> out;
  const int margin = 16;  // the cell's padding and the header's sort indicator room
  const int rows = std::min(rowCount_, sampleRows);
  for (int c = 0; c < columns_; ++c) {
    int w = titleFont.horizontalAdvance(rows_->fields()[c].name);
    for (int r = 0; r < rows && w < maxWidth; ++r) {
      const QString text = isNull(r, c) ? nullText() : cellText(r, c);
      w = std::max(w, cells.horizontalAdvance(text.left(200)));
    }
    out << std::min(w + margin, maxWidth);
  }
  return out;
}

int ResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rowCount_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount_ || index.column() >= columns_) return QVariant();
  const int r = index.row(), c = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      if (isNull(r, c)) return nullText();
      return cellText(r, c);
    case Qt::EditRole:
      return cellText(r, c);
    case NullRole:
      return isNull(r, c);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(
          (isNumber(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::ForegroundRole:
      if (isNull(r, c))
        return QBrush(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
      return QVariant();
    case Qt::FontRole:
      if (isNull(r, c)) {
        QFont f;
        f.setItalic(true);
        return f;
      }
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columns_) return QVariant();
    if (role == Qt::DisplayRole) return rows_->fields()[section].name;
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::Alignment(
          (isNumber(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return QVariant();
  }
  if (role == Qt::DisplayRole) return section + 1;
  return QVariant();
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool ResultModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && fetching_ && !allRead();
}

void ResultModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || !fetching_) return;
  // Called by the views while they lay out or scroll: an error must not leave here.
  try {
    readMore(kFetchChunk);
  } catch (const dbaccess::DbError& e) {
    emit fetchFailed(e.message());
  }
}

}  // namespace worksheet
