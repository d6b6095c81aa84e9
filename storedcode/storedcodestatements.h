// The statements and dictionary queries of the procedure editor and the view editor, built from
// fixed pieces and the user's texts. Plain functions: texts in, statement texts out.
#pragma once

#include <QList>
#include <QString>

namespace storedcode {

// CREATE OR REPLACE PROCEDURE "<NAME>" <source>: the name upper-cased (a to z) and put in double
// quotes, the source sent whole with its line ends, nothing added after it.
QString procedureStatement(const QString& name, const QString& source);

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
QString viewStatement(const QString& name, const QString& query, const QString& columnList);

// Reads the stored query of a view ("Modify View source").
QString viewSourceQuery(const QString& viewName);

QString dropProcedureStatement(const QString& name);
QString dropViewStatement(const QString& name);

}  // namespace storedcode
