// A main window for subsystem tests: the real session objects (connection, command object, list
// data set) over a real database, the object list statements, refresh keeping position, the text
// buffer and script file saving; without the window itself. Each test file can also use the real
// TMainForm; this keeps subsystem tests free of the navigation bar.
#pragma once

#include <QWidget>

#include <memory>

#include "access/access.h"
#include "statements/liststatements.h"
#include "widgets/objectlist.h"
#include "widgets/scriptfile.h"
#include "tests/support/tempdatabase.h"
#include "widgets/mainwindowapi.h"

namespace testsupport {

class TestMain : public widgets::MainWindowApi {
 public:
  explicit TestMain(const TempDatabase& db)
      : user_(QString::fromStdString(db.user())), command_(connection_), list_(connection_) {
    connection_.setConnectionString(db.connectionString());
    connection_.open();
  }

  QWidget* window() override { return &window_; }
  dbaccess::Connection& connection() override { return connection_; }
  dbaccess::Command& command() override { return command_; }
  QString signedOnUser() const override { return user_; }

  dbaccess::DataSet& objectList() override { return list_; }
  statements::ObjectKind objectKind() const override { return kind_; }
  void setObjectKind(statements::ObjectKind kind) { kind_ = kind; }
  QString currentField(const QString& name) override {
    if (!list_.isOpen() || list_.isEmpty()) return QString();
    return list_.fieldByName(name).asString();
  }

  // The list readings are the main window's own (widgets/objectlist.h); they are counted here.
  void readList(statements::ObjectKind kind) override {
    widgets::readObjectList(list_, kind);
    ++listReads;
  }
  void refreshKeepingPosition() override {
    widgets::refreshKeepingPosition(list_);
    ++refreshes;
  }
  void applyColumnWidths() override { ++widthRuns; }

  void clearTextBuffer() override { buffer_.clear(); }
  void addToTextBuffer(const QString& text) override {
    buffer_ += text;
    buffer_ += QStringLiteral("\r\n");
  }
  QString textBuffer() const override { return buffer_; }
  void saveScript() override { widgets::saveScript(&window_, saveState, buffer_); }

  widgets::SaveDialogState saveState;
  int listReads = 0;
  int refreshes = 0;
  int widthRuns = 0;

 private:
  QString user_;
  QWidget window_;
  dbaccess::Connection connection_;
  dbaccess::Command command_;
  dbaccess::DataSet list_;
  statements::ObjectKind kind_ = statements::ObjectKind::Tables;
  QString buffer_;
};

}  // namespace testsupport
