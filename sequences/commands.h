// The commands of this subsystem, called by the main window's navigation buttons.
#pragma once

namespace widgets { class MainWindowApi; }

namespace sequences {

// Page 1 "Sequences": 0 "Create Sequence", 1 "Drop Sequence", 2 "Modify", 3 "Change Next Value",
// 4 "Create Sql".
void createSequence(widgets::MainWindowApi& main);
void dropSequence(widgets::MainWindowApi& main);
void modifySequence(widgets::MainWindowApi& main);
void changeNextValue(widgets::MainWindowApi& main);
void createSequenceSql(widgets::MainWindowApi& main);

}  // namespace sequences
