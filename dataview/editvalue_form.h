// The value editor TEditValue_Form (form EditValue_Form) of the UTF-8 grid: one decoded value in
// a one-line edit box, ended only through its two buttons (neither is a default or a cancel
// button, so Enter and Esc do not end it, and the window has no close box).
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dataview {

class TEditValue_Form : public QDialog {
  Q_OBJECT
 public:
  enum class Result { Cancel, Ok };

  explicit TEditValue_Form(QWidget* parent = nullptr);

  // Set by the grid before the editor is shown.
  QString CancelCaption;
  QString OkCaption;
  QString Prompt;
  QString EditorCaption;
  // Ok or Cancel, read after the editor has closed.
  Result result = Result::Cancel;
  // The value: set by the grid before showing, read after the editor has closed.
  void setValue(const QString& value);
  QString value() const;

  QFrame* Bevel1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  void FormShow();
  void Bitbtn1Click();
  void Bitbtn2Click();

 public slots:
  void reject() override;  // Esc and the window system's close do not end the editor

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool ending_ = false;
};

}  // namespace dataview
