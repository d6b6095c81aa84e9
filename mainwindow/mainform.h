// The main window TMainForm (form MainForm): the navigation bar with one page of command buttons
// per object kind, the object list grid over the list data set, the menu, the hidden text buffer
// and the save dialog state of script file saving.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "mainwindow/sessionmodule.h"
#include "widgets/scriptfile.h"
#include "widgets/mainwindowapi.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QStatusBar;

namespace widgets {
class DataSetModel;
}

namespace mainwindow {

class DBGrid;
class OutlookBar;

class TMainForm : public QMainWindow, public widgets::MainWindowApi {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Binds the window to the data module once it exists (DataSource1 names ADODataSet1).
  void setDataModule(SessionModule* module);
  SessionModule* dataModule() const { return module_; }

  // widgets::MainWindowApi
  QWidget* window() override { return this; }
  dbaccess::Connection& connection() override;
  dbaccess::Command& command() override;
  QString signedOnUser() const override;
  dbaccess::DataSet& objectList() override;
  statements::ObjectKind objectKind() const override { return kind_; }
  QString currentField(const QString& name) override;
  void readList(statements::ObjectKind kind) override;
  void refreshKeepingPosition() override;
  void applyColumnWidths() override;
  void clearTextBuffer() override;
  void addToTextBuffer(const QString& text) override;
  QString textBuffer() const override;
  void saveScript() override;

  QString savedCaption() const { return savedCaption_; }
  int listReadCount() const { return listReads_; }

  // Controls.
  OutlookBar* JvOutlookBar1;
  QStatusBar* JvStatusBar1;
  QWidget* Panel1;
  DBGrid* DBGrid1;
  QPlainTextEdit* Memo1;
  widgets::DataSetModel* DataSource1;
  widgets::SaveDialogState SaveDialog1;
  QMenu* Database1;
  QAction* Changeuser1;
  QAction* SqlWorksheet1;
  QAction* Exit1;
  QMenu* Setting1;
  QAction* About1;

 public slots:
  void FormShow();
  void JvOutlookBar1PageChange(int page);
  void DBGrid1KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void Changeuser1Click();
  void SqlWorksheet1Click();
  void Exit1Click();
  void About1Click();

  void JvOutlookBar1Pages0Buttons0Click();
  void JvOutlookBar1Pages0Buttons1Click();
  void JvOutlookBar1Pages0Buttons2Click();
  void JvOutlookBar1Pages0Buttons3Click();
  void JvOutlookBar1Pages0Buttons4Click();
  void JvOutlookBar1Pages0Buttons5Click();
  void JvOutlookBar1Pages0Buttons6Click();
  void JvOutlookBar1Pages1Buttons0Click();
  void JvOutlookBar1Pages1Buttons1Click();
  void JvOutlookBar1Pages1Buttons2Click();
  void JvOutlookBar1Pages1Buttons3Click();
  void JvOutlookBar1Pages1Buttons4Click();
  void JvOutlookBar1Pages2Buttons0Click();
  void JvOutlookBar1Pages2Buttons1Click();
  void JvOutlookBar1Pages2Buttons2Click();
  void JvOutlookBar1Pages3Buttons0Click();
  void JvOutlookBar1Pages3Buttons1Click();
  void JvOutlookBar1Pages3Buttons2Click();
  void JvOutlookBar1Pages4Buttons0Click();
  void JvOutlookBar1Pages4Buttons1Click();
  void JvOutlookBar1Pages4Buttons2Click();
  void JvOutlookBar1Pages5Buttons1Click();
  void JvOutlookBar1Pages5Buttons2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormClose();
  void selectFirstPageQuietly();
  void onPageChanged(int page);

  QPointer<QObject> moduleObject_;
  SessionModule* module_ = nullptr;
  statements::ObjectKind kind_ = statements::ObjectKind::Tables;
  QString savedCaption_;
  QString buffer_;
  bool shown_ = false;
  bool quietPage_ = false;
  int listReads_ = 0;
};

// The page titles and button captions of the navigation bar, in order.
QStringList pageTitles();
QStringList buttonCaptions(int page);

}  // namespace mainwindow
