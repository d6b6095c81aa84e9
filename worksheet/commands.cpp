#include "worksheet/commands.h"

#include "worksheet/worksheet.h"

namespace worksheet {

TWorksheet* openWorksheet(widgets::MainWindowApi& main) {
  auto* w = new TWorksheet(main);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

}  // namespace worksheet
