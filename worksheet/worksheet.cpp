// The SQL worksheet (form Worksheet).
#include "worksheet/worksheet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

#include "access/access.h"
#include "widgets/application.h"
#include "widgets/mainwindowapi.h"
#include "widgets/prompts.h"
#include "widgets/sqleditor.h"
#include "worksheet/resultmodel.h"
#include "worksheet/runner.h"

namespace worksheet {

namespace {

const QString kTitle = QStringLiteral("SQL Worksheet");
// Rows read with a query, before the grid asks for more.
constexpr int kFirstRows = 512;

QAction* makeAction(QWidget* owner, const QString& name, const QString& text,
                    const QList<QKeySequence>& keys = {}) {
  auto* a = new QAction(text, owner);
  a->setObjectName(name);
  a->setShortcuts(keys);
  owner->addAction(a);
  return a;
}

}  // namespace

TWorksheet::TWorksheet(widgets::MainWindowApi& main)
    : QMainWindow(main.window(), Qt::Window), main_(main), connection_(main.connection()) {
  setObjectName(QStringLiteral("Worksheet"));
  setWindowTitle(kTitle);
  resize(900, 680);

  // Actions and the toolbar.
  RunStatement1 = makeAction(this, QStringLiteral("RunStatement1"), QStringLiteral("Run Statement"),
                             {QKeySequence(Qt::CTRL | Qt::Key_Return),
                              QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  RunScript1 = makeAction(this, QStringLiteral("RunScript1"), QStringLiteral("Run Script"),
                          {QKeySequence(Qt::Key_F5)});
  Commit1 = makeAction(this, QStringLiteral("Commit1"), QStringLiteral("Commit"));
  Rollback1 = makeAction(this, QStringLiteral("Rollback1"), QStringLiteral("Rollback"));
  StopOnError1 = makeAction(this, QStringLiteral("StopOnError1"), QStringLiteral("Stop on error"));
  StopOnError1->setCheckable(true);
  StopOnError1->setChecked(false);
  Export1 = makeAction(this, QStringLiteral("Export1"), QStringLiteral("Export\u2026"));
  Find1 = makeAction(this, QStringLiteral("Find1"), QStringLiteral("Find/Replace"),
                     {QKeySequence(Qt::CTRL | Qt::Key_F)});
  Replace1 = makeAction(this, QStringLiteral("Replace1"), QStringLiteral("Replace"),
                        {QKeySequence(Qt::CTRL | Qt::Key_H)});
  auto* save = makeAction(this, QStringLiteral("Save1"), QStringLiteral("Save\u2026"),
                          {QKeySequence(Qt::CTRL | Qt::Key_S)});
  RunStatement1->setToolTip(QStringLiteral("Run the statement under the cursor (Ctrl+Enter)"));
  RunScript1->setToolTip(QStringLiteral("Run the selection or the whole text as a script (F5)"));
  StopOnError1->setToolTip(QStringLiteral("End a script at its first error"));

  ToolBar1 = addToolBar(QStringLiteral("Worksheet"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar1->addAction(RunStatement1);
  ToolBar1->addAction(RunScript1);
  ToolBar1->addSeparator();
  ToolBar1->addAction(Commit1);
  ToolBar1->addAction(Rollback1);
  PendingLabel1 = new QLabel(ToolBar1);
  PendingLabel1->setObjectName(QStringLiteral("PendingLabel1"));
  PendingLabel1->setContentsMargins(6, 0, 6, 0);
  PendingLabel1->setStyleSheet(QStringLiteral("color: #a04000; font-weight: bold"));
  ToolBar1->addWidget(PendingLabel1);
  ToolBar1->addSeparator();
  ToolBar1->addAction(StopOnError1);
  ToolBar1->addSeparator();
  ToolBar1->addAction(Export1);
  ToolBar1->addAction(Find1);
  ToolBar1->addAction(save);

  // The editor with its find/replace bar.
  auto* editorArea = new QWidget(this);
  auto* editorLayout = new QVBoxLayout(editorArea);
  editorLayout->setContentsMargins(0, 0, 0, 0);
  editorLayout->setSpacing(2);
  Editor1 = new widgets::SqlEditor(editorArea);
  Editor1->setObjectName(QStringLiteral("Editor1"));
  Editor1->setMarginType(0, QsciScintilla::NumberMargin);
  Editor1->setMarginLineNumbers(0, true);
  Editor1->setMarginWidth(0, QStringLiteral("0000"));
  connect(Editor1, &QsciScintilla::linesChanged, this, [this] {
    const int digits = int(QString::number(Editor1->lines()).size());
    Editor1->setMarginWidth(0, QString(std::max(digits, 3) + 1, QLatin1Char('0')));
  });
  editorLayout->addWidget(Editor1, 1);

  FindBar1 = new QWidget(editorArea);
  FindBar1->setObjectName(QStringLiteral("FindBar1"));
  auto* findLayout = new QHBoxLayout(FindBar1);
  findLayout->setContentsMargins(2, 0, 2, 0);
  findLayout->addWidget(new QLabel(QStringLiteral("Find:"), FindBar1));
  FindEdit1 = new QLineEdit(FindBar1);
  FindEdit1->setObjectName(QStringLiteral("FindEdit1"));
  findLayout->addWidget(FindEdit1, 1);
  findLayout->addWidget(new QLabel(QStringLiteral("Replace with:"), FindBar1));
  ReplaceEdit1 = new QLineEdit(FindBar1);
  ReplaceEdit1->setObjectName(QStringLiteral("ReplaceEdit1"));
  findLayout->addWidget(ReplaceEdit1, 1);
  MatchCase1 = new QCheckBox(QStringLiteral("Match case"), FindBar1);
  MatchCase1->setObjectName(QStringLiteral("MatchCase1"));
  findLayout->addWidget(MatchCase1);
  auto* findNextButton = new QPushButton(QStringLiteral("Find Next"), FindBar1);
  auto* replaceButton = new QPushButton(QStringLiteral("Replace"), FindBar1);
  auto* replaceAllButton = new QPushButton(QStringLiteral("Replace All"), FindBar1);
  auto* closeFindButton = new QPushButton(QStringLiteral("Close"), FindBar1);
  for (QPushButton* b : {findNextButton, replaceButton, replaceAllButton, closeFindButton}) {
    b->setAutoDefault(false);
    findLayout->addWidget(b);
  }
  FindBar1->hide();
  editorLayout->addWidget(FindBar1);
  connect(findNextButton, &QPushButton::clicked, this, [this] { findNext(); });
  connect(FindEdit1, &QLineEdit::returnPressed, this, [this] { findNext(); });
  connect(replaceButton, &QPushButton::clicked, this, [this] { replaceOne(); });
  connect(replaceAllButton, &QPushButton::clicked, this, [this] { replaceAll(); });
  connect(closeFindButton, &QPushButton::clicked, this, [this] {
    FindBar1->hide();
    Editor1->setFocus();
  });
  auto openFind = [this](QWidget* focus) {
    FindBar1->show();
    if (Editor1->hasSelectedText() && !Editor1->selectedText().contains(QLatin1Char('\n')))
      FindEdit1->setText(Editor1->selectedText());
    focus->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
  };
  connect(Find1, &QAction::triggered, this, [this, openFind] { openFind(FindEdit1); });
  connect(Replace1, &QAction::triggered, this, [this, openFind] { openFind(ReplaceEdit1); });

  // The result grid and its rows line.
  auto* resultArea = new QWidget(this);
  auto* resultLayout = new QVBoxLayout(resultArea);
  resultLayout->setContentsMargins(0, 0, 0, 0);
  resultLayout->setSpacing(2);
  ResultGrid1 = new QTableView(resultArea);
  ResultGrid1->setObjectName(QStringLiteral("ResultGrid1"));
  Result1 = new ResultModel(this);
  Result1->setObjectName(QStringLiteral("Result1"));
  ResultGrid1->setModel(Result1);
  ResultGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ResultGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  ResultGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ResultGrid1->setWordWrap(false);
  ResultGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  ResultGrid1->horizontalHeader()->setHighlightSections(false);
  ResultGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ResultGrid1->verticalHeader()->setDefaultSectionSize(ResultGrid1->fontMetrics().height() + 6);
  ResultGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
  Copy1 = new QAction(QStringLiteral("Copy"), ResultGrid1);
  Copy1->setObjectName(QStringLiteral("Copy1"));
  Copy1->setShortcut(QKeySequence::Copy);
  Copy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  CopyCsv1 = new QAction(QStringLiteral("Copy as CSV"), ResultGrid1);
  CopyCsv1->setObjectName(QStringLiteral("CopyCsv1"));
  CopyCsv1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  CopyCsv1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  ResultGrid1->addAction(Copy1);
  ResultGrid1->addAction(CopyCsv1);
  ResultGrid1->addAction(Export1);
  resultLayout->addWidget(ResultGrid1, 1);
  RowsLabel1 = new QLabel(resultArea);
  RowsLabel1->setObjectName(QStringLiteral("RowsLabel1"));
  RowsLabel1->setContentsMargins(4, 0, 4, 0);
  resultLayout->addWidget(RowsLabel1);
  connect(Result1, &ResultModel::rowsRead, this, [this] { updateRowsLabel(); });
  connect(Result1, &ResultModel::fetchFailed, this, [this](const QString& message) {
    addMessage(message);
  });

  // The message pane.
  Messages1 = new QPlainTextEdit(this);
  Messages1->setObjectName(QStringLiteral("Messages1"));
  Messages1->setReadOnly(true);
  Messages1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Messages1->setPlaceholderText(QStringLiteral("Messages"));

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->addWidget(editorArea);
  splitter_->addWidget(resultArea);
  splitter_->addWidget(Messages1);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 3);
  splitter_->setStretchFactor(2, 1);
  splitter_->setSizes({260, 260, 110});
  setCentralWidget(splitter_);

  widgets::onSignal(RunStatement1, &QAction::triggered, this, &TWorksheet::runStatementUnderCursor);
  widgets::onSignal(RunScript1, &QAction::triggered, this, &TWorksheet::runScript);
  widgets::onSignal(Commit1, &QAction::triggered, this, &TWorksheet::commit);
  widgets::onSignal(Rollback1, &QAction::triggered, this, &TWorksheet::rollback);
  widgets::onSignal(Export1, &QAction::triggered, this, [this] { exportResult(); });
  widgets::onSignal(Copy1, &QAction::triggered, this, [this] { copySelection(false); });
  widgets::onSignal(CopyCsv1, &QAction::triggered, this, [this] { copySelection(true); });
  widgets::onSignal(save, &QAction::triggered, this, [this] { saveText(); });

  updateRowsLabel();
  // Closing the main window closes its worksheets first, each asking its questions.
  main_.window()->installEventFilter(this);
  Editor1->setFocus();
}

TWorksheet::~TWorksheet() = default;

// --- running -------------------------------------------------------------------------------------

void TWorksheet::runStatementUnderCursor() {
  int line = 0, index = 0;
  Editor1->getCursorPosition(&line, &index);
  Statement s;
  if (Editor1->hasSelectedText()) {
    int lineFrom, indexFrom, lineTo, indexTo;
    Editor1->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    s = statementAt(Editor1->selectedText(), line - lineFrom + 1);
    s.line += lineFrom;
  } else {
    s = statementAt(Editor1->text(), line + 1);
  }
  if (s.text.isEmpty()) {
    addMessage(QStringLiteral("No statement under the cursor."));
    return;
  }
  runStatements({s});
}

void TWorksheet::runScript() {
  QList<Statement> list;
  if (Editor1->hasSelectedText()) {
    int lineFrom, indexFrom, lineTo, indexTo;
    Editor1->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    list = scriptStatements(Editor1->selectedText(), lineFrom + 1);
  } else {
    list = scriptStatements(Editor1->text(), 1);
  }
  if (list.isEmpty()) {
    addMessage(QStringLiteral("No statement to run."));
    return;
  }
  runStatements(list);
}

void TWorksheet::commit() { runStatements({{QStringLiteral("COMMIT"), 0}}); }

void TWorksheet::rollback() { runStatements({{QStringLiteral("ROLLBACK"), 0}}); }

bool TWorksheet::runStatements(const QList<Statement>& statements) {
  if (running_ || statements.isEmpty()) return false;
  setRunning(true);
  // The worksheet's statements stay pending until Commit or Rollback (the windows' own statements
  // still commit at once, and with them what is pending: one session, one transaction).
  try {
    if (connection_.provider().autocommit()) connection_.provider().setAutocommit(false);
  } catch (const dbaccess::DbError& e) {
    addMessage(e.message());
    setRunning(false);
    return false;
  }
  // Cancel stops the statement running now (and the script).
  Runner runner(this, [this] { connection_.interrupt(); });
  int failed = 0, ran = 0, firstErrorLine = 0;
  bool stopped = false;
  for (const Statement& s : statements) {
    const Outcome o = runOne(s, runner);
    ++ran;
    if (!o.ok) {
      ++failed;
      if (firstErrorLine == 0) firstErrorLine = s.line;
    }
    if (runner.cancelled()) {
      addMessage(QStringLiteral("Cancelled."));
      stopped = ran < statements.size();
      break;
    }
    if (!o.ok && StopOnError1->isChecked() && ran < statements.size()) {
      addMessage(QStringLiteral("Script stopped at line %1 after an error.").arg(s.line));
      stopped = true;
      break;
    }
  }
  if (statements.size() > 1 && !stopped)
    addMessage(QStringLiteral("Script done: %1 statements, %2 failed.").arg(ran).arg(failed));
  setRunning(false);
  updatePending();
  if (firstErrorLine > 0) showErrorAt(firstErrorLine);
  if (schemaChanged_) {
    schemaChanged_ = false;
    widgets::guarded(this, [this] { main_.refreshKeepingPosition(); });
  }
  return failed == 0 && !runner.cancelled();
}

TWorksheet::Outcome TWorksheet::runOne(const Statement& s, Runner& runner) {
  const QString label =
      s.line > 0 ? QStringLiteral("Line %1: %2").arg(s.line).arg(s.text) : s.text;
  QElapsedTimer clock;
  clock.start();
  if (s.command) {
    const QString outcome = lineCommandOutcome(s.text);
    if (!outcome.isEmpty()) addMessage(QStringLiteral("Line %1: %2").arg(s.line).arg(outcome));
    return {true, false};
  }
  try {
    if (isQuery(s.text)) {
      // The old result goes first: its cursor belongs to the session the query runs on.
      Result1->setResult(nullptr);
      std::unique_ptr<ResultRows> rows;
      runner.run(label, [this, &rows, &s] {
        rows = std::make_unique<ResultRows>(connection_.provider().query(s.text));
        rows->read(kFirstRows);
      });
      const qint64 ns = clock.nsecsElapsed();
      Result1->setResult(std::move(rows), &connection_);
      fitColumns();
      const bool all = Result1->allRead();
      addMessage(messageLine(s.line, rowsLine(Result1->rowCount(), all), ns));
    } else {
      dbaccess::ProviderResult r;
      runner.run(label, [this, &r, &s] { r = connection_.provider().execute(s.text); });
      const qint64 ns = clock.nsecsElapsed();
      addMessage(messageLine(s.line, feedback(s.text, r.rowsAffected, !r.warning.isEmpty()), ns));
      if (!r.warning.isEmpty()) addMessage(QStringLiteral("Warning: ") + r.warning);
      if (changesSchema(s.text)) schemaChanged_ = true;
    }
    return {true, false};
  } catch (const dbaccess::DbError& e) {
    addMessage(messageLine(s.line, e.message(), clock.nsecsElapsed()));
  } catch (const std::exception& e) {
    addMessage(messageLine(s.line, QString::fromUtf8(e.what()), clock.nsecsElapsed()));
  }
  // A failed DDL statement may still have changed the schema in part (never in this engine, but
  // the lists are cheap to read again).
  if (changesSchema(s.text)) schemaChanged_ = true;
  return {false, runner.cancelled()};
}

void TWorksheet::setRunning(bool on) {
  running_ = on;
  Result1->setFetchingAllowed(!on);
  for (QAction* a : {RunStatement1, RunScript1, Commit1, Rollback1, Export1})
    a->setEnabled(!on);
  Editor1->setReadOnly(on);
}

void TWorksheet::addMessage(const QString& line) {
  Messages1->appendPlainText(line);
  Messages1->verticalScrollBar()->setValue(Messages1->verticalScrollBar()->maximum());
}

QStringList TWorksheet::messages() const {
  const QString t = Messages1->toPlainText();
  if (t.isEmpty()) return {};
  return t.split(QLatin1Char('\n'));
}

void TWorksheet::showErrorAt(int line) {
  if (line <= 0) return;
  Editor1->setCursorPosition(line - 1, 0);
  Editor1->ensureLineVisible(line - 1);
  Editor1->setFocus();
}

void TWorksheet::updateRowsLabel() {
  if (Result1->columnCount() == 0) {
    RowsLabel1->setText(QString());
    return;
  }
  const int n = Result1->rowCount();
  if (Result1->allRead())
    RowsLabel1->setText(n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n));
  else
    RowsLabel1->setText(QStringLiteral("%1 rows fetched, more as the grid scrolls").arg(n));
}

void TWorksheet::fitColumns() {
  const QList<int> widths =
      Result1->fittedWidths(ResultGrid1->fontMetrics(), ResultGrid1->horizontalHeader()->fontMetrics());
  for (int c = 0; c < widths.size(); ++c) ResultGrid1->setColumnWidth(c, widths[c]);
}

bool TWorksheet::uncommittedWork() const {
  return connection_.isOpen() && connection_.provider().inTransaction();
}

void TWorksheet::updatePending() {
  PendingLabel1->setText(uncommittedWork() ? QStringLiteral("Uncommitted changes") : QString());
}

// --- copy and export -----------------------------------------------------------------------------

QList<QStringList> TWorksheet::selectedCells(bool withTitles) const {
  const QModelIndexList picked = ResultGrid1->selectionModel()
                                     ? ResultGrid1->selectionModel()->selectedIndexes()
                                     : QModelIndexList();
  std::set<int> rows, columns;
  std::set<std::pair<int, int>> cells;
  for (const QModelIndex& i : picked) {
    rows.insert(i.row());
    columns.insert(i.column());
    cells.insert({i.row(), i.column()});
  }
  QList<QStringList> out;
  if (cells.empty()) return out;
  if (withTitles) {
    QStringList titles;
    const QStringList all = Result1->titles();
    for (int c : columns) titles << all.value(c);
    out << titles;
  }
  for (int r : rows) {
    QStringList line;
    for (int c : columns) line << (cells.count({r, c}) ? Result1->cellText(r, c) : QString());
    out << line;
  }
  return out;
}

void TWorksheet::copySelection(bool asCsv) {
  const QList<QStringList> cells = selectedCells(asCsv);
  if (cells.isEmpty()) return;
  QApplication::clipboard()->setText(asCsv ? csv(cells) : tabSeparated(cells));
}

bool TWorksheet::exportResult() {
  if (Result1->columnCount() == 0) {
    widgets::prompts().message(this, kTitle, QStringLiteral("There is no result to export."),
                               widgets::Icon::Information, QMessageBox::Ok);
    return false;
  }
  widgets::SaveRequest request;
  request.title = QStringLiteral("Export");
  request.filters = {QStringLiteral("CSV file (*.csv)"), QStringLiteral("All file (*.*)")};
  request.filterIndex = 1;
  request.fileName = QStringLiteral("result.csv");
  if (!widgets::prompts().save(this, request)) return false;
  QString name = request.fileName;
  if (request.filterIndex == 1 && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".csv");
  return exportTo(name);
}

bool TWorksheet::exportTo(const QString& fileName) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw dbaccess::DbError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
  QProgressDialog progress(this);
  progress.setObjectName(QStringLiteral("ExportProgress1"));
  progress.setWindowTitle(QStringLiteral("Export"));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setCancelButtonText(QStringLiteral("Cancel"));
  progress.setRange(0, 0);
  progress.setMinimumDuration(500);
  progress.setAutoClose(false);
  progress.setAutoReset(false);

  file.write(csvRecord(Result1->titles()));
  const int columns = Result1->columnCount();
  int written = 0;
  QStringList fields;
  setRunning(true);
  bool cancelled = false;
  try {
    for (;;) {
      const int have = Result1->rowCount();
      for (; written < have; ++written) {
        fields.clear();
        for (int c = 0; c < columns; ++c) fields << Result1->cellText(written, c);
        file.write(csvRecord(fields));
      }
      progress.setLabelText(QStringLiteral("%1 rows written").arg(written));
      QApplication::processEvents();
      if (progress.wasCanceled()) {
        cancelled = true;
        break;
      }
      if (Result1->allRead()) break;
      Result1->readMore(4096);
    }
  } catch (...) {
    setRunning(false);
    file.cancelWriting();
    throw;
  }
  setRunning(false);
  if (cancelled) {
    file.cancelWriting();
    addMessage(QStringLiteral("Export cancelled; nothing was written."));
    return false;
  }
  if (!file.commit())
    throw dbaccess::DbError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
  addMessage(QStringLiteral("%1 rows exported to %2.").arg(written).arg(QDir::toNativeSeparators(fileName)));
  return true;
}

// --- find and replace -----------------------------------------------------------------------------

bool TWorksheet::findNext() {
  const QString what = FindEdit1->text();
  if (what.isEmpty()) return false;
  return Editor1->findFirst(what, false, MatchCase1->isChecked(), false, true, true);
}

bool TWorksheet::replaceOne() {
  const QString what = FindEdit1->text();
  if (what.isEmpty()) return false;
  const Qt::CaseSensitivity cs = MatchCase1->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (Editor1->hasSelectedText() && Editor1->selectedText().compare(what, cs) == 0) {
    Editor1->replace(ReplaceEdit1->text());
  }
  return findNext();
}

int TWorksheet::replaceAll() {
  const QString what = FindEdit1->text();
  if (what.isEmpty()) return 0;
  int count = 0;
  Editor1->beginUndoAction();
  bool found = Editor1->findFirst(what, false, MatchCase1->isChecked(), false, false, true, 0, 0);
  while (found) {
    Editor1->replace(ReplaceEdit1->text());
    ++count;
    found = Editor1->findNext();
  }
  Editor1->endUndoAction();
  addMessage(QStringLiteral("%1 replaced.").arg(count == 1 ? QStringLiteral("1 occurrence")
                                                         : QStringLiteral("%1 occurrences").arg(count)));
  return count;
}

// --- closing ---------------------------------------------------------------------------------------

bool TWorksheet::saveText() {
  widgets::SaveRequest request;
  request.title = QStringLiteral("Save");
  request.filters = {QStringLiteral("Sql file (*.sql)"), QStringLiteral("Text File (*.txt)"),
                     QStringLiteral("All file (*.*)")};
  request.filterIndex = 1;
  request.fileName = savedFileName_.isEmpty() ? QStringLiteral("worksheet.sql") : savedFileName_;
  if (!widgets::prompts().save(this, request)) return false;
  QString name = request.fileName;
  if (QFileInfo(name).suffix().isEmpty()) {
    if (request.filterIndex == 1) name += QStringLiteral(".sql");
    else if (request.filterIndex == 2) name += QStringLiteral(".txt");
  }
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly) || file.write(Editor1->wholeText().toUtf8()) < 0 ||
      !file.commit()) {
    widgets::showError(this, QStringLiteral("Cannot write %1: %2").arg(name, file.errorString()));
    return false;
  }
  savedFileName_ = name;
  Editor1->setModified(false);
  return true;
}

bool TWorksheet::mayClose() {
  if (running_) return false;
  if (uncommittedWork()) {
    const auto answer = widgets::prompts().message(
        this, kTitle, QStringLiteral("The session has uncommitted changes. Commit them?"),
        widgets::Icon::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return false;
    if (answer == QMessageBox::Yes) commit();
    else rollback();
    if (uncommittedWork()) return false;  // the COMMIT or ROLLBACK failed: its message shows
  }
  if (Editor1->isModified() && !Editor1->text().trimmed().isEmpty()) {
    const auto answer = widgets::prompts().message(
        this, kTitle, QStringLiteral("Save the text of the worksheet?"), widgets::Icon::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return false;
    if (answer == QMessageBox::Yes && !saveText()) return false;
  }
  return true;
}

void TWorksheet::closeEvent(QCloseEvent* event) {
  if (closing_ || mayClose()) {
    closing_ = true;
    main_.window()->removeEventFilter(this);
    event->accept();
    closing_ = false;
  } else {
    event->ignore();
  }
}

bool TWorksheet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && watched == main_.window() && !closing_) {
    if (!mayClose()) {
      event->ignore();
      return true;
    }
    closing_ = true;
    close();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace worksheet
