#include "dataview/datagrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

#include "widgets/application.h"
#include "widgets/prompts.h"

namespace dataview {

// --- CellEditor ---------------------------------------------------------------------------------

CellEditor::CellEditor(QWidget* parent, bool withButton) : QLineEdit(parent) {
  setFrame(false);
  if (withButton) {
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("EditButton"));
    button_->setText(QStringLiteral("..."));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    connect(button_, &QToolButton::clicked, this, &CellEditor::editButtonPressed);
  }
}

void CellEditor::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  if (!button_) return;
  const int w = qMax(16, height());
  button_->setGeometry(width() - w, 0, w, height());
  setTextMargins(0, 0, w, 0);
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
  if (button_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::ControlModifier)) {
    event->accept();
    emit editButtonPressed();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// --- DataGridDelegate ---------------------------------------------------------------------------

DataGridDelegate::DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  grid_->DrawColumnCell(painter, option, index);
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex&) const {
  auto* editor = new CellEditor(parent, grid_->editButtons());
  DataGrid* grid = grid_;
  connect(editor, &CellEditor::editButtonPressed, grid, [grid]() { grid->editButtonPressed(); });
  editor_ = editor;
  return editor;
}

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* e = qobject_cast<CellEditor*>(editor)) {
    e->setText(index.data(Qt::EditRole).toString());  // also clears the modified flag
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  if (auto* e = qobject_cast<CellEditor*>(editor)) {
    // Only what the user typed is taken: an editor merely opened and left changes nothing.
    if (e->isModified()) model->setData(index, e->text(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

bool DataGridDelegate::eventFilter(QObject* object, QEvent* event) {
  // Ctrl+Enter presses the edit button; the delegate's own Enter handling would close the editor.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* editor = qobject_cast<CellEditor*>(object);
    if (editor && editor->button() &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & Qt::ControlModifier)) {
      emit editor->editButtonPressed();
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

void DataGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (editor == editor_.data()) editor_.clear();
  QStyledItemDelegate::destroyEditor(editor, index);
}

// --- RowSelectionModel --------------------------------------------------------------------------

RowSelectionModel::RowSelectionModel(QAbstractItemModel* model, DataGrid* grid)
    : QItemSelectionModel(model, grid), grid_(grid) {}

void RowSelectionModel::setCurrentIndex(const QModelIndex& index,
                                        QItemSelectionModel::SelectionFlags command) {
  const QModelIndex cur = currentIndex();
  if (index.isValid() && cur.isValid() && index.row() != cur.row() && !grid_->leaveRow(index.row()))
    return;
  QItemSelectionModel::setCurrentIndex(index, command);
}

// --- DataGrid -----------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
  delegate_ = new DataGridDelegate(this);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setSortingEnabled(false);
  setWordWrap(false);
  setShowGrid(true);
  setTabKeyNavigation(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setHighlightSections(false);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClick);
}

void DataGrid::setModel(QAbstractItemModel* model) {
  QItemSelectionModel* old = selectionModel();
  QTableView::setModel(model);
  model_ = qobject_cast<DataGridModel*>(model);
  if (model) {
    setSelectionModel(new RowSelectionModel(model, this));
    if (old && old != selectionModel()) old->deleteLater();
  }
  const int h = fontMetrics().height() + 4;
  verticalHeader()->setDefaultSectionSize(h);
  verticalHeader()->setMinimumSectionSize(h);
  verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QChar(0x25B6)) + 8);
}

void DataGrid::commitOpenEditor() {
  if (CellEditor* e = delegate_->openEditor()) {
    if (e->isModified()) {
      commitData(e);
      e->setModified(false);
    }
  }
}

void DataGrid::discardOpenEditor() {
  if (CellEditor* e = delegate_->openEditor()) {
    e->setModified(false);
    QTableView::closeEditor(e, QAbstractItemDelegate::NoHint);
  }
}

bool DataGrid::leaveRow(int targetRow) {
  if (!model_) return true;
  commitOpenEditor();
  if (!model_->editing() || model_->editRow() == targetRow) return true;
  try {
    model_->postRow();
  } catch (const std::exception& e) {
    widgets::reportError(this, e);
    return false;
  }
  return true;
}

void DataGrid::goToRow(int row) {
  if (!model_ || row < 0 || row >= model_->rowCount()) return;
  const int column = currentIndex().isValid() ? currentIndex().column() : 0;
  const QModelIndex target = model_->index(row, column);
  setCurrentIndex(target);
  if (currentIndex().row() == row) scrollTo(target);
}

void DataGrid::goToLastRow() {
  if (!model_ || !leaveRow(-1)) return;
  discardOpenEditor();
  bool complete = true;
  if (model_->canFetchMore(QModelIndex())) {
    widgets::guarded(this, [this, &complete]() {
      complete = readAllRows ? readAllRows() : model_->readAll();
    });
  }
  (void)complete;  // stopped early: the last row read so far
  goToRow(model_->rowCount() - 1);
}

void DataGrid::cancelRowEdit() {
  if (!model_ || !model_->editing()) return;
  discardOpenEditor();
  model_->cancelRow();
  goToRow(model_->currentRow());
}

void DataGrid::appendRecord() {
  if (!model_ || !model_->dataSet().isOpen() || !model_->dataSet().canModify()) return;
  if (!leaveRow(model_->rowCount())) return;
  discardOpenEditor();
  widgets::guarded(this, [this]() { model_->appendRow(); });
  goToRow(model_->currentRow());
}

void DataGrid::insertRecord() {
  if (!model_ || !model_->dataSet().isOpen() || !model_->dataSet().canModify()) return;
  if (model_->inserting() && !model_->rowModified()) return;  // already on a new, empty row
  if (model_->editing() && !leaveRow(-1)) return;
  discardOpenEditor();
  widgets::guarded(this, [this]() { model_->insertRow(); });
  goToRow(model_->currentRow());
}

void DataGrid::deleteRecordAsked() {
  if (!model_ || !model_->dataSet().isOpen()) return;
  if (widgets::prompts().message(this, QStringLiteral("Confirm"), QStringLiteral("Delete record?"),
                                 widgets::Icon::Question,
                                 QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  discardOpenEditor();
  widgets::guarded(this, [this]() { model_->deleteCurrentRow(); });
  goToRow(model_->currentRow());
}

void DataGrid::DrawColumnCell(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
  emit OnDrawColumnCell(painter, option.rect, index.column(), option.state);
}

void DataGrid::EditButtonClick() { emit OnEditButtonClick(); }

void DataGrid::editButtonPressed() {
  if (inEditButton_) return;
  inEditButton_ = true;
  widgets::guarded(this, [this]() { EditButtonClick(); });
  inEditButton_ = false;
}

namespace {

// A key that types text into a cell (no Ctrl or Alt, a printable character).
bool typesText(const QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (mods != Qt::NoModifier) return false;
  const QString text = event->text();
  return !text.isEmpty() && text.front().isPrint();
}

}  // namespace

bool DataGrid::movesThroughRows(const QKeyEvent* event) const {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      return mods == Qt::NoModifier || mods == Qt::ControlModifier;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return mods == Qt::NoModifier;
    case Qt::Key_Home:
    case Qt::Key_End:
      return mods == Qt::ControlModifier;
    case Qt::Key_Tab: {
      // Tab past the last cell of the last row.
      const QModelIndex cur = currentIndex();
      return mods == Qt::NoModifier && model_ && cur.isValid() &&
             cur.row() == model_->rowCount() - 1 && cur.column() == model_->columnCount() - 1;
    }
    default:
      return false;
  }
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
  if (model_ && model_->dataSet().isOpen()) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex cur = currentIndex();
    // A key typed into a grid without rows starts a new row, which takes the key.
    if (model_->rowCount() == 0 && !model_->canFetchMore(QModelIndex()) && typesText(event) &&
        model_->dataSet().canModify()) {
      appendRecord();
      if (currentIndex().isValid()) QTableView::keyPressEvent(event);
      event->accept();
      return;
    }
    if ((event->key() == Qt::Key_End || event->key() == Qt::Key_Down) &&
        mods == Qt::ControlModifier) {
      goToLastRow();
      event->accept();
      return;
    }
    // The untouched new row dropped by Up and the new row opened by Down are handled below;
    // every other key that moves through the rows writes a changed row first, also where the
    // keyboard stays on the same row.
    const bool untouchedNewRow = model_->inserting() && !model_->rowModified();
    if (movesThroughRows(event) && model_->editing() && !untouchedNewRow &&
        !(event->key() == Qt::Key_Down && mods == Qt::NoModifier)) {
      if (!leaveRow(-1)) {
        event->accept();
        return;
      }
      if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
      }
    }
    switch (event->key()) {
      case Qt::Key_Escape:
        if (mods == Qt::NoModifier && model_->editing()) {
          cancelRowEdit();
          event->accept();
          return;
        }
        break;
      case Qt::Key_Insert:
        if (mods == Qt::NoModifier) {
          insertRecord();
          event->accept();
          return;
        }
        break;
      case Qt::Key_Delete:
        if (mods == Qt::ControlModifier) {
          deleteRecordAsked();
          event->accept();
          return;
        }
        break;
      case Qt::Key_Down:
        if (mods == Qt::NoModifier &&
            (model_->rowCount() == 0 || cur.row() == model_->rowCount() - 1)) {
          // The next rows, if any are left to read; then down as usual.
          if (model_->canFetchMore(QModelIndex())) model_->fetchMore(QModelIndex());
          if (model_->rowCount() == 0 || cur.row() == model_->rowCount() - 1) {
            // Below the last row: a new row (the changed row written first), unless this one
            // is a new row still untouched.
            if (!(model_->inserting() && !model_->rowModified())) appendRecord();
            event->accept();
            return;
          }
        }
        break;
      case Qt::Key_Up:
        // Leaving an untouched new row upwards drops it.
        if (mods == Qt::NoModifier && model_->inserting() && !model_->rowModified()) {
          commitOpenEditor();
          if (!model_->rowModified()) {
            const int row = cur.row();
            cancelRowEdit();
            if (row > 0 && row - 1 < model_->rowCount()) goToRow(row - 1);
            event->accept();
            return;
          }
        }
        break;
      default:
        break;
    }
  }
  QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex target = indexAt(event->position().toPoint());
  const QModelIndex cur = currentIndex();
  if (target.isValid() && cur.isValid() && target.row() != cur.row() && !leaveRow(target.row())) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (model_ && current.isValid() && !model_->changingRows()) {
    // The row left has been posted by leaveRow(); the data set only follows.
    widgets::guarded(this, [this, &current]() { model_->setCurrentRow(current.row()); });
  }
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Esc in an editor whose text was not changed cancels the row's edit, as Esc outside it does.
  bool cancelRow = false;
  if (hint == QAbstractItemDelegate::RevertModelCache) {
    auto* e = qobject_cast<CellEditor*>(editor);
    cancelRow = e && !e->isModified() && model_ && model_->editing();
  }
  // Enter in an editor takes its text and writes the row; Tab past the last cell of the last
  // row writes the row before the keyboard wraps round.
  const QModelIndex cur = currentIndex();
  const bool lastCell = model_ && cur.isValid() && cur.row() == model_->rowCount() - 1 &&
                        cur.column() == model_->columnCount() - 1;
  const bool post = hint == QAbstractItemDelegate::SubmitModelCache ||
                    (hint == QAbstractItemDelegate::EditNextItem && lastCell);
  if (post) {
    if (auto* e = qobject_cast<CellEditor*>(editor)) {
      if (e->isModified()) {
        commitData(e);
        e->setModified(false);
      }
    }
    if (!leaveRow(-1)) {
      // Refused: the editor closes, the row stays in edit mode with the user's values.
      QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
      return;
    }
    if (hint == QAbstractItemDelegate::SubmitModelCache) hint = QAbstractItemDelegate::NoHint;
  }
  QTableView::closeEditor(editor, hint);
  if (cancelRow) cancelRowEdit();
}

}  // namespace dataview
