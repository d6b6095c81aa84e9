// TIntEdit (unit NumEdit): a one-line edit box for whole numbers. It keeps everything of the
// platform's edit box and adds the Value property; typed printable characters other than digits
// and signs are refused with the system's warning beep, and so is a pasted text that is not a
// number. The edit shortcuts (select all, copy, cut, paste, undo) work as in any edit box.
#pragma once

#include <QLineEdit>
#include <QString>

namespace widgets {

class TIntEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(qint64 Value READ value WRITE setValue)

 public:
  explicit TIntEdit(QWidget* parent = nullptr);

  // The text read as a signed 32-bit decimal whole number with an optional leading sign;
  // anything else (empty, a sign alone, out of range) reads as 0.
  qint64 value() const;
  // Replaces the text by the decimal form of v.
  void setValue(qint64 v);

  // The text-to-number rule of Value, for a given text.
  static qint64 textToValue(const QString& text);
  // True for the characters the key filter passes on: 0-9, "+", "-", backspace (8), CR (13).
  static bool isAcceptedChar(QChar c);
  // A pasted text as it may go in: an optional sign and digits, blanks and line ends around them
  // removed; empty for any other text.
  static QString pastableNumber(const QString& text);

  // Pastes the clipboard's text when it is a number; beeps and leaves the box as it is otherwise.
  void pasteNumber();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void pasteNumberFrom(int mode);
};

}  // namespace widgets
