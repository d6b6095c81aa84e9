// The sequence dialog TSequnces (form Sequnces): the definition of one sequence, written in create
// mode into a creating statement, or in modify mode into an altering statement and, for a new name,
// a rename statement. Its whole effect is in the database; it ends only through its buttons.
#pragma once

#include <QDialog>
#include <QString>

#include "sequences/sequencestatements.h"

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

  // Set by the opener before showing: the mode, and in modify mode the sequence as it is.
  quint8 DialogMode = CreateMode;
  void setSequence(const SequenceDescription& sequence) { sequence_ = sequence; }
  // The sequence as the dialog last took it from its fields (on "&Create" / "&Update").
  const SequenceDescription& sequence() const { return sequence_; }
  // Modify mode: the sequence as it was when the dialog was shown.
  const SequenceDescription& loadedSequence() const { return loaded_; }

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
  SequenceDescription sequence_;
  SequenceDescription loaded_;
};

}  // namespace sequences
