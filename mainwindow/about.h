// The About box TAbout (form About).
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace mainwindow {

class TAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TAbout(QWidget* parent = nullptr);

  QFrame* Bevel1;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* BitBtn1;

 public slots:
  void BitBtn1Click();
  void reject() override {}  // ends only through "&Close"

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace mainwindow
