// The main window TMainForm (form MainForm).
#include "mainwindow/mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>

#include <optional>

#include "access/access.h"
#include "dataview/commands.h"
#include "indexes/commands.h"
#include "mainwindow/about.h"
#include "mainwindow/dbgrid.h"
#include "mainwindow/outlookbar.h"
#include "sequences/commands.h"
#include "storedcode/commands.h"
#include "tables/commands.h"
#include "widgets/application.h"
#include "widgets/datasetmodel.h"
#include "widgets/objectlist.h"
#include "worksheet/commands.h"

namespace mainwindow {

namespace {

// The text buffer's control. It is never seen, and a long script laid out as a document costs
// more than reading and building it (half a second for the script of 2,000 tables), so the text
// goes into the control's document only if the control is ever shown.
class TextBufferEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  void setText(const QString& text) {
    if (isVisible()) {
      pending_.reset();
      setPlainText(text);
    } else {
      pending_ = text;
    }
  }
  void clearText() {
    pending_.reset();
    clear();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    if (pending_) {
      setPlainText(*pending_);
      pending_.reset();
    }
    QPlainTextEdit::showEvent(event);
  }

 private:
  std::optional<QString> pending_;
};

}  // namespace

QStringList pageTitles() {
  return {QStringLiteral("Tables"),  QStringLiteral("Sequences"),
          QStringLiteral("Procedues and Functions"), QStringLiteral("Views"),
          QStringLiteral("Indexs"),  QStringLiteral("Constraints")};
}

QStringList buttonCaptions(int page) {
  switch (page) {
    case 0:
      return {QStringLiteral("Create Table"),        QStringLiteral("Drop Table"),
              QStringLiteral("View Fields"),         QStringLiteral("Create Sql"),
              QStringLiteral("Create Sql for all tables"),
              QStringLiteral("Display Table Constraints"), QStringLiteral("View data")};
    case 1:
      return {QStringLiteral("Create Sequence"), QStringLiteral("Drop Sequence"),
              QStringLiteral("Modify"), QStringLiteral("Change Next Value"),
              QStringLiteral("Create Sql")};
    case 2:
      return {QStringLiteral("Create Procedure"), QStringLiteral("Drop Procedure"),
              QStringLiteral("Modify Procedure")};
    case 3:
      return {QStringLiteral("Create View"), QStringLiteral("Drop View"),
              QStringLiteral("Modify View source")};
    case 4:
      return {QStringLiteral("Create Index"), QStringLiteral("Drop Index"),
              QStringLiteral("Rebuild Index")};
    case 5:
      return {QStringLiteral("Create Constraint"), QStringLiteral("Drop Constraint"),
              QStringLiteral("Display  Constraint Column")};
    default:
      return {};
  }
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Quandrel 1.0"));
  QFont f = QApplication::font();
  f.setPointSize(8);
  setFont(f);

  // Restored size 544 by 375, centred on the desktop; shown maximised by the start-up.
  resize(544, 375);
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - QPoint(272, 187));

  Database1 = menuBar()->addMenu(QStringLiteral("&Database"));
  Database1->setObjectName(QStringLiteral("Database1"));
  Changeuser1 = Database1->addAction(QStringLiteral("Change user"));
  Changeuser1->setObjectName(QStringLiteral("Changeuser1"));
  SqlWorksheet1 = Database1->addAction(QStringLiteral("SQL Worksheet"));
  SqlWorksheet1->setObjectName(QStringLiteral("SqlWorksheet1"));
  SqlWorksheet1->setShortcut(QKeySequence(Qt::Key_F6));  // letters search the list, even with Ctrl
  Database1->addSeparator();
  Exit1 = Database1->addAction(QStringLiteral("&Exit"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Setting1 = menuBar()->addMenu(QStringLiteral("&Help"));
  Setting1->setObjectName(QStringLiteral("Setting1"));
  About1 = Setting1->addAction(QStringLiteral("About"));
  About1->setObjectName(QStringLiteral("About1"));
  widgets::onSignal(Changeuser1, &QAction::triggered, this, &TMainForm::Changeuser1Click);
  widgets::onSignal(SqlWorksheet1, &QAction::triggered, this, &TMainForm::SqlWorksheet1Click);
  widgets::onSignal(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
  widgets::onSignal(About1, &QAction::triggered, this, &TMainForm::About1Click);

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  JvOutlookBar1 = new OutlookBar(central);
  JvOutlookBar1->setObjectName(QStringLiteral("JvOutlookBar1"));
  JvOutlookBar1->setFixedWidth(150);
  const QStringList titles = pageTitles();
  for (int p = 0; p < titles.size(); ++p) JvOutlookBar1->addButtonPage(titles[p], buttonCaptions(p));
  JvOutlookBar1->button(5, 0)->setEnabled(false);  // "Create Constraint": no command
  row->addWidget(JvOutlookBar1);

  Panel1 = new QWidget(central);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  Memo1 = new TextBufferEdit(Panel1);  // the text buffer: behind the grid, never seen
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->hide();
  DBGrid1 = new DBGrid(Panel1);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  panelLayout->addWidget(DBGrid1);
  row->addWidget(Panel1, 1);
  setCentralWidget(central);

  JvStatusBar1 = new QStatusBar(this);
  JvStatusBar1->setObjectName(QStringLiteral("JvStatusBar1"));
  setStatusBar(JvStatusBar1);

  DataSource1 = new widgets::DataSetModel(this);
  DataSource1->setObjectName(QStringLiteral("DataSource1"));
  DataSource1->bindView(DBGrid1);
  connect(DataSource1, &widgets::DataSetModel::readFailed, this,
          [this](const std::exception& e) { widgets::reportError(this, e); });

  connect(JvOutlookBar1, &QToolBox::currentChanged, this, &TMainForm::onPageChanged);
  widgets::onSignal(DBGrid1, &DBGrid::keyDown, this,
                    [this](int key, Qt::KeyboardModifiers m) { DBGrid1KeyDown(key, m); });

  using Slot = void (TMainForm::*)();
  const QVector<QVector<Slot>> handlers = {
      {&TMainForm::JvOutlookBar1Pages0Buttons0Click, &TMainForm::JvOutlookBar1Pages0Buttons1Click,
       &TMainForm::JvOutlookBar1Pages0Buttons2Click, &TMainForm::JvOutlookBar1Pages0Buttons3Click,
       &TMainForm::JvOutlookBar1Pages0Buttons4Click, &TMainForm::JvOutlookBar1Pages0Buttons5Click,
       &TMainForm::JvOutlookBar1Pages0Buttons6Click},
      {&TMainForm::JvOutlookBar1Pages1Buttons0Click, &TMainForm::JvOutlookBar1Pages1Buttons1Click,
       &TMainForm::JvOutlookBar1Pages1Buttons2Click, &TMainForm::JvOutlookBar1Pages1Buttons3Click,
       &TMainForm::JvOutlookBar1Pages1Buttons4Click},
      {&TMainForm::JvOutlookBar1Pages2Buttons0Click, &TMainForm::JvOutlookBar1Pages2Buttons1Click,
       &TMainForm::JvOutlookBar1Pages2Buttons2Click},
      {&TMainForm::JvOutlookBar1Pages3Buttons0Click, &TMainForm::JvOutlookBar1Pages3Buttons1Click,
       &TMainForm::JvOutlookBar1Pages3Buttons2Click},
      {&TMainForm::JvOutlookBar1Pages4Buttons0Click, &TMainForm::JvOutlookBar1Pages4Buttons1Click,
       &TMainForm::JvOutlookBar1Pages4Buttons2Click},
      {nullptr, &TMainForm::JvOutlookBar1Pages5Buttons1Click,
       &TMainForm::JvOutlookBar1Pages5Buttons2Click}};
  for (int p = 0; p < handlers.size(); ++p)
    for (int b = 0; b < handlers[p].size(); ++b)
      if (handlers[p][b]) {
        widgets::onSignal(JvOutlookBar1->button(p, b), &QPushButton::clicked, this,
                          handlers[p][b]);
      }
}

TMainForm::~TMainForm() = default;

void TMainForm::setDataModule(SessionModule* module) {
  module_ = module;
  moduleObject_ = dynamic_cast<QObject*>(module);
  DataSource1->setDataSet(module ? &module->listDataSet() : nullptr);
}

dbaccess::Connection& TMainForm::connection() { return module_->connection(); }
dbaccess::Command& TMainForm::command() { return module_->command(); }
QString TMainForm::signedOnUser() const { return module_ ? module_->signedOnUser() : QString(); }
dbaccess::DataSet& TMainForm::objectList() { return module_->listDataSet(); }

QString TMainForm::currentField(const QString& name) {
  dbaccess::DataSet& list = objectList();
  if (!list.isOpen() || list.isEmpty()) return QString();
  return list.fieldByName(name).asString();
}

void TMainForm::readList(statements::ObjectKind kind) {
  ++listReads_;
  widgets::readObjectList(objectList(), kind);
  applyColumnWidths();
}

void TMainForm::refreshKeepingPosition() {
  widgets::refreshKeepingPosition(objectList());
  applyColumnWidths();
}

void TMainForm::applyColumnWidths() { widgets::applyColumnWidths(DBGrid1, objectList()); }

void TMainForm::clearTextBuffer() {
  buffer_.clear();
  static_cast<TextBufferEdit*>(Memo1)->clearText();
}

void TMainForm::addToTextBuffer(const QString& text) {
  buffer_ += text;
  buffer_ += QStringLiteral("\r\n");
  static_cast<TextBufferEdit*>(Memo1)->setText(buffer_);
}

QString TMainForm::textBuffer() const { return buffer_; }

void TMainForm::saveScript() { widgets::saveScript(this, SaveDialog1, buffer_); }

// --- show, close, pages -------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  // An error while the window is being shown is reported; the window opens all the same.
  widgets::guarded(this, [this] { FormShow(); });
}

void TMainForm::FormShow() {
  if (!module_ || module_->signOnLeft()) {
    // The sign-on was left: the window closes at once, which ends the application.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  savedCaption_ = windowTitle();
  setWindowTitle(savedCaption_ + QStringLiteral("  | User : ") + module_->signedOnUser());
  kind_ = statements::ObjectKind::Tables;
  selectFirstPageQuietly();
  readList(statements::ObjectKind::Tables);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
  if (module_) module_->listDataSet().close();
}

void TMainForm::selectFirstPageQuietly() {
  quietPage_ = true;
  JvOutlookBar1->setCurrentIndex(0);
  quietPage_ = false;
}

void TMainForm::onPageChanged(int page) {
  if (quietPage_) return;
  widgets::guarded(this, [&] { JvOutlookBar1PageChange(page); });
}

void TMainForm::JvOutlookBar1PageChange(int page) {
  if (page < 0 || page > 5) return;
  if (page == 0) {
    // The table list is read first: when that fails the kind keeps its former value.
    readList(statements::ObjectKind::Tables);
    kind_ = statements::ObjectKind::Tables;
  } else {
    kind_ = statements::kindOfPage(page);
    readList(kind_);
  }
}

void TMainForm::DBGrid1KeyDown(int key, Qt::KeyboardModifiers) {
  if (key < Qt::Key_A || key > Qt::Key_Z) return;
  if (!objectList().isOpen()) return;
  const QString text = QString(QChar(char16_t(key)));
  if (kind_ == statements::ObjectKind::Tables)
    objectList().locate(QStringLiteral("TABLE_NAME"), text, true);
  else if (kind_ == statements::ObjectKind::Sequences)
    objectList().locate(QStringLiteral("SEQUENCE_NAME"), text, true);
}

// --- menu ------------------------------------------------------------------------------------

void TMainForm::Changeuser1Click() {
  widgets::guarded(this, [this] {
    module_->signOn();
    if (module_->signOnLeft()) {
      close();
      return;
    }
    kind_ = statements::ObjectKind::Tables;
    selectFirstPageQuietly();
    readList(statements::ObjectKind::Tables);
    setWindowTitle(savedCaption_ + QStringLiteral("  | User : ") + module_->signedOnUser());
  });
}

void TMainForm::SqlWorksheet1Click() { worksheet::openWorksheet(*this); }

void TMainForm::Exit1Click() { close(); }

void TMainForm::About1Click() {
  auto* about = new TAbout(this);
  about->exec();
  delete about;
}

// --- the command table -------------------------------------------------------------------------

void TMainForm::JvOutlookBar1Pages0Buttons0Click() { tables::createTable(*this); }
void TMainForm::JvOutlookBar1Pages0Buttons1Click() { tables::dropTable(*this); }
void TMainForm::JvOutlookBar1Pages0Buttons2Click() { tables::viewFields(*this); }
void TMainForm::JvOutlookBar1Pages0Buttons3Click() { tables::createSql(*this); }
void TMainForm::JvOutlookBar1Pages0Buttons4Click() { tables::createSqlForAllTables(*this); }
void TMainForm::JvOutlookBar1Pages0Buttons5Click() { indexes::displayTableConstraints(*this); }
void TMainForm::JvOutlookBar1Pages0Buttons6Click() { dataview::viewData(*this); }
void TMainForm::JvOutlookBar1Pages1Buttons0Click() { sequences::createSequence(*this); }
void TMainForm::JvOutlookBar1Pages1Buttons1Click() { sequences::dropSequence(*this); }
void TMainForm::JvOutlookBar1Pages1Buttons2Click() { sequences::modifySequence(*this); }
void TMainForm::JvOutlookBar1Pages1Buttons3Click() { sequences::changeNextValue(*this); }
void TMainForm::JvOutlookBar1Pages1Buttons4Click() { sequences::createSequenceSql(*this); }
void TMainForm::JvOutlookBar1Pages2Buttons0Click() { storedcode::createProcedure(*this); }
void TMainForm::JvOutlookBar1Pages2Buttons1Click() { storedcode::dropProcedure(*this); }
void TMainForm::JvOutlookBar1Pages2Buttons2Click() { storedcode::modifyProcedure(*this); }
void TMainForm::JvOutlookBar1Pages3Buttons0Click() { storedcode::createView(*this); }
void TMainForm::JvOutlookBar1Pages3Buttons1Click() { storedcode::dropView(*this); }
void TMainForm::JvOutlookBar1Pages3Buttons2Click() { storedcode::modifyViewSource(*this); }
void TMainForm::JvOutlookBar1Pages4Buttons0Click() { indexes::createIndex(*this); }
void TMainForm::JvOutlookBar1Pages4Buttons1Click() { indexes::dropIndex(*this); }
void TMainForm::JvOutlookBar1Pages4Buttons2Click() { indexes::rebuildIndex(*this); }
void TMainForm::JvOutlookBar1Pages5Buttons1Click() { indexes::dropConstraint(*this); }
void TMainForm::JvOutlookBar1Pages5Buttons2Click() { indexes::displayConstraintColumn(*this); }

}  // namespace mainwindow
