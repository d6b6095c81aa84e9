// The column picker TSelectColumn (form SelectColumn) of the Create Index dialog: the columns of
// one table on the left, the chosen columns on the right in the order they were moved there, handed
// back joined by ",".
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QListWidget;
class QPushButton;
class QToolButton;

namespace dbaccess { class Connection; }

namespace indexes {

class TSelectColumn : public QDialog {
  Q_OBJECT
 public:
  // `owner` is the signed-on user name, the owner passed to the column listing statement.
  TSelectColumn(dbaccess::Connection& connection, const QString& owner, QWidget* parent = nullptr);

  // Picker table name: set before showing.
  void setTableName(const QString& name) { tableName_ = name; }
  QString tableName() const { return tableName_; }
  // Picker result: read after closing; the chosen columns joined by ",", or empty.
  QString result() const { return result_; }

  QFrame* Bevel1;
  QFrame* Bevel2;
  QListWidget* ListBox1;
  QListWidget* ListBox2;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 public slots:
  // Sets the caption and lists the table's columns on the left. Throws the database's error.
  void FormShow();
  void SpeedButton1Click();  // ">>>"
  void SpeedButton2Click();  // "<<<"
  void BitBtn1Click();       // "&Ok"
  void BitBtn2Click();       // "&Cancel"

  // The picker ends only through its buttons: Esc and close requests are ignored.
  void reject() override {}

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static void moveSelected(QListWidget* from, QListWidget* to);

  dbaccess::Connection& connection_;
  QString owner_;
  QString tableName_;
  QString result_;
};

}  // namespace indexes
