// The commands of this subsystem, called by the main window's navigation buttons.
#pragma once

namespace widgets { class MainWindowApi; }

namespace storedcode {

// Page 2 "Procedues and Functions": 0 "Create Procedure", 1 "Drop Procedure",
// 2 "Modify Procedure". Page 3 "Views": 0 "Create View", 1 "Drop View", 2 "Modify View source".
void createProcedure(widgets::MainWindowApi& main);
void dropProcedure(widgets::MainWindowApi& main);
void modifyProcedure(widgets::MainWindowApi& main);
void createView(widgets::MainWindowApi& main);
void dropView(widgets::MainWindowApi& main);
void modifyViewSource(widgets::MainWindowApi& main);

}  // namespace storedcode
