// The object list grid DBGrid1 of the main window (form MainForm): a read-only table view that
// reports every key going down before it handles the key itself, and that does no search of its own
// on typed letters.
#pragma once

#include <QTableView>

namespace mainwindow {

class DBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DBGrid(QWidget* parent = nullptr);
  void keyboardSearch(const QString&) override {}

 signals:
  void keyDown(int key, Qt::KeyboardModifiers modifiers);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace mainwindow
