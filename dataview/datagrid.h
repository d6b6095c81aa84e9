// The data grid: a table view over a DataGridModel with a data grid's behaviour.
//
// - Titles, a row indicator, resizable columns, lines between cells, in-place editing, Tab moving
//   between cells.
// - A row is posted when the user leaves it: by moving to another row, and by every key that moves
//   through the rows (Up, Down, PageUp, PageDown, Ctrl+Home, Ctrl+End, Ctrl+Up, Ctrl+Down, Enter,
//   Tab past the last cell) even where the keyboard stays on the same row, as on the only row of a
//   table. A refused row shows the error box and stays current, in edit mode with the user's values.
// - A key typed into a grid without rows starts a new row with it.
// - Ctrl+End and Ctrl+Down go to the last row of the table, reading the rows not read yet.
// - Esc in a cell's editor restores the cell; Esc with no change in the editor, or with no editor
//   open, cancels the row's edit (a new row disappears).
// - Down on the last row appends a row, Insert inserts one before the current row, Ctrl+Del
//   deletes the current row after the question "Delete record?".
// - A click on a column title raises titleClick; painting a data cell raises OnDrawColumnCell;
//   an edit button (when the grid shows them) raises OnEditButtonClick through EditButtonClick.
#pragma once

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

#include "dataview/datagridmodel.h"

class QToolButton;

namespace dataview {

class DataGrid;

// The in-place editor: a flat line edit, with an ellipsis button at its right end when the grid
// shows edit buttons. Ctrl+Enter presses the button.
class CellEditor : public QLineEdit {
  Q_OBJECT
 public:
  CellEditor(QWidget* parent, bool withButton);
  QToolButton* button() const { return button_; }

 signals:
  void editButtonPressed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* button_ = nullptr;
};

// Paints the cells in the ordinary way, then hands each cell to the grid's DrawColumnCell; makes
// the in-place editors.
class DataGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit DataGridDelegate(DataGrid* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  bool eventFilter(QObject* object, QEvent* event) override;

  // The editor open now, if any.
  CellEditor* openEditor() const { return editor_.data(); }

 private:
  DataGrid* grid_;
  mutable QPointer<CellEditor> editor_;
};

// Asks the grid before the current row changes, so that a row that cannot be posted is not left.
class RowSelectionModel : public QItemSelectionModel {
  Q_OBJECT
 public:
  RowSelectionModel(QAbstractItemModel* model, DataGrid* grid);
  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;

 private:
  DataGrid* grid_;
};

class DataGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DataGrid(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  DataGridModel* gridModel() const { return model_; }

  // Edit buttons (an ellipsis button in the cell while it is edited) on every column.
  void setEditButtons(bool on) { editButtons_ = on; }
  bool editButtons() const { return editButtons_; }

  // Leaving the current row for `targetRow`: the open editor's text is taken into the row and a
  // changed row is posted. On a refusal the error box is shown and false returned.
  bool leaveRow(int targetRow);
  // Takes the open editor's text into its row (if it was changed); the editor stays open.
  void commitOpenEditor();
  // Closes the open editor without taking its text.
  void discardOpenEditor();
  // Cancels the current row's edit (Esc).
  void cancelRowEdit();
  // The grid's own row commands.
  void appendRecord();
  void insertRecord();
  void deleteRecordAsked();  // Ctrl+Del
  // The in-place editor open now, if any.
  CellEditor* openEditor() const { return delegate_->openEditor(); }
  // Makes `row` current (column kept), and shows it.
  void goToRow(int row);
  // Posts a changed row and goes to the last row of the table (Ctrl+End).
  void goToLastRow();

  // Reads every row not read yet; false when the user stopped it. The window that holds the grid
  // sets it to read with progress and cancel; without it the rows are read at once.
  std::function<bool()> readAllRows;

  // The cell drawing hook, called for each data cell after the ordinary painting. The grid
  // raises OnDrawColumnCell.
  virtual void DrawColumnCell(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index);
  // The edit-button hook: raises OnEditButtonClick.
  virtual void EditButtonClick();

 signals:
  void titleClick(int column);
  void OnDrawColumnCell(QPainter* painter, const QRect& rect, int dataCol, QStyle::State state);
  void OnEditButtonClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // True for the keys that move through the rows (and so write a changed row).
  bool movesThroughRows(const QKeyEvent* event) const;
  void mousePressEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  DataGridDelegate* delegate() const { return delegate_; }

 private:
  friend class DataGridDelegate;
  void editButtonPressed();

  DataGridModel* model_ = nullptr;
  DataGridDelegate* delegate_ = nullptr;
  bool editButtons_ = false;
  bool inEditButton_ = false;
};

}  // namespace dataview
