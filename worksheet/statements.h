// What the SQL worksheet runs and says, as plain functions over texts: the statements of a script
// (split as quandrel-sql splits them), the statement under the cursor, the kind of a statement,
// the lines of the message pane, and cells as tab-separated text and CSV. No widget here.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace worksheet {

// A statement to run: its text as it is sent (no terminating ';'; PL/SQL units keep theirs) and
// the editor line (1-based) on which it starts.
struct Statement {
  QString text;
  int line = 1;
  // A line command of quandrel-sql (SET, PROMPT, REM, @file, ...): not SQL; see lineCommandOutcome.
  bool command = false;
};

// The statements of `script`, split exactly as quandrel-sql splits a script (cli::splitScript);
// `firstLine` is the editor line of the script's first line, so that each statement carries its
// editor line.
QList<Statement> scriptStatements(const QString& script, int firstLine = 1);

// The statement under the cursor on editor line `cursorLine` (1-based) of `text`: a statement
// ends at a ';' that ends a line, at a line holding only '/', and, outside PL/SQL units, at a
// blank line. On a blank line or a terminator line the statement above is taken (the first one
// when there is none above). Empty text when the text holds no statement.
Statement statementAt(const QString& text, int cursorLine);

// What the worksheet does with a line command of quandrel-sql: a remark is passed over (empty
// text), PROMPT shows its text, any other command is named as not run here:
// "SET FEEDBACK OFF: a command of quandrel-sql, not run in the worksheet.".
QString lineCommandOutcome(const QString& command);

// A query: its rows are shown in the grid (SELECT or WITH, also after opening parentheses).
bool isQuery(const QString& statement);
// A statement that changes the schema (CREATE, ALTER, DROP, RENAME, TRUNCATE, COMMENT, GRANT,
// REVOKE): the main window's object list is read again after it.
bool changesSchema(const QString& statement);

// The outcome of a statement that returns no rows, as the shell prints it: "1 row created.",
// "3 rows updated.", "Table created.", ...; a statement stored with compilation errors reads
// "Warning: Procedure created with compilation errors.".
QString feedback(const QString& statement, qint64 rowsAffected, bool compilationWarning);
// The rows line of a query: "no rows selected", "1 row selected.", "12 rows selected." when every
// row has been read; otherwise "First 512 rows fetched (more as the grid scrolls)."
QString rowsLine(qint64 rows, bool allRead);
// A message pane line: "Line 3: Table created. (0.004 s)", "Line 7: ORA-00942: ... (0.001 s)";
// without "Line n: " when `line` is 0 (the Commit and Rollback buttons).
QString messageLine(int line, const QString& outcome, qint64 elapsedNs);
// The elapsed time as the message pane shows it: "0.004 s", "12.345 s", "2 min 03.500 s".
QString elapsedText(qint64 elapsedNs);

// Cells as text for the clipboard: rows of cells, one line per row.
// Tab-separated: cells joined by a tab, lines ended by LF; a cell holding a tab, a line end or a
// double quote is put in double quotes with inner quotes doubled (as spreadsheets read it).
QString tabSeparated(const QList<QStringList>& rows);
// CSV: RFC 4180 records (the shell's CSV writer, cli::csvRecord), each ended by CR LF.
QString csv(const QList<QStringList>& rows);
// One CSV record, ended by CR LF, as UTF-8 bytes.
QByteArray csvRecord(const QStringList& fields);

}  // namespace worksheet
