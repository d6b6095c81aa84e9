#include "indexes/dialogframe.h"
#include "widgets/placedlayout.h"

#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace indexes {

void makeFixedDialog(QDialog* dialog, int width, int height) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog->setFixedSize(width, height);
  dialog->setSizeGripEnabled(false);
  // The dialogs were laid out for an 8 point sans font.
  QFont f = dialog->font();
  f.setPointSize(8);
  dialog->setFont(f);
}

QFrame* makeBevel(QWidget* parent, const QString& name, const QRect& place) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(name);
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  widgets::place(bevel, place);
  return bevel;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->adjustSize();
  widgets::place(label, QRect(QPoint(left, top), label->size()));
  return label;
}

void fitLabels(const QList<QLabel*>& labels, int right) {
  bool fits = true;
  for (const QLabel* label : labels)
    if (label->geometry().right() >= right) fits = false;
  if (fits) return;
  for (QLabel* label : labels) {
    QFont condensed = label->font();
    condensed.setStretch(QFont::Condensed);
    label->setFont(condensed);
    label->adjustSize();
    widgets::place(label, QRect(label->pos(), label->size()));
  }
}

QToolButton* makeSpeedButton(QWidget* parent, const QString& name, const QString& text,
                             const QRect& place) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setFocusPolicy(Qt::NoFocus);
  widgets::place(button, place);
  return button;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text,
                        const QRect& place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  widgets::place(button, place);
  return button;
}

}  // namespace indexes
