#include "dataview/commands.h"

#include "dataview/viewdata.h"
#include "widgets/mainwindowapi.h"

namespace dataview {

void viewData(widgets::MainWindowApi& main) {
  const QString table = main.currentField(QStringLiteral("TABLE_NAME"));
  TViewdata viewer(main.connection(), main.window());
  viewer.ViewedTableName = table;
  viewer.exec();
}

}  // namespace dataview
