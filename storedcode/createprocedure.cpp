// The procedure editor TCreateProcedure (form CreateProcedure).
#include "storedcode/createprocedure.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <tuple>

#include "storedcode/editorframe.h"
#include "storedcode/sqleditor.h"
#include "widgets/application.h"

namespace storedcode {

TCreateProcedure::TCreateProcedure(QWidget* parent) : QDialog(parent) {
  const EditorFrame frame = buildEditorFrame(
      this, QStringLiteral("CreateProcedure"), QStringLiteral("Create Procedure"), {569, 490}, 40,
      [this](QWidget* top) {
        auto* topLayout = new QHBoxLayout(top);
        topLayout->setContentsMargins(8, 0, 8, 0);
        topLayout->setSpacing(8);
        std::tie(Label1, Edit1) = makeLabelledEdit(top, QStringLiteral("Label1"),
                                                   QStringLiteral("Procedure Name"),
                                                   QStringLiteral("Edit1"));
        Edit1->setFixedWidth(250);
        topLayout->addWidget(Label1);
        topLayout->addWidget(Edit1);
        topLayout->addStretch(1);
      },
      41);
  JvHLEditor1 = frame.editor;
  Panel1 = frame.panel;
  BitBtn1 = frame.create;
  BitBtn2 = frame.exit;

  setTabOrder(Edit1, JvHLEditor1);
  setTabOrder(JvHLEditor1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  Edit1->setFocus();

  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TCreateProcedure::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TCreateProcedure::BitBtn2Click);
}

void TCreateProcedure::load(const QString& name, const QStringList& sourceLines) {
  for (const QString& line : sourceLines) JvHLEditor1->addLine(line);
  Edit1->setText(name);
}

void TCreateProcedure::FormShow() { JvHLEditor1->setSqlHighlighting(); }

void TCreateProcedure::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TCreateProcedure::BitBtn1Click() {
  procedure_ = {Edit1->text(), JvHLEditor1->wholeText()};
  if (sender_ && !procedure_.source.isEmpty()) {
    bool close = false;
    // A refused statement shows its error over the editor, which keeps its text.
    widgets::guarded(this, [this, &close] {
      close = sender_(procedure_);
      sent_ = true;
    });
    if (!close) return;
  }
  accept();
}

void TCreateProcedure::BitBtn2Click() {
  procedure_.source.clear();
  reject();
}

void TCreateProcedure::keyPressEvent(QKeyEvent* event) {
  if (!swallowEscape(event)) QDialog::keyPressEvent(event);
}

}  // namespace storedcode
