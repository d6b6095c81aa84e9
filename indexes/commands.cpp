#include "indexes/commands.h"

#include <QMessageBox>

#include "access/access.h"
#include "indexes/createindex.h"
#include "indexes/displayconstraintcolumn.h"
#include "indexes/indexstatements.h"
#include "widgets/mainwindowapi.h"
#include "widgets/prompts.h"

namespace indexes {

namespace {

// Sends one statement through the session's command object; the database's refusal propagates.
void send(widgets::MainWindowApi& main, const QString& statement) {
  main.command().setCommandText(statement);
  main.command().execute();
}

void showConstraintColumns(widgets::MainWindowApi& main, int mode, const QString& tableName,
                           const QString& constraintName) {
  TDisplayConstraintColumn window(main.connection(), main.window());
  window.setListingMode(mode);
  window.setTableName(tableName);
  window.setConstraintName(constraintName);
  window.exec();
}

}  // namespace

void createIndex(widgets::MainWindowApi& main) {
  {
    TCreateIndex dialog(main.connection(), main.command(), main.signedOnUser(), main.window());
    dialog.exec();
  }
  // Whether an index was created or not.
  main.refreshKeepingPosition();
}

void dropIndex(widgets::MainWindowApi& main) {
  if (widgets::prompts().message(main.window(), QStringLiteral("Drop"),
                                 QStringLiteral("Are you want to drop this Index ?"),
                                 widgets::Icon::None,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  send(main, dropIndexStatement(main.currentField(QStringLiteral("INDEX_NAME"))));
  main.refreshKeepingPosition();
}

void rebuildIndex(widgets::MainWindowApi& main) {
  send(main, rebuildIndexStatement(main.currentField(QStringLiteral("INDEX_NAME"))));
  main.refreshKeepingPosition();
}

void dropConstraint(widgets::MainWindowApi& main) {
  if (widgets::prompts().message(main.window(), QStringLiteral("Drop"),
                                 QStringLiteral("Do you want to drop this constraint ?"),
                                 widgets::Icon::None,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) !=
      QMessageBox::Yes)
    return;
  const QString table = main.currentField(QStringLiteral("TABLE_NAME"));
  const QString constraint = main.currentField(QStringLiteral("CONSTRAINT_NAME"));
  send(main, dropConstraintStatement(table, constraint));
  main.refreshKeepingPosition();
}

void displayConstraintColumn(widgets::MainWindowApi& main) {
  showConstraintColumns(main, kListByConstraint, QString(),
                        main.currentField(QStringLiteral("CONSTRAINT_NAME")));
}

void displayTableConstraints(widgets::MainWindowApi& main) {
  showConstraintColumns(main, kListByTable, main.currentField(QStringLiteral("TABLE_NAME")),
                        QString());
}

}  // namespace indexes
