#include "widgets/intedit.h"

#include <QKeyEvent>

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

void TIntEdit::keyPressEvent(QKeyEvent* event) {
  // Keys that type no character (arrows, Home, Delete, function keys ...) are not filtered; some
  // platforms give Delete the text DEL, which is still no typed character.
  const QString typed = event->text();
  if (!typed.isEmpty() && event->key() != Qt::Key_Delete) {
    for (const QChar c : typed) {
      if (!isAcceptedChar(c)) {
        event->accept();
        prompts().beep();
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace widgets
