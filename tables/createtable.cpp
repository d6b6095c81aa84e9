// The Create Table dialog TCreatetable (form Createtable) and its grid.
#include "tables/createtable.h"

#include <QComboBox>
#include <QEvent>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>

#include "access/access.h"
#include "widgets/application.h"
#include "widgets/prompts.h"
#include "widgets/placedlayout.h"

namespace tables {

void CreateTableGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The base class hands the previous cell's editor text back first.
  QTableWidget::currentChanged(current, previous);
  if (current.isValid()) emit cellSelected(current.column(), current.row() + 1);
}

bool CreateTableGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // A list over the cell takes the keys; a text editor under it would swallow them.
  if (index.isValid() && listCellTest_ && listCellTest_(index.column(), index.row() + 1))
    return false;
  // The cell's editor is already open (shown when the cell was selected).
  if (state() == EditingState && index == currentIndex() && trigger == AllEditTriggers)
    return true;
  return QTableWidget::edit(index, trigger, event);
}

namespace {

const QStringList& typeEntries() {
  static const QStringList entries = {
      QStringLiteral("CHAR"),  QStringLiteral("VARCHAR2"), QStringLiteral("NCHAR"),
      QStringLiteral("NVARCHAR2"), QStringLiteral("NUMBER"), QStringLiteral("DATE"),
      QStringLiteral("LONG"),  QStringLiteral("RAW"),      QStringLiteral("LONG RAW"),
      QStringLiteral("ROWID"), QStringLiteral("BLOB"),     QStringLiteral("CLOB"),
      QStringLiteral("NCLOB"), QStringLiteral("BFILE"),    QStringLiteral("UROWID"),
      QStringLiteral("FLOAT")};
  return entries;
}

enum { kTypeList = 0, kNullList = 1, kKeyList = 2 };

}  // namespace

TCreatetable::TCreatetable(dbaccess::Command& command, QWidget* parent)
    : QDialog(parent), command_(command) {
  setObjectName(QStringLiteral("Createtable"));
  setWindowTitle(QStringLiteral("Create Table"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(620, 430);
  for (QPoint& p : listCell_) p = QPoint(-1, -1);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  widgets::place(Edit1, QRect(8, 8, 250, 23));

  StringGrid1 = new CreateTableGrid(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  widgets::place(StringGrid1, QRect(8, 38, 604, 344));
  StringGrid1->setColumnCount(6);
  StringGrid1->setRowCount(kRowCount - 1);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
  StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
  StringGrid1->horizontalHeader()->setHighlightSections(false);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  StringGrid1->setTabKeyNavigation(true);
  StringGrid1->setWordWrap(false);
  StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);

  auto makeList = [this](const QString& name, const QStringList& entries) {
    auto* list = new QComboBox(StringGrid1->viewport());
    list->setObjectName(name);
    list->addItems(entries);
    list->setMaxVisibleItems(16);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    list->hide();
    return list;
  };
  ComboBox1 = makeList(QStringLiteral("ComboBox1"), typeEntries());
  ComboBox1->setCurrentIndex(0);
  ComboBox2 = makeList(QStringLiteral("ComboBox2"),
                       {QString(14, QLatin1Char(' ')), QStringLiteral("NULL"),
                        QStringLiteral("NOT NULL")});
  ComboBox2->setCurrentIndex(-1);
  ComboBox3 = makeList(QStringLiteral("ComboBox3"),
                       {QString(16, QLatin1Char(' ')), QStringLiteral("Primary Key")});
  ComboBox3->setCurrentIndex(-1);
  ComboBox1->installEventFilter(this);
  ComboBox2->installEventFilter(this);
  ComboBox3->installEventFilter(this);
  StringGrid1->setListCellTest([this](int column, int row) {
    return (column == 1 || column == 4 || column == 5) && !cell(0, row).isEmpty();
  });

  BitBtn1 = new QPushButton(QStringLiteral("&Create"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  widgets::place(BitBtn1, QRect(432, 394, 85, 27));
  BitBtn1->setAutoDefault(false);
  BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  widgets::place(BitBtn2, QRect(527, 394, 85, 27));
  BitBtn2->setAutoDefault(false);

  connect(StringGrid1, &CreateTableGrid::cellSelected, this, &TCreatetable::StringGrid1SelectCell);
  connect(ComboBox1, &QComboBox::activated, this, &TCreatetable::ComboBox1Select);
  connect(ComboBox2, &QComboBox::activated, this, &TCreatetable::ComboBox2Select);
  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TCreatetable::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TCreatetable::BitBtn2Click);
  // A list stays over its cell while the grid scrolls.
  connect(StringGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &TCreatetable::placeShownList);
  connect(StringGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &TCreatetable::placeShownList);
}

QString TCreatetable::cell(int column, int row) const {
  if (row < 1 || row >= kRowCount || column < 0 || column >= 6) return QString();
  const QTableWidgetItem* item = StringGrid1->item(row - 1, column);
  return item ? item->text() : QString();
}

void TCreatetable::setCell(int column, int row, const QString& text) {
  if (row < 1 || row >= kRowCount || column < 0 || column >= 6) return;
  QTableWidgetItem* item = StringGrid1->item(row - 1, column);
  if (item)
    item->setText(text);
  else
    StringGrid1->setItem(row - 1, column, new QTableWidgetItem(text));
}

QList<CreateTableRow> TCreatetable::gridRows() const {
  QList<CreateTableRow> rows;
  for (int r = 1; r < kRowCount; ++r)
    rows.append(CreateTableRow{cell(0, r), cell(1, r), cell(2, r), cell(3, r), cell(4, r),
                               cell(5, r)});
  return rows;
}

void TCreatetable::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) widgets::guarded(this, [this] { FormShow(); });
}

void TCreatetable::FormShow() {
  static const char* titles[] = {"Field name", "Field Type", "Field Size", "Scale", "Null",
                                 "Primary"};
  static const int widths[] = {150, 120, 100, 50, 80, 80};
  StringGrid1->setRowCount(kRowCount - 1);
  StringGrid1->setHorizontalHeaderLabels(
      {QLatin1String(titles[0]), QLatin1String(titles[1]), QLatin1String(titles[2]),
       QLatin1String(titles[3]), QLatin1String(titles[4]), QLatin1String(titles[5])});
  for (int c = 0; c < 6; ++c) StringGrid1->setColumnWidth(c, widths[c]);
  for (QPoint& p : listCell_) p = QPoint(-1, -1);
}

void TCreatetable::placeList(QComboBox* list, int column, int row) {
  const QRect r = StringGrid1->visualRect(StringGrid1->model()->index(row - 1, column));
  // As wide as the cell, or as its longest entry needs; kept inside the grid's visible part.
  const int width = std::max(r.width() - 1, list->sizeHint().width());
  int left = r.left() + 1;
  const int room = StringGrid1->viewport()->width();
  if (left + width > room) left = std::max(0, room - width);
  list->setGeometry(left, r.top() + 1, width,
                    std::max(r.height() - 1, list->sizeHint().height()));
  list->show();
  list->raise();
}

void TCreatetable::placeShownList() {
  QComboBox* lists[] = {ComboBox1, ComboBox2, ComboBox3};
  for (int i = 0; i < 3; ++i)
    if (lists[i]->isVisible()) placeList(lists[i], listCell_[i].x(), listCell_[i].y());
}

void TCreatetable::writeListCell(QComboBox* list, int which) {
  const QPoint c = listCell_[which];
  if (c.x() < 0 || c.y() < 0) return;
  setCell(c.x(), c.y(), list->currentText());
}

void TCreatetable::StringGrid1SelectCell(int column, int row) {
  ComboBox1->hide();
  ComboBox2->hide();
  ComboBox3->hide();
  const bool named = !cell(0, row).isEmpty();
  bool listShown = false;
  if (column == 1 && named) {
    placeList(ComboBox1, column, row);
    const QString text = cell(column, row);
    ComboBox1->setCurrentIndex(text.isEmpty() ? 0 : int(typeEntries().indexOf(text)));
    listCell_[kTypeList] = QPoint(column, row);
    listShown = true;
  } else if (column == 4 && named) {
    placeList(ComboBox2, column, row);
    listCell_[kNullList] = QPoint(column, row);
    listShown = true;
  } else if (column == 5 && named) {
    placeList(ComboBox3, column, row);
    listCell_[kKeyList] = QPoint(column, row);
    listShown = true;
  }
  writeListCell(ComboBox1, kTypeList);
  writeListCell(ComboBox3, kKeyList);
  writeListCell(ComboBox2, kNullList);
  // A cell with a list over it is not edited as text; every other cell is.
  if (QTableWidgetItem* item = StringGrid1->item(row - 1, column)) {
    const Qt::ItemFlags flags = item->flags();
    item->setFlags(listShown ? flags & ~Qt::ItemIsEditable : flags | Qt::ItemIsEditable);
  }
  if (listShown) {
    // The keyboard follows into the list shown over the cell.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == StringGrid1 || StringGrid1->isAncestorOf(focus))) {
      QComboBox* list = column == 1 ? ComboBox1 : column == 4 ? ComboBox2 : ComboBox3;
      list->setFocus(Qt::TabFocusReason);
    }
  } else {
    // The cell editor is always shown on a plain text cell.
    const QModelIndex index = StringGrid1->model()->index(row - 1, column);
    if (StringGrid1->currentIndex() == index && StringGrid1->isVisible())
      StringGrid1->edit(index);
  }
}

void TCreatetable::ComboBox1Select() { writeListCell(ComboBox1, kTypeList); }
void TCreatetable::ComboBox2Select() { writeListCell(ComboBox2, kNullList); }
void TCreatetable::ComboBox2Exit() { writeListCell(ComboBox2, kNullList); }
void TCreatetable::ComboBox3Exit() { writeListCell(ComboBox3, kKeyList); }

bool TCreatetable::listKey(QComboBox* list, int which, QKeyEvent* key) {
  if (list->view()->isVisible()) return false;  // the open drop-down has the keys
  const bool back = key->key() == Qt::Key_Backtab ||
                    (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    writeListCell(list, which);
    return true;
  }
  if (key->key() != Qt::Key_Tab && !back) return false;
  writeListCell(list, which);
  const QPoint at = listCell_[which];
  int column = at.x() + (back ? -1 : 1);
  int row = at.y();
  if (column > 5) {
    column = 0;
    ++row;
  } else if (column < 0) {
    column = 5;
    --row;
  }
  StringGrid1->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  if (row >= 1 && row < kRowCount) StringGrid1->setCurrentCell(row - 1, column);
  return true;
}

bool TCreatetable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ComboBox1 && listKey(ComboBox1, kTypeList, key)) return true;
    if (watched == ComboBox2 && listKey(ComboBox2, kNullList, key)) return true;
    if (watched == ComboBox3 && listKey(ComboBox3, kKeyList, key)) return true;
  }
  if (event->type() == QEvent::FocusOut) {
    if (watched == ComboBox2) ComboBox2Exit();
    if (watched == ComboBox3) ComboBox3Exit();
  }
  return QDialog::eventFilter(watched, event);
}

void TCreatetable::BitBtn1Click() {
  const QList<CreateTableRow> rows = gridRows();
  const int n = namedRowCount(rows);
  if (!Edit1->text().isEmpty()) {
    tableName_ = Edit1->text();
  } else {
    QString typed = tableName_;
    if (widgets::prompts().input(this, QStringLiteral("Table name"),
                                 QStringLiteral("Enter Table name"), typed))
      tableName_ = typed;
  }
  if (tableName_.isEmpty()) {
    widgets::prompts().message(this, QStringLiteral("Error"), QStringLiteral("Invalid Table name"),
                               widgets::Icon::Error, QMessageBox::Yes);
    return;
  }
  description_ = {tableName_, rows.mid(0, n)};
  command_.setCommandText(createTableStatement(description_));
  command_.execute();  // a rejected statement leaves the dialog open as it is
  done(QDialog::Accepted);
}

void TCreatetable::BitBtn2Click() { done(QDialog::Rejected); }

void TCreatetable::reject() {}

}  // namespace tables
