#include "tables/commands.h"

#include <memory>

#include "access/access.h"
#include "tables/createtable.h"
#include "tables/createtablestatement.h"
#include "tables/edittablefields.h"
#include "tables/scriptgeneration.h"
#include "widgets/mainwindowapi.h"
#include "widgets/prompts.h"

namespace tables {

void createTable(widgets::MainWindowApi& main) {
  {
    auto dialog = std::make_unique<TCreatetable>(main.command(), main.window());
    dialog->exec();
  }
  main.refreshKeepingPosition();
}

void dropTable(widgets::MainWindowApi& main) {
  if (main.objectKind() != statements::ObjectKind::Tables) return;
  if (widgets::prompts().message(main.window(), QStringLiteral("Drop table"),
                                 QStringLiteral("Do you want do drop this table ?"),
                                 widgets::Icon::Question,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) !=
      QMessageBox::Yes)
    return;
  const QString name = main.currentField(QStringLiteral("TABLE_NAME"));
  if (name.isEmpty()) {
    widgets::prompts().message(main.window(), QStringLiteral("Error"),
                               QStringLiteral("Invalid Table name"), widgets::Icon::Error,
                               QMessageBox::Yes);
  } else {
    main.command().setCommandText(dropTableStatement(name));
    main.command().execute();  // a rejected drop ends here, the list unrefreshed
  }
  main.refreshKeepingPosition();
}

void viewFields(widgets::MainWindowApi& main) {
  if (main.objectKind() != statements::ObjectKind::Tables) return;
  const QString name = main.currentField(QStringLiteral("TABLE_NAME"));
  {
    auto window = std::make_unique<TEditTableFields>(main.connection(), main.signedOnUser(),
                                                     main.window());
    window->load(name);  // a failing query: the window is not shown
    window->exec();
  }
  main.applyColumnWidths();
}

void createSql(widgets::MainWindowApi& main) {
  // Another page's list has no TABLE_NAME; the generation itself then scripts nothing.
  const QString name =
      main.objectKind() == statements::ObjectKind::Tables ? main.currentField(QStringLiteral("TABLE_NAME")) : QString();
  generateTableScript(main, name);
}

void createSqlForAllTables(widgets::MainWindowApi& main) { generateTableScript(main, QString()); }

}  // namespace tables
