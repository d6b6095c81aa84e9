// The value editor TEditValue_Form (form EditValue_Form).
#include "dataview/editvalue_form.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "widgets/application.h"
#include "widgets/placedlayout.h"

namespace dataview {

TEditValue_Form::TEditValue_Form(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EditValue_Form"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setLayoutDirection(Qt::LeftToRight);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  setFixedSize(353, 121);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  widgets::place(Bevel1, QRect(0, 0, 353, 121));

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  widgets::place(Label1, QRect(8, 32, 84, 13));

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  widgets::place(Edit1, QRect(100, 32, 249, 19));
  // Left-to-right reading order: Arabic text too starts at the left edge.
  Edit1->setLayoutDirection(Qt::LeftToRight);
  Edit1->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  Edit1->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(dark); padding: 0px 1px; }"));

  BitBtn1 = new QPushButton(this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  widgets::place(BitBtn1, QRect(160, 72, 75, 25));

  BitBtn2 = new QPushButton(this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  widgets::place(BitBtn2, QRect(64, 72, 75, 25));

  for (QPushButton* b : {BitBtn1, BitBtn2}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  setTabOrder(Edit1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TEditValue_Form::Bitbtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TEditValue_Form::Bitbtn2Click);
}

void TEditValue_Form::setValue(const QString& value) { Edit1->setText(value); }

QString TEditValue_Form::value() const { return Edit1->text(); }

void TEditValue_Form::FormShow() {
  setWindowTitle(EditorCaption);
  Label1->setText(Prompt);
  BitBtn1->setText(OkCaption);
  BitBtn2->setText(CancelCaption);
}

void TEditValue_Form::showEvent(QShowEvent* event) {
  FormShow();
  // Centred on the desktop.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
  Edit1->setFocus();
}

void TEditValue_Form::Bitbtn1Click() {
  result = Result::Ok;
  ending_ = true;
  done(QDialog::Accepted);
}

void TEditValue_Form::Bitbtn2Click() {
  result = Result::Cancel;
  ending_ = true;
  done(QDialog::Rejected);
}

void TEditValue_Form::reject() {}

void TEditValue_Form::closeEvent(QCloseEvent* event) {
  if (ending_) {
    QDialog::closeEvent(event);
    return;
  }
  event->ignore();
}

}  // namespace dataview
