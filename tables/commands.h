// The commands of this subsystem, called by the main window's navigation buttons.
#pragma once

namespace widgets { class MainWindowApi; }

namespace tables {

// Page 0 "Tables": button 0 "Create Table", 1 "Drop Table", 2 "View Fields", 3 "Create Sql",
// 4 "Create Sql for all tables".
void createTable(widgets::MainWindowApi& main);
void dropTable(widgets::MainWindowApi& main);
void viewFields(widgets::MainWindowApi& main);
void createSql(widgets::MainWindowApi& main);
void createSqlForAllTables(widgets::MainWindowApi& main);

}  // namespace tables
