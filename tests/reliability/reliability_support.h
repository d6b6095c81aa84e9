// Shared pieces of the reliability tests: a real database file in a temporary folder with users.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace reliability {

class TempDb {
 public:
  TempDb() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quandrel-rel-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = buf.data();
    path_ = dir_ + "/rel.qdb";
    engine::createDatabase(path_, kSystemPassword);
  }
  ~TempDb() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempDb(const TempDb&) = delete;
  TempDb& operator=(const TempDb&) = delete;

  void addUser(const std::string& user, const std::string& password) {
    auto sys = engine::Session::connect(path_, "SYSTEM", kSystemPassword);
    sys->execute("CREATE USER " + user + " IDENTIFIED BY \"" + password + "\"");
  }
  std::unique_ptr<engine::Session> connect(const std::string& user,
                                           const std::string& password) const {
    return engine::Session::connect(path_, user, password);
  }
  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }

  static constexpr const char* kSystemPassword = "Sys-Pw-4711";

 private:
  std::string dir_;
  std::string path_;
};

// All rows of a query, each value's text (NULL as "<null>").
inline std::vector<std::vector<std::string>> rows(engine::Session& s, const std::string& sql) {
  std::vector<std::vector<std::string>> out;
  auto c = s.query(sql);
  engine::Row r;
  while (c->next(r)) {
    std::vector<std::string> line;
    for (const auto& v : r) line.push_back(v.isNull() ? "<null>" : v.data);
    out.push_back(std::move(line));
  }
  return out;
}

// The ORA- code a statement fails with, or 0 when it succeeds.
inline int errorCode(engine::Session& s, const std::string& sql) {
  try {
    s.execute(sql);
    return 0;
  } catch (const engine::OraError& e) {
    return e.code();
  }
}

// SQLite's own verdict on the file.
inline std::string integrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "open failed";
    sqlite3_close(db);
    return msg;
  }
  sqlite3_busy_timeout(db, 5000);
  std::string result;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!result.empty()) result += "\n";
      result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
  } else {
    result = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

}  // namespace reliability
