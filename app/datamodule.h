// The data module TDataModule1 (form DataModule1): the one connection, the command object and the
// list data set of the run, the signed-on user name, the sign-on left flag and the sign-on loop.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "access/access.h"
#include "mainwindow/sessionmodule.h"

class QWidget;

namespace app {

class TDataModule1 : public QObject, public mainwindow::SessionModule {
  Q_OBJECT
 public:
  // `mainWindow` is the window the login dialogs are centred over. Creation runs the sign-on
  // loop (DataModuleCreate); destruction closes the connection (DataModuleDestroy).
  explicit TDataModule1(QWidget* mainWindow, QObject* parent = nullptr);
  ~TDataModule1() override;

  dbaccess::Connection* ADOConnection1;
  std::unique_ptr<dbaccess::Command> ADOCommand1;
  dbaccess::DataSet* ADODataSet1;

  // mainwindow::SessionModule
  dbaccess::Connection& connection() override { return *ADOConnection1; }
  dbaccess::Command& command() override { return *ADOCommand1; }
  dbaccess::DataSet& listDataSet() override { return *ADODataSet1; }
  QString signedOnUser() const override { return signedOnUser_; }
  bool signOnLeft() const override { return signOnLeft_; }
  void signOn() override { DataModuleCreate(); }

  void DataModuleCreate();
  void DataModuleDestroy();

  // The connection string of one attempt: the pieces joined in order, each value quoted by the
  // connection-string rules when it holds ';' or '=' (or quotes or blanks at its ends), so that
  // no typed value can add or change an attribute.
  static QString buildConnectionString(const QString& password, const QString& user,
                                       const QString& database);

 private:
  QPointer<QWidget> mainWindow_;
  QString signedOnUser_;
  bool signOnLeft_ = false;
};

}  // namespace app
