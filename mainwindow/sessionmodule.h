// What the main window sees of the data module: the session objects, the signed-on user, the
// sign-on left flag and the sign-on loop. TDataModule1 (app/) implements it.
#pragma once

#include <QString>

namespace dbaccess {
class Connection;
class Command;
class DataSet;
}  // namespace dbaccess

namespace mainwindow {

class SessionModule {
 public:
  virtual ~SessionModule() = default;
  virtual dbaccess::Connection& connection() = 0;  // ADOConnection1
  virtual dbaccess::Command& command() = 0;        // ADOCommand1
  virtual dbaccess::DataSet& listDataSet() = 0;    // ADODataSet1
  virtual QString signedOnUser() const = 0;
  virtual bool signOnLeft() const = 0;
  // Runs the sign-on loop (DataModuleCreate): until a connection opens or the user chooses Exit.
  virtual void signOn() = 0;
};

}  // namespace mainwindow
