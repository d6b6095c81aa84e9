#include "widgets/fixedcolumnsmodel.h"

#include "access/access.h"
#include "widgets/application.h"

namespace widgets {

namespace {
constexpr int kFetchRows = 512;
}

FixedColumnsModel::FixedColumnsModel(dbaccess::DataSet& dataSet, const QStringList& fieldNames,
                                     QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), fieldNames_(fieldNames) {
  connect(&dataSet_, &dbaccess::DataSet::opened, this, &FixedColumnsModel::reset);
  connect(&dataSet_, &dbaccess::DataSet::closed, this, &FixedColumnsModel::reset);
  connect(&dataSet_, &dbaccess::DataSet::rowsReset, this, &FixedColumnsModel::reset);
  reset();
}

void FixedColumnsModel::reset() {
  beginResetModel();
  fieldIndexes_.clear();
  const bool open = dataSet_.isOpen();
  for (const QString& name : fieldNames_) fieldIndexes_ << (open ? dataSet_.fieldIndex(name) : -1);
  rows_ = open ? dataSet_.fetchedCount() : 0;
  endResetModel();
}

int FixedColumnsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int FixedColumnsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : fieldNames_.size();
}

QVariant FixedColumnsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= fieldIndexes_.size())
    return QVariant();
  const int field = fieldIndexes_[index.column()];
  if (field < 0) return QVariant();
  if (role == Qt::DisplayRole) {
    return dbaccess::fieldText(dataSet_.value(index.row(), field), dataSet_.fieldDef(field).type);
  }
  if (role == Qt::TextAlignmentRole) {
    // Numbers stand on the right of their cells, everything else on the left.
    const bool number = dataSet_.fieldDef(field).type == dbaccess::FieldType::Number;
    return QVariant::fromValue(Qt::AlignVCenter |
                               (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  return QVariant();
}

QVariant FixedColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
      section < fieldNames_.size())
    return fieldNames_[section];
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FixedColumnsModel::flags(const QModelIndex& index) const {
  return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

bool FixedColumnsModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && dataSet_.isOpen() &&
         (dataSet_.fetchedCount() > rows_ || dataSet_.canFetchMore());
}

void FixedColumnsModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || !dataSet_.isOpen()) return;
  if (dataSet_.fetchedCount() <= rows_) {
    // A row that cannot be read is reported; the rows read so far stay shown.
    widgets::guarded(nullptr, [this]() { dataSet_.fetchMore(kFetchRows); });
  }
  const int count = dataSet_.fetchedCount();
  if (count <= rows_) return;
  beginInsertRows(QModelIndex(), rows_, count - 1);
  rows_ = count;
  endInsertRows();
}

}  // namespace widgets
