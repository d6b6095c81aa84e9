#include "widgets/intedit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <limits>

#include "widgets/prompts.h"

namespace widgets {

TIntEdit::TIntEdit(QWidget* parent) : QLineEdit(parent) {
  setText(QStringLiteral("0"));
  resize(33, sizeHint().height());
}

qint64 TIntEdit::textToValue(const QString& text) {
  int pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
    negative = text[pos] == QLatin1Char('-');
    ++pos;
  }
  if (pos >= text.size()) return 0;
  qint64 magnitude = 0;
  // The most a 32-bit number may hold: 2147483647, or 2147483648 for a negative one.
  const qint64 limit = negative ? qint64(std::numeric_limits<qint32>::max()) + 1
                                : qint64(std::numeric_limits<qint32>::max());
  for (; pos < text.size(); ++pos) {
    const QChar c = text[pos];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    magnitude = magnitude * 10 + (c.unicode() - '0');
    if (magnitude > limit) return 0;
  }
  return negative ? -magnitude : magnitude;
}

qint64 TIntEdit::value() const { return textToValue(text()); }

void TIntEdit::setValue(qint64 v) { setText(QString::number(v)); }

bool TIntEdit::isAcceptedChar(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
         c == QLatin1Char('-') || c.unicode() == 8 || c.unicode() == 13;
}

QString TIntEdit::pastableNumber(const QString& text) {
  const QString t = text.trimmed();
  qsizetype pos = 0;
  if (pos < t.size() && (t[pos] == QLatin1Char('+') || t[pos] == QLatin1Char('-'))) ++pos;
  if (pos >= t.size()) return QString();
  for (; pos < t.size(); ++pos)
    if (t[pos] < QLatin1Char('0') || t[pos] > QLatin1Char('9')) return QString();
  return t;
}

void TIntEdit::pasteNumberFrom(int mode) {
  if (isReadOnly()) return;
  const QString number =
      pastableNumber(QGuiApplication::clipboard()->text(QClipboard::Mode(mode)));
  if (number.isEmpty()) {
    prompts().beep();
    return;
  }
  insert(number);  // replaces the selection, as a paste does, and can be undone
}

void TIntEdit::pasteNumber() { pasteNumberFrom(QClipboard::Clipboard); }

void TIntEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    pasteNumber();
    event->accept();
    return;
  }
  // Only typed printable characters are filtered: the edit shortcuts (Ctrl+A, Ctrl+C, Ctrl+X,
  // Ctrl+Z ...), keys that type no character (arrows, Home, Delete ...) and control characters
  // go to the edit box as they are.
  const QString typed = event->text();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!typed.isEmpty() && !shortcut) {
    for (const QChar c : typed) {
      if (c.isPrint() && !isAcceptedChar(c)) {
        event->accept();
        prompts().beep();
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TIntEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The edit box's own menu, its Paste going through the number check.
  QPointer<QMenu> menu = createStandardContextMenu();
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste")) {
      action->disconnect();
      connect(action, &QAction::triggered, this, &TIntEdit::pasteNumber);
    }
  }
  menu->exec(event->globalPos());
  delete menu;
}

void TIntEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the selection, under the same check.
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    deselect();
    pasteNumberFrom(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace widgets
