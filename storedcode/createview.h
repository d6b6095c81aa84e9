// The view editor: name, optional column list and the view's query; "&Create" takes them,
// "&Exit" empties the name so that nothing is sent.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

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
  using Sender =
      std::function<void(const QString& name, const QString& query, const QString& columnList)>;
  void setSender(Sender sender) { sender_ = std::move(sender); }

  // Read by the opener after the dialog has closed. An empty name: nothing is to be sent.
  QString name() const { return name_; }
  // True when the sender has sent a statement that the database took.
  bool sent() const { return sent_; }
  QString query() const { return query_; }
  QString columnList() const { return columnList_; }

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
  QString name_;
  QString query_;
  QString columnList_;
  bool sent_ = false;
};

}  // namespace storedcode
