// The commands of this subsystem, called by the main window's navigation buttons.
#pragma once

namespace widgets { class MainWindowApi; }

namespace dataview {

// Page 0 button 6 "View data".
void viewData(widgets::MainWindowApi& main);

}  // namespace dataview
