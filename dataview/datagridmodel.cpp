#include "dataview/datagridmodel.h"

#include "dataview/fieldtext.h"
#include "widgets/application.h"

namespace dataview {

using State = dbaccess::DataSet::State;

DataGridModel::DataGridModel(dbaccess::DataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent), ds_(dataSet) {
  if (ds_.isOpen()) reloadShape();
}

void DataGridModel::reloadShape() {
  types_.clear();
  readOnly_.clear();
  names_.clear();
  rows_ = 0;
  modified_ = false;
  indicatorRow_ = -1;
  modifiable_ = false;
  if (!ds_.isOpen()) return;
  modifiable_ = ds_.canModify();
  for (int i = 0; i < ds_.fieldCount(); ++i) {
    const dbaccess::FieldDef& f = ds_.fieldDef(i);
    types_ << f.type;
    names_ << f.name;
    readOnly_ << (f.calculated || f.type == dbaccess::FieldType::LargeBinary ||
                  f.type == dbaccess::FieldType::RowId);
  }
  rows_ = ds_.fetchedCount();
  indicatorRow_ = ds_.currentRow();
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int DataGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(types_.size());
}

dbaccess::FieldType DataGridModel::fieldType(int column) const {
  return column >= 0 && column < types_.size() ? types_[column] : dbaccess::FieldType::Other;
}

int DataGridModel::dataSetRow(int row) const {
  // While a row the data set has already added or removed is being announced, the views still see
  // the rows as they were.
  if (shiftAt_ < 0 || row < shiftAt_) return row;
  if (shiftBy_ < 0 && row == shiftAt_) return -1;  // the removed row itself
  return row + shiftBy_;
}

QString DataGridModel::cellText(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= types_.size()) return QString();
  const int at = dataSetRow(row);
  if (at < 0) return QString();
  return editText(ds_.value(at, column), types_[column]);
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= types_.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
      if (types_[index.column()] == dbaccess::FieldType::Number)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case NullRole: {
      const int at = dataSetRow(index.row());
      if (at < 0) return true;
      const QVariant v = ds_.value(at, index.column());
      return !v.isValid() || v.isNull();
    }
    default:
      return {};
  }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    return section >= 0 && section < names_.size() ? QVariant(names_[section]) : QVariant();
  }
  // The row indicator: the current row, marked for browsing, editing or inserting.
  if (section != indicatorRow_ || !ds_.isOpen()) return QString();
  switch (ds_.state()) {
    case State::Edit:
      return QStringLiteral("\u270E");  // pencil
    case State::Insert:
      return QStringLiteral("*");
    default:
      return QStringLiteral("\u25B6");  // triangle
  }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (modifiable_ && index.column() < readOnly_.size() && !readOnly_[index.column()])
    f |= Qt::ItemIsEditable;
  return f;
}

bool DataGridModel::editing() const {
  return ds_.isOpen() && (ds_.state() == State::Edit || ds_.state() == State::Insert);
}

bool DataGridModel::inserting() const { return ds_.isOpen() && ds_.state() == State::Insert; }

int DataGridModel::editRow() const { return editing() ? ds_.currentRow() : -1; }

int DataGridModel::currentRow() const { return ds_.isOpen() ? ds_.currentRow() : -1; }

void DataGridModel::setIndicatorRow(int row) {
  const int old = indicatorRow_;
  indicatorRow_ = row;
  if (old >= 0 && old < rows_) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0 && row < rows_ && row != old) emit headerDataChanged(Qt::Vertical, row, row);
}

void DataGridModel::setCurrentRow(int row) {
  if (!ds_.isOpen() || row < 0 || row >= rows_) return;
  if (ds_.currentRow() != row) ds_.setCurrentRow(row);
  setIndicatorRow(ds_.currentRow());
  emit editStateChanged();
}

void DataGridModel::emitRowChanged(int row) {
  if (row >= 0 && row < rows_ && !types_.isEmpty())
    emit dataChanged(index(row, 0), index(row, int(types_.size()) - 1));
  setIndicatorRow(ds_.isOpen() ? ds_.currentRow() : -1);
  emit editStateChanged();
}

// Brings the row count in line with the data set after an operation that added or removed the
// row `row` (or nothing).
void DataGridModel::rowCountChanged(int row) {
  const int now = ds_.isOpen() ? ds_.fetchedCount() : 0;
  changingRows_ = true;
  if (now == rows_ + 1 && row >= 0 && row <= rows_) {
    shiftAt_ = row;
    shiftBy_ = 1;
    beginInsertRows(QModelIndex(), row, row);
    rows_ = now;
    shiftAt_ = -1;
    endInsertRows();
  } else if (now == rows_ - 1 && row >= 0 && row < rows_) {
    shiftAt_ = row;
    shiftBy_ = -1;
    beginRemoveRows(QModelIndex(), row, row);
    rows_ = now;
    shiftAt_ = -1;
    endRemoveRows();
  } else if (now != rows_) {
    beginResetModel();
    rows_ = now;
    endResetModel();
  }
  changingRows_ = false;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_ ||
      !(flags(index) & Qt::ItemIsEditable))
    return false;
  const int row = index.row();
  const int column = index.column();
  const QString text = value.toString();
  if (text == cellText(row, column)) return true;  // nothing changed: nothing to write
  try {
    if (editing() && ds_.currentRow() != row) {
      postRow();
      if (editing()) return false;
    }
    if (ds_.currentRow() != row) ds_.setCurrentRow(row);
    if (ds_.state() == State::Browse) ds_.edit();
    ds_.setFieldValue(column, valueFromEditText(text, types_[column]));
    modified_ = true;
  } catch (const std::exception& e) {
    emitRowChanged(row);
    emit refused(e);
    return false;
  }
  emitRowChanged(row);
  return true;
}

bool DataGridModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && ds_.isOpen() && ds_.canFetchMore();
}

void DataGridModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  ds_.fetchMore(kFetchChunk);
  const int now = ds_.fetchedCount();
  if (now > rows_) {
    beginInsertRows(QModelIndex(), rows_, now - 1);
    rows_ = now;
    endInsertRows();
  }
}

void DataGridModel::open(const QString& sql) {
  beginResetModel();
  try {
    ds_.close();
    ds_.setCommandText(sql);
    ds_.open();
    if (ds_.fetchedCount() < kFetchChunk && ds_.canFetchMore())
      ds_.fetchMore(kFetchChunk - ds_.fetchedCount());
    reloadShape();
  } catch (...) {
    reloadShape();
    endResetModel();
    emit editStateChanged();
    throw;
  }
  endResetModel();
  emit editStateChanged();
}

void DataGridModel::close() {
  beginResetModel();
  ds_.close();
  reloadShape();
  endResetModel();
  emit editStateChanged();
}

void DataGridModel::postRow() {
  if (!editing()) return;
  const int row = ds_.currentRow();
  if (!modified_) {
    // Nothing was changed: leave the row without a statement (a new row is dropped).
    cancelRow();
    return;
  }
  try {
    ds_.post();
  } catch (...) {
    emitRowChanged(row);
    throw;
  }
  modified_ = false;
  rowCountChanged(row);
  emitRowChanged(ds_.currentRow());
}

void DataGridModel::cancelRow() {
  if (!editing()) return;
  const int row = ds_.currentRow();
  ds_.cancel();
  modified_ = false;
  rowCountChanged(row);
  emitRowChanged(ds_.currentRow());
}

void DataGridModel::appendRow() {
  if (!ds_.isOpen()) return;
  ds_.append();
  modified_ = false;
  rowCountChanged(ds_.currentRow());
  emitRowChanged(ds_.currentRow());
}

void DataGridModel::insertRow() {
  if (!ds_.isOpen()) return;
  ds_.insert();
  modified_ = false;
  rowCountChanged(ds_.currentRow());
  emitRowChanged(ds_.currentRow());
}

void DataGridModel::deleteCurrentRow() {
  if (!ds_.isOpen()) return;
  if (inserting()) {
    cancelRow();
    return;
  }
  if (editing()) cancelRow();
  const int row = ds_.currentRow();
  ds_.deleteRecord();
  rowCountChanged(row);
  emitRowChanged(ds_.currentRow());
}

void DataGridModel::setValueAndPost(int column, const QVariant& value) {
  const int row = ds_.currentRow();
  try {
    if (ds_.state() == State::Browse) ds_.edit();
    ds_.setFieldValue(column, value);
    modified_ = true;
  } catch (...) {
    emitRowChanged(row);
    throw;
  }
  emitRowChanged(row);
  postRow();
}

bool DataGridModel::readAll(const std::function<bool(int)>& progress) {
  // The rows are announced to the views once, at the end (or when the reading is stopped).
  auto announce = [this]() {
    const int now = ds_.isOpen() ? ds_.fetchedCount() : 0;
    if (now > rows_) {
      beginInsertRows(QModelIndex(), rows_, now - 1);
      rows_ = now;
      endInsertRows();
    }
  };
  try {
    while (ds_.isOpen() && ds_.canFetchMore()) {
      if (progress && !progress(ds_.fetchedCount())) {
        announce();
        return false;
      }
      ds_.fetchMore(kReadAllChunk);
    }
  } catch (...) {
    announce();
    throw;
  }
  announce();
  if (progress) progress(ds_.fetchedCount());
  return true;
}

void DataGridModel::sortBy(const QString& fieldName) {
  beginResetModel();
  try {
    ds_.setSort(fieldName);
  } catch (...) {
    rows_ = ds_.isOpen() ? ds_.fetchedCount() : 0;
    endResetModel();
    throw;
  }
  rows_ = ds_.fetchedCount();
  indicatorRow_ = ds_.currentRow();
  endResetModel();
  emit editStateChanged();
}

}  // namespace dataview
