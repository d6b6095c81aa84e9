// A read-only table model over a dbaccess::DataSet: one column per field titled with the field
// name (or a fixed list of fields, by name, whatever the data set's own order), rows fetched as
// the view scrolls, numbers on the right of their cells, and the data set's current row kept in
// step with a QTableView's selection. The read-only grids of the tool show their data sets
// through it. A row that cannot be read is reported through readFailed(); the model never shows
// a message itself.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "access/access.h"

class QTableView;

namespace widgets {

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataSetModel(QObject* parent = nullptr);
  explicit DataSetModel(dbaccess::DataSet* dataSet, QObject* parent = nullptr);

  void setDataSet(dbaccess::DataSet* dataSet);
  dbaccess::DataSet* dataSet() const { return ds_; }

  // Shows a row indicator (a triangle) in the vertical header of the current row.
  void setRowIndicator(bool on) { indicator_ = on; }

  // Shows these fields, by name, in this order (a name the data set lacks gives an empty column)
  // instead of every field of the data set.
  void setFixedColumns(const QStringList& fieldNames);

  // Keeps the data set's current row and the view's current row in step, both ways.
  void bindView(QTableView* view);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 signals:
  // Reading more rows failed; the rows read so far stay shown.
  void readFailed(const std::exception& error);

 private:
  void reset();
  // The data set's field shown in `column`; -1 for none.
  int fieldOf(int column) const;
  void syncViewToDataSet();

  QPointer<dbaccess::DataSet> ds_;
  QPointer<QTableView> view_;
  QList<QMetaObject::Connection> links_;
  bool indicator_ = true;
  bool syncing_ = false;
  QStringList fixedNames_;  // empty: every field of the data set
  QList<int> fixedFields_;
  int rows_ = 0;  // rows announced to the views
};

// The column-width rule: 120 pixels for text and wide text fields, 60 for every other type.
int columnWidthFor(dbaccess::FieldType type);
// Applies the rule to every column of `view` from the fields of `dataSet`, in order.
void applyColumnWidths(QTableView* view, const dbaccess::DataSet& dataSet);

}  // namespace widgets
