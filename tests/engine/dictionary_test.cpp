// The dictionary views as the tool's statements read them: each view serves only the columns a
// statement reads, and its whole-number columns sort without the decimal keys. Every statement
// must give the same columns and rows as when it reads the whole view.
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace enginetest {
namespace {

class DictionaryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"CREATE TABLE PARENT (ID NUMBER(10) NOT NULL, CODE VARCHAR2(10), CONSTRAINT PK_PARENT "
         "PRIMARY KEY (ID), CONSTRAINT UQ_PARENT UNIQUE (CODE))",
         "CREATE TABLE WIDE (C1 NUMBER(10) NOT NULL, C2 VARCHAR2(20), C3 DATE, C4 NUMBER(12,2), "
         "C5 CHAR(1), C6 NVARCHAR2(30), C7 NUMBER, C8 VARCHAR2(200) DEFAULT 'x', C9 NUMBER(6) "
         "CHECK (C9 > 0), C10 VARCHAR2(5), C11 NUMBER(3) NOT NULL, C12 CLOB, PARENT_ID NUMBER(10), "
         "CONSTRAINT PK_WIDE PRIMARY KEY (C11, C1, C10), CONSTRAINT FK_WIDE FOREIGN KEY (PARENT_ID) "
         "REFERENCES PARENT (ID) ON DELETE CASCADE)",
         "CREATE TABLE IDS (ID NUMBER GENERATED ALWAYS AS IDENTITY, NAME VARCHAR2(10))",
         "CREATE INDEX WIDE_X ON WIDE (C10 DESC, C2, C4)",
         "CREATE SEQUENCE SEQ_A START WITH 5 INCREMENT BY 3 MAXVALUE 99999999999999999999999",
         "CREATE VIEW V_WIDE AS SELECT C1, C2 FROM WIDE",
         "CREATE OR REPLACE PROCEDURE P_ONE AS BEGIN NULL; END;",
         "CREATE SYNONYM S_WIDE FOR WIDE",
         "COMMENT ON TABLE WIDE IS 'twelve columns'",
         "COMMENT ON COLUMN WIDE.C2 IS 'the second'"});
  }

  // The statement with each {VIEW} or {VIEW ALIAS} read as the view, or as the whole view in a
  // subquery of that name.
  static std::string reading(std::string sql, bool whole) {
    size_t p;
    while ((p = sql.find('{')) != std::string::npos) {
      const size_t e = sql.find('}', p);
      const std::string item = sql.substr(p + 1, e - p - 1);
      const size_t space = item.find(' ');
      const std::string view = item.substr(0, space);
      const std::string alias = space == std::string::npos ? view : item.substr(space + 1);
      sql.replace(p, e - p + 1, whole ? "(SELECT * FROM " + view + ") " + alias : item);
    }
    return sql;
  }
};

struct Shape {
  std::vector<engine::ColumnInfo> columns;
  Rows rows;
};

Shape shapeOf(engine::Session& s, const std::string& sql) {
  Shape out;
  auto c = s.query(sql);
  out.columns = c->columns();
  engine::Row r;
  while (c->next(r)) out.rows.push_back(texts(r));
  return out;
}

void expectSameShape(const Shape& a, const Shape& b, const std::string& sql) {
  ASSERT_EQ(a.columns.size(), b.columns.size()) << sql;
  for (size_t i = 0; i < a.columns.size(); ++i) {
    const engine::ColumnInfo &x = a.columns[i], &y = b.columns[i];
    EXPECT_EQ(x.name, y.name) << sql;
    EXPECT_EQ(x.type, y.type) << sql << " column " << x.name;
    EXPECT_EQ(x.oracleType, y.oracleType) << sql << " column " << x.name;
    EXPECT_EQ(x.length, y.length) << sql << " column " << x.name;
    EXPECT_EQ(x.precision, y.precision) << sql << " column " << x.name;
    EXPECT_EQ(x.scale, y.scale) << sql << " column " << x.name;
  }
  EXPECT_EQ(a.rows, b.rows) << sql;
}

TEST_F(DictionaryTest, StatementsReadTheSameRowsAsFromTheWholeView) {
  const char* const statements[] = {
      // the object browser's lists
      "Select * from {User_Tables} Order By TABLESPACE_NAME,TABLE_NAME",
      "Select SEQUENCE_NAME,TO_CHAR(MIN_VALUE) as MIN_VALUE,TO_CHAR(MAX_VALUE) as MAX_VALUE,"
      "INCREMENT_BY,CYCLE_FLAG,ORDER_FLAG,CACHE_SIZE,LAST_NUMBER from {user_sequences} Order By SEQUENCE_NAME",
      "Select OBJECT_NAME as PROCEDURE_NAME, CREATED,TIMESTAMP,STATUS,GENERATED  from {User_Objects} "
      "Where OBJECT_TYPE = 'PROCEDURE' order by Object_NAME",
      "Select * from {User_Views} Order By VIEW_NAME",
      "Select * From {User_Indexes} Order By INDEX_NAME,TABLE_NAME ",
      "Select * from {user_constraints} Order By TABLE_NAME,CONSTRAINT_NAME,CONSTRAINT_TYPE",
      // the column listing, and the statements of the script of all tables
      "SELECT tab.column_id column_id, tab.COLUMN_NAME Column_name, tab.DATA_TYPE Data_type, "
      "NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length, lower(tab.DATA_SCALE) Data_Scale, tab.NULLABLE "
      "nullable FROM {all_tab_columns tab}, {all_tables all_tabs} WHERE tab.table_name = "
      "all_tabs.table_name AND tab.TABLE_NAME = 'WIDE' AND tab.OWNER = 'DEMO' AND all_tabs.OWNER = 'DEMO'",
      "SELECT tab.TABLE_NAME Table_name, tab.column_id column_id, tab.COLUMN_NAME Column_name, "
      "tab.DATA_TYPE Data_type, NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length, lower(tab.DATA_SCALE) "
      "Data_Scale, tab.NULLABLE nullable, tab.DATA_PRECISION Data_Precision, tab.CHAR_LENGTH "
      "Char_Length FROM {all_tab_columns tab}, {all_tables all_tabs} WHERE tab.table_name = "
      "all_tabs.table_name AND tab.OWNER = 'DEMO' AND all_tabs.OWNER = 'DEMO' Order By "
      "tab.TABLE_NAME,tab.column_id",
      "SELECT TABLE_NAME,CONSTRAINT_NAME,INDEX_NAME FROM {user_constraints} WHERE CONSTRAINT_TYPE = 'P' "
      "Order By TABLE_NAME",
      "SELECT INDEX_NAME,COLUMN_NAME FROM {USER_IND_COLUMNS} Order By INDEX_NAME,COLUMN_POSITION",
      "SELECT user_constraints.TABLE_NAME,user_constraints.INDEX_NAME,COLUMN_NAME,"
      "user_constraints.R_CONSTRAINT_NAME,user_constraints.CONSTRAINT_NAME FROM {user_constraints} "
      "INNER JOIN {USER_CONS_COLUMNS} ON user_constraints.CONSTRAINT_NAME = "
      "USER_CONS_COLUMNS.CONSTRAINT_NAME WHERE CONSTRAINT_TYPE = 'R' Order By "
      "user_constraints.TABLE_NAME,user_constraints.CONSTRAINT_NAME,USER_CONS_COLUMNS.POSITION",
      "SELECT CONSTRAINT_NAME,TABLE_NAME,COLUMN_NAME FROM {USER_CONS_COLUMNS} Where CONSTRAINT_NAME IN "
      "(SELECT R_CONSTRAINT_NAME FROM {user_constraints} WHERE CONSTRAINT_TYPE = 'R') Order By "
      "CONSTRAINT_NAME,POSITION",
      // no column read, one view twice, a view in a subquery, grouping, outer references
      "select count(*) from {user_tables}",
      "select count(*) from {user_tab_columns} where table_name = 'WIDE'",
      "select a.constraint_name, b.table_name from {user_constraints a}, {user_constraints b} "
      "where a.r_constraint_name = b.constraint_name",
      "select * from (select column_name, column_id from {user_tab_columns} where table_name = 'WIDE') "
      "order by column_id desc",
      "select table_name, count(*), max(column_id) from {user_tab_columns} group by table_name "
      "order by 1",
      "select table_name from {user_tables t} where exists (select 1 from {user_indexes i} where "
      "i.table_name = t.table_name and i.uniqueness = 'NONUNIQUE')",
      "select index_name, column_name, column_position, descend from {user_ind_columns} order by "
      "index_name, column_position",
      "select column_name, column_id, data_default, identity_column, default_on_null from "
      "{user_tab_columns} order by table_name, column_id",
      "select table_name, comments from {user_tab_comments} order by 1",
      "select synonym_name, table_name from {user_synonyms}",
      "select username, user_id from {all_users} order by user_id",
      "select constraint_name, position from {user_cons_columns} order by position, constraint_name",
      "select column_id from {user_tab_columns} where table_name = 'WIDE' union all select 1.5 from "
      "dual order by 1",
      // constant columns: kept apart from SQLite's rows where nothing can change them
      "select distinct status, pct_free, degree, cluster_name from {user_tables}",
      "select status, count(*), min(table_name) from {user_tables} group by status",
      "select table_name, status from {user_tables} where status in (select status from {user_tables}) "
      "order by status, table_name",
      "select t.table_name, t.status, t.pct_free from dual left join {user_tables t} on t.table_name = "
      "'NONE'",
      "select t.table_name, t.status from dual d, {user_tables t} where t.table_name(+) = 'NONE'",
      "select i.index_name, i.status, i.degree, c.constraint_name, c.deferrable from {user_indexes i} "
      "right join {user_constraints c} on c.index_name = i.index_name order by 4",
      "select status, table_name from {user_tables} order by status, table_name fetch first 2 rows only",
      "select table_name, status, level from {user_tables} start with table_name = 'IDS' connect by "
      "prior table_name = 'X'",
      // constant columns left out of SQLite's rows: first, last, alone, ordered by, in a set
      "select pct_free, table_name, degree from {user_tables} order by 3, 2",
      "select degree, status, table_name from {user_tables} order by degree, table_name desc",
      "select degree from {user_tables} order by 1",
      "select degree d, pct_free p from {user_tables}",
      "select pct_free, table_name from {user_tables} union select ini_trans, index_name from "
      "{user_indexes} order by 2",
      "select table_name, degree, 'x' from {user_tables} where table_name = 'WIDE'",
      // keys that every row holds the same value in order nothing: the rows come in the order
      // of the others, with a FETCH FIRST, and from ALL_TABLES, where SYS's DUAL is SYSTEM's
      "select tablespace_name, table_name, status from {user_tables} order by tablespace_name desc, "
      "status, table_name desc",
      "select table_name, owner, tablespace_name from {all_tables} where owner in ('SYS', 'DEMO') "
      "order by tablespace_name, owner, table_name",
      "select constraint_name, owner from {user_constraints} order by owner, constraint_name fetch "
      "first 3 rows only",
      "select owner, table_name from {user_constraints c} order by 1, 2 desc",
  };
  for (const char* statement : statements) {
    const std::string sql = reading(statement, false);
    SCOPED_TRACE(sql);
    expectSameShape(shapeOf(s(), sql), shapeOf(s(), reading(statement, true)), sql);
  }
}

// COLUMN_ID, POSITION and their like hold SQLite integers: ordered as numbers (10 after 9), the
// NULL positions of NOT NULL constraints last, as with any number expression over them.
TEST_F(DictionaryTest, WholeNumberColumnsSortAsNumbers) {
  Rows ids;
  for (int i = 1; i <= 13; ++i) ids.push_back({std::to_string(i)});
  EXPECT_EQ(rows("select column_id from user_tab_columns where table_name = 'WIDE' order by column_id"), ids);
  EXPECT_EQ(rows("select column_id from user_tab_columns where table_name = 'WIDE' order by column_id + 0"),
            ids);
  EXPECT_EQ(rows("select c.column_id from user_tab_columns c where c.table_name = 'WIDE' order by "
                 "c.column_name, c.column_id")
                .size(),
            13u);
  const Rows positions = rows("select constraint_name, position from user_cons_columns where table_name "
                              "= 'WIDE' order by position, constraint_name");
  ASSERT_EQ(positions.size(), 7u);  // the key's three columns, the foreign key, three checks
  EXPECT_EQ(positions[0], (std::vector<std::string>{"FK_WIDE", "1"}));
  EXPECT_EQ(positions[1], (std::vector<std::string>{"PK_WIDE", "1"}));
  EXPECT_EQ(positions[2], (std::vector<std::string>{"PK_WIDE", "2"}));
  EXPECT_EQ(positions[3], (std::vector<std::string>{"PK_WIDE", "3"}));
  EXPECT_EQ(positions[4][1], "<null>");
  EXPECT_EQ(rows("select column_name from user_cons_columns where constraint_name = 'PK_WIDE' "
                 "order by position desc"),
            (Rows{{"C10"}, {"C1"}, {"C11"}}));
  // a whole-number column among other numbers of a union is sorted by value again
  EXPECT_EQ(rows("select column_id from user_tab_columns where table_name = 'IDS' union all "
                 "select 1.5 from dual union all select 12345678901234567890.5 from dual order by 1"),
            (Rows{{"1"}, {"1.5"}, {"2"}, {"12345678901234567890.5"}}));
}

// Constant columns of the dictionary read through a user's view, a table made from them, and
// PL/SQL hold their values as the view gives them.
TEST_F(DictionaryTest, ConstantColumnsElsewhere) {
  run({"create view v_tabs as select table_name, status, pct_free, degree from user_tables",
       "create table copy_t as select table_name, status, pct_free, degree, cluster_name from user_tables "
       "where table_name = 'IDS'",
       "create table notes (n varchar2(20))",
       "begin for r in (select status, degree from user_tables where table_name = 'WIDE') loop "
       "insert into notes values (r.status || '/' || r.degree); end loop; end;"});
  EXPECT_EQ(rows("select * from v_tabs where table_name = 'IDS'"),
            (Rows{{"IDS", "VALID", "10", "         1"}}));
  EXPECT_EQ(rows("select * from copy_t"), (Rows{{"IDS", "VALID", "10", "         1", "<null>"}}));
  EXPECT_EQ(rows("select n from notes"), (Rows{{"VALID/         1"}}));
  EXPECT_EQ(rows("select t.table_name, t.status, t.pct_free from dual left join user_tables t on "
                 "t.table_name = 'NONE'"),
            (Rows{{"<null>", "<null>", "<null>"}}));
  EXPECT_EQ(rows("select status, pct_free, initial_extent from user_tables where table_name = 'PARENT'"),
            (Rows{{"VALID", "10", "65536"}}));
  // a USER_ view's owner is the user; ALL_TABLES gives each owner's own
  EXPECT_EQ(rows("select tablespace_name, table_name from user_tables order by tablespace_name, table_name "
                 "desc fetch first 2 rows only"),
            (Rows{{"USERS", "WIDE"}, {"USERS", "PARENT"}}));
  EXPECT_EQ(rows("select owner, tablespace_name from all_tables where table_name in ('DUAL', 'IDS') order by 1"),
            (Rows{{"DEMO", "USERS"}, {"SYS", "SYSTEM"}}));
  EXPECT_EQ(rows("select distinct owner from user_constraints"), (Rows{{"DEMO"}}));
}

// A dictionary query sent again reads what is there now: after the session's own DDL (a table
// that takes the view's name among them), after another session's, and with the session's
// date format of the moment.
TEST_F(DictionaryTest, AQuerySentAgainSeesWhatChanged) {
  const std::string list = "Select TABLE_NAME from User_Tables Order By TABLE_NAME";
  const Rows before = rows(list);
  EXPECT_EQ(rows(list), before);
  run({"CREATE TABLE ANOTHER (X NUMBER)"});
  Rows after = rows(list);
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after[0], (std::vector<std::string>{"ANOTHER"}));

  auto other = engine::Session::connect(path_, "DEMO", "DEMO");
  other->execute("DROP TABLE ANOTHER");
  EXPECT_EQ(rows(list), before);
  other->execute("CREATE SEQUENCE SEQ_B");
  const std::string sequences = "select sequence_name from user_sequences where sequence_name like 'SEQ%' order by 1";
  EXPECT_EQ(rows(sequences), (Rows{{"SEQ_A"}, {"SEQ_B"}}));
  other->execute("DROP SEQUENCE SEQ_B");
  EXPECT_EQ(rows(sequences), (Rows{{"SEQ_A"}}));

  const std::string views = "select count(*) from user_views";
  EXPECT_EQ(rows(views), (Rows{{"1"}}));
  run({"CREATE TABLE USER_VIEWS (X NUMBER)"});
  EXPECT_EQ(rows(views), (Rows{{"0"}}));
  run({"DROP TABLE USER_VIEWS"});
  EXPECT_EQ(rows(views), (Rows{{"1"}}));
  other->execute("CREATE TABLE USER_VIEWS (X NUMBER)");
  EXPECT_EQ(rows(views), (Rows{{"0"}}));
  other->execute("DROP TABLE USER_VIEWS");
  EXPECT_EQ(rows(views), (Rows{{"1"}}));

  const std::string day = "select to_char(to_date('2027-01-03', 'YYYY-MM-DD')) from dual";
  const Rows dflt = rows(day);
  run({"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'"});
  EXPECT_EQ(rows(day), (Rows{{"2027/01/03"}}));
  run({"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'"});
  EXPECT_EQ(rows(day), (Rows{{"03.01.2027"}}));
  EXPECT_NE(dflt, rows(day));
}

TEST_F(DictionaryTest, QueriesThatDifferOnlyInTheirLiteralsEachGiveTheirOwnAnswer) {
  // The column listing of one table after another, then statements whose literals differ in
  // ways that change the answer's columns, or are no plain names: each answer is the one a new
  // session gives the same text.
  const auto listing = [](const std::string& table, const std::string& owner) {
    return "SELECT tab.column_id column_id, tab.COLUMN_NAME Column_name, tab.DATA_TYPE Data_type, "
           "NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length, lower(tab.DATA_SCALE) Data_Scale, "
           "tab.NULLABLE nullable FROM all_tab_columns tab, all_tables all_tabs WHERE "
           "tab.table_name = all_tabs.table_name AND tab.TABLE_NAME = '" + table +
           "' AND tab.OWNER = '" + owner + "' AND all_tabs.OWNER = '" + owner + "'";
  };
  const auto names = [](const std::string& a, const std::string& b) {
    return "select table_name from user_tables where table_name in ('" + a + "', '" + b + "') order by 1";
  };
  std::vector<std::string> statements;
  for (const char* t : {"WIDE", "PARENT", "IDS", "NOSUCH", "WIDE", "wide", "", "Wide", "PARENT'||'"})
    statements.push_back(listing(t, "DEMO"));
  statements.push_back(listing("WIDE", "SYSTEM"));
  statements.push_back(listing("DEMO", "DEMO"));
  for (auto [a, b] : {std::pair{"WIDE", "PARENT"}, {"IDS", "IDS"}, {"IDS", "WIDE"}, {"1", "WIDE"}})
    statements.push_back(names(a, b));
  // the literal is the column's value and gives its length; a number's text compares as a number
  for (const char* v : {"ABC", "ABCDEFG", "X", "ABC"})
    statements.push_back(std::string("select '") + v + "' tag, table_name from user_tables where table_name = 'PARENT'");
  for (const char* v : {"A10", "A9", "10", "9"})
    statements.push_back(std::string("select count(*) from dual where '") + v + "' < 'A2'");
  for (const auto& sql : statements) {
    auto fresh = engine::Session::connect(path_, "DEMO", "DEMO");
    expectSameShape(shapeOf(*s_, sql), shapeOf(*fresh, sql), sql);
  }
  EXPECT_EQ(rows(listing("WIDE", "DEMO")).size(), 13u);
  EXPECT_EQ(rows(listing("PARENT", "DEMO")).size(), 2u);

  // A table made since, by this session or another, is listed.
  EXPECT_TRUE(rows(listing("MADE_HERE", "DEMO")).empty());
  run({"CREATE TABLE MADE_HERE (A NUMBER, B DATE)"});
  EXPECT_EQ(rows(listing("MADE_HERE", "DEMO")).size(), 2u);
  EXPECT_TRUE(rows(listing("MADE_THERE", "DEMO")).empty());
  auto other = engine::Session::connect(path_, "DEMO", "DEMO");
  other->execute("CREATE TABLE MADE_THERE (A NUMBER)");
  EXPECT_EQ(rows(listing("MADE_THERE", "DEMO")).size(), 1u);
  other->execute("DROP TABLE MADE_HERE");
  EXPECT_TRUE(rows(listing("MADE_HERE", "DEMO")).empty());
}

}  // namespace
}  // namespace enginetest
