// The SQL worksheet (form Worksheet): a window in which the user types SQL and runs it over the
// session's connection. Top to bottom: the toolbar, the SQL editor (with line numbers and a
// find/replace bar), the result grid of the last query with its rows line, and the message pane
// with the outcome of every statement run.
//
// - Run Statement (Ctrl+Enter) runs the statement under the cursor; Run Script (F5) runs the
//   selection, or the whole text, split as quandrel-sql splits a script.
// - Statements run on a thread of their own (worksheet::Runner): the window repaints, a progress
//   dialog with Cancel appears when a statement takes a while, and Cancel interrupts the session.
// - The worksheet turns the session's autocommit off: its changes stay pending until Commit or
//   Rollback (or the statements COMMIT and ROLLBACK, or a DDL statement); the windows' own
//   statements still commit at once, and with them what is pending.
// - A query's rows are read as the grid scrolls; Copy gives tab-separated text, Copy as CSV gives
//   CSV, and "Export..." writes the whole result to a CSV file with progress and Cancel.
// - An error is shown as the provider's "ORA-NNNNN: text" with the statement's line, and the
//   cursor goes to that line; "Stop on error" (for the window's life only) ends a script there.
// - Commit and Rollback send COMMIT and ROLLBACK; after a statement that changes the schema the
//   main window's object list is read again.
// - Closing the window, or the main window, with uncommitted changes asks whether to commit them,
//   and with typed text whether to save it (Yes / No / Cancel).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "worksheet/statements.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QToolBar;

namespace dbaccess {
class Connection;
}

namespace widgets {
class MainWindowApi;
class SqlEditor;
}  // namespace widgets

namespace worksheet {

class ResultModel;

class TWorksheet : public QMainWindow {
  Q_OBJECT
 public:
  // A new worksheet over the session of `main`, owned by the main window (a window of its own,
  // freed when it closes).
  explicit TWorksheet(widgets::MainWindowApi& main);
  ~TWorksheet() override;

  // Controls.
  QToolBar* ToolBar1;
  widgets::SqlEditor* Editor1;
  QWidget* FindBar1;
  QLineEdit* FindEdit1;
  QLineEdit* ReplaceEdit1;
  QCheckBox* MatchCase1;
  QTableView* ResultGrid1;
  ResultModel* Result1;
  QLabel* RowsLabel1;
  QLabel* PendingLabel1;  // "Uncommitted changes" while the session holds pending changes
  QPlainTextEdit* Messages1;
  QAction* RunStatement1;
  QAction* RunScript1;
  QAction* Commit1;
  QAction* Rollback1;
  QAction* StopOnError1;
  QAction* Export1;
  QAction* Copy1;
  QAction* CopyCsv1;
  QAction* Find1;
  QAction* Replace1;

  // What the window runs and shows, callable directly (the actions call these).
  void runStatementUnderCursor();
  void runScript();
  void commit();
  void rollback();
  // Runs the given statements one after another as a script; returns false when one failed.
  bool runStatements(const QList<Statement>& statements);
  // Copies the selected cells (whole rows when rows are selected) to the clipboard.
  void copySelection(bool asCsv);
  // Asks for a file and writes the whole result to it as CSV (header first); false when
  // nothing was written (cancelled).
  bool exportResult();
  // Writes the whole result to `fileName` as CSV with a progress dialog; false when cancelled.
  bool exportTo(const QString& fileName);
  // Find / replace in the editor (from the cursor, wrapping at the end).
  bool findNext();
  bool replaceOne();
  int replaceAll();

  // The message pane's lines.
  QStringList messages() const;
  // True while statements are running.
  bool running() const { return running_; }
  // True when the session holds changes that are neither committed nor rolled back.
  bool uncommittedWork() const;
  // The close question(s): false when the user chose Cancel (the window stays).
  bool mayClose();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Outcome {
    bool ok = true;
    bool cancelled = false;
  };
  Outcome runOne(const Statement& statement, class Runner& runner);
  void addMessage(const QString& line);
  void showErrorAt(int line);
  void setRunning(bool on);
  void updateRowsLabel();
  void updatePending();
  void fitColumns();
  bool saveText();
  QList<QStringList> selectedCells(bool withTitles) const;

  widgets::MainWindowApi& main_;
  dbaccess::Connection& connection_;
  QSplitter* splitter_ = nullptr;
  bool running_ = false;
  bool closing_ = false;
  bool schemaChanged_ = false;
  QString savedFileName_;
};

}  // namespace worksheet
