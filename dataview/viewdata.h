// The data viewer TViewdata (form Viewdata): the rows of one table in a data grid, shown as the
// database delivers their text ("Windows") or with text decoded from UTF-8 bytes ("UTF-8"); rows
// are sorted by a click on a column title, edited in place, appended, inserted and deleted, each
// row written to the table when it is posted.
#pragma once

#include <QDialog>
#include <QString>

#include "access/access.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace dataview {

class DataGrid;
class DataGridModel;
class TUTF8_DBGRID;

class TViewdata : public QDialog {
  Q_OBJECT
 public:
  TViewdata(dbaccess::Connection& connection, QWidget* parent = nullptr);
  ~TViewdata() override;

  // Set by the opener before the window is shown.
  QString ViewedTableName;
  // 1 "Windows", 2 "UTF-8".
  int CharsetMode = 1;
  // How long reading every row may go on before its progress (with Cancel) shows.
  int progressDelayMs = 300;

  QFrame* Bevel1;
  QLabel* Label1;
  QComboBox* ComboBox1;
  QToolButton* SpeedButton1;
  DataGrid* DBGrid1;
  TUTF8_DBGRID* UTF8_DBGRID1;
  QFrame* Panel1;
  QPushButton* BitBtn1;
  dbaccess::DataSet ADODataSet1;
  DataGridModel* DataSource1;

  // The statement that reads the rows.
  static QString selectStatement(const QString& tableName);

  // The grid shown now.
  DataGrid* shownGrid() const;
  // The field the rows are sorted by ("" for the statement's order).
  QString sortField() const { return sortField_; }

  void FormShow();
  void ComboBox1Change();
  void DBGrid1TitleClick(int column);
  void UTF8_DBGRID1TitleClick(int column);
  void SpeedButton1Click();
  void BitBtn1Click();
  void FormClose();

 public slots:
  void reject() override;  // the window ends only through "&Close"

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void readRows();
  void titleClick(DataGrid* grid, int column);
  // Orders the rows by `fieldName`: a table the database sorts is read again in that order;
  // otherwise the rows not read yet are read and sorted here, with progress shown while it
  // lasts. False when the user stopped the reading.
  bool sortRows(const QString& fieldName);
  // Reads the rows not read yet, with progress and Cancel once it lasts; false when stopped.
  bool readAllRows();
  void layoutControls();

  QString sortField_;
  bool shown_ = false;
  bool closing_ = false;
};

}  // namespace dataview
