// The Create Index dialog TCreateIndex (form CreateIndex).
#include "indexes/createindex.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include "access/access.h"
#include "indexes/dialogframe.h"
#include "indexes/indexstatements.h"
#include "indexes/selectcolumn.h"
#include "widgets/application.h"
#include "widgets/placedlayout.h"

namespace indexes {

TCreateIndex::TCreateIndex(dbaccess::Connection& connection, dbaccess::Command& command,
                           const QString& signedOnUser, QWidget* parent)
    : QDialog(parent), connection_(connection), command_(command), signedOnUser_(signedOnUser) {
  setObjectName(QStringLiteral("CreateIndex"));
  setWindowTitle(QStringLiteral("Create Index"));
  makeFixedDialog(this, 280, 254);

  Bevel1 = makeBevel(this, QStringLiteral("Bevel1"), QRect(0, 0, 280, 202));
  Bevel2 = makeBevel(this, QStringLiteral("Bevel2"), QRect(0, 202, 280, 52));

  Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Index Name"), 24, 22);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  widgets::place(Edit1, QRect(96, 22, 121, 19));

  Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Table name"), 24, 62);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setEditable(false);
  widgets::place(ComboBox1, QRect(96, 62, 145, 21));

  Label3 = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("Column names"), 24, 103);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setReadOnly(true);
  widgets::place(Edit2, QRect(96, 103, 145, 19));
  SpeedButton1 = makeSpeedButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("..."),
                                 QRect(244, 101, 23, 22));

  Label4 = makeLabel(this, QStringLiteral("Label4"), QStringLiteral("Index Type"), 24, 144);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->setEditable(false);
  ComboBox2->addItems(indexTypeItems());
  ComboBox2->setCurrentIndex(static_cast<int>(IndexType::Unique));
  widgets::place(ComboBox2, QRect(96, 144, 145, 21));

  fitLabels({Label1, Label2, Label3, Label4}, 96);

  BitBtn1 = makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("Create &Index"),
                       QRect(24, 216, 75, 25));
  BitBtn2 = makeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Close"),
                       QRect(120, 216, 75, 25));

  setTabOrder(Edit1, ComboBox1);
  setTabOrder(ComboBox1, Edit2);
  setTabOrder(Edit2, ComboBox2);
  setTabOrder(ComboBox2, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  widgets::onSignal(SpeedButton1, &QToolButton::clicked, this, &TCreateIndex::SpeedButton1Click);
  // A refused statement is reported by the application's error box; the dialog stays open.
  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TCreateIndex::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TCreateIndex::BitBtn2Click);
}

void TCreateIndex::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  try {
    FormShow();
  } catch (const std::exception& e) {
    // The dialog opens all the same, with no tables to choose from.
    ComboBox1->clear();
    widgets::reportError(this, e);
  }
}

void TCreateIndex::FormShow() {
  ComboBox1->clear();
  Edit1->clear();
  Edit2->clear();
  Edit1->setFocus();
  dbaccess::DataSet tables(connection_);
  tables.setCommandText(tableListStatement());
  tables.open();
  for (; !tables.eof(); tables.next())
    ComboBox1->addItem(tables.fieldByName(QStringLiteral("TABLE_NAME")).asString());
  tables.close();
  // The first table is chosen; with no tables the box shows none.
  ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
}

void TCreateIndex::SpeedButton1Click() {
  TSelectColumn picker(connection_, signedOnUser_, this);
  picker.setTableName(ComboBox1->currentText());
  picker.exec();
  // "&Cancel" gives the empty text, so cancelling empties the column list too.
  Edit2->setText(picker.result());
}

IndexDescription TCreateIndex::description() const {
  return {ComboBox2->currentIndex(), Edit1->text(), ComboBox1->currentText(), Edit2->text()};
}

QString TCreateIndex::statement() const { return createIndexStatement(description()); }

void TCreateIndex::BitBtn1Click() {
  command_.setCommandText(statement());
  command_.execute();
  done(QDialog::Accepted);
}

void TCreateIndex::BitBtn2Click() { done(QDialog::Rejected); }

}  // namespace indexes
