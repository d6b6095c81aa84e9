// The procedure editor TCreateProcedure (form CreateProcedure): a name field and the SQL editor;
// "&Create" takes the text, "&Exit" leaves nothing to send.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "storedcode/storedcodestatements.h"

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

  // Sends the procedure statement for what "&Create" took, while the editor is still open; set
  // by the opener before showing. It throws the database's error when the statement is refused:
  // the error box then shows over the editor, which stays open with its text. It returns false
  // to keep the editor open after a statement the database took but reported on (a procedure
  // stored with compilation errors), true to let it close.
  using Sender = std::function<bool(const ProcedureDefinition& procedure)>;
  void setSender(Sender sender) { sender_ = std::move(sender); }

  // Set by the opener before showing (Modify Procedure): the name into the name field and the
  // source lines, each as one line of the editor.
  void load(const QString& name, const QStringList& sourceLines);

  // Read by the opener after the dialog has closed: what "&Create" last took. An empty source:
  // nothing is to be sent.
  const ProcedureDefinition& procedure() const { return procedure_; }
  QString source() const { return procedure_.source; }
  QString name() const { return procedure_.name; }
  // True when the sender has sent a statement that the database took.
  bool sent() const { return sent_; }

  // The form's controls, for scripted tests; the opener goes through load() and procedure().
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
  Sender sender_;
  ProcedureDefinition procedure_;
  bool sent_ = false;
};

}  // namespace storedcode
