// A real database file in a temporary folder, with SYSTEM and one user, and helpers that run
// statements and read whole results as text.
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

namespace enginetest {

inline std::string tempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qdb-XXXXXX").string();
  char* d = mkdtemp(tmpl.data());
  return d ? std::string(d) : std::string();
}

// A row as texts: NULL prints as "<null>", other values as their data.
inline std::vector<std::string> texts(const engine::Row& r) {
  std::vector<std::string> out;
  for (const auto& v : r) out.push_back(v.isNull() ? "<null>" : v.data);
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

inline Rows rowsOf(engine::Session& s, const std::string& sql,
                   const std::vector<engine::Value>& binds = {}) {
  auto c = s.query(sql, binds);
  Rows out;
  engine::Row r;
  while (c->next(r)) out.push_back(texts(r));
  return out;
}

inline std::vector<std::string> columnNames(engine::Session& s, const std::string& sql) {
  auto c = s.query(sql);
  std::vector<std::string> out;
  for (const auto& ci : c->columns()) out.push_back(ci.name);
  return out;
}

// The message of the OraError a statement raises, or "OK".
inline std::string errorOf(engine::Session& s, const std::string& sql) {
  try {
    s.execute(sql);
  } catch (const engine::OraError& e) {
    return e.what();
  }
  return "OK";
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tempDir();
    path_ = dir_ + "/test.qdb";
    engine::createDatabase(path_, "manager");
    sys_ = engine::Session::connect(path_, "SYSTEM", "manager");
    sys_->execute("CREATE USER demo IDENTIFIED BY \"DEMO\"");
    s_ = engine::Session::connect(path_, "DEMO", "DEMO");
  }
  void TearDown() override {
    s_.reset();
    sys_.reset();
    std::filesystem::remove_all(dir_);
  }
  engine::Session& s() { return *s_; }
  void run(std::initializer_list<std::string> statements) {
    for (const auto& st : statements) s_->execute(st);
  }
  Rows rows(const std::string& sql) { return rowsOf(*s_, sql); }
  std::string err(const std::string& sql) { return errorOf(*s_, sql); }
  // All rows of the dictionary listings and SQLite's own schema, to compare before and after a
  // failed statement.
  Rows catalog() {
    Rows all;
    for (const char* q :
         {"select * from user_objects order by object_name, object_type",
          "select * from user_tab_columns order by table_name, column_id",
          "select * from user_constraints order by constraint_name",
          "select * from user_cons_columns order by constraint_name, column_name",
          "select * from user_indexes order by index_name",
          "select * from user_ind_columns order by index_name, column_position",
          "select * from user_sequences order by sequence_name",
          "select * from user_source order by name, line",
          "select * from user_views order by view_name",
          "select * from user_tab_comments order by table_name",
          "select * from user_col_comments order by table_name, column_name",
          "select * from user_synonyms order by synonym_name",
          "select * from user_tab_identity_cols order by table_name",
          "select table_name, iot_type, logging from user_tables order by table_name"}) {
      auto r = rows(q);
      all.insert(all.end(), r.begin(), r.end());
      all.push_back({"--"});
    }
    // and SQLite's own schema: tables, indexes and triggers with their SQL
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name",
                                 -1, &st, nullptr),
              SQLITE_OK);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < 4; ++c) {
        const unsigned char* v = sqlite3_column_text(st, c);
        row.push_back(v ? reinterpret_cast<const char*>(v) : "<null>");
      }
      all.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return all;
  }

  std::string dir_, path_;
  std::unique_ptr<engine::Session> sys_, s_;
};

}  // namespace enginetest
