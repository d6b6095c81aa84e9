// Script file saving: the save dialog SaveDialog1 with its remembered name and filter, the
// extension rule, and the writing of the text buffer. Shared by the table and sequence scripts.
#pragma once

#include <QString>

class QWidget;

namespace widgets {

// The dialog's state for the run: the last accepted name (with its folder, without an extension
// added by the rule) and filter number (1 "Sql file", 2 "Text File", 3 "All file").
struct SaveDialogState {
  QString fileName = QStringLiteral("*.Sql");
  int filterIndex = 1;
};

// The name written to: unchanged when `chosen` has an extension (its last "." after its last
// "\", "/" and ":"), else with ".Sql" (filter 1), ".Txt" (filter 2) or nothing (filter 3).
QString fileNameForFilter(const QString& chosen, int filterIndex);

// Shows the save dialog through widgets::prompts(); on acceptance remembers name and filter and
// writes `text` (locale encoding, no byte-order mark, line ends as they stand). Cancel: nothing.
// A file that cannot be written throws dbaccess::DbError-free std::runtime_error with the reason.
void saveScript(QWidget* parent, SaveDialogState& dialog, const QString& text);

}  // namespace widgets
