#include "storedcode/createview.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "storedcode/sqleditor.h"
#include "widgets/application.h"

namespace storedcode {

TCreateView::TCreateView(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CreateView"));
  setWindowTitle(QStringLiteral("View"));
  // No close box; the window closes through its two buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  resize(544, 375);

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("TopBand"));
  top->setFixedHeight(80);
  auto* grid = new QGridLayout(top);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setHorizontalSpacing(8);
  Label1 = new QLabel(QStringLiteral("View Name"), top);
  Label1->setObjectName(QStringLiteral("Label1"));
  Edit1 = new QLineEdit(top);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setFixedWidth(200);
  Label2 = new QLabel(QStringLiteral("View Alliase"), top);
  Label2->setObjectName(QStringLiteral("Label2"));
  Edit2 = new QLineEdit(top);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  Edit2->setMinimumWidth(400);
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Edit1, 0, 1, Qt::AlignLeft);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(Edit2, 1, 1);
  grid->setColumnStretch(1, 1);

  JvHLEditor1 = new SqlEditor(this);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel1->setFixedHeight(40);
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

  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, JvHLEditor1);
  setTabOrder(JvHLEditor1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  Edit1->setFocus();

  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TCreateView::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TCreateView::BitBtn2Click);
}

void TCreateView::BitBtn1Click() {
  name_ = Edit1->text();
  query_ = JvHLEditor1->wholeText();
  columnList_ = Edit2->text();
  if (sender_ && !name_.isEmpty()) {
    bool done = false;
    // A refused statement shows its error over the editor, which keeps its texts.
    widgets::guarded(this, [this, &done] {
      sender_(name_, query_, columnList_);
      sent_ = done = true;
    });
    if (!done) return;
  }
  accept();
}

void TCreateView::BitBtn2Click() {
  name_.clear();
  reject();
}

void TCreateView::keyPressEvent(QKeyEvent* event) {
  // Esc does not throw away what was written: the window ends through its buttons.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace storedcode
