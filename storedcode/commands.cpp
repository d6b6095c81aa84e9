#include "storedcode/commands.h"

#include <memory>

#include "access/access.h"
#include "storedcode/createprocedure.h"
#include "storedcode/createview.h"
#include "statements/quoting.h"
#include "storedcode/storedcodestatements.h"
#include "widgets/mainwindowapi.h"
#include "widgets/prompts.h"

namespace storedcode {

namespace {

// The compilation errors the database lists for a stored unit. A USER_ERRORS that cannot be read
// (a provider without it) gives none: the warning is then shown as it came.
QList<CompilationError> compilationErrors(widgets::MainWindowApi& main, const QString& name,
                                          const QString& type) {
  QList<CompilationError> errors;
  try {
    dbaccess::DataSet rows(main.connection(), main.window());
    rows.setCommandText(compilationErrorsQuery(name, type));
    rows.open();
    for (; !rows.eof(); rows.next())
      errors.append({rows.fieldByName(QStringLiteral("LINE")).asString(),
                     rows.fieldByName(QStringLiteral("POSITION")).asString(),
                     rows.fieldByName(QStringLiteral("TEXT")).asString()});
    rows.close();
  } catch (const dbaccess::DbError&) {
    errors.clear();
  }
  return errors;
}

// Sends the procedure statement from the open editor. A procedure the database stored with
// compilation errors is reported over the editor with the errors the database lists, and the
// editor then stays open so that the text can be corrected; the list shows the procedure INVALID
// once it is refreshed.
bool sendProcedureStatement(widgets::MainWindowApi& main, QWidget* editor,
                            const ProcedureDefinition& procedure) {
  dbaccess::Command& command = main.command();
  command.setCommandText(procedureStatement(procedure));
  command.execute();
  const QString warning = command.lastWarning();
  if (warning.isEmpty()) return true;
  const QList<CompilationError> errors =
      compilationErrors(main, procedureObjectName(procedure.name), QStringLiteral("PROCEDURE"));
  widgets::prompts().message(editor, QStringLiteral("Create Procedure"),
                             compilationErrorMessage(warning, errors), widgets::Icon::Warning,
                             QMessageBox::Ok);
  return false;
}

// Shows the procedure editor; the statement is sent from it, and the list is refreshed keeping
// its position once a statement has gone through.
void runProcedureEditor(widgets::MainWindowApi& main, TCreateProcedure& editor) {
  editor.setSender([&main, &editor](const ProcedureDefinition& procedure) {
    return sendProcedureStatement(main, &editor, procedure);
  });
  editor.exec();
  if (editor.sent()) main.refreshKeepingPosition();
}

// Shows the view editor; the statement is sent from it, and the list is refreshed keeping its
// position once a statement has gone through, as after every other create.
void runViewEditor(widgets::MainWindowApi& main, TCreateView& editor) {
  editor.setSender([&main](const ViewDefinition& view) {
    dbaccess::Command& command = main.command();
    command.setCommandText(viewStatement(view));
    command.execute();
  });
  editor.exec();
  if (editor.sent()) main.refreshKeepingPosition();
}

bool confirmDrop(widgets::MainWindowApi& main, const QString& text) {
  return widgets::prompts().message(main.window(), QStringLiteral("Drop"), text,
                                    widgets::Icon::None,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

void createProcedure(widgets::MainWindowApi& main) {
  auto editor = std::make_unique<TCreateProcedure>(main.window());
  runProcedureEditor(main, *editor);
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
  // A plain name as listed (upper case already); any other name double-quoted, so that the
  // procedure is read and replaced under its own name.
  const QString name = editorName(listedName);
  firstLine = withoutLineEnd(textAfterProcedureName(firstLine));

  QStringList lines{firstLine};

  // The further lines, under the name the procedure statement stores it under, in line order.
  {
    dbaccess::DataSet further(main.connection(), main.window());
    further.setCommandText(procedureFurtherLinesQuery(procedureObjectName(name)));
    further.open();
    while (!further.eof()) {
      lines << withoutLineEnd(further.fieldByName(QStringLiteral("TEXT")).asString());
      further.next();
    }
    further.close();
  }
  editor->load(name, lines);

  runProcedureEditor(main, *editor);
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
  auto editor = std::make_unique<TCreateView>(main.window());
  runViewEditor(main, *editor);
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
  // The view's column list, when it names the columns otherwise than the query does.
  QStringList viewColumns, queryNames;
  {
    dbaccess::DataSet columns(main.connection(), main.window());
    columns.setCommandText(viewColumnsQuery(viewName));
    columns.open();
    for (; !columns.eof(); columns.next())
      viewColumns << columns.fieldByName(QStringLiteral("COLUMN_NAME")).asString();
    columns.close();
  }
  if (!viewColumns.isEmpty()) {
    try {
      dbaccess::DataSet output(main.connection(), main.window());
      output.setCommandText(queryOutputNamesQuery(storedQuery));
      output.open();
      for (int i = 0; i < output.fieldCount(); ++i) queryNames << output.fieldDef(i).name;
      output.close();
    } catch (const dbaccess::DbError&) {
      queryNames.clear();  // a query that no longer runs: the column list is kept as listed
    }
  }
  auto editor = std::make_unique<TCreateView>(main.window());
  // A name that is not plain is shown double-quoted, so that the view keeps it.
  editor->load({editorName(viewName), viewColumnList(viewColumns, queryNames), storedQuery});
  // The list shows each view's query: it shows the replaced one once the editor has closed.
  runViewEditor(main, *editor);
}

}  // namespace storedcode
