// The demo schema (demo/demo.sql) run statement by statement, and its dictionary rows.
#include <fstream>
#include <sstream>

#include "engine_fixture.h"

using namespace enginetest;

namespace {
// The statements of a script: one ends at a ';' at the end of a line or at a line holding only
// '/'; a CREATE PROCEDURE / FUNCTION ends only at a '/' line.
std::vector<std::string> scriptStatements(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line, cur;
  auto trimmed = [](std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t' || s.back() == '\n')) s.pop_back();
    size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
  };
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  };
  while (std::getline(in, line)) {
    std::string t = trimmed(line);
    if (cur.empty() && (t.empty() || t.rfind("--", 0) == 0)) continue;
    if (t == "/") {
      if (!trimmed(cur).empty()) out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += line + "\n";
    std::string head = upper(trimmed(cur)).substr(0, 60);
    bool plsql = head.find("PROCEDURE") != std::string::npos || head.find("FUNCTION") != std::string::npos;
    plsql = plsql && head.rfind("CREATE", 0) == 0;
    if (!plsql && !t.empty() && t.back() == ';') {
      std::string st = trimmed(cur);
      st.pop_back();
      out.push_back(st);
      cur.clear();
    }
  }
  if (!trimmed(cur).empty()) out.push_back(cur);
  return out;
}

// The bytes of a text whose characters are all below U+0100 (one byte each).
std::string latin1Bytes(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) out += static_cast<char>(c);
    else out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
  }
  return out;
}
}  // namespace

TEST_F(EngineTest, DemoSchema) {
  std::ifstream f(std::string(QUANDREL_SOURCE_DIR) + "/demo/demo.sql");
  if (!f) GTEST_SKIP() << "no demo/demo.sql";
  std::stringstream ss;
  ss << f.rdbuf();
  auto statements = scriptStatements(ss.str());
  ASSERT_GT(statements.size(), 20u);
  for (const auto& st : statements) {
    engine::ExecResult r;
    ASSERT_NO_THROW(r = s().execute(st)) << st;
    EXPECT_EQ(r.warningCode, 0) << st;
  }
  EXPECT_EQ(rows("select count(*) from user_objects where status <> 'VALID'"), (Rows{{"0"}}));
  auto types = rows("select distinct index_type || ' ' || uniqueness from user_indexes order by 1");
  EXPECT_EQ(types, (Rows{{"BITMAP NONUNIQUE"}, {"NORMAL NONUNIQUE"}, {"NORMAL UNIQUE"}, {"NORMAL/REV NONUNIQUE"}}));
  // every kind of constraint, and a foreign key over two columns
  EXPECT_EQ(rows("select distinct constraint_type from user_constraints order by 1"),
            (Rows{{"C"}, {"P"}, {"R"}, {"U"}}));
  EXPECT_EQ(rows("select count(*) from user_cons_columns where constraint_name = 'TIMESHEETS_ASSIGNMENT_FK'"),
            (Rows{{"2"}}));
  EXPECT_EQ(rows("select r_constraint_name, delete_rule from user_constraints where constraint_name = "
                 "'TIMESHEETS_ASSIGNMENT_FK'"),
            (Rows{{"ASSIGNMENTS_PK", "CASCADE"}}));
  // the UTF-8 bytes kept in VARCHAR2 decode to the national text of the same row
  auto samples = rows("select utf8_text, unicode_text from text_samples order by sample_id");
  ASSERT_FALSE(samples.empty());
  for (const auto& r : samples) EXPECT_EQ(latin1Bytes(r[0]), r[1]);
  EXPECT_GE(std::stoi(rows("select count(*) from sales")[0][0]), 1000);
  EXPECT_EQ(rows("select count(*) from user_sequences where increment_by < 0"), (Rows{{"1"}}));
  EXPECT_EQ(rows("select count(*) from user_sequences where cycle_flag = 'Y'"), (Rows{{"1"}}));
  EXPECT_EQ(rows("select count(*) from user_sequences where cache_size = 0"), (Rows{{"2"}}));
  EXPECT_GE(std::stoi(rows("select count(*) from user_views")[0][0]), 2);
  EXPECT_GE(std::stoi(rows("select count(*) from user_objects where object_type = 'PROCEDURE'")[0][0]), 1);
  // the dictionary rows of one table as the table script reads them
  EXPECT_EQ(rows("SELECT  tab.column_id column_id ,tab.COLUMN_NAME Column_name ,tab.DATA_TYPE Data_type "
                 ",NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length ,lower(tab.DATA_SCALE) Data_Scale "
                 ",tab.NULLABLE nullable FROM all_tab_columns tab ,all_tables all_tabs WHERE "
                 "tab.table_name = all_tabs.table_name AND tab.TABLE_NAME = 'ASSIGNMENTS' AND tab.OWNER  = "
                 "'DEMO' AND all_tabs.OWNER = 'DEMO'"),
            (Rows{{"1", "EMP_ID", "NUMBER", "6", "0", "N"},
                  {"2", "PROJECT_CODE", "CHAR", "6", "<null>", "N"},
                  {"3", "ROLE", "VARCHAR2", "20", "<null>", "N"}}));
  EXPECT_EQ(rows("select data_default from user_tab_columns where table_name = 'ASSIGNMENTS' and column_name = 'ROLE'"),
            (Rows{{"'MEMBER' "}}));
}
