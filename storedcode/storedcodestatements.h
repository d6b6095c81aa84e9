// The statements and dictionary queries of the procedure editor and the view editor, built from
// fixed pieces and the user's texts. Plain functions: texts in, statement texts out.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace storedcode {

// A procedure as the procedure editor takes it: the name as typed, the source text whole.
struct ProcedureDefinition {
  QString name;
  QString source;
};

// A view as the view editor takes it: the name, the column list and the query as typed.
struct ViewDefinition {
  QString name;
  QString columnList;
  QString query;
};

// CREATE OR REPLACE PROCEDURE "<NAME>" <source>: the name upper-cased (a to z) and put in double
// quotes, the source sent whole with its line ends, nothing added after it.
// A name already in double quotes ("Close_Old_Sales", as Modify Procedure shows a name that is
// not plain) goes in as it is, keeping its case.
QString procedureStatement(const ProcedureDefinition& procedure);
// The name under which the procedure statement stores the procedure: the text between the double
// quotes of a quoted name (an inner "" made one "), else the name upper-cased (a to z).
QString procedureObjectName(const QString& name);
// The name Modify Procedure and Modify View source show for a listed name: a plain name (and the
// empty name of an empty list) as listed, any other name double-quoted so that it is kept as it
// is when the statement is sent again.
QString editorName(const QString& listedName);

// Modify Procedure's read of the first stored line, under the name as listed.
QString procedureFirstLineQuery(const QString& name);
// Modify Procedure's read of the further stored lines, under the upper-cased name, in line order.
QString procedureFurtherLinesQuery(const QString& upperName);

// Removes everything up to and including the first double quote, twice: the word that opens the
// stored first line and the quoted procedure name go, the rest of the line stays. A cut that
// finds no double quote removes nothing.
QString cutOpeningWordAndName(const QString& firstLine);

// What Modify Procedure puts into the editor's first line: the stored first line without the word
// PROCEDURE and the procedure's name. Quoted and unquoted names are read alike: PROCEDURE name,
// PROCEDURE "name", owner.name, the word in any case, blanks and /* comments */ before and
// between them; what follows the name stays as it is. A line not of that form is cut twice
// through its first double quote (cutOpeningWordAndName).
QString textAfterProcedureName(const QString& firstLine);

// A stored source line as it goes into the editor: without its final line feed and a carriage
// return before it.
QString withoutLineEnd(const QString& line);

// The compilation errors of a stored unit, in the order the database reports them.
QString compilationErrorsQuery(const QString& objectName, const QString& objectType);

// One row of USER_ERRORS.
struct CompilationError {
  QString line, position, text;
};
// The warning followed by a blank line and one line per error ("Line 3, position 7: text");
// the warning alone when there are none.
QString compilationErrorMessage(const QString& warning, const QList<CompilationError>& errors);

// Create or Replace View <name>  AS <query>             (empty column list)
// Create or Replace View <name>(<column list>) AS <query>
// Name, column list and query go in exactly as held.
QString viewStatement(const ViewDefinition& view);

// Reads the stored query of a view ("Modify View source").
QString viewSourceQuery(const QString& viewName);

// The name as listed, double-quoted when it is not plain.
// "Modify View source": the view's columns as the dictionary lists them, in column order, and the
// output names of its stored query alone (a query that returns no rows).
QString viewColumnsQuery(const QString& viewName);
QString queryOutputNamesQuery(const QString& query);
// The column list the view editor shows: the view's columns joined by "," (each through
// statements::quoteName) when they differ from the query's own output names; empty when they are
// the same, so that a view made without a column list is shown without one.
QString viewColumnList(const QStringList& viewColumns, const QStringList& queryOutputNames);

QString dropProcedureStatement(const QString& name);
QString dropViewStatement(const QString& name);

}  // namespace storedcode
