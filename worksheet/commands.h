// The main window's way into the SQL worksheet.
#pragma once

namespace widgets {
class MainWindowApi;
}

namespace worksheet {

class TWorksheet;

// Opens a new SQL worksheet over the session of `main` (not modal; several may be open at once,
// each freed when it closes) and returns it.
TWorksheet* openWorksheet(widgets::MainWindowApi& main);

}  // namespace worksheet
