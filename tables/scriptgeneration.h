// Table script generation: reads the dictionary rows of one table or of every table of the object
// list, builds the script, puts it into the main window's text buffer and saves it.
#pragma once

#include <QString>

namespace widgets { class MainWindowApi; }

namespace tables {

// How long the run over all tables goes on before its progress dialog appears (milliseconds).
inline constexpr int kScriptProgressDelayMs = 400;

// Scripts the table `tableName` of the object list, or every table of the list when it is empty.
// The object list's one-table filter is removed in every case, also when a query fails. Over all
// tables a progress dialog with Cancel appears once the run takes longer than `progressDelayMs`;
// cancelling ends the run with the list unfiltered, the text buffer untouched and nothing saved.
// Returns false when cancelled.
bool generateTableScript(widgets::MainWindowApi& main, const QString& tableName,
                         int progressDelayMs = kScriptProgressDelayMs);

}  // namespace tables
