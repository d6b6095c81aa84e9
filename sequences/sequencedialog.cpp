// The sequence dialog TSequnces (form Sequnces).
#include "sequences/sequencedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <stdexcept>

#include "access/access.h"
#include "sequences/sequencestatements.h"
#include "widgets/application.h"
#include "widgets/intedit.h"
#include "widgets/prompts.h"
#include "widgets/placedlayout.h"

namespace sequences {

namespace {

QLabel* fieldLabel(QWidget* parent, const QString& text, int y) {
  auto* l = new QLabel(text, parent);
  widgets::place(l, QRect(16, y + 3, 84, 16));
  return l;
}

}  // namespace

TSequnces::TSequnces(dbaccess::Command& command, QWidget* parent)
    : QDialog(parent), command_(command) {
  setObjectName(QStringLiteral("Sequnces"));
  setWindowTitle(QStringLiteral("Sequnce"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  setFixedSize(337, 258);

  // Top band with the title line.
  auto* top = new QFrame(this);
  top->setObjectName(QStringLiteral("Panel1"));
  widgets::place(top, QRect(0, 0, 337, 41));
  top->setAutoFillBackground(true);
  QPalette tp = top->palette();
  tp.setColor(QPalette::Window, tp.color(QPalette::Base));
  top->setPalette(tp);
  Label1 = new QLabel(top);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont tf = f;
  tf.setPointSize(10);
  tf.setBold(true);
  Label1->setFont(tf);
  widgets::place(Label1, QRect(16, 10, 305, 20));
  auto* topLine = new QFrame(this);
  topLine->setObjectName(QStringLiteral("Bevel1"));
  topLine->setFrameShape(QFrame::HLine);
  topLine->setFrameShadow(QFrame::Sunken);
  widgets::place(topLine, QRect(0, 41, 337, 2));

  fieldLabel(this, QStringLiteral("Sequnce name"), 56)->setObjectName(QStringLiteral("Label2"));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  widgets::place(Edit1, QRect(104, 56, 217, 21));

  fieldLabel(this, QStringLiteral("Min value"), 84)->setObjectName(QStringLiteral("Label3"));
  IntEdit1 = new widgets::TIntEdit(this);
  IntEdit1->setObjectName(QStringLiteral("IntEdit1"));
  widgets::place(IntEdit1, QRect(104, 84, 217, 21));

  fieldLabel(this, QStringLiteral("Max Value"), 112)->setObjectName(QStringLiteral("Label4"));
  IntEdit2 = new widgets::TIntEdit(this);
  IntEdit2->setObjectName(QStringLiteral("IntEdit2"));
  widgets::place(IntEdit2, QRect(104, 112, 217, 21));

  fieldLabel(this, QStringLiteral("Increment "), 140)->setObjectName(QStringLiteral("Label5"));
  IntEdit3 = new widgets::TIntEdit(this);
  IntEdit3->setObjectName(QStringLiteral("IntEdit3"));
  widgets::place(IntEdit3, QRect(104, 140, 121, 21));

  fieldLabel(this, QStringLiteral("Cache Size"), 168)->setObjectName(QStringLiteral("Label6"));
  IntEdit4 = new widgets::TIntEdit(this);
  IntEdit4->setObjectName(QStringLiteral("IntEdit4"));
  widgets::place(IntEdit4, QRect(104, 168, 121, 21));

  CheckBox1 = new QCheckBox(QStringLiteral("Cycle"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  widgets::place(CheckBox1, QRect(241, 141, 80, 19));
  CheckBox2 = new QCheckBox(QStringLiteral("Order"), this);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  widgets::place(CheckBox2, QRect(241, 169, 80, 19));

  // Bottom band with the buttons.
  auto* bottomLine = new QFrame(this);
  bottomLine->setObjectName(QStringLiteral("Bevel2"));
  bottomLine->setFrameShape(QFrame::HLine);
  bottomLine->setFrameShadow(QFrame::Sunken);
  widgets::place(bottomLine, QRect(0, 204, 337, 2));
  BitBtn1 = new QPushButton(this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  widgets::place(BitBtn1, QRect(154, 218, 81, 27));
  BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  widgets::place(BitBtn2, QRect(240, 218, 81, 27));

  setTabOrder(Edit1, IntEdit1);
  setTabOrder(IntEdit1, IntEdit2);
  setTabOrder(IntEdit2, IntEdit3);
  setTabOrder(IntEdit3, IntEdit4);
  setTabOrder(IntEdit4, CheckBox1);
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TSequnces::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TSequnces::BitBtn2Click);
}

void TSequnces::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TSequnces::FormShow() {
  if (DialogMode == ModifyMode) {
    loaded_ = sequence_;
    Edit1->setText(sequence_.name);
    IntEdit1->setText(sequence_.minValue);
    IntEdit2->setText(sequence_.maxValue);
    IntEdit3->setText(sequence_.increment);
    IntEdit4->setValue(sequence_.cacheSize);
    if (sequence_.cycle) CheckBox1->setChecked(true);
    if (sequence_.order) CheckBox2->setChecked(true);
    Label1->setText(QStringLiteral("Modify Sequence..."));
    BitBtn1->setText(QStringLiteral("&Update"));
  } else {
    Edit1->clear();
    IntEdit1->clear();
    IntEdit2->clear();
    IntEdit3->clear();
    IntEdit4->clear();
    Label1->setText(QStringLiteral("Create Sequence..."));
    BitBtn1->setText(QStringLiteral("&Create"));
  }
  Edit1->setFocus();
}

void TSequnces::checkMessage(const QString& text) {
  widgets::prompts().message(this, QStringLiteral("Error"), text, widgets::Icon::None,
                             QMessageBox::Ok);
}

void TSequnces::BitBtn1Click() {
  if (Edit1->text().isEmpty()) {
    checkMessage(QStringLiteral("Sequnce name is empty!"));
    return;
  }
  sequence_.name = Edit1->text();
  if (IntEdit1->text().isEmpty()) {
    checkMessage(QStringLiteral("Min value is empty!"));
    return;
  }
  sequence_.minValue = IntEdit1->text();
  if (IntEdit2->text().isEmpty()) {
    checkMessage(QStringLiteral("Max value is empty!"));
    return;
  }
  sequence_.maxValue = IntEdit2->text();
  if (IntEdit3->text().isEmpty()) {
    checkMessage(QStringLiteral("Increment value is empty!"));
    return;
  }
  sequence_.increment = IntEdit3->text();
  if (IntEdit4->text().isEmpty()) {
    sequence_.cacheSize = 0;
  } else {
    const qint64 v = IntEdit4->value();
    if (v < 0 || v > qint64(0xFFFFFFFFu)) throw std::range_error("Range check error");
    sequence_.cacheSize = quint32(v);
  }
  sequence_.cycle = CheckBox1->isChecked();
  sequence_.order = CheckBox2->isChecked();

  if (DialogMode == ModifyMode) {
    send(alterStatement(loaded_, sequence_));
    if (sequence_.name != loaded_.name) send(renameStatement(loaded_.name, sequence_.name));
  } else {
    send(createStatement(sequence_));
  }
  QDialog::done(QDialog::Accepted);
}

void TSequnces::send(const QString& sql) {
  command_.setCommandText(sql);
  command_.execute();
}

void TSequnces::BitBtn2Click() {
  if (widgets::prompts().message(this, QStringLiteral("Cancel"),
                                 QStringLiteral("Are you want to cancel ?"), widgets::Icon::None,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) ==
      QMessageBox::Yes)
    QDialog::done(QDialog::Rejected);
}

void TSequnces::keyPressEvent(QKeyEvent* event) {
  // Enter presses a focused button and nothing else; Esc does not close the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (auto* b = qobject_cast<QPushButton*>(focusWidget())) b->click();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TSequnces::closeEvent(QCloseEvent* event) { event->ignore(); }

void TSequnces::reject() {}

}  // namespace sequences
