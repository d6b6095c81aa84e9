// A read-only table model over a data set that shows a fixed set of fields, by name, in a fixed
// order, whatever the order of the data set's own fields. Rows are read as the view needs them.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace dbaccess { class DataSet; }

namespace widgets {

class FixedColumnsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  FixedColumnsModel(dbaccess::DataSet& dataSet, const QStringList& fieldNames,
                    QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  void reset();

  dbaccess::DataSet& dataSet_;
  QStringList fieldNames_;
  QList<int> fieldIndexes_;  // the data set's field index of each column; -1 when absent
  int rows_ = 0;
};

}  // namespace widgets
