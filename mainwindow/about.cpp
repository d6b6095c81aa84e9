// The About box TAbout (form About).
#include "mainwindow/about.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "widgets/application.h"
#include "widgets/placedlayout.h"

namespace mainwindow {

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(355, 88);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  widgets::place(Bevel1, QRect(4, 4, 347, 80));

  Label1 = new QLabel(QStringLiteral("This is First version of Quandrel"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  widgets::place(Label1, QRect(16, 18, 240, 16));

  Label2 = new QLabel(QStringLiteral("Written by the Quandrel developers"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  widgets::place(Label2, QRect(16, 46, 240, 16));

  BitBtn1 = new QPushButton(QStringLiteral("&Close"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  widgets::place(BitBtn1, QRect(266, 30, 75, 25));
  BitBtn1->setAutoDefault(false);
  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TAbout::BitBtn1Click);
}

void TAbout::BitBtn1Click() { done(QDialog::Accepted); }

void TAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QWidget* p = parentWidget(); p && p->isVisible())
    move(p->frameGeometry().center() - rect().center());
}

}  // namespace mainwindow
