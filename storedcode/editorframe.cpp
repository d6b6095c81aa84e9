// The frame shared by the procedure editor (form CreateProcedure) and the view editor (form
// CreateView).
#include "storedcode/editorframe.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "storedcode/sqleditor.h"

namespace storedcode {

EditorFrame buildEditorFrame(QDialog* dialog, const QString& formName, const QString& caption,
                             QSize size, int topHeight,
                             const std::function<void(QWidget* topBand)>& fillTopBand,
                             int bottomHeight) {
  dialog->setObjectName(formName);
  dialog->setWindowTitle(caption);
  // No close box; the window closes through its two buttons.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont f = dialog->font();
  f.setPointSize(8);
  dialog->setFont(f);
  dialog->resize(size);

  EditorFrame frame;
  frame.topBand = new QWidget(dialog);
  frame.topBand->setObjectName(QStringLiteral("TopBand"));
  frame.topBand->setFixedHeight(topHeight);
  fillTopBand(frame.topBand);

  frame.editor = new SqlEditor(dialog);

  frame.panel = new QFrame(dialog);
  frame.panel->setObjectName(QStringLiteral("Panel1"));
  frame.panel->setFrameShape(QFrame::Panel);
  frame.panel->setFrameShadow(QFrame::Raised);
  frame.panel->setFixedHeight(bottomHeight);
  auto* panelLayout = new QHBoxLayout(frame.panel);
  panelLayout->setContentsMargins(8, 0, 8, 0);
  frame.create = new QPushButton(QStringLiteral("&Create"), frame.panel);
  frame.create->setObjectName(QStringLiteral("BitBtn1"));
  frame.exit = new QPushButton(QStringLiteral("&Exit"), frame.panel);
  frame.exit->setObjectName(QStringLiteral("BitBtn2"));
  for (QPushButton* b : {frame.create, frame.exit}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(75);
  }
  panelLayout->addWidget(frame.create);
  panelLayout->addStretch(1);
  panelLayout->addWidget(frame.exit);

  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(frame.topBand);
  layout->addWidget(frame.editor, 1);
  layout->addWidget(frame.panel);
  return frame;
}

std::pair<QLabel*, QLineEdit*> makeLabelledEdit(QWidget* topBand, const QString& labelName,
                                                const QString& text, const QString& editName) {
  auto* label = new QLabel(text, topBand);
  label->setObjectName(labelName);
  auto* edit = new QLineEdit(topBand);
  edit->setObjectName(editName);
  label->setBuddy(edit);
  return {label, edit};
}

bool swallowEscape(QKeyEvent* event) {
  // Esc does not throw away what was written: the window ends through its buttons.
  if (event->key() != Qt::Key_Escape) return false;
  event->accept();
  return true;
}

}  // namespace storedcode
