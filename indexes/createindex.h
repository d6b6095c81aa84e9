// The Create Index dialog TCreateIndex (form CreateIndex): index name, one of the user's tables,
// the columns chosen in the column picker and one of four index types, taken together as an index
// description; "Create &Index" sends the statement built from it.
#pragma once

#include <QDialog>
#include <QString>

#include "indexes/indexstatements.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dbaccess {
class Command;
class Connection;
}  // namespace dbaccess

namespace indexes {

class TCreateIndex : public QDialog {
  Q_OBJECT
 public:
  // `signedOnUser` is handed to the column picker as the owner of the listed columns.
  TCreateIndex(dbaccess::Connection& connection, dbaccess::Command& command,
               const QString& signedOnUser, QWidget* parent = nullptr);

  QFrame* Bevel1;
  QFrame* Bevel2;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* Edit1;
  QComboBox* ComboBox1;
  QLineEdit* Edit2;
  QToolButton* SpeedButton1;
  QComboBox* ComboBox2;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  // The index as the dialog's present inputs describe it, and the statement built from it.
  IndexDescription description() const;
  QString statement() const;

 public slots:
  // Empties the inputs and reads the user's tables into ComboBox1. Throws the database's error.
  void FormShow();
  // "...": runs the column picker for the chosen table and puts its result into Edit2.
  void SpeedButton1Click();
  // "Create &Index": sends the statement; closes once the database has accepted it. A refused
  // statement throws the database's error and the dialog stays open with its inputs.
  void BitBtn1Click();
  // "&Close".
  void BitBtn2Click();

  // The dialog ends only through its buttons: Esc and close requests are ignored.
  void reject() override {}

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  dbaccess::Connection& connection_;
  dbaccess::Command& command_;
  QString signedOnUser_;
};

}  // namespace indexes
