// The constraint column window TDisplayConstraintColumn (form DisplayConstraintColumn): the rows of
// USER_CONS_COLUMNS for one constraint or for all constraints of one table, ordered by position.
#pragma once

#include <QDialog>
#include <QString>

#include "indexes/indexstatements.h"

class QFrame;
class QPushButton;
class QTableView;

namespace dbaccess {
class Connection;
class DataSet;
}  // namespace dbaccess

namespace widgets {
class DataSetModel;
}  // namespace widgets

namespace indexes {

class TDisplayConstraintColumn : public QDialog {
  Q_OBJECT
 public:
  explicit TDisplayConstraintColumn(dbaccess::Connection& connection, QWidget* parent = nullptr);
  ~TDisplayConstraintColumn() override;

  // Set before showing: listing mode 1 lists by table, any other mode by constraint.
  void setListingMode(int mode) { listingMode_ = mode; }
  int listingMode() const { return listingMode_; }
  void setTableName(const QString& name) { tableName_ = name; }
  void setConstraintName(const QString& name) { constraintName_ = name; }

  // The window's own data set, open while the window is.
  dbaccess::DataSet& dataSet() { return *ADODataSet1; }
  widgets::DataSetModel* model() const { return model_; }

  QFrame* Bevel1;
  QFrame* Bevel2;
  QTableView* DBGrid1;
  QPushButton* BitBtn1;

 public slots:
  // Opens the listing for the mode and name given. Throws the database's error.
  void FormShow();
  void BitBtn1Click();  // "&Close"

  // The window ends only through "&Close": Esc and close requests are ignored.
  void reject() override {}

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  dbaccess::DataSet* ADODataSet1;
  widgets::DataSetModel* model_;
  int listingMode_ = kListByConstraint;
  QString tableName_;
  QString constraintName_;
};

}  // namespace indexes
