// The DDL that schema scripts carry: comments, tables made from queries, renamed columns,
// identity columns, descending index keys, index-organized tables and storage clauses, length
// semantics, keys over existing indexes, constraint states and synonyms. Statements in, exact
// results or Oracle's exact errors out.
#include "engine_fixture.h"

using namespace enginetest;

namespace {

// A statement and what it gives: "OK" or the exact error.
struct Step {
  const char* sql;
  const char* result;
};

class ScriptDdlTest : public EngineTest {
 protected:
  void steps(std::initializer_list<Step> list) {
    for (const Step& st : list) EXPECT_EQ(err(st.sql), st.result) << st.sql;
  }
};

TEST_F(ScriptDdlTest, CommentsOnTablesAndColumns) {
  run({"create table orders (id number, note varchar2(10), gone number)",
       "create view order_ids as select id from orders"});
  steps({
      {"COMMENT ON TABLE orders IS 'Orders of the shop'", "OK"},
      {"comment on column orders.note is 'It''s free text'", "OK"},
      {"comment on column demo.orders.id is 'Key'", "OK"},
      {"comment on column orders.gone is 'dropped below'", "OK"},
      {"comment on table order_ids is 'Only the ids'", "OK"},
      {"comment on table nosuch is 'x'", "ORA-00942: table or view does not exist"},
      {"comment on table system.orders is 'x'", "ORA-00942: table or view does not exist"},
      {"comment on column orders.zz is 'x'", "ORA-00904: \"ZZ\": invalid identifier"},
      {"comment on table orders is 5", "ORA-01780: string literal required"},
      {"comment on table orders 'x'", "ORA-00905: missing keyword"},
      {"comment on index orders is 'x'", "ORA-00905: missing keyword"},
      {"alter table orders drop column gone", "OK"},
      {"alter table orders rename column id to order_id", "OK"},
  });
  EXPECT_EQ(rows("select table_name, table_type, comments from user_tab_comments order by table_name"),
            (Rows{{"ORDERS", "TABLE", "Orders of the shop"}, {"ORDER_IDS", "VIEW", "Only the ids"}}));
  EXPECT_EQ(rows("select table_name, column_name, comments from user_col_comments order by table_name, column_name"),
            (Rows{{"ORDERS", "NOTE", "It's free text"},
                  {"ORDERS", "ORDER_ID", "Key"},
                  {"ORDER_IDS", "ID", "<null>"}}));
  EXPECT_EQ(rows("select owner, table_name, comments from all_tab_comments where table_name = 'ORDERS'"),
            (Rows{{"DEMO", "ORDERS", "Orders of the shop"}}));
  // an empty comment removes it; a dropped table takes its comments with it
  run({"comment on table orders is ''", "drop view order_ids"});
  EXPECT_EQ(rows("select table_name, comments from user_tab_comments"), (Rows{{"ORDERS", "<null>"}}));
  run({"drop table orders"});
  EXPECT_EQ(rows("select count(*) from user_col_comments"), (Rows{{"0"}}));
}

TEST_F(ScriptDdlTest, CreateTableAsSelectTakesTheQuerysColumnsAndRows) {
  run({"create table src (id number(6) primary key, name varchar2(20) constraint nn_name not null, "
       "price number(8,2), born date, note char(3))",
       "insert into src values (1, 'one', 1.5, date '2020-01-02', 'a')",
       "insert into src values (2, 'two', null, null, null)"});
  steps({
      {"create table cp as select * from src", "OK"},
      {"create table calc as select id, price * 2 as twice, upper(name) up from src where id = 2", "OK"},
      {"create table empty_cp as select id, name from src where 1 = 0", "OK"},
      {"create table bad as select id, price * 2 from src", "ORA-00998: must name this expression with a column alias"},
      {"create table cp as select * from src", "ORA-00955: name is already used by an existing object"},
      {"create table dup as select id, id from src", "ORA-00957: duplicate column name"},
      {"create table nosrc as select * from nosuch", "ORA-00942: table or view does not exist"},
  });
  EXPECT_EQ(rows("select column_name, data_type, data_length, data_precision, data_scale, nullable "
                 "from user_tab_columns where table_name = 'CP' order by column_id"),
            (Rows{{"ID", "NUMBER", "22", "6", "0", "N"},
                  {"NAME", "VARCHAR2", "20", "<null>", "<null>", "N"},
                  {"PRICE", "NUMBER", "22", "8", "2", "Y"},
                  {"BORN", "DATE", "7", "<null>", "<null>", "Y"},
                  {"NOTE", "CHAR", "3", "<null>", "<null>", "Y"}}));
  // NOT NULL is carried as constraints of the new table's own; keys are not
  EXPECT_EQ(rows("select constraint_type, search_condition from user_constraints where table_name = 'CP' "
                 "order by search_condition"),
            (Rows{{"C", "\"ID\" IS NOT NULL"}, {"C", "\"NAME\" IS NOT NULL"}}));
  EXPECT_EQ(rows("select id, name, price, to_char(born, 'YYYY-MM-DD'), note from cp order by id"),
            (Rows{{"1", "one", "1.5", "2020-01-02", "a  "}, {"2", "two", "<null>", "<null>", "<null>"}}));
  EXPECT_EQ(rows("select column_name, data_type, nullable from user_tab_columns where table_name = 'CALC' "
                 "order by column_id"),
            (Rows{{"ID", "NUMBER", "N"}, {"TWICE", "NUMBER", "Y"}, {"UP", "VARCHAR2", "Y"}}));
  EXPECT_EQ(rows("select * from calc"), (Rows{{"2", "<null>", "TWO"}}));
  EXPECT_EQ(rows("select count(*) from empty_cp"), (Rows{{"0"}}));
  EXPECT_EQ(rows("select count(*) from user_tables where table_name in ('BAD', 'DUP', 'NOSRC')"), (Rows{{"0"}}));
}

TEST_F(ScriptDdlTest, RenamedColumnsAndTables) {
  run({"create table r (a number constraint r_a not null, b number)", "insert into r values (1, 2)",
       "create view rv as select a from r"});
  steps({
      {"alter table r rename column a to id", "OK"},
      {"alter table r rename column nosuch to x", "ORA-00904: \"NOSUCH\": invalid identifier"},
      {"alter table r rename column b to id", "ORA-00957: duplicate column name"},
      {"alter table r rename a to b", "ORA-00905: missing keyword"},
      {"insert into r (id, b) values (null, 3)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"R\".\"ID\")"},
      {"alter table r rename to r2", "OK"},
      {"select * from r", "ORA-00942: table or view does not exist"},
  });
  EXPECT_EQ(rows("select column_name from user_tab_columns where table_name = 'R2' order by column_id"),
            (Rows{{"ID"}, {"B"}}));
  EXPECT_EQ(rows("select search_condition from user_constraints where constraint_name = 'R_A'"),
            (Rows{{"\"ID\" IS NOT NULL"}}));
  EXPECT_EQ(rows("select id, b from r2"), (Rows{{"1", "2"}}));
  // the view over the old names no longer compiles
  EXPECT_EQ(rows("select status from user_objects where object_name = 'RV'"), (Rows{{"INVALID"}}));
}

TEST_F(ScriptDdlTest, IdentityColumns) {
  steps({
      {"create table it (id number generated always as identity, name varchar2(10))", "OK"},
      {"insert into it (name) values ('a')", "OK"},
      {"insert into it (name) select 'b' from dual", "OK"},
      {"insert into it (id, name) values (5, 'x')", "ORA-32795: cannot insert into a generated always identity column"},
      {"insert into it values (7, 'x')", "ORA-32795: cannot insert into a generated always identity column"},
      {"insert into it (id, name) select 9, 'y' from dual", "ORA-32795: cannot insert into a generated always identity column"},
      {"update it set id = 3", "ORA-32796: cannot update a generated always identity column"},
      {"update it set name = 'c' where id = 2", "OK"},
      {"create table bd (id number(5) generated by default as identity (start with 100 increment by 10), v number)", "OK"},
      {"insert into bd (v) values (1)", "OK"},
      {"insert into bd values (5, 2)", "OK"},
      {"insert into bd (v) values (3)", "OK"},
      {"insert into bd (id, v) values (null, 4)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"BD\".\"ID\")"},
      {"create table bn (id number generated by default on null as identity, v number)", "OK"},
      {"insert into bn values (null, 1)", "OK"},
      {"insert into bn (v) values (2)", "OK"},
      {"insert into bn values (50, 3)", "OK"},
      {"create table bad (id varchar2(10) generated always as identity)", "ORA-30675: identity column must be a numeric type"},
      {"create table bad (a number generated always as identity, b number generated as identity)",
       "ORA-30669: table can have only one identity column"},
  });
  EXPECT_EQ(rows("select id, name from it order by id"), (Rows{{"1", "a"}, {"2", "c"}}));
  EXPECT_EQ(rows("select id, v from bd order by v"), (Rows{{"100", "1"}, {"5", "2"}, {"110", "3"}}));
  EXPECT_EQ(rows("select id, v from bn order by v"), (Rows{{"1", "1"}, {"2", "2"}, {"50", "3"}}));
  EXPECT_EQ(rows("select table_name, column_name, identity_column, default_on_null, nullable from user_tab_columns "
                 "where column_name = 'ID' order by table_name"),
            (Rows{{"BD", "ID", "YES", "NO", "N"}, {"BN", "ID", "YES", "YES", "N"}, {"IT", "ID", "YES", "NO", "N"}}));
  EXPECT_EQ(rows("select table_name, has_identity from user_tables order by table_name"),
            (Rows{{"BD", "YES"}, {"BN", "YES"}, {"IT", "YES"}}));
  // the sequence ISEQ$$_<object id of the table>, the column's default drawing from it
  // (DATA_DEFAULT is a LONG: read, not compared in SQL)
  EXPECT_EQ(rows("select i.table_name, i.generation_type, "
                 "case when i.sequence_name = 'ISEQ$$_' || o.object_id then 'ok' end "
                 "from user_tab_identity_cols i join user_objects o on o.object_name = i.table_name "
                 "order by i.table_name"),
            (Rows{{"BD", "BY DEFAULT", "ok"}, {"BN", "BY DEFAULT", "ok"}, {"IT", "ALWAYS", "ok"}}));
  Rows ids = rows("select object_id from user_objects where object_name = 'IT'");
  EXPECT_EQ(rows("select data_default from user_tab_columns where table_name = 'IT' and column_name = 'ID'"),
            (Rows{{"\"DEMO\".\"ISEQ$$_" + ids.at(0).at(0) + "\".nextval"}}));
  EXPECT_EQ(rows("select identity_options from user_tab_identity_cols where table_name = 'BD'"),
            (Rows{{"START WITH: 100, INCREMENT BY: 10, MAX_VALUE: 9999999999999999999999999999, MIN_VALUE: 1, "
                   "CYCLE_FLAG: N, CACHE_SIZE: 20, ORDER_FLAG: N, SCALE_FLAG: N, EXTEND_FLAG: N, "
                   "SESSION_FLAG: N, KEEP_VALUE: N"}}));
  std::string seq = rows("select sequence_name from user_tab_identity_cols where table_name = 'IT'").at(0).at(0);
  EXPECT_EQ(err("drop sequence \"" + seq + "\""), "ORA-32794: cannot drop a system-generated sequence");
  EXPECT_EQ(err("alter sequence \"" + seq + "\" increment by 2"), "ORA-32793: cannot alter a system-generated sequence");
  // an identity column added to a table with rows numbers them; the sequences go with the table
  run({"create table later (v number)", "insert into later values (10)", "insert into later values (20)",
       "alter table later add (id number generated by default as identity)"});
  EXPECT_EQ(rows("select v, id from later order by v"), (Rows{{"10", "1"}, {"20", "2"}}));
  run({"drop table it", "drop table bd", "alter table bn drop column id"});
  EXPECT_EQ(rows("select table_name from user_tab_identity_cols"), (Rows{{"LATER"}}));
  EXPECT_EQ(rows("select count(*) from user_sequences"), (Rows{{"1"}}));
}

TEST_F(ScriptDdlTest, DescendingIndexKeysAsOracleShowsThem) {
  run({"create table dx (a number, b number, c number)", "create index dx_i on dx (a, b desc)",
       "create unique index dx_u on dx (c desc)", "create index dx_n on dx (c, a)"});
  EXPECT_EQ(rows("select index_name, index_type, uniqueness from user_indexes order by index_name"),
            (Rows{{"DX_I", "FUNCTION-BASED NORMAL", "NONUNIQUE"},
                  {"DX_N", "NORMAL", "NONUNIQUE"},
                  {"DX_U", "FUNCTION-BASED NORMAL", "UNIQUE"}}));
  EXPECT_EQ(rows("select index_name, column_name, column_position, descend from user_ind_columns "
                 "order by index_name, column_position"),
            (Rows{{"DX_I", "A", "1", "ASC"},
                  {"DX_I", "SYS_NC00004$", "2", "DESC"},
                  {"DX_N", "C", "1", "ASC"},
                  {"DX_N", "A", "2", "ASC"},
                  {"DX_U", "SYS_NC00005$", "1", "DESC"}}));
  EXPECT_EQ(rows("select index_name, table_name, column_expression, column_position from user_ind_expressions "
                 "order by index_name"),
            (Rows{{"DX_I", "DX", "\"B\"", "2"}, {"DX_U", "DX", "\"C\"", "1"}}));
  // the key still orders and refuses duplicates
  run({"insert into dx values (1, 1, 1)"});
  EXPECT_EQ(err("insert into dx values (2, 2, 1)"), "ORA-00001: unique constraint (DEMO.DX_U) violated");
}

TEST_F(ScriptDdlTest, IndexOrganizedTablesAndStorageClauses) {
  steps({
      {"create table iot (id number constraint iot_pk primary key, v varchar2(10)) organization index "
       "tablespace users pctfree 10 pctthreshold 50 including v overflow nologging",
       "OK"},
      {"create table heap (a number) organization heap pctfree 10 pctused 40 initrans 2 maxtrans 255 "
       "storage (initial 64k next 1m minextents 1 maxextents unlimited) tablespace users logging nocompress "
       "nocache monitoring segment creation immediate",
       "OK"},
      {"create table noiot (a number) organization index", "ORA-25175: no PRIMARY KEY constraint found"},
      {"create table badorg (a number) organization external", "ORA-00922: missing or invalid option"},
      {"insert into iot values (1, 'a')", "OK"},
      {"insert into iot values (1, 'b')", "ORA-00001: unique constraint (DEMO.IOT_PK) violated"},
  });
  EXPECT_EQ(rows("select table_name, iot_type, logging from user_tables order by table_name"),
            (Rows{{"HEAP", "<null>", "YES"}, {"IOT", "IOT", "NO"}}));
  EXPECT_EQ(rows("select index_name, index_type from user_indexes"), (Rows{{"IOT_PK", "IOT - TOP"}}));
}

TEST_F(ScriptDdlTest, CharAndByteLengthSemantics) {
  run({"create table cs (a varchar2(10 char), b varchar2(10 byte), c varchar2(10), d char(3 char), "
       "e nvarchar2(10))"});
  EXPECT_EQ(rows("select column_name, data_length, char_length, char_used from user_tab_columns "
                 "where table_name = 'CS' order by column_id"),
            (Rows{{"A", "10", "10", "C"},
                  {"B", "10", "10", "B"},
                  {"C", "10", "10", "B"},
                  {"D", "3", "3", "C"},
                  {"E", "20", "10", "C"}}));
  steps({
      {"insert into cs (a, b) values ('abcdefghij', 'abcdefghij')", "OK"},
      {"insert into cs (a) values ('abcdefghijk')",
       "ORA-12899: value too large for column \"DEMO\".\"CS\".\"A\" (actual: 11, maximum: 10)"},
      {"insert into cs (d) values ('abcd')",
       "ORA-12899: value too large for column \"DEMO\".\"CS\".\"D\" (actual: 4, maximum: 3)"},
  });
}

TEST_F(ScriptDdlTest, KeysReuseAnExistingIndexOverTheirColumns) {
  run({"create table ki (a number, b number, c number)", "create unique index ki_a on ki (a)",
       "create index ki_b on ki (b)", "alter table ki add constraint ki_pk primary key (a)",
       "alter table ki add constraint ki_uk unique (b)", "alter table ki add constraint ki_c unique (c)"});
  EXPECT_EQ(rows("select constraint_name, index_name from user_constraints order by constraint_name"),
            (Rows{{"KI_C", "KI_C"}, {"KI_PK", "KI_A"}, {"KI_UK", "KI_B"}}));
  EXPECT_EQ(rows("select index_name, uniqueness from user_indexes order by index_name"),
            (Rows{{"KI_A", "UNIQUE"}, {"KI_B", "NONUNIQUE"}, {"KI_C", "UNIQUE"}}));
  steps({
      {"insert into ki values (1, 1, 1)", "OK"},
      {"insert into ki values (2, 1, 2)", "ORA-00001: unique constraint (DEMO.KI_UK) violated"},
      {"drop index ki_a", "ORA-02429: cannot drop index used for enforcement of unique/primary key"},
      {"alter table ki drop constraint ki_pk", "OK"},
      {"alter table ki drop constraint ki_uk", "OK"},
      {"alter table ki drop constraint ki_c", "OK"},
      {"insert into ki values (2, 1, 1)", "OK"},
  });
  // the indexes that were there before stay; the key's own went with it
  EXPECT_EQ(rows("select index_name from user_indexes order by index_name"), (Rows{{"KI_A"}, {"KI_B"}}));
}

TEST_F(ScriptDdlTest, EnabledAndDisabledConstraints) {
  run({"create table p (id number constraint p_pk primary key)", "insert into p values (1)",
       "create table c (id number, pid number constraint c_fk references p, "
       "q number constraint c_q check (q > 0), n varchar2(5) constraint c_n not null)",
       "create table d (a number constraint d_ck check (a > 0) disable)"});
  steps({
      {"insert into d values (-1)", "OK"},
      {"alter table c disable constraint c_q", "OK"},
      {"insert into c values (1, null, -5, 'x')", "OK"},
      {"alter table c enable constraint c_q", "ORA-02293: cannot validate (DEMO.C_Q) - check constraint violated"},
      {"alter table c enable novalidate constraint c_q", "OK"},
      {"insert into c values (2, null, -1, 'y')", "ORA-02290: check constraint (DEMO.C_Q) violated"},
  });
  EXPECT_EQ(rows("select constraint_name, status, validated from user_constraints "
                 "where constraint_name in ('C_Q', 'D_CK') order by 1"),
            (Rows{{"C_Q", "ENABLED", "NOT VALIDATED"}, {"D_CK", "DISABLED", "NOT VALIDATED"}}));
  steps({
      {"update c set q = 5", "OK"},
      {"alter table c enable validate constraint c_q", "OK"},
      {"alter table c disable constraint c_n", "OK"},
      {"insert into c values (3, null, 1, null)", "OK"},
      {"alter table c enable constraint c_n", "ORA-02296: cannot enable (DEMO.C_N) - null values found"},
      {"alter table c disable constraint c_fk", "OK"},
      {"insert into c values (4, 99, 1, 'z')", "OK"},
      {"alter table c enable constraint c_fk", "ORA-02298: cannot validate (DEMO.C_FK) - parent keys not found"},
      {"delete from c where pid = 99", "OK"},
      {"alter table c enable constraint c_fk", "OK"},
      {"alter table p disable constraint p_pk", "ORA-02297: cannot disable constraint (DEMO.P_PK) - dependencies exist"},
      {"alter table p disable primary key cascade", "OK"},
      {"insert into p values (1)", "OK"},
      {"alter table p enable primary key", "ORA-02437: cannot validate (DEMO.P_PK) - primary key violated"},
      {"alter table c enable constraint nosuch", "ORA-02430: cannot enable constraint (NOSUCH) - no such constraint"},
      {"alter table c disable constraint nosuch", "ORA-02431: cannot disable constraint (NOSUCH) - no such constraint"},
      {"alter table d disable primary key", "ORA-02433: cannot disable primary key - primary key not defined for table"},
      {"alter table c disable unique (q)", "ORA-02435: cannot disable unique(Q) - unique key not defined for table"},
      {"alter table c enable constraint", "ORA-00904: : invalid identifier"},
  });
  EXPECT_EQ(rows("select constraint_name, status, validated, index_name from user_constraints "
                 "where table_name in ('C', 'P') order by 1"),
            (Rows{{"C_FK", "DISABLED", "NOT VALIDATED", "<null>"},
                  {"C_N", "DISABLED", "NOT VALIDATED", "<null>"},
                  {"C_Q", "ENABLED", "VALIDATED", "<null>"},
                  {"P_PK", "DISABLED", "NOT VALIDATED", "<null>"}}));
  EXPECT_EQ(rows("select column_name, nullable from user_tab_columns where table_name in ('C', 'P') "
                 "and column_name in ('N', 'ID') order by table_name, column_name"),
            (Rows{{"ID", "Y"}, {"N", "Y"}, {"ID", "Y"}}));
  EXPECT_EQ(rows("select count(*) from user_indexes"), (Rows{{"0"}}));
  run({"delete from p where rowid in (select min(rowid) from p)", "alter table p enable constraint p_pk"});
  EXPECT_EQ(rows("select status, validated, index_name from user_constraints where constraint_name = 'P_PK'"),
            (Rows{{"ENABLED", "VALIDATED", "P_PK"}}));
  EXPECT_EQ(err("insert into p values (1)"), "ORA-00001: unique constraint (DEMO.P_PK) violated");
}

TEST_F(ScriptDdlTest, SynonymsForTheUsersOwnObjects) {
  run({"create table s_t (a number)", "insert into s_t values (1)", "create sequence s_seq"});
  steps({
      {"create synonym st for s_t", "OK"},
      {"create synonym sq for demo.s_seq", "OK"},
      {"insert into st values (2)", "OK"},
      {"update st set a = a * 10 where a = 2", "OK"},
      {"insert into st select sq.nextval from dual", "OK"},
      {"create view st_v as select a from st", "OK"},
      {"create synonym st for s_seq", "ORA-00955: name is already used by an existing object"},
      {"create synonym s_t for s_t", "ORA-01471: cannot create a synonym with same name as object"},
      {"create public synonym pst for s_t", "ORA-01031: insufficient privileges"},
      {"create synonym ghost for nosuch", "OK"},
      {"select * from ghost", "ORA-00980: synonym translation is no longer valid"},
      {"drop synonym nosuch", "ORA-01434: private synonym to be dropped does not exist"},
      {"drop table st", "ORA-00942: table or view does not exist"},
  });
  EXPECT_EQ(rows("select a from st order by a"), (Rows{{"1"}, {"1"}, {"20"}}));
  EXPECT_EQ(rows("select a from st_v order by a"), (Rows{{"1"}, {"1"}, {"20"}}));
  EXPECT_EQ(rows("select synonym_name, table_owner, table_name, db_link from user_synonyms order by 1"),
            (Rows{{"GHOST", "DEMO", "NOSUCH", "<null>"}, {"SQ", "DEMO", "S_SEQ", "<null>"}, {"ST", "DEMO", "S_T", "<null>"}}));
  EXPECT_EQ(rows("select object_type from user_objects where object_name = 'ST'"), (Rows{{"SYNONYM"}}));
  // replaced, it names another object; dropped, its name is free again
  run({"create table s_t2 (b varchar2(5))", "insert into s_t2 values ('x')", "create or replace synonym st for s_t2"});
  EXPECT_EQ(rows("select * from st"), (Rows{{"x"}}));
  run({"rename st to st2"});
  EXPECT_EQ(rows("select * from st2"), (Rows{{"x"}}));
  run({"drop synonym st2", "drop synonym ghost"});
  EXPECT_EQ(err("select * from st"), "ORA-00942: table or view does not exist");
  EXPECT_EQ(rows("select synonym_name from user_synonyms"), (Rows{{"SQ"}}));
}

TEST_F(ScriptDdlTest, AlterSessionSetsTheSessionsDateFormat) {
  run({"create table dt (d date)", "insert into dt values (date '2021-03-04')"});
  steps({
      {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'", "OK"},
      {"alter session set nls_language = american", "OK"},
      {"alter session set nls_date_language = 'ENGLISH' nls_territory = 'AMERICA' nls_numeric_characters = '.,'", "OK"},
      {"alter session set time_zone = '+01:00'", "OK"},
      {"alter session set current_schema = demo", "OK"},
      {"alter session set nls_date_format = 'DD-BOGUS'", "ORA-01821: date format not recognized"},
      {"alter session set nls_language = klingon",
       "ORA-12705: Cannot access NLS data files or invalid environment specified"},
      {"alter session set optimizer_goal = all_rows", "ORA-02248: invalid option for ALTER SESSION"},
      {"alter session set current_schema = system", "ORA-01031: insufficient privileges"},
      {"alter session set nls_date_format", "ORA-00922: missing or invalid option"},
      {"alter session nls_date_format = 'DD'", "ORA-00922: missing or invalid option"},
      {"insert into dt values (to_date('05.03.2021'))", "OK"},
      {"insert into dt values ('07.03.2021')", "OK"},
      {"update dt set d = '08.03.2021' where d = '07.03.2021'", "OK"},
      {"insert into dt select '09.03.2021' from dual", "OK"},
      {"insert into dt values ('2021-03-10')", "ORA-01843: not a valid month"},
  });
  EXPECT_EQ(rows("select to_char(d) from dt order by d"),
            (Rows{{"04.03.2021"}, {"05.03.2021"}, {"08.03.2021"}, {"09.03.2021"}}));
  EXPECT_EQ(rows("select to_char(d, 'YYYY-MM-DD') from dt where d = '05.03.2021'"), (Rows{{"2021-03-05"}}));
  EXPECT_EQ(err("select count(*) from dt where d = '2021-03-05'"), "ORA-01843: not a valid month");
  // the format is the session's own
  auto other = engine::Session::connect(path_, "DEMO", "DEMO");
  EXPECT_EQ(rowsOf(*other, "select to_char(d) from dt where d = date '2021-03-04'"), (Rows{{"2021-03-04 00:00:00"}}));
  // ALTER SESSION commits nothing
  s().setAutocommit(false);
  run({"insert into dt values (date '2021-03-06')", "alter session set nls_date_format = 'YYYY'"});
  s().rollback();
  EXPECT_EQ(rows("select to_char(d) from dt order by d"), (Rows{{"2021"}, {"2021"}, {"2021"}, {"2021"}}));
}

TEST_F(ScriptDdlTest, AFailedStatementChangesNothing) {
  run({"create table f (id number constraint f_pk primary key, q number constraint f_q check (q > 0) disable, "
       "n number generated always as identity)",
       "insert into f (id, q) values (1, -1)", "insert into f (id, q) values (2, 5)",
       "create table g (id number, fid number constraint g_fk references f)",
       "insert into g values (1, 1)", "comment on table f is 'keep'", "create synonym fs for f"});
  for (const char* sql : {
           "alter table f enable constraint f_q",
           "alter table f disable constraint f_pk",
           "alter table f add constraint f_q2 check (q > 0)",
           "create table f2 (a number generated always as identity, b varchar2(3) generated as identity)",
           "create table f3 (a number) organization index",
           "comment on column f.nosuch is 'x'",
           "create synonym fs for g",
           "create table f4 as select id, q * 2 from f",
       }) {
    Rows before = catalog();
    EXPECT_NE(err(sql), "OK") << sql;
    EXPECT_EQ(catalog(), before) << sql;
  }
}

}  // namespace
