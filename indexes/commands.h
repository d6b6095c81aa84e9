// The commands of this subsystem, called by the main window's navigation buttons.
#pragma once

namespace widgets { class MainWindowApi; }

namespace indexes {

// Page 4 "Indexs": 0 "Create Index", 1 "Drop Index", 2 "Rebuild Index". Page 5 "Constraints":
// 1 "Drop Constraint", 2 "Display  Constraint Column". Page 0 button 5 "Display Table Constraints".
void createIndex(widgets::MainWindowApi& main);
void dropIndex(widgets::MainWindowApi& main);
void rebuildIndex(widgets::MainWindowApi& main);
void dropConstraint(widgets::MainWindowApi& main);
void displayConstraintColumn(widgets::MainWindowApi& main);
void displayTableConstraints(widgets::MainWindowApi& main);

}  // namespace indexes
