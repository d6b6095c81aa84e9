// Tables, their columns in the dictionary, and the statements the tool sends about them.
#include "engine_fixture.h"

using namespace enginetest;

namespace {
const char* kColumnListing =
    "SELECT  tab.column_id                            column_id  ,tab.COLUMN_NAME                   "
    "      Column_name  ,tab.DATA_TYPE                           Data_type  "
    ",NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length  ,lower(tab.DATA_SCALE)                   "
    "Data_Scale  ,tab.NULLABLE                            nullable  FROM     all_tab_columns tab  "
    ",all_tables      all_tabs  WHERE   tab.table_name = all_tabs.table_name  AND tab.TABLE_NAME = ";

std::string columnListing(const std::string& table, const std::string& owner) {
  return std::string(kColumnListing) + "'" + table + "' AND tab.OWNER  = '" + owner +
         "' AND all_tabs.OWNER = '" + owner + "'";
}
}  // namespace

TEST_F(EngineTest, EveryColumnTypeOfTheCreateTableDialog) {
  // the statements the dialog builds: FLOAT gets a size and a scale, which Oracle refuses, and
  // LONG and LONG RAW cannot share a table
  EXPECT_EQ(err("Create table  T1( A FLOAT(10,0) NULL  ,Constraint PK_T1 Primary Key ( A))"),
            "ORA-00907: missing right parenthesis");
  EXPECT_EQ(err("Create table  T1( A LONG NULL ,B LONG RAW NULL  ,Constraint PK_T1 Primary Key ( ))"),
            "ORA-00904: : invalid identifier");
  EXPECT_EQ(err("Create table  T1( A LONG NULL ,B LONG RAW NULL  ,Constraint PK_T1 Primary Key ( C))"),
            "ORA-01754: a table may contain only one column of type LONG");
  run({"Create table  ALLTYPES( A CHAR(5) NULL ,B VARCHAR2(40) NOT NULL ,C NCHAR(3) NULL ,"
       "D NVARCHAR2(10) NULL ,E NUMBER(10,2) NOT NULL ,F DATE NULL ,G LONG NULL ,"
       "J ROWID NULL ,K BLOB NULL ,L CLOB NULL ,M NCLOB NULL ,N BFILE NULL ,"
       "O UROWID NULL ,P FLOAT NULL  ,Constraint PK_ALLTYPES Primary Key ( B,E))"});
  EXPECT_EQ(rows("select count(*) from user_tab_columns where table_name = 'ALLTYPES'"), (Rows{{"14"}}));
  EXPECT_EQ(err("Create table  T1( H RAW NULL  ,Constraint PK_T1 Primary Key ( H))"),
            "ORA-00906: missing left parenthesis");
}

TEST_F(EngineTest, ColumnTypesInTheDictionary) {
  run({"create table t (a char(5), b varchar2(40) not null, c nchar(3), d nvarchar2(10), "
       "e number(10,2), f date, g long, h raw(16), i blob, j clob, k nclob, l bfile, m urowid, "
       "n float, o float(10), p integer, q number, r timestamp, s timestamp(3), t rowid, "
       "u varchar(7), v number(38), w char)", "create table t2 (x long raw)"});
  EXPECT_EQ(
      rows("select column_name, data_type, data_length, data_precision, data_scale, nullable, "
           "column_id, char_length, char_used, character_set_name from user_tab_columns "
           "where table_name = 'T' order by column_id"),
      (Rows{{"A", "CHAR", "5", "<null>", "<null>", "Y", "1", "5", "B", "CHAR_CS"},
            {"B", "VARCHAR2", "40", "<null>", "<null>", "N", "2", "40", "B", "CHAR_CS"},
            {"C", "NCHAR", "6", "<null>", "<null>", "Y", "3", "3", "C", "NCHAR_CS"},
            {"D", "NVARCHAR2", "20", "<null>", "<null>", "Y", "4", "10", "C", "NCHAR_CS"},
            {"E", "NUMBER", "22", "10", "2", "Y", "5", "0", "<null>", "<null>"},
            {"F", "DATE", "7", "<null>", "<null>", "Y", "6", "0", "<null>", "<null>"},
            {"G", "LONG", "0", "<null>", "<null>", "Y", "7", "0", "<null>", "CHAR_CS"},
            {"H", "RAW", "16", "<null>", "<null>", "Y", "8", "0", "<null>", "<null>"},
            {"I", "BLOB", "4000", "<null>", "<null>", "Y", "9", "0", "<null>", "<null>"},
            {"J", "CLOB", "4000", "<null>", "<null>", "Y", "10", "0", "<null>", "CHAR_CS"},
            {"K", "NCLOB", "4000", "<null>", "<null>", "Y", "11", "0", "<null>", "NCHAR_CS"},
            {"L", "BFILE", "530", "<null>", "<null>", "Y", "12", "0", "<null>", "<null>"},
            {"M", "UROWID", "4000", "<null>", "<null>", "Y", "13", "0", "<null>", "<null>"},
            {"N", "FLOAT", "22", "126", "<null>", "Y", "14", "0", "<null>", "<null>"},
            {"O", "FLOAT", "22", "10", "<null>", "Y", "15", "0", "<null>", "<null>"},
            {"P", "NUMBER", "22", "<null>", "0", "Y", "16", "0", "<null>", "<null>"},
            {"Q", "NUMBER", "22", "<null>", "<null>", "Y", "17", "0", "<null>", "<null>"},
            {"R", "TIMESTAMP(6)", "11", "<null>", "6", "Y", "18", "0", "<null>", "<null>"},
            {"S", "TIMESTAMP(3)", "11", "<null>", "3", "Y", "19", "0", "<null>", "<null>"},
            {"T", "ROWID", "10", "<null>", "<null>", "Y", "20", "0", "<null>", "<null>"},
            {"U", "VARCHAR2", "7", "<null>", "<null>", "Y", "21", "7", "B", "CHAR_CS"},
            {"V", "NUMBER", "22", "38", "0", "Y", "22", "0", "<null>", "<null>"},
            {"W", "CHAR", "1", "<null>", "<null>", "Y", "23", "1", "B", "CHAR_CS"}}));
  EXPECT_EQ(rows("select data_type, data_length from user_tab_columns where table_name = 'T2'"),
            (Rows{{"LONG RAW", "0"}}));
}

TEST_F(EngineTest, CreateTableErrors) {
  run({"create table t (a number)"});
  auto before = catalog();
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"create table t (b number)", "ORA-00955: name is already used by an existing object"},
      {"create table u (a number, a varchar2(2))", "ORA-00957: duplicate column name"},
      {"create table u (a varchar2)", "ORA-00906: missing left parenthesis"},
      {"create table u (a varchar2(4001))", "ORA-00910: specified length too long for its datatype"},
      {"create table u (a char(2001))", "ORA-00910: specified length too long for its datatype"},
      {"create table u (a number(39))", "ORA-01727: numeric precision specifier is out of range (1 to 38)"},
      {"create table u (a varchar2(0))", "ORA-01723: zero-length columns are not allowed"},
      {"create table u (a numbr)", "ORA-00902: invalid datatype"},
      {"create table u (a long, b long)", "ORA-01754: a table may contain only one column of type LONG"},
      {"create table u (a number primary key, b number primary key)", "ORA-02260: table can have only one primary key"},
      {"create table u (a number, constraint c1 primary key (z))", "ORA-00904: \"Z\": invalid identifier"},
      {"create table u (a number, constraint c1 primary key ( ))", "ORA-00904: : invalid identifier"},
      {"create table u (a number references nothere)", "ORA-00942: table or view does not exist"},
      {"create table u (a number references t)", "ORA-02268: referenced table does not have a primary key"},
      {"create table u (a number references t(a))", "ORA-02270: no matching unique or primary key for this column-list"},
      {"create table u (a number, constraint x check (a > 0), constraint x unique (a))", "ORA-02264: name already used by an existing constraint"},
      {"create table select (a number)", "ORA-00903: invalid table name"},
      {"create table u (select number)", "ORA-00904: : invalid identifier"},
      {"create table u (a number,)", "ORA-00904: : invalid identifier"},
      {"create table u (a float(10,0))", "ORA-00907: missing right parenthesis"},
      {"Create table  ORDERS( ID NUMBER(10,0) NOT NULL  ,Constraint PK_ORDERS Primary Key ( ))", "ORA-00904: : invalid identifier"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.sql), c.error) << c.sql;
  EXPECT_EQ(catalog(), before);
}

TEST_F(EngineTest, DropTable) {
  run({"create table parent (id number primary key)",
       "create table child (id number, pid number references parent)"});
  auto before = catalog();
  EXPECT_EQ(err("Drop Table parent"), "ORA-02449: unique/primary keys in table referenced by foreign keys");
  EXPECT_EQ(catalog(), before);
  EXPECT_EQ(err("Drop Table nothere"), "ORA-00942: table or view does not exist");
  run({"drop table parent cascade constraints purge"});
  EXPECT_EQ(rows("select table_name from user_tables"), (Rows{{"CHILD"}}));
  EXPECT_EQ(rows("select count(*) from user_constraints"), (Rows{{"0"}}));
  EXPECT_EQ(rows("select count(*) from user_indexes"), (Rows{{"0"}}));
  run({"insert into child values (1, 99)", "Drop Table child"});
  EXPECT_EQ(rows("select count(*) from user_objects"), (Rows{{"0"}}));
}

// The worked example of the table script: ORDER_LINE with its primary and foreign key.
class OrderLineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"CREATE TABLE ORDERS (ORDER_ID NUMBER(10) NOT NULL, CONSTRAINT PK_ORDERS PRIMARY KEY (ORDER_ID))",
         "CREATE TABLE ORDER_LINE (ORDER_ID NUMBER(10) NOT NULL, LINE_NO NUMBER(4) NOT NULL, "
         "NOTE VARCHAR2(40), CONSTRAINT PK_ORDER_LINE PRIMARY KEY (ORDER_ID, LINE_NO), "
         "CONSTRAINT FK_LINE_ORDER FOREIGN KEY (ORDER_ID) REFERENCES ORDERS (ORDER_ID))"});
  }
};

TEST_F(OrderLineTest, ColumnListingStatement) {
  std::string sql = columnListing("ORDER_LINE", "DEMO");
  EXPECT_EQ(columnNames(s(), sql), (std::vector<std::string>{"COLUMN_ID", "COLUMN_NAME", "DATA_TYPE",
                                                             "LENGTH", "DATA_SCALE", "NULLABLE"}));
  EXPECT_EQ(rows(sql), (Rows{{"1", "ORDER_ID", "NUMBER", "10", "0", "N"},
                             {"2", "LINE_NO", "NUMBER", "4", "0", "N"},
                             {"3", "NOTE", "VARCHAR2", "40", "<null>", "Y"}}));
  auto c = s().query(sql);
  EXPECT_EQ(c->columns()[4].type, engine::FieldType::Text);  // lower() of a number is text
  EXPECT_EQ(c->columns()[3].type, engine::FieldType::Number);
  EXPECT_EQ(rows(columnListing("ORDER_LINE", "OTHER")), Rows{});
  EXPECT_EQ(rows(columnListing("DUAL", "SYS")), (Rows{{"1", "DUMMY", "VARCHAR2", "1", "<null>", "Y"}}));
}

TEST_F(OrderLineTest, KeyQueriesOfTheScriptAndTheColumnsViewer) {
  EXPECT_EQ(rows("SELECT user_constraints.INDEX_NAME,COLUMN_NAME,CONSTRAINT_NAME FROM  user_constraints "
                 "INNER JOIN USER_IND_COLUMNS  ON user_constraints.INDEX_NAME = USER_IND_COLUMNS.INDEX_NAME  "
                 "WHERE CONSTRAINT_TYPE = 'P' AND user_constraints.TABLE_NAME = 'ORDER_LINE'"),
            (Rows{{"PK_ORDER_LINE", "ORDER_ID", "PK_ORDER_LINE"}, {"PK_ORDER_LINE", "LINE_NO", "PK_ORDER_LINE"}}));
  EXPECT_EQ(rows("SELECT user_constraints.INDEX_NAME,COLUMN_NAME,user_constraints.R_CONSTRAINT_NAME,"
                 "user_constraints.CONSTRAINT_NAME FROM  user_constraints INNER JOIN USER_CONS_COLUMNS  "
                 "ON user_constraints.CONSTRAINT_NAME = USER_CONS_COLUMNS.CONSTRAINT_NAME  WHERE "
                 "CONSTRAINT_TYPE = 'R' AND user_constraints.TABLE_NAME = 'ORDER_LINE'"),
            (Rows{{"<null>", "ORDER_ID", "PK_ORDERS", "FK_LINE_ORDER"}}));
  auto lookup = rows("SELECT * FROM USER_CONS_COLUMNS Where  CONSTRAINT_NAME = 'PK_ORDERS'");
  EXPECT_EQ(lookup, (Rows{{"DEMO", "PK_ORDERS", "ORDERS", "ORDER_ID", "1"}}));
  EXPECT_EQ(rows("SELECT COLUMN_NAME FROM  user_constraints INNER JOIN USER_IND_COLUMNS  ON "
                 "user_constraints.INDEX_NAME = USER_IND_COLUMNS.INDEX_NAME  WHERE CONSTRAINT_TYPE = 'U' "
                 "AND user_constraints.TABLE_NAME = 'ORDER_LINE'"),
            Rows{});
  EXPECT_EQ(rows("Select TABLE_NAME from User_Tables Order BY TABLE_NAME"), (Rows{{"ORDERS"}, {"ORDER_LINE"}}));
}

TEST_F(OrderLineTest, DictionaryRowsOfTheConstraints) {
  auto cons = rows("select constraint_name, constraint_type, table_name, search_condition, r_owner, "
                   "r_constraint_name, delete_rule, status, deferrable, deferred, validated, generated, "
                   "index_owner, index_name from user_constraints order by table_name, constraint_type, constraint_name");
  ASSERT_EQ(cons.size(), 6u);
  EXPECT_EQ(cons[0][1], "C");
  EXPECT_EQ(cons[0][3], "\"ORDER_ID\" IS NOT NULL");
  EXPECT_EQ(cons[0][11], "GENERATED NAME");
  EXPECT_EQ(cons[0][0].substr(0, 5), "SYS_C");
  EXPECT_EQ(cons[1], (std::vector<std::string>{"PK_ORDERS", "P", "ORDERS", "<null>", "<null>", "<null>", "<null>",
                                               "ENABLED", "NOT DEFERRABLE", "IMMEDIATE", "VALIDATED", "USER NAME",
                                               "DEMO", "PK_ORDERS"}));
  EXPECT_EQ(cons[4], (std::vector<std::string>{"PK_ORDER_LINE", "P", "ORDER_LINE", "<null>", "<null>", "<null>",
                                               "<null>", "ENABLED", "NOT DEFERRABLE", "IMMEDIATE", "VALIDATED",
                                               "USER NAME", "DEMO", "PK_ORDER_LINE"}));
  EXPECT_EQ(cons[5], (std::vector<std::string>{"FK_LINE_ORDER", "R", "ORDER_LINE", "<null>", "DEMO", "PK_ORDERS",
                                               "NO ACTION", "ENABLED", "NOT DEFERRABLE", "IMMEDIATE", "VALIDATED",
                                               "USER NAME", "<null>", "<null>"}));
  EXPECT_EQ(rows("SELECT * FROM USER_CONS_COLUMNS Where TABLE_NAME ='ORDER_LINE' Order By POSITION").size(), 5u);
  auto byTable = rows("SELECT CONSTRAINT_NAME, POSITION FROM USER_CONS_COLUMNS Where TABLE_NAME ='ORDER_LINE' Order By POSITION");
  EXPECT_EQ(byTable.back()[1], "<null>");  // NOT NULL rows (no position) sort last
  EXPECT_EQ(rows("select index_name, index_type, table_owner, table_name, table_type, uniqueness, "
                 "tablespace_name, status, degree, generated from user_indexes order by index_name"),
            (Rows{{"PK_ORDERS", "NORMAL", "DEMO", "ORDERS", "TABLE", "UNIQUE", "USERS", "VALID", "1", "N"},
                  {"PK_ORDER_LINE", "NORMAL", "DEMO", "ORDER_LINE", "TABLE", "UNIQUE", "USERS", "VALID", "1", "N"}}));
}

TEST_F(EngineTest, ListStatementsOfTheObjectBrowser) {
  run({"create table b (x number)", "create table a (x number)"});
  auto cols = columnNames(s(), "Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME");
  ASSERT_EQ(cols.size(), 83u);
  EXPECT_EQ(cols[0], "TABLE_NAME");
  EXPECT_EQ(cols[82], "LOGICAL_REPLICATION");
  auto r = rows("Select * from User_Tables Order By TABLESPACE_NAME,TABLE_NAME");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0][0], "A");
  EXPECT_EQ(r[0][5], "10");
  EXPECT_EQ(r[0][28], "    N");
  EXPECT_EQ(columnNames(s(), "Select * from User_Views Order By VIEW_NAME").size(), 22u);
  EXPECT_EQ(columnNames(s(), "Select * From User_Indexes Order By INDEX_NAME,TABLE_NAME ").size(), 60u);
  EXPECT_EQ(columnNames(s(), "Select * from user_constraints Order By TABLE_NAME,CONSTRAINT_NAME,CONSTRAINT_TYPE").size(), 22u);
  EXPECT_EQ(columnNames(s(), "Select OBJECT_NAME as PROCEDURE_NAME, CREATED,TIMESTAMP,STATUS,GENERATED  from "
                             "User_Objects Where OBJECT_TYPE = 'PROCEDURE' order by Object_NAME"),
            (std::vector<std::string>{"PROCEDURE_NAME", "CREATED", "TIMESTAMP", "STATUS", "GENERATED"}));
  EXPECT_EQ(rows("select table_name from all_tables order by owner, table_name"), (Rows{{"A"}, {"B"}, {"DUAL"}}));
  EXPECT_EQ(rows("select owner, table_name from all_tables where owner = 'SYS'"), (Rows{{"SYS", "DUAL"}}));
}

TEST_F(EngineTest, ResultColumnInformation) {
  run({"create table t (id number(10,2) not null, name varchar2(40), wide nvarchar2(5), d date, "
       "c clob, b blob, r raw(4), rid rowid)"});
  auto c = s().query("select id, name, wide, d, c, b, r, rid, t.name as alias, 1 + 1 from t");
  const auto& cols = c->columns();
  ASSERT_EQ(cols.size(), 10u);
  EXPECT_EQ(cols[0].type, engine::FieldType::Number);
  EXPECT_EQ(cols[0].precision, 10);
  EXPECT_EQ(cols[0].scale, 2);
  EXPECT_FALSE(cols[0].nullable);
  EXPECT_EQ(cols[0].baseTable, "T");
  EXPECT_EQ(cols[0].baseColumn, "ID");
  EXPECT_EQ(cols[1].type, engine::FieldType::Text);
  EXPECT_EQ(cols[1].length, 40);
  EXPECT_EQ(cols[1].oracleType, "VARCHAR2");
  EXPECT_EQ(cols[2].type, engine::FieldType::WideText);
  EXPECT_EQ(cols[2].length, 5);
  EXPECT_EQ(cols[3].type, engine::FieldType::Date);
  EXPECT_EQ(cols[4].type, engine::FieldType::LargeText);
  EXPECT_EQ(cols[5].type, engine::FieldType::LargeBinary);
  EXPECT_EQ(cols[6].type, engine::FieldType::Binary);
  EXPECT_EQ(cols[7].type, engine::FieldType::RowId);
  EXPECT_EQ(cols[8].name, "ALIAS");
  EXPECT_EQ(cols[8].baseColumn, "NAME");
  EXPECT_EQ(cols[9].name, "1+1");
  EXPECT_EQ(cols[9].baseTable, "");
}

TEST_F(EngineTest, AlterTableAddAndRename) {
  run({"create table t (a number)", "insert into t values (1)"});
  EXPECT_EQ(err("alter table t add (b number not null)"),
            "ORA-01758: table must be empty to add mandatory (NOT NULL) column");
  EXPECT_EQ(err("alter table t add (a number)"), "ORA-01430: column being added already exists in table");
  run({"alter table t add (b varchar2(10) default 'x', c date)", "alter table t add d number(3)"});
  EXPECT_EQ(rows("select * from t"), (Rows{{"1", "x", "<null>", "<null>"}}));
  EXPECT_EQ(rows("select column_name, data_default from user_tab_columns where table_name = 'T' order by column_id"),
            (Rows{{"A", "<null>"}, {"B", "'x'"}, {"C", "<null>"}, {"D", "<null>"}}));
  run({"rename t to t2"});
  EXPECT_EQ(rows("select a from t2"), (Rows{{"1"}}));
  EXPECT_EQ(err("select a from t"), "ORA-00942: table or view does not exist");
  EXPECT_EQ(err("rename nothere to x"), "ORA-04043: object NOTHERE does not exist");
  run({"create table t3 (a number)"});
  EXPECT_EQ(err("rename t3 to t2"), "ORA-00955: name is already used by an existing object");
}

TEST_F(EngineTest, CreateTableAsSelect) {
  run({"create table src (id number(5) not null, name varchar2(10), made date)",
       "insert into src values (1, 'a', date '2024-05-01')", "insert into src values (2, null, null)",
       "create table copy as select id, name, made, id * 2 as twice from src where id > 0"});
  EXPECT_EQ(rows("select * from copy order by id"),
            (Rows{{"1", "a", "2024-05-01 00:00:00", "2"}, {"2", "<null>", "<null>", "4"}}));
  EXPECT_EQ(rows("select column_name, data_type, data_length, data_precision, nullable from user_tab_columns "
                 "where table_name = 'COPY' order by column_id"),
            (Rows{{"ID", "NUMBER", "22", "5", "N"},
                  {"NAME", "VARCHAR2", "10", "<null>", "Y"},
                  {"MADE", "DATE", "7", "<null>", "Y"},
                  {"TWICE", "NUMBER", "22", "<null>", "Y"}}));
  EXPECT_EQ(rows("select constraint_type, search_condition from user_constraints where table_name = 'COPY'"),
            (Rows{{"C", "\"ID\" IS NOT NULL"}}));
  EXPECT_EQ(err("create table bad as select id + 1 from src"), "ORA-00998: must name this expression with a column alias");
}

TEST_F(EngineTest, AlterTableModifyAndDropColumn) {
  run({"create table t (a number(5), b varchar2(10), c number, d varchar2(3))", "insert into t values (1, 'abcdef', null, 'x')",
       "create index t_bd on t (b, d)", "alter table t add constraint t_a_pk primary key (a)"});
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"alter table t modify (b varchar2(3))", "ORA-01441: cannot decrease column length because some value is too big"},
      {"alter table t modify (b number)", "ORA-01439: column to be modified must be empty to change datatype"},
      {"alter table t modify (a number(3))", "ORA-01440: column to be modified must be empty to decrease precision or scale"},
      {"alter table t modify (b null)", "ORA-01451: column to be modified to NULL cannot be modified to NULL"},
      {"alter table t modify (zz number)", "ORA-00904: \"ZZ\": invalid identifier"},
      {"alter table t drop (a, b, c, d)", "ORA-12983: cannot drop all columns in a table"},
      {"alter table t drop column nope", "ORA-00904: \"NOPE\": invalid identifier"},
      {"alter table t drop column b", "ORA-12991: column is referenced in a multi-column constraint"},
  };
  // the multi-column index is no constraint: only a two-column key would hold the column back
  run({"alter table t add constraint t_bd_uk unique (b, d)"});
  for (const auto& c : cases) EXPECT_EQ(err(c.sql), c.error) << c.sql;
  run({"alter table t modify (b varchar2(20) not null, c varchar2(5) default 'z')"});
  EXPECT_EQ(rows("select column_name, data_type, data_length, nullable, data_default from user_tab_columns "
                 "where table_name = 'T' order by column_id"),
            (Rows{{"A", "NUMBER", "22", "N", "<null>"},
                  {"B", "VARCHAR2", "20", "N", "<null>"},
                  {"C", "VARCHAR2", "5", "Y", "'z'"},
                  {"D", "VARCHAR2", "3", "Y", "<null>"}}));
  EXPECT_EQ(err("update t set b = null"), "ORA-01407: cannot update (\"DEMO\".\"T\".\"B\") to NULL");
  run({"insert into t (a, b) values (2, 'q')", "alter table t modify (b null)"});
  EXPECT_EQ(rows("select c from t where a = 2"), (Rows{{"z"}}));
  run({"alter table t drop column c", "alter table t drop (b) cascade constraints"});
  EXPECT_EQ(rows("select column_name, column_id from user_tab_columns where table_name = 'T' order by column_id"),
            (Rows{{"A", "1"}, {"D", "2"}}));
  EXPECT_EQ(rows("select index_name from user_indexes order by 1"), (Rows{{"T_A_PK"}}));
  EXPECT_EQ(rows("select * from t order by a"), (Rows{{"1", "x"}, {"2", "<null>"}}));
  run({"alter table t add (e date)", "insert into t values (3, 'y', date '2024-01-02')"});
  EXPECT_EQ(rows("select a, d, e from t where a = 3"), (Rows{{"3", "y", "2024-01-02 00:00:00"}}));
  EXPECT_EQ(err("insert into t values (3, 'y', null)"), "ORA-00001: unique constraint (DEMO.T_A_PK) violated");
}

TEST_F(EngineTest, ConstraintColumnsComeInKeyOrder) {
  run({"create table t (a number, b number, constraint t_pk primary key (b, a))"});
  EXPECT_EQ(rows("SELECT COLUMN_NAME, POSITION FROM USER_CONS_COLUMNS Where  CONSTRAINT_NAME = 'T_PK'"),
            (Rows{{"B", "1"}, {"A", "2"}}));
}
