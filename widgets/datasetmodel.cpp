#include "widgets/datasetmodel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace widgets {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::DataSetModel(dbaccess::DataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent) {
  setDataSet(dataSet);
}

void DataSetModel::setDataSet(dbaccess::DataSet* dataSet) {
  for (const auto& c : links_) disconnect(c);
  links_.clear();
  ds_ = dataSet;
  if (ds_) {
    using DS = dbaccess::DataSet;
    links_ << connect(ds_, &DS::rowsReset, this, [this] { reset(); });
    links_ << connect(ds_, &DS::rowsFetched, this, [this](int, int) {
      const int now = ds_->fetchedCount();
      if (now > rows_) {
        beginInsertRows(QModelIndex(), rows_, now - 1);
        rows_ = now;
        endInsertRows();
      }
    });
    links_ << connect(ds_, &DS::rowInserted, this, [this](int row) {
      beginInsertRows(QModelIndex(), row, row);
      rows_ = ds_->fetchedCount();
      endInsertRows();
    });
    links_ << connect(ds_, &DS::rowRemoved, this, [this](int row) {
      beginRemoveRows(QModelIndex(), row, row);
      rows_ = ds_->fetchedCount();
      endRemoveRows();
    });
    links_ << connect(ds_, &DS::rowChanged, this, [this](int row) {
      if (row >= 0 && row < rows_)
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    });
    links_ << connect(ds_, &DS::currentRowChanged, this, [this](int) {
      if (indicator_ && rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
      syncViewToDataSet();
    });
    links_ << connect(ds_, &QObject::destroyed, this, [this] { reset(); });
  }
  reset();
}

void DataSetModel::setFixedColumns(const QStringList& fieldNames) {
  fixedNames_ = fieldNames;
  reset();
}

int DataSetModel::fieldOf(int column) const {
  if (!ds_ || !ds_->isOpen() || column < 0) return -1;
  if (fixedNames_.isEmpty()) return column < ds_->fieldCount() ? column : -1;
  return column < fixedFields_.size() ? fixedFields_[column] : -1;
}

void DataSetModel::reset() {
  beginResetModel();
  const bool open = ds_ && ds_->isOpen();
  rows_ = open ? ds_->fetchedCount() : 0;
  fixedFields_.clear();
  for (const QString& name : fixedNames_) fixedFields_ << (open ? ds_->fieldIndex(name) : -1);
  endResetModel();
  syncViewToDataSet();
}

void DataSetModel::bindView(QTableView* view) {
  view_ = view;
  view->setModel(this);
  connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (syncing_ || !ds_ || !current.isValid()) return;
            if (ds_->currentRow() != current.row()) ds_->setCurrentRow(current.row());
          });
  syncViewToDataSet();
}

void DataSetModel::syncViewToDataSet() {
  if (!view_ || !ds_ || !view_->selectionModel()) return;
  const int row = ds_->isOpen() ? ds_->currentRow() : -1;
  if (row < 0 || row >= rows_) return;
  QModelIndex cur = view_->selectionModel()->currentIndex();
  if (cur.isValid() && cur.row() == row) return;
  syncing_ = true;
  const int col = cur.isValid() ? cur.column() : 0;
  const QModelIndex target = index(row, std::clamp(col, 0, std::max(0, columnCount() - 1)));
  view_->selectionModel()->setCurrentIndex(
      target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(target);
  syncing_ = false;
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (!fixedNames_.isEmpty()) return int(fixedNames_.size());
  if (!ds_ || !ds_->isOpen()) return 0;
  return ds_->fieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!ds_ || !index.isValid() || !ds_->isOpen() || index.row() >= rows_) return QVariant();
  const int field = fieldOf(index.column());
  if (field < 0) return QVariant();
  if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) {
    const QVariant v = ds_->value(index.row(), field);
    if (role == Qt::EditRole) return v;
    return dbaccess::fieldText(v, ds_->fieldDef(field).type);
  }
  if (role == Qt::TextAlignmentRole && !fixedNames_.isEmpty()) {
    // Numbers stand on the right of their cells, everything else on the left.
    const bool number = ds_->fieldDef(field).type == dbaccess::FieldType::Number;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  return QVariant();
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) {
    if (!fixedNames_.isEmpty())
      return section >= 0 && section < fixedNames_.size() ? QVariant(fixedNames_[section])
                                                          : QVariant();
    if (!ds_ || !ds_->isOpen() || section < 0 || section >= ds_->fieldCount()) return QVariant();
    return ds_->fieldDef(section).name;
  }
  if (!indicator_) return QVariant();
  if (ds_ && ds_->isOpen() && section == ds_->currentRow()) return QStringLiteral("\u25B6");
  return QString();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && ds_ && ds_->isOpen() && ds_->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || !ds_) return;
  try {
    ds_->fetchMore(256);
  } catch (const std::exception& e) {
    emit readFailed(e);
  }
}

int columnWidthFor(dbaccess::FieldType type) {
  return (type == dbaccess::FieldType::Text || type == dbaccess::FieldType::WideText) ? 120 : 60;
}

void applyColumnWidths(QTableView* view, const dbaccess::DataSet& dataSet) {
  if (!view || !dataSet.isOpen()) return;
  for (int i = 0; i < dataSet.fieldCount(); ++i)
    view->setColumnWidth(i, columnWidthFor(dataSet.fieldDef(i).type));
}

}  // namespace widgets
