// The column picker TSelectColumn (form SelectColumn).
#include "indexes/selectcolumn.h"

#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include "access/access.h"
#include "indexes/dialogframe.h"
#include "indexes/indexstatements.h"
#include "statements/columnlisting.h"
#include "widgets/application.h"
#include "widgets/placedlayout.h"

namespace indexes {

TSelectColumn::TSelectColumn(dbaccess::Connection& connection, const QString& owner,
                             QWidget* parent)
    : QDialog(parent), connection_(connection), owner_(owner) {
  setObjectName(QStringLiteral("SelectColumn"));
  setWindowTitle(QStringLiteral("Select Column name"));
  makeFixedDialog(this, 536, 348);

  Bevel2 = makeBevel(this, QStringLiteral("Bevel2"), QRect(0, 0, 536, 298));
  Bevel1 = makeBevel(this, QStringLiteral("Bevel1"), QRect(0, 298, 536, 50));

  auto makeList = [this](const QString& name, const QRect& place) {
    auto* list = new QListWidget(this);
    list->setObjectName(name);
    widgets::place(list, place);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    return list;
  };
  ListBox1 = makeList(QStringLiteral("ListBox1"), QRect(8, 8, 225, 281));
  ListBox2 = makeList(QStringLiteral("ListBox2"), QRect(296, 8, 225, 281));
  SpeedButton1 = makeSpeedButton(this, QStringLiteral("SpeedButton1"), QStringLiteral(">>>"),
                                 QRect(248, 104, 23, 22));
  SpeedButton2 = makeSpeedButton(this, QStringLiteral("SpeedButton2"), QStringLiteral("<<<"),
                                 QRect(248, 136, 23, 22));
  BitBtn1 = makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"),
                       QRect(32, 312, 75, 25));
  BitBtn2 = makeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"),
                       QRect(128, 312, 75, 25));
  setTabOrder(ListBox1, ListBox2);
  setTabOrder(ListBox2, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  widgets::onSignal(SpeedButton1, &QToolButton::clicked, this, &TSelectColumn::SpeedButton1Click);
  widgets::onSignal(SpeedButton2, &QToolButton::clicked, this, &TSelectColumn::SpeedButton2Click);
  // A double-click on an entry moves it to the other list, as ">>>" and "<<<" do.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    ListBox1->setCurrentItem(item);
    SpeedButton1Click();
  });
  connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    ListBox2->setCurrentItem(item);
    SpeedButton2Click();
  });
  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TSelectColumn::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TSelectColumn::BitBtn2Click);
}

void TSelectColumn::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  try {
    FormShow();
  } catch (const std::exception& e) {
    // The picker opens all the same, with no columns to choose from.
    ListBox1->clear();
    widgets::reportError(this, e);
  }
}

void TSelectColumn::FormShow() {
  setWindowTitle(QStringLiteral("Table name : ") + tableName_);
  ListBox1->clear();
  ListBox2->clear();
  dbaccess::DataSet columns(connection_);
  columns.setCommandText(statements::columnListingStatement(tableName_, owner_));
  columns.open();
  for (; !columns.eof(); columns.next())
    ListBox1->addItem(columns.fieldByName(QStringLiteral("COLUMN_NAME")).asString());
  columns.close();
}

void TSelectColumn::moveSelected(QListWidget* from, QListWidget* to) {
  if (from->count() == 0) return;
  const QList<QListWidgetItem*> selected = from->selectedItems();
  if (selected.isEmpty()) return;
  QListWidgetItem* item = from->takeItem(from->row(selected.first()));
  // No other entry takes over the selection: every move needs a new choice.
  from->clearSelection();
  from->setCurrentItem(nullptr);
  to->addItem(item);
}

void TSelectColumn::SpeedButton1Click() { moveSelected(ListBox1, ListBox2); }

void TSelectColumn::SpeedButton2Click() { moveSelected(ListBox2, ListBox1); }

void TSelectColumn::BitBtn1Click() {
  QStringList chosen;
  for (int i = 0; i < ListBox2->count(); ++i) chosen << ListBox2->item(i)->text();
  result_ = joinColumns(chosen);
  done(QDialog::Accepted);
}

void TSelectColumn::BitBtn2Click() {
  result_.clear();
  done(QDialog::Rejected);
}

}  // namespace indexes
