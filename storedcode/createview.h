// The view editor TCreateView (form CreateView): name, optional column list and the view's query;
// "&Create" takes them, "&Exit" empties the name so that nothing is sent.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "storedcode/storedcodestatements.h"

class QLabel;
class QLineEdit;
class QFrame;
class QPushButton;

namespace storedcode {

class SqlEditor;

class TCreateView : public QDialog {
  Q_OBJECT
 public:
  explicit TCreateView(QWidget* parent = nullptr);

  // Sends the view statement for what "&Create" took, while the editor is still open; set by the
  // opener before showing. It throws the database's error when the statement is refused: the
  // error box then shows over the editor, which stays open with its texts.
  using Sender = std::function<void(const ViewDefinition& view)>;
  void setSender(Sender sender) { sender_ = std::move(sender); }

  // Set by the opener before showing (Modify View source): the name, the column list and the
  // query's lines into the editor's fields.
  void load(const ViewDefinition& view);

  // Read by the opener after the dialog has closed: what "&Create" last took. An empty name:
  // nothing is to be sent.
  const ViewDefinition& view() const { return view_; }
  QString name() const { return view_.name; }
  QString query() const { return view_.query; }
  QString columnList() const { return view_.columnList; }
  // True when the sender has sent a statement that the database took.
  bool sent() const { return sent_; }

  // The form's controls, for scripted tests; the opener goes through load() and view().
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  SqlEditor* JvHLEditor1 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "&Create"
  QPushButton* BitBtn2 = nullptr;  // "&Exit"

 public slots:
  void BitBtn1Click();
  void BitBtn2Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Sender sender_;
  ViewDefinition view_;
  bool sent_ = false;
};

}  // namespace storedcode
