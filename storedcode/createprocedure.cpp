#include "storedcode/createprocedure.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "storedcode/sqleditor.h"
#include "widgets/application.h"

namespace storedcode {

TCreateProcedure::TCreateProcedure(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CreateProcedure"));
  setWindowTitle(QStringLiteral("Create Procedure"));
  // No close box; the window closes through its two buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  resize(569, 490);

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("TopBand"));
  top->setFixedHeight(40);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(8, 0, 8, 0);
  topLayout->setSpacing(8);
  Label1 = new QLabel(QStringLiteral("Procedure Name"), top);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1 = new QLineEdit(top);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setFixedWidth(250);
  Label1->setBuddy(Edit1);
  topLayout->addWidget(Label1);
  topLayout->addWidget(Edit1);
  topLayout->addStretch(1);

  JvHLEditor1 = new SqlEditor(this);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel1->setFixedHeight(41);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(8, 0, 8, 0);
  BitBtn1 = new QPushButton(QStringLiteral("&Create"), Panel1);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(QStringLiteral("&Exit"), Panel1);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  for (QPushButton* b : {BitBtn1, BitBtn2}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(75);
  }
  panelLayout->addWidget(BitBtn1);
  panelLayout->addStretch(1);
  panelLayout->addWidget(BitBtn2);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(top);
  layout->addWidget(JvHLEditor1, 1);
  layout->addWidget(Panel1);

  setTabOrder(Edit1, JvHLEditor1);
  setTabOrder(JvHLEditor1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  Edit1->setFocus();

  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TCreateProcedure::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TCreateProcedure::BitBtn2Click);
}

void TCreateProcedure::FormShow() { JvHLEditor1->setSqlHighlighting(); }

void TCreateProcedure::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TCreateProcedure::BitBtn1Click() {
  source_ = JvHLEditor1->wholeText();
  name_ = Edit1->text();
  if (sender_ && !source_.isEmpty()) {
    bool close = false;
    // A refused statement shows its error over the editor, which keeps its text.
    widgets::guarded(this, [this, &close] {
      close = sender_(name_, source_);
      sent_ = true;
    });
    if (!close) return;
  }
  accept();
}

void TCreateProcedure::BitBtn2Click() {
  source_.clear();
  reject();
}

void TCreateProcedure::keyPressEvent(QKeyEvent* event) {
  // Esc does not throw away what was written: the window ends through its buttons.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace storedcode
