// The sequence dialog (form Sequnces): the definition of one sequence, written in create mode
// into a creating statement, or in modify mode into an altering statement and, for a new name,
// a rename statement. Its whole effect is in the database; it ends only through its buttons.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dbaccess { class Command; }
namespace widgets { class TIntEdit; }

namespace sequences {

class TSequnces : public QDialog {
  Q_OBJECT

 public:
  enum Mode : quint8 { CreateMode = 0, ModifyMode = 1 };

  TSequnces(dbaccess::Command& command, QWidget* parent = nullptr);

  // Set by the opener before showing (the sequence values in modify mode).
  quint8 DialogMode = CreateMode;
  QString SeqName;
  QString MinValue;
  QString MaxValue;
  QString Increment;
  quint32 CacheSize = 0;
  bool Cycle = false;
  bool Order = false;
  // Modify mode: name and min value as they were when the dialog was shown.
  QString LoadedName;
  QString LoadedMinValue;

  QLabel* Label1;
  QLineEdit* Edit1;
  widgets::TIntEdit* IntEdit1;
  widgets::TIntEdit* IntEdit2;
  widgets::TIntEdit* IntEdit3;
  widgets::TIntEdit* IntEdit4;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 public slots:
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  // Sends one statement through the command object.
  virtual void send(const QString& sql);

 private:
  // Shows one of the input check messages: caption "Error", an OK button, no icon.
  void checkMessage(const QString& text);

  dbaccess::Command& command_;
};

}  // namespace sequences
