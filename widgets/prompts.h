// Message boxes, the one-line input dialog and the save dialog go through this one interface, so
// that tests answer them with scripted replies and check their texts, captions and buttons.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace widgets {

enum class Icon { None, Information, Warning, Error, Question };

// What a save dialog shows and what the user chose.
struct SaveRequest {
  QString title;
  QStringList filters;        // e.g. {"Sql file (*.sql)", "Text File (*.txt)", "All file (*.*)"}
  int filterIndex = 1;        // 1-based, as chosen before / after
  QString fileName;           // initial name (with folder) before, chosen name after
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box; returns the button pressed (QMessageBox::Yes, ::No, ::Cancel, ::Ok, ...).
  virtual QMessageBox::StandardButton message(QWidget* parent, const QString& caption,
                                              const QString& text, Icon icon,
                                              QMessageBox::StandardButtons buttons) = 0;
  // The one-line input dialog; false when cancelled.
  virtual bool input(QWidget* parent, const QString& caption, const QString& prompt,
                     QString& text) = 0;
  // The save dialog; false when cancelled (request unchanged), else fileName and filterIndex set.
  virtual bool save(QWidget* parent, SaveRequest& request) = 0;
  // The system's warning beep.
  virtual void beep() = 0;
};

// The prompts in use: real dialogs unless a test has put scripted ones in place.
Prompts& prompts();
void setPrompts(Prompts* p);  // nullptr restores the real dialogs

// The application's error box: stop icon, an OK button, the application title as caption, and a
// full stop added unless the message already ends in one or in a character that sorts before it.
QString errorBoxText(const QString& message);
void showError(QWidget* parent, const QString& message);

}  // namespace widgets
