// What the subsystems see of the main window: the object list and its current row, the object
// kind, list reading and refresh keeping position, the text buffer and script file saving, and
// the session (connection, command object, signed-on user). TMainForm implements it; the
// subsystems never include the main window itself.
#pragma once

#include <QString>

#include "statements/objectkind.h"

class QWidget;

namespace dbaccess {
class Connection;
class Command;
class DataSet;
}  // namespace dbaccess

namespace widgets {

class MainWindowApi {
 public:
  virtual ~MainWindowApi() = default;

  // The window that owns the command's dialogs (they are centred over it).
  virtual QWidget* window() = 0;

  // The session.
  virtual dbaccess::Connection& connection() = 0;
  virtual dbaccess::Command& command() = 0;         // ADOCommand1
  virtual QString signedOnUser() const = 0;       // upper-cased at sign-on

  // The object list (ADODataSet1) and the object kind.
  virtual dbaccess::DataSet& objectList() = 0;
  virtual statements::ObjectKind objectKind() const = 0;
  // The current row's field read by name (case-insensitive) as text; "" when the list is empty.
  virtual QString currentField(const QString& name) = 0;

  virtual void readList(statements::ObjectKind kind) = 0;
  virtual void refreshKeepingPosition() = 0;
  virtual void applyColumnWidths() = 0;

  // The text buffer (Memo1): its contract is clear; add a text followed by CR LF; write whole.
  virtual void clearTextBuffer() = 0;
  virtual void addToTextBuffer(const QString& text) = 0;
  virtual QString textBuffer() const = 0;
  // Script file saving: asks for a file name with SaveDialog1 and writes the text buffer to it by
  // the extension rule; does nothing when the user cancels. A file that cannot be written throws.
  virtual void saveScript() = 0;
};

}  // namespace widgets
