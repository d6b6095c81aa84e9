// The rows of a data set as an editable table for the data grids.
//
// Editing works the way a data grid does: the first change to a row puts the data set into edit
// mode, the row is written to its table when it is posted (the grid posts when the user leaves
// the row), and cancelling drops the row's changes. A refused post leaves the row in edit mode
// with the user's values. Rows are read from the data set as the view needs them (fetchMore), so
// a large table opens at once; sorting in memory reads the rest first.
#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include <functional>

#include "access/access.h"

namespace dataview {

class DataGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Rows read from the data set per fetchMore of a view.
  static constexpr int kFetchChunk = 256;
  // Rows read per step while reading all rows.
  static constexpr int kReadAllChunk = 4096;
  // Role of a value's NULL-ness (bool).
  static constexpr int NullRole = Qt::UserRole + 1;

  explicit DataGridModel(dbaccess::DataSet& dataSet, QObject* parent = nullptr);

  dbaccess::DataSet& dataSet() const { return ds_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Changes one value of a row: the data set enters edit mode (after posting another row's
  // pending change); an unchanged text changes nothing. A database error is reported through
  // refused() and false returned.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Opens the data set with `sql`, dropping an unposted change; the first rows are read.
  // Throws DbError (the model is then empty).
  void open(const QString& sql);
  // Closes the data set; an unposted change is dropped, nothing is written.
  void close();

  // The field type of a column.
  dbaccess::FieldType fieldType(int column) const;
  // The edit text of a cell (NULL gives "").
  QString cellText(int row, int column) const;

  // The row being edited or inserted, -1 when the data set is browsing.
  bool editing() const;
  bool inserting() const;
  int editRow() const;
  // True once a value of the row being edited has been changed.
  bool rowModified() const { return modified_; }
  // True while rows are being announced to the views after the data set changed them (the views
  // then move their current row on their own; the data set's current row is already right).
  bool changingRows() const { return changingRows_; }

  // Moves the data set's current row (the row being edited, if any, must have been posted).
  void setCurrentRow(int row);
  int currentRow() const;

  // Writes the row being edited: an unchanged row is left (a new one dropped) without a
  // statement. Throws DbError; the row then stays in edit mode with its values.
  void postRow();
  // Drops the unposted change of the row (a new row disappears).
  void cancelRow();
  // A new row at the end / before the current row, in insert mode. Throws DbError.
  void appendRow();
  void insertRow();
  // Deletes the current row: a new unposted row is only dropped; a row being edited has its
  // change dropped and is deleted. Throws DbError (also on an empty data set).
  void deleteCurrentRow();
  // Sets one value of the current row and posts the row. Throws DbError; a refused row stays
  // in edit mode with the new value.
  void setValueAndPost(int column, const QVariant& value);

  // Reads every remaining row; `progress(rowsSoFar)` is called between steps and may stop the
  // reading by returning false. Returns false when stopped.
  bool readAll(const std::function<bool(int)>& progress = {});
  // Orders the rows by one field, ascending (DataSet::setSort: by the database for a plain
  // table read, else in memory after all rows are read).
  void sortBy(const QString& fieldName);

 signals:
  // The data set's state (browse / edit / insert) or its current row changed.
  void editStateChanged();
  // A change the database refused (the views show it in the error box).
  void refused(const std::exception& error);

 private:
  void reloadShape();
  void rowCountChanged(int row);
  void emitRowChanged(int row);
  void setIndicatorRow(int row);
  // The data set's row shown as model row `row`; -1 for a row that is no longer there.
  int dataSetRow(int row) const;

  dbaccess::DataSet& ds_;
  int rows_ = 0;
  QVector<dbaccess::FieldType> types_;
  QVector<bool> readOnly_;
  QStringList names_;
  bool modifiable_ = false;
  bool modified_ = false;
  int indicatorRow_ = -1;
  bool changingRows_ = false;
  // While a change of the data set's rows is being announced: the row added (shiftBy_ 1) or
  // removed (shiftBy_ -1); -1 otherwise.
  int shiftAt_ = -1;
  int shiftBy_ = 0;
};

}  // namespace dataview
