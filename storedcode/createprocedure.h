// The procedure editor: a name field and the SQL editor; "&Create" takes the text, "&Exit" leaves
// nothing to send.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QFrame;
class QPushButton;

namespace storedcode {

class SqlEditor;

class TCreateProcedure : public QDialog {
  Q_OBJECT
 public:
  explicit TCreateProcedure(QWidget* parent = nullptr);

  // Read by the opener after the dialog has closed. An empty source: nothing is to be sent.
  QString source() const { return source_; }
  QString name() const { return name_; }

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  SqlEditor* JvHLEditor1 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "&Create"
  QPushButton* BitBtn2 = nullptr;  // "&Exit"

 public slots:
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString source_;
  QString name_;
};

}  // namespace storedcode
