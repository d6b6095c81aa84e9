#include "storedcode/commands.h"

#include <QLineEdit>

#include <memory>

#include "access/access.h"
#include "storedcode/createprocedure.h"
#include "storedcode/createview.h"
#include "storedcode/sqleditor.h"
#include "statements/quoting.h"
#include "storedcode/storedcodestatements.h"
#include "widgets/mainwindowapi.h"
#include "widgets/prompts.h"

namespace storedcode {

namespace {

// Sends the procedure statement, then refreshes the list keeping its position. A procedure the
// database stored with compilation errors is reported: the list shows it INVALID, and the
// warning is shown instead of passing for a plain success.
void runProcedureStatement(widgets::MainWindowApi& main, const QString& name,
                           const QString& source) {
  dbaccess::Command& command = main.command();
  command.setCommandText(procedureStatement(name, source));
  command.execute();
  const QString warning = command.lastWarning();
  main.refreshKeepingPosition();
  if (!warning.isEmpty()) {
    widgets::prompts().message(main.window(), QStringLiteral("Create Procedure"), warning,
                               widgets::Icon::Warning, QMessageBox::Ok);
  }
}

void runViewStatement(widgets::MainWindowApi& main, const QString& name, const QString& query,
                      const QString& columnList) {
  dbaccess::Command& command = main.command();
  command.setCommandText(viewStatement(name, query, columnList));
  command.execute();
}

bool confirmDrop(widgets::MainWindowApi& main, const QString& text) {
  return widgets::prompts().message(main.window(), QStringLiteral("Drop"), text,
                                    widgets::Icon::None,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

void createProcedure(widgets::MainWindowApi& main) {
  auto editor = std::make_unique<TCreateProcedure>(main.window());
  editor->exec();
  const QString source = editor->source();
  const QString name = editor->name();
  if (!source.isEmpty()) runProcedureStatement(main, name, source);
}

void modifyProcedure(widgets::MainWindowApi& main) {
  const QString listedName = main.currentField(QStringLiteral("PROCEDURE_NAME"));
  auto editor = std::make_unique<TCreateProcedure>(main.window());

  // The first stored line, under the name as listed.
  QString firstLine;
  {
    dbaccess::DataSet first(main.connection(), main.window());
    first.setCommandText(procedureFirstLineQuery(listedName));
    first.open();
    if (!first.isEmpty()) firstLine = first.fieldByName(QStringLiteral("TEXT")).asString();
    first.close();
  }
  const QString name = statements::upperAtoZ(listedName);
  firstLine = withoutLineEnd(cutOpeningWordAndName(firstLine));

  editor->JvHLEditor1->addLine(firstLine);
  editor->Edit1->setText(name);

  // The further lines, under the upper-cased name, in line order.
  {
    dbaccess::DataSet further(main.connection(), main.window());
    further.setCommandText(procedureFurtherLinesQuery(name));
    further.open();
    while (!further.eof()) {
      editor->JvHLEditor1->addLine(
          withoutLineEnd(further.fieldByName(QStringLiteral("TEXT")).asString()));
      further.next();
    }
    further.close();
  }

  editor->exec();
  const QString source = editor->source();
  const QString confirmedName = editor->name();
  if (!source.isEmpty()) runProcedureStatement(main, confirmedName, source);
}

void dropProcedure(widgets::MainWindowApi& main) {
  if (!confirmDrop(main, QStringLiteral("Are you want to drop this Procedure ?"))) return;
  dbaccess::Command& command = main.command();
  command.setCommandText(
      dropProcedureStatement(main.currentField(QStringLiteral("PROCEDURE_NAME"))));
  command.execute();
  main.refreshKeepingPosition();
}

void createView(widgets::MainWindowApi& main) {
  QString name, query, columnList;
  {
    auto editor = std::make_unique<TCreateView>(main.window());
    editor->exec();
    name = editor->name();
    query = editor->query();
    columnList = editor->columnList();
  }
  // The list is not re-read: the new view shows when the list is next opened.
  if (!name.isEmpty()) runViewStatement(main, name, query, columnList);
}

void dropView(widgets::MainWindowApi& main) {
  if (!confirmDrop(main, QStringLiteral("Are you want to drop this View ?"))) return;
  dbaccess::Command& command = main.command();
  command.setCommandText(dropViewStatement(main.currentField(QStringLiteral("VIEW_NAME"))));
  command.execute();
  main.refreshKeepingPosition();
}

void modifyViewSource(widgets::MainWindowApi& main) {
  const QString viewName = main.currentField(QStringLiteral("VIEW_NAME"));
  QString storedQuery;
  {
    dbaccess::DataSet source(main.connection(), main.window());
    source.setCommandText(viewSourceQuery(viewName));
    source.open();
    if (!source.isEmpty()) storedQuery = source.fieldByName(QStringLiteral("TEXT")).asString();
    source.close();
  }
  QString name, query, columnList;
  {
    auto editor = std::make_unique<TCreateView>(main.window());
    editor->Edit1->setText(viewName);
    editor->JvHLEditor1->addLines(storedQuery);
    editor->exec();
    name = editor->name();
    query = editor->query();
    columnList = editor->columnList();
  }
  if (name.isEmpty()) return;
  runViewStatement(main, name, query, columnList);
  // The list shows each view's query: show the replaced one.
  main.refreshKeepingPosition();
}

}  // namespace storedcode
