// A real database file in a temporary folder with users made through real statements.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "engine/engine.h"

namespace testsupport {

class TempDatabase {
 public:
  // Creates the file with SYSTEM (password "manager") and, when `user` is given, that user
  // identified by `password`.
  explicit TempDatabase(const std::string& user = "SCOTT", const std::string& password = "TIGER")
      : user_(user), password_(password) {
    path_ = (dir_.path() + QStringLiteral("/test.qdb")).toStdString();
    engine::createDatabase(path_, "manager");
    if (!user.empty()) addUser(user, password);
  }

  void addUser(const std::string& user, const std::string& password) {
    auto sys = engine::Session::connect(path_, "SYSTEM", "manager");
    sys->execute("CREATE USER " + user + " IDENTIFIED BY \"" + password + "\"");
  }

  const std::string& path() const { return path_; }
  QString qpath() const { return QString::fromStdString(path_); }
  const std::string& user() const { return user_; }

  // A session of the test user (or another), for setting up and checking through statements.
  std::unique_ptr<engine::Session> session() const {
    return engine::Session::connect(path_, user_, password_);
  }
  std::unique_ptr<engine::Session> session(const std::string& user,
                                           const std::string& password) const {
    return engine::Session::connect(path_, user, password);
  }

  // Runs statements as the test user; throws engine::OraError on the first failure.
  void run(std::initializer_list<std::string> statements) const {
    auto s = session();
    for (const auto& st : statements) s->execute(st);
  }

  // The connection string the sign-on builds for the test user.
  QString connectionString() const {
    return QStringLiteral("Provider=MSDAORA.1;Password=") + QString::fromStdString(password_) +
           QStringLiteral(";User ID=") + QString::fromStdString(user_) +
           QStringLiteral(";Data Source=") + qpath() +
           QStringLiteral(";Persist Security Info=True");
  }

 private:
  QTemporaryDir dir_;
  std::string path_;
  std::string user_;
  std::string password_;
};

}  // namespace testsupport
