// Start-up as the program does it (main window first, then the data module whose creation runs
// the sign-on loop, then the main window shown), with the login dialogs answered by a script
// that types into the real dialog and presses its real buttons.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "access/access.h"
#include "app/datamodule.h"
#include "app/userlogin.h"
#include "mainwindow/mainform.h"
#include "mainwindow/outlookbar.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/tempdatabase.h"

namespace testsupport {

struct LoginAnswer {
  QString user, password, database;
  bool exit = false;
  static LoginAnswer Exit() {
    LoginAnswer a;
    a.exit = true;
    return a;
  }
};

// Answers the login dialogs in turn.
class ScriptedLogin {
 public:
  QList<LoginAnswer> answers;
  int shown = 0;
  QStringList fieldsAtShow;  // the three fields as each dialog was shown (they start empty)

  ScriptedLogin() {
    app::TUserLogin::whenShown() = [this](app::TUserLogin* d) {
      ++shown;
      fieldsAtShow << d->Edit1->text() + "|" + d->Edit2->text() + "|" + d->Edit3->text();
      if (answers.isEmpty()) {
        ADD_FAILURE() << "unexpected login dialog";
        QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
        return;
      }
      const LoginAnswer a = answers.takeFirst();
      if (a.exit) {
        QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
        return;
      }
      QTest::keyClicks(d->Edit1, a.user);
      QTest::keyClicks(d->Edit2, a.password);
      QTest::keyClicks(d->Edit3, a.database);
      QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    };
  }
  ~ScriptedLogin() { app::TUserLogin::whenShown() = nullptr; }
};

class SignOnTest : public ::testing::Test {
 protected:
  SignOnTest() { QApplication::setQuitOnLastWindowClosed(false); }
  ~SignOnTest() override {
    if (main) main->close();
    dataModule.reset();
    main.reset();
  }

  // Runs the start-up with these login answers.
  void start(QList<LoginAnswer> answers) {
    login.answers = answers;
    main = std::make_unique<mainwindow::TMainForm>();
    dataModule = std::make_unique<app::TDataModule1>(main.get());
    main->setDataModule(dataModule.get());
    main->showMaximized();
    QApplication::processEvents();
    QApplication::processEvents();
  }
  void startAs(const QString& user, const QString& password) {
    start({{user, password, db.qpath()}});
  }
  void changeUser(QList<LoginAnswer> answers) {
    login.answers = answers;
    main->Changeuser1->trigger();
    QApplication::processEvents();
    QApplication::processEvents();
  }

  dbaccess::DataSet& list() { return dataModule->listDataSet(); }
  QString current(const QString& field) { return main->currentField(field); }

  TempDatabase db{"SCOTT", "TIGER"};
  ScopedPrompts prompts;
  ScriptedLogin login;
  std::unique_ptr<mainwindow::TMainForm> main;
  std::unique_ptr<app::TDataModule1> dataModule;
};

}  // namespace testsupport
