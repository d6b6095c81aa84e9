// The Create Table dialog TCreatetable (form Createtable). The user names a table and describes
// its columns in a grid; "&Create" takes them as a table description, builds one table-creation
// statement from it and sends it.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QTableWidget>

#include "tables/createtablestatement.h"

#include <QList>

#include <functional>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace dbaccess { class Command; }

namespace tables {

// The grid: reports a cell selection once the previous cell's editor has handed its text back,
// and opens no text editor on a cell that has a list over it.
class CreateTableGrid : public QTableWidget {
  Q_OBJECT
 public:
  using QTableWidget::QTableWidget;
  using QTableWidget::edit;
  // Says whether a list is shown over the cell (column, grid row); such a cell gets no editor.
  void setListCellTest(std::function<bool(int column, int row)> test) {
    listCellTest_ = std::move(test);
  }
 signals:
  void cellSelected(int column, int row);  // grid row: 1 is the first row under the titles

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  std::function<bool(int column, int row)> listCellTest_;
};

class TCreatetable : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kRowCount = 256;  // the title row and rows 1 to 255
  static constexpr int kRowHeight = 17;

  TCreatetable(dbaccess::Command& command, QWidget* parent);

  QLineEdit* Edit1;
  CreateTableGrid* StringGrid1;
  QComboBox* ComboBox1;  // type list
  QComboBox* ComboBox2;  // null list
  QComboBox* ComboBox3;  // key list
  QPushButton* BitBtn1;  // &Create
  QPushButton* BitBtn2;  // &Cancel

  // The grid's cells by grid column and row (row 0 is the title row).
  QString cell(int column, int row) const;
  void setCell(int column, int row, const QString& text);
  // The list cells (column, row) of the type, null and key lists; (-1, -1) when none.
  QPoint typeListCell() const { return listCell_[0]; }
  QPoint nullListCell() const { return listCell_[1]; }
  QPoint keyListCell() const { return listCell_[2]; }
  QString rememberedTableName() const { return tableName_; }
  // The grid's rows 1 to 255.
  QList<CreateTableRow> gridRows() const;
  // The table as "&Create" last took it (name and named rows), the statement built from it.
  const TableDescription& description() const { return description_; }

 public slots:
  void FormShow();
  void StringGrid1SelectCell(int column, int row);
  void ComboBox1Select();
  void ComboBox2Select();
  void ComboBox2Exit();
  void ComboBox3Exit();
  void BitBtn1Click();
  void BitBtn2Click();
  void reject() override;  // the dialog ends only through its buttons

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeList(QComboBox* list, int column, int row);
  void writeListCell(QComboBox* list, int which);
  void placeShownList();
  // The keyboard in a list: Tab and Shift+Tab write its entry into its cell and move to the next
  // or previous cell of the grid; Enter writes the entry into the cell.
  bool listKey(QComboBox* list, int which, QKeyEvent* key);

  dbaccess::Command& command_;
  QPoint listCell_[3];  // type, null, key
  QString tableName_;
  TableDescription description_;
};

}  // namespace tables
