// The login dialog TUserLogin (form UserLogin): user name, password and database name, "&Login" and
// "&Exit".
#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

// Makes Enter move the focus to the next control like Tab, except on a button, where Enter
// presses the button.
class EnterAsTab : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TUserLogin : public QDialog {
  Q_OBJECT
 public:
  explicit TUserLogin(QWidget* parent = nullptr);

  QFrame* Bevel1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QLabel* Label3;
  QLineEdit* Edit3;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  EnterAsTab* JvEnterAsTab1;

  // Results, read after the dialog has closed.
  QString userName() const { return userName_; }
  QString password() const { return password_; }
  QString databaseName() const { return databaseName_; }
  bool exitFlag() const { return exit_; }

  // For tests: called with every login dialog once it is shown, to type and press a button.
  static std::function<void(TUserLogin*)>& whenShown();

 public slots:
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();
  void reject() override {}  // no cancel: the dialog ends only through its two buttons

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString userName_, password_, databaseName_;
  bool exit_ = false;
};

}  // namespace app
