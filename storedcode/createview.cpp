// The view editor TCreateView (form CreateView).
#include "storedcode/createview.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <tuple>

#include "storedcode/editorframe.h"
#include "storedcode/sqleditor.h"
#include "widgets/application.h"

namespace storedcode {

TCreateView::TCreateView(QWidget* parent) : QDialog(parent) {
  const EditorFrame frame = buildEditorFrame(
      this, QStringLiteral("CreateView"), QStringLiteral("View"), {544, 375}, 80,
      [this](QWidget* top) {
        auto* grid = new QGridLayout(top);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->setHorizontalSpacing(8);
        std::tie(Label1, Edit1) = makeLabelledEdit(top, QStringLiteral("Label1"),
                                                   QStringLiteral("View Name"),
                                                   QStringLiteral("Edit1"));
        Edit1->setFixedWidth(200);
        std::tie(Label2, Edit2) = makeLabelledEdit(top, QStringLiteral("Label2"),
                                                   QStringLiteral("View Alliase"),
                                                   QStringLiteral("Edit2"));
        Edit2->setMinimumWidth(400);
        grid->addWidget(Label1, 0, 0);
        grid->addWidget(Edit1, 0, 1, Qt::AlignLeft);
        grid->addWidget(Label2, 1, 0);
        grid->addWidget(Edit2, 1, 1);
        grid->setColumnStretch(1, 1);
      },
      40);
  JvHLEditor1 = frame.editor;
  Panel1 = frame.panel;
  BitBtn1 = frame.create;
  BitBtn2 = frame.exit;

  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, JvHLEditor1);
  setTabOrder(JvHLEditor1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  Edit1->setFocus();

  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TCreateView::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TCreateView::BitBtn2Click);
}

void TCreateView::load(const ViewDefinition& view) {
  Edit1->setText(view.name);
  Edit2->setText(view.columnList);
  JvHLEditor1->addLines(view.query);
}

void TCreateView::BitBtn1Click() {
  view_ = {Edit1->text(), Edit2->text(), JvHLEditor1->wholeText()};
  if (sender_ && !view_.name.isEmpty()) {
    bool done = false;
    // A refused statement shows its error over the editor, which keeps its texts.
    widgets::guarded(this, [this, &done] {
      sender_(view_);
      sent_ = done = true;
    });
    if (!done) return;
  }
  accept();
}

void TCreateView::BitBtn2Click() {
  view_.name.clear();
  reject();
}

void TCreateView::keyPressEvent(QKeyEvent* event) {
  if (!swallowEscape(event)) QDialog::keyPressEvent(event);
}

}  // namespace storedcode
