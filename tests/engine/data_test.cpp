// Rows: DML with Oracle's constraint errors, ROWID write-back, byte-transparent text, cursors
// that stay open while the session writes, indexes, isolation between users.
#include <sqlite3.h>

#include <thread>

#include "engine_fixture.h"

using namespace enginetest;
using engine::Value;

TEST_F(EngineTest, ConstraintErrorsOnDml) {
  run({"create table parent (id number(3) primary key, code varchar2(3) unique)",
       "create table child (id number primary key, pid number constraint fk_parent references parent on delete cascade, "
       "qty number(5,2) check (qty > 0), name varchar2(5) not null, note nvarchar2(3))",
       "insert into parent values (1, 'A')", "insert into parent values (2, 'B')",
       "insert into child (id, pid, qty, name) values (10, 1, 1.5, 'x')"});
  std::string pk = rows("select constraint_name from user_constraints where table_name = 'PARENT' and constraint_type = 'P'")[0][0];
  std::string ck = rows("select constraint_name from user_constraints where table_name = 'CHILD' and constraint_type = 'C' "
                        "and search_condition like 'qty%'")[0][0];
  struct Case {
    std::string sql, error;
  } cases[] = {
      {"insert into parent values (1, 'C')", "ORA-00001: unique constraint (DEMO." + pk + ") violated"},
      {"insert into child (id, pid, qty, name) values (11, 9, 1, 'x')",
       "ORA-02291: integrity constraint (DEMO.FK_PARENT) violated - parent key not found"},
      {"insert into child (id, pid, qty, name) values (11, 1, -1, 'x')", "ORA-02290: check constraint (DEMO." + ck + ") violated"},
      {"insert into child (id, pid, qty) values (11, 1, 1)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"CHILD\".\"NAME\")"},
      {"insert into child (id, pid, qty, name) values (11, 1, 1, '')", "ORA-01400: cannot insert NULL into (\"DEMO\".\"CHILD\".\"NAME\")"},
      {"update child set name = null", "ORA-01407: cannot update (\"DEMO\".\"CHILD\".\"NAME\") to NULL"},
      {"insert into child (id, pid, qty, name) values (11, 1, 1, 'toolong')",
       "ORA-12899: value too large for column \"DEMO\".\"CHILD\".\"NAME\" (actual: 7, maximum: 5)"},
      {"insert into child (id, pid, qty, name) values ('x', 1, 1, 'a')", "ORA-01722: invalid number"},
      {"insert into child (id, pid, qty, name) values (11, 1, 1000, 'a')",
       "ORA-01438: value larger than specified precision allowed for this column"},
      {"insert into parent (id) values (1000)", "ORA-01438: value larger than specified precision allowed for this column"},
      {"update parent set id = 5 where id = 1", "ORA-02292: integrity constraint (DEMO.FK_PARENT) violated - child record found"},
      {"insert into child (id, name, nothere) values (1, 'a', 2)", "ORA-00904: \"NOTHERE\": invalid identifier"},
      {"insert into child (id, name) values (1)", "ORA-00947: not enough values"},
      {"insert into child (id) values (1, 2)", "ORA-00913: too many values"},
      {"insert into nothere values (1)", "ORA-00942: table or view does not exist"},
      {"insert into child (id, name, note) values (12, 'a', 'abcd')",
       "ORA-12899: value too large for column \"DEMO\".\"CHILD\".\"NOTE\" (actual: 4, maximum: 3)"},
      {"select 1/0 from dual", "ORA-01476: divisor is equal to zero"},
      {"select nosuchfunc(1) from dual", "ORA-00904: \"NOSUCHFUNC\": invalid identifier"},
      {"select id from parent, child", "ORA-00918: column ambiguously defined"},
      {"select x.id from parent", "ORA-00904: \"X\".\"ID\": invalid identifier"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.sql), c.error) << c.sql;
  EXPECT_EQ(rows("select * from child"), (Rows{{"10", "1", "1.5", "x", "<null>"}}));
  auto r = s().execute("update child set qty = 2.456 where id = 10");
  EXPECT_EQ(r.rowsAffected, 1);
  EXPECT_EQ(rows("select qty from child"), (Rows{{"2.46"}}));
  // ON DELETE CASCADE
  r = s().execute("delete from parent where id = 1");
  EXPECT_EQ(r.rowsAffected, 1);
  EXPECT_EQ(rows("select count(*) from child"), (Rows{{"0"}}));
}

TEST_F(EngineTest, AlterTableConstraints) {
  run({"create table t (a number, b number)", "insert into t values (1, 1)", "insert into t values (1, 2)",
       "create table u (x number, y number)", "insert into u values (7, 7)"});
  auto before = catalog();
  EXPECT_EQ(err("alter table t add constraint pk_t primary key (a)"), "ORA-02437: cannot validate (DEMO.PK_T) - primary key violated");
  EXPECT_EQ(err("alter table t add constraint ck_t check (b > 1)"), "ORA-02293: cannot validate (DEMO.CK_T) - check constraint violated");
  EXPECT_EQ(err("create unique index ix on t(a)"), "ORA-01452: cannot CREATE UNIQUE INDEX; duplicate keys found");
  EXPECT_EQ(catalog(), before);
  run({"alter table t add constraint pk_t primary key (a, b)"});
  EXPECT_EQ(err("alter table u add constraint fk_u foreign key (x) references t"),
            "ORA-02256: number of referencing columns must match referenced columns");
  EXPECT_EQ(err("alter table u add constraint fk_u foreign key (x, y) references t"),
            "ORA-02298: cannot validate (DEMO.FK_U) - parent keys not found");
  run({"update u set y = 2, x = 1", "alter table u add constraint fk_u foreign key (x, y) references t"});
  EXPECT_EQ(err("alter table u add constraint fk_u2 foreign key (x) references t(a)"),
            "ORA-02270: no matching unique or primary key for this column-list");
  EXPECT_EQ(err("delete from t where b = 2"), "ORA-02292: integrity constraint (DEMO.FK_U) violated - child record found");
  run({"delete from u", "alter table t add constraint uk_b unique (b)", "alter table u add constraint fk_u2 foreign key (x) references t(b)"});
  EXPECT_EQ(err("Alter Table t Drop Constraint nothere"), "ORA-02443: Cannot drop constraint  - nonexistent constraint");
  EXPECT_EQ(err("Alter Table t Drop Constraint uk_b"), "ORA-02273: this unique/primary key is referenced by some foreign keys");
  EXPECT_EQ(err("Drop Index uk_b"), "ORA-02429: cannot drop index used for enforcement of unique/primary key");
  run({"Alter Table u Drop Constraint fk_u2", "Alter Table t Drop Constraint uk_b"});
  EXPECT_EQ(rows("select index_name from user_indexes order by 1"), (Rows{{"PK_T"}}));
  EXPECT_EQ(rows("select constraint_name from user_constraints order by 1"), (Rows{{"FK_U"}, {"PK_T"}}));
  EXPECT_EQ(rows("select column_name, nullable from user_tab_columns where table_name = 'T' order by 1"),
            (Rows{{"A", "N"}, {"B", "N"}}));
}

TEST_F(EngineTest, Indexes) {
  run({"create table emp (id number primary key, last_name varchar2(20), first_name varchar2(20))"});
  run({"Create Unique Index IX_EMP_NAME ON EMP(LAST_NAME,FIRST_NAME) ", "Create Bitmap Index IX_B ON EMP(FIRST_NAME) ",
       "Create Index IX_U ON EMP(LAST_NAME) ", "Create Index IX_R ON EMP(FIRST_NAME,LAST_NAME) Reverse"});
  EXPECT_EQ(rows("select index_name, index_type, uniqueness, generated from user_indexes order by index_name"),
            (Rows{{"IX_B", "BITMAP", "NONUNIQUE", "N"},
                  {"IX_EMP_NAME", "NORMAL", "UNIQUE", "N"},
                  {"IX_R", "NORMAL/REV", "NONUNIQUE", "N"},
                  {"IX_U", "NORMAL", "NONUNIQUE", "N"},
                  {rows("select constraint_name from user_constraints")[0][0], "NORMAL", "UNIQUE", "Y"}}));
  EXPECT_EQ(rows("select index_name, table_name, column_name, column_position, column_length, char_length, descend "
                 "from user_ind_columns where index_name = 'IX_EMP_NAME' order by column_position"),
            (Rows{{"IX_EMP_NAME", "EMP", "LAST_NAME", "1", "20", "20", "ASC"},
                  {"IX_EMP_NAME", "EMP", "FIRST_NAME", "2", "20", "20", "ASC"}}));
  auto before = catalog();
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"Create Index IX_U ON EMP(FIRST_NAME) ", "ORA-00955: name is already used by an existing object"},
      {"Create Index IX_X ON EMP(LAST_NAME) ", "ORA-01408: such column list already indexed"},
      {"Create Index IX_X ON EMP(ID) ", "ORA-01408: such column list already indexed"},
      {"Create Index IX_X ON EMP(NOPE) ", "ORA-00904: \"NOPE\": invalid identifier"},
      {"Create Index IX_X ON NOTHERE(A) ", "ORA-00942: table or view does not exist"},
      {"Create Index IX_X ON EMP() ", "ORA-00936: missing expression"},
      {"Create Index  ON EMP(ID) ", "ORA-00953: missing or invalid index name"},
      {"Create Index IX_X ON (ID) ", "ORA-00903: invalid table name"},
      {"Drop Index nothere", "ORA-01418: specified index does not exist"},
      {"Alter Index nothere Rebuild", "ORA-01418: specified index does not exist"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.sql), c.error) << c.sql;
  EXPECT_EQ(catalog(), before);
  run({"Alter Index IX_U Rebuild", "Drop Index IX_U"});
  EXPECT_EQ(rows("select count(*) from user_indexes"), (Rows{{"4"}}));
  run({"insert into emp values (1, 'a', 'b')"});
  EXPECT_EQ(err("insert into emp values (2, 'a', 'b')"), "ORA-00001: unique constraint (DEMO.IX_EMP_NAME) violated");
}

TEST_F(EngineTest, RowidWriteBack) {
  run({"create table t (id number, name varchar2(10))", "insert into t values (1, 'a')", "insert into t values (2, 'b')"});
  auto c = s().query("Select * from t");
  engine::Row row;
  std::string rowid1, rowid2;
  ASSERT_TRUE(c->next(row, &rowid1));
  ASSERT_TRUE(c->next(row, &rowid2));
  EXPECT_EQ(rowid1.size(), 18u);
  EXPECT_NE(rowid1, rowid2);
  EXPECT_EQ(s().execute("update t set name = :1 where rowid = :2", {Value::text("z"), Value::text(rowid2)}).rowsAffected, 1);
  EXPECT_EQ(rowsOf(s(), "select id from t where rowid = :1", {Value::text(rowid1)}), (Rows{{"1"}}));
  EXPECT_EQ(rowsOf(s(), "select rowid from t where id = 2"), (Rows{{rowid2}}));
  EXPECT_EQ(rows("select name from t order by id"), (Rows{{"a"}, {"z"}}));
  auto ins = s().execute("insert into t values (3, 'c')");
  EXPECT_EQ(ins.rowsAffected, 1);
  EXPECT_EQ(s().execute("delete from t where rowid = :1", {Value::text(ins.lastRowId)}).rowsAffected, 1);
  EXPECT_EQ(err("select * from t where rowid = 'nonsense'"), "ORA-01410: invalid ROWID");
  // a join has no single-table ROWID
  auto j = s().query("select a.id from t a, t b where a.id = b.id");
  std::string none = "x";
  ASSERT_TRUE(j->next(row, &none));
  EXPECT_EQ(none, "");
}

// ROWIDs order by their rows' addresses (row 52's text, "...AA0", sorts before row 51's
// "...AAz"), also as the key that breaks ties of another one.
TEST_F(EngineTest, RowidsOrderByTheAddressOfTheirRows) {
  run({"create table t (id number, k varchar2(1))"});
  for (int i = 1; i <= 70; ++i)
    s().execute("insert into t values (:1, :2)",
                {Value::number(std::to_string(i)), i % 3 ? Value::text(i % 2 ? "a" : "b") : Value::null()});
  Rows inOrder, backwards, byKey, nullsFirst, nullsLast;
  for (int i = 1; i <= 70; ++i) inOrder.push_back({std::to_string(i)});
  backwards.assign(inOrder.rbegin(), inOrder.rend());
  for (const char* k : {"", "a", "b"})
    for (int i = 1; i <= 70; ++i)
      if ((*k == 0) == (i % 3 == 0) && (*k == 0 || (i % 2 ? 'a' : 'b') == *k)) nullsFirst.push_back({std::to_string(i)});
  nullsLast.assign(nullsFirst.begin() + 23, nullsFirst.end());
  nullsLast.insert(nullsLast.end(), nullsFirst.begin(), nullsFirst.begin() + 23);
  EXPECT_EQ(rows("select id from t order by rowid"), inOrder);
  EXPECT_EQ(rows("select id from t order by rowid desc"), backwards);
  EXPECT_EQ(rows("select id from t order by k nulls first, rowid"), nullsFirst);
  EXPECT_EQ(rows("Select * from t Order By \"K\" NULLS FIRST, ROWID").size(), 70u);
  EXPECT_EQ(rows("select id from t order by k, rowid"), nullsLast);
}

TEST_F(EngineTest, CharacterDataIsByteTransparent) {
  run({"create table t (v varchar2(300), n nvarchar2(10), c char(3))"});
  std::string all;  // every byte 0..255 as the character with that code, in UTF-8
  for (int b = 1; b < 256; ++b) {
    if (b < 0x80) all += static_cast<char>(b);
    else {
      all += static_cast<char>(0xC0 | (b >> 6));
      all += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  s().execute("insert into t (v) values (:1)", {Value::text(all)});
  EXPECT_EQ(rows("select v from t"), (Rows{{all}}));
  EXPECT_EQ(rows("select length(v) from t"), (Rows{{"255"}}));
  // UTF-8 bytes of Arabic text stored byte by byte: D8 B3 is two characters
  std::string bytes = "\xC3\x98\xC2\xB3";
  s().execute("update t set v = :1", {Value::text(bytes)});
  EXPECT_EQ(rows("select v, length(v) from t"), (Rows{{bytes, "2"}}));
  std::string arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // four characters above U+00FF
  EXPECT_EQ(errorOf(s(), "update t set v = '" + arabic + "'"), "ORA-12713: Character data loss in NCHAR/CHAR conversion");
  s().execute("update t set n = :1, c = 'a'", {Value::text(arabic)});
  EXPECT_EQ(rows("select n, length(n), c from t"), (Rows{{arabic, "4", "a  "}}));
  std::string eleven(11, 'x');
  EXPECT_EQ(errorOf(s(), "update t set n = '" + eleven + "'"),
            "ORA-12899: value too large for column \"DEMO\".\"T\".\"N\" (actual: 11, maximum: 10)");
  EXPECT_EQ(errorOf(s(), "update t set v = '" + std::string(301, 'y') + "'"),
            "ORA-12899: value too large for column \"DEMO\".\"T\".\"V\" (actual: 301, maximum: 300)");
}

TEST_F(EngineTest, CursorStaysOpenWhileTheSessionWrites) {
  run({"create table t (id number primary key, name varchar2(10))"});
  for (int i = 1; i <= 300; ++i) s().execute("insert into t values (" + std::to_string(i) + ", 'n')");
  auto c = s().query("select id, name from t order by id");
  engine::Row row;
  std::string rowid;
  ASSERT_TRUE(c->next(row, &rowid));
  // write while the cursor is open; the write commits and other sessions see it at once
  EXPECT_EQ(s().execute("update t set name = 'edited' where rowid = :1", {Value::text(rowid)}).rowsAffected, 1);
  s().execute("insert into t values (1000, 'new')");
  s().execute("create table other (a number)");
  auto second = engine::Session::connect(path_, "DEMO", "DEMO");
  EXPECT_EQ(rowsOf(*second, "select name from t where id = 1"), (Rows{{"edited"}}));
  EXPECT_EQ(rowsOf(*second, "select count(*) from t"), (Rows{{"301"}}));
  int n = 1;
  while (c->next(row)) ++n;
  EXPECT_EQ(n, 300);  // the cursor reads the rows as they were when it opened
  // a second session cannot take a lock the first holds: it fails instead of hanging
  EXPECT_EQ(rows("select count(*) from other"), (Rows{{"0"}}));
}

TEST_F(EngineTest, UsersSeeOnlyTheirOwnObjects) {
  sys_->execute("create user scott identified by tiger");
  auto scott = engine::Session::connect(path_, "SCOTT", "tiger");
  run({"create table secret (a number)", "insert into secret values (42)", "create sequence sq", "create view sv as select * from secret"});
  scott->execute("create table secret (b varchar2(5))");  // the same name in another schema
  EXPECT_EQ(rowsOf(*scott, "select table_name from user_tables"), (Rows{{"SECRET"}}));
  EXPECT_EQ(rowsOf(*scott, "select count(*) from secret"), (Rows{{"0"}}));
  EXPECT_EQ(rowsOf(*scott, "select column_name from all_tab_columns where table_name = 'SECRET'"), (Rows{{"B"}}));
  EXPECT_EQ(rowsOf(*scott, "select owner, table_name from all_tables order by 1"), (Rows{{"SCOTT", "SECRET"}, {"SYS", "DUAL"}}));
  EXPECT_EQ(errorOf(*scott, "select * from demo.secret"), "ORA-00942: table or view does not exist");
  EXPECT_EQ(errorOf(*scott, "delete from demo.secret"), "ORA-00942: table or view does not exist");
  EXPECT_EQ(errorOf(*scott, "drop table demo.secret"), "ORA-00942: table or view does not exist");
  EXPECT_EQ(errorOf(*scott, "select sq.nextval from dual"), "ORA-02289: sequence does not exist");
  EXPECT_EQ(errorOf(*scott, "select demo.sq.nextval from dual"), "ORA-02289: sequence does not exist");
  EXPECT_EQ(errorOf(*scott, "select * from sv"), "ORA-00942: table or view does not exist");
  EXPECT_EQ(rowsOf(*scott, "select count(*) from user_objects"), (Rows{{"1"}}));
  EXPECT_EQ(rowsOf(*scott, "select count(*) from user_sequences"), (Rows{{"0"}}));
  EXPECT_EQ(rows("select a from secret"), (Rows{{"42"}}));
  EXPECT_EQ(rows("select a from demo.secret"), (Rows{{"42"}}));
  EXPECT_EQ(rows("select dummy from sys.dual"), (Rows{{"X"}}));
}

TEST_F(EngineTest, QueriesOracleStyle) {
  run({"create table e (id number, dept varchar2(5), sal number(8,2), hired date)",
       "insert into e values (1, 'A', 100, '2024-01-15')", "insert into e values (2, 'A', null, '2024-02-01')",
       "insert into e values (3, 'B', 300.5, null)"});
  EXPECT_EQ(rows("select id from e order by sal"), (Rows{{"1"}, {"3"}, {"2"}}));  // NULLs last
  EXPECT_EQ(rows("select id from e order by sal desc"), (Rows{{"2"}, {"3"}, {"1"}}));
  EXPECT_EQ(rows("select dept, count(*), sum(sal) from e group by dept order by dept"),
            (Rows{{"A", "2", "100"}, {"B", "1", "300.5"}}));
  EXPECT_EQ(rows("select 'x' || null || 1 || 0.5 from dual"), (Rows{{"x1.5"}}));
  EXPECT_EQ(rows("select 1/4, 7/7, -70 from dual"), (Rows{{".25", "1", "-70"}}));
  EXPECT_EQ(rows("select nvl(sal, 0) from e order by id"), (Rows{{"100"}, {"0"}, {"300.5"}}));
  EXPECT_EQ(rows("select hired from e where id = 1"), (Rows{{"2024-01-15 00:00:00"}}));
  EXPECT_EQ(rows("select id from e where hired + 20 > date '2024-02-04' order by 1"), (Rows{{"2"}}));
  EXPECT_EQ(rows("select id from e where dept like 'a%'"), Rows{});  // LIKE is case-sensitive
  EXPECT_EQ(rows("select id from e where rownum <= 2 order by id"), (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(rows("select x.id from e x inner join e y on x.id = y.id where y.dept = 'B'"), (Rows{{"3"}}));
  EXPECT_EQ(rows("select id from e where id in (select id from e where sal > 200) or id = 1 order by id"),
            (Rows{{"1"}, {"3"}}));
  EXPECT_EQ(rows("select id from e minus select id from e where id > 1"), (Rows{{"1"}}));
  EXPECT_EQ(rows("select case when sal is null then 'none' else 'some' end s from e order by id"),
            (Rows{{"some"}, {"none"}, {"some"}}));
  EXPECT_EQ(rows("select d.dept, d.n from (select dept, count(*) n from e group by dept) d where d.n > 1"),
            (Rows{{"A", "2"}}));
  EXPECT_EQ(rows("select user from dual"), (Rows{{"DEMO"}}));
  EXPECT_EQ(rows("select id from e where id = '2'"), (Rows{{"2"}}));
}

TEST_F(EngineTest, PrimaryKeyColumnsTakeNoNull) {
  run({"create table t (id number primary key, b number)"});
  EXPECT_EQ(err("insert into t (b) values (1)"), "ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"ID\")");
  run({"insert into t values (1, 1)"});
  EXPECT_EQ(err("update t set id = null"), "ORA-01407: cannot update (\"DEMO\".\"T\".\"ID\") to NULL");
}

TEST_F(EngineTest, LockHeldByAnotherProcessGivesAnErrorNotAHang) {
  run({"create table t (a number)"});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(err("insert into t values (1)"),
            "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
  EXPECT_EQ(rows("select count(*) from t"), (Rows{{"0"}}));  // reading goes on meanwhile
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  run({"insert into t values (1)"});
  EXPECT_EQ(rows("select count(*) from t"), (Rows{{"1"}}));
}

TEST_F(EngineTest, CharComparesBlankPadded) {
  run({"create table t (c char(5), v varchar2(5))", "insert into t values ('ab', 'ab')"});
  EXPECT_EQ(rows("select c from t where c = 'ab'"), (Rows{{"ab   "}}));
  EXPECT_EQ(rows("select count(*) from t where v = 'ab '"), (Rows{{"0"}}));
}

TEST_F(EngineTest, OldStyleOuterJoin) {
  run({"create table d (id number, name varchar2(5))", "create table e (id number, dept number)",
       "insert into d values (1, 'A')", "insert into d values (2, 'B')", "insert into e values (10, 1)"});
  EXPECT_EQ(rows("select d.name, e.id from d, e where d.id = e.dept(+) order by d.id"),
            (Rows{{"A", "10"}, {"B", "<null>"}}));
  EXPECT_EQ(rows("select d.name from d, e where e.dept(+) = d.id and e.id(+) > 5 and d.id > 1"), (Rows{{"B"}}));
  EXPECT_EQ(err("select * from d, e where d.id(+) = e.dept(+)"),
            "ORA-01468: a predicate may reference only one outer-joined table");
}

TEST_F(EngineTest, GroupedQueriesSelectOnlyGroupedColumns) {
  run({"create table e (id number, dept varchar2(5), sal number)", "insert into e values (1, 'A', 10)"});
  EXPECT_EQ(err("select dept, sal from e group by dept"), "ORA-00979: not a GROUP BY expression");
  EXPECT_EQ(err("select id, count(*) from e"), "ORA-00937: not a single-group group function");
  EXPECT_EQ(rows("select e.dept, upper(dept), count(*), sum(sal) + 1, sysdate - sysdate from e group by dept"),
            (Rows{{"A", "A", "1", "11", "0"}}));
  EXPECT_EQ(rows("select sal * 2, count(*) from e group by sal * 2"), (Rows{{"20", "1"}}));
}

TEST_F(EngineTest, WithClause) {
  run({"create table e (id number, dept varchar2(5))", "insert into e values (1, 'A')", "insert into e values (2, 'A')"});
  EXPECT_EQ(rows("with d (name, n) as (select dept, count(*) from e group by dept), "
                 "big as (select name from d where n > 1) select * from big"),
            (Rows{{"A"}}));
}

TEST_F(EngineTest, CompositeUniqueKeysWithNulls) {
  run({"create table t (a number, b number, constraint t_uk unique (a, b))", "create table u (a number, b number)",
       "create unique index u_ix on u (a, b)"});
  run({"insert into t values (null, null)", "insert into t values (null, null)", "insert into t values (1, null)"});
  EXPECT_EQ(err("insert into t values (1, null)"), "ORA-00001: unique constraint (DEMO.T_UK) violated");
  run({"insert into u values (2, null)"});
  EXPECT_EQ(err("insert into u values (2, null)"), "ORA-00001: unique constraint (DEMO.U_IX) violated");
  run({"insert into u values (2, 3)", "insert into u values (null, null)", "insert into u values (null, null)"});
  EXPECT_EQ(err("update u set b = 3 where b is null and a = 2"), "ORA-00001: unique constraint (DEMO.U_IX) violated");
}

TEST_F(EngineTest, SelfReferencingForeignKey) {
  run({"create table emp (id number primary key, mgr number references emp)", "insert into emp values (1, 1)",
       "insert into emp values (2, 1)"});
  EXPECT_EQ(err("insert into emp values (3, 9)").substr(0, 9), "ORA-02291");
  EXPECT_EQ(err("delete from emp where id = 1").substr(0, 9), "ORA-02292");
  run({"delete from emp where id = 2", "delete from emp where id = 1"});
  EXPECT_EQ(rows("select count(*) from emp"), (Rows{{"0"}}));
}

TEST_F(EngineTest, CompoundQueries) {
  EXPECT_EQ(rows("(select 1 a from dual) union all (select 2 from dual) order by 1 desc"), (Rows{{"2"}, {"1"}}));
  EXPECT_EQ(rows("select 1 a from dual union select 1 from dual"), (Rows{{"1"}}));
  EXPECT_EQ(columnNames(s(), "select 1 a from dual intersect select 1 b from dual"), (std::vector<std::string>{"A"}));
  EXPECT_EQ(err("select 1, 2 from dual union select 1 from dual"),
            "ORA-01789: query block has incorrect number of result columns");
}

TEST_F(EngineTest, Rownum) {
  run({"create table t (a number)"});
  for (int i = 1; i <= 5; ++i) s().execute("insert into t values (" + std::to_string(i) + ")");
  EXPECT_EQ(rows("select count(*) from (select a from t where rownum <= 3)"), (Rows{{"3"}}));
  EXPECT_EQ(rows("select a from t where 2 >= rownum and a > 1 order by a"), (Rows{{"2"}, {"3"}}));
  EXPECT_EQ(rows("select a from t where rownum > 1"), Rows{});
  EXPECT_EQ(rows("select a from t where rownum = 2"), Rows{});
  EXPECT_EQ(rows("select count(*) from (select a from t where rownum >= 1)"), (Rows{{"5"}}));
  EXPECT_EQ(rowsOf(s(), "select count(*) from (select a from t where rownum < :1)", {engine::Value::number("3")}),
            (Rows{{"2"}}));
}

// A long chain of || is one concatenation, not calls nested as deep as the chain is long.
TEST_F(EngineTest, LongConcatenationChains) {
  run({"create table c (id number, v varchar2(10))", "insert into c values (1, 'v')"});
  for (int n : {2, 26, 100, 101, 200, 10050}) {
    std::string sql = "select ", want;
    for (int k = 0; k < n; ++k) {
      if (k) sql += " || ";
      switch (k % 4) {
        case 0: sql += "'" + std::to_string(k % 10) + "'"; want += std::to_string(k % 10); break;
        case 1: sql += "v"; want += "v"; break;
        case 2: sql += "null"; break;
        default: sql += "(id + 1)"; want += "2"; break;
      }
    }
    sql += " from c";
    SCOPED_TRACE(n);
    EXPECT_EQ(rows(sql), (Rows{{want}}));
  }
  EXPECT_EQ(rows("select 1 + 2 || 'x' || 3 * 2 from dual"), (Rows{{"3x6"}}));
}

// An error reaches the caller typed: its code and the arguments of its message, whether a
// trigger, a function, SQLite's unique index or the statement's own checks raised it.
TEST_F(EngineTest, ErrorsCarryTheirCodeAndArguments) {
  run({"create table p (id number primary key)",
       "create table c (id number constraint c_pk primary key, pid number constraint c_fk references p, "
       "qty number constraint c_qty check (qty > 0), name varchar2(3) not null)",
       "insert into p values (1)", "insert into c values (1, 1, 1, 'a')"});
  struct Case {
    std::string sql;
    int code;
    std::vector<std::string> args;
  } cases[] = {
      {"insert into c values (1, 1, 1, 'a')", 1, {"DEMO.C_PK"}},
      {"insert into c values (2, 9, 1, 'a')", 2291, {"DEMO.C_FK"}},
      {"insert into c values (2, 1, -1, 'a')", 2290, {"DEMO.C_QTY"}},
      {"insert into c (id, pid, qty) values (2, 1, 1)", 1400, {"\"DEMO\".\"C\".\"NAME\""}},
      {"update c set name = null", 1407, {"\"DEMO\".\"C\".\"NAME\""}},
      {"delete from p", 2292, {"DEMO.C_FK"}},
      {"select to_date('2020-13-01', 'YYYY-MM-DD') from dual", 1843, {}},
      {"select substr('abc', 1, 2) || chr(-1) from dual", 1428, {"-1"}},
      {"select to_char(sysdate, 'QQQ9') from dual", 1821, {}},
  };
  for (const auto& c : cases) {
    try {
      s().query(c.sql);
      ADD_FAILURE() << c.sql << ": no error";
    } catch (const engine::OraError& e) {
      EXPECT_EQ(e.code(), c.code) << c.sql << ": " << e.what();
      EXPECT_EQ(e.args(), c.args) << c.sql << ": " << e.what();
    }
  }
}

// A table made before numbers were kept exactly declared its number columns NUMERIC, whose
// affinity rounds a value beyond 15 digits: at the first sign-on they lose that affinity, and
// the rows already there, their index and their constraints stay as they were.
TEST_F(EngineTest, NumberColumnsOfAnEarlierVersionKeepEveryDigit) {
  run({"create table t (id number primary key, v number(30,5), name varchar2(10))",
       "insert into t values (1, 2.5, 'a')", "alter table t add (w number)"});
  s_.reset();
  sys_.reset();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    auto execRaw = [&](const std::string& sql) {
      char* msg = nullptr;
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
      sqlite3_free(msg);
    };
    // as an earlier version declared them
    execRaw("PRAGMA writable_schema = ON");
    execRaw("UPDATE sqlite_schema SET sql = replace(sql, ' BLOB', ' NUMERIC') "
            "WHERE type = 'table' AND name GLOB 't[0-9]*'");
    execRaw("PRAGMA writable_schema = OFF");
    execRaw("DELETE FROM q_meta WHERE key = 'numbers'");
    sqlite3_close(db);
  }
  {
    // the rounding this guards against
    auto s = engine::Session::connect(path_, "DEMO", "DEMO");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '% NUMERIC%'", -1, &st,
                                 nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  s_ = engine::Session::connect(path_, "DEMO", "DEMO");
  run({"insert into t values (12345678901234567890123, 1234567890123456789.12345, 'b', 0.1234567890123456789)"});
  EXPECT_EQ(rows("select * from t order by id"),
            (Rows{{"1", "2.5", "a", "<null>"},
                  {"12345678901234567890123", "1234567890123456789.12345", "b", ".1234567890123456789"}}));
  EXPECT_EQ(err("insert into t values (1, 1, 'c', 1)").substr(0, 30), "ORA-00001: unique constraint (");
  EXPECT_EQ(rows("select count(*) from t where id > 100"), (Rows{{"1"}}));
}

// A database whose constraint triggers still carry Oracle's message in SQLite's RAISE (as an
// earlier version wrote them, the NOT NULL and CHECK constraints among them, its tables without
// checks of their own) has them written again at the first sign-on, and answers the same.
TEST_F(EngineTest, TriggersOfAnEarlierVersionAreWrittenAgain) {
  run({"create table t (id number primary key, qty number constraint t_qty check (qty > 0))"});
  s_.reset();
  sys_.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  auto execRaw = [&](const std::string& sql) {
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
  };
  auto one = [&](const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    std::string v;
    if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
  };
  const std::string table = one("SELECT 't' || obj_id FROM q_objects WHERE owner = 'DEMO' AND name = 'T'");
  const std::string name = "q" + table.substr(1) + "_bi";
  const std::string definition = one("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = '" + table + "'");
  // the table as the earlier version made it: its columns only
  const size_t checks = definition.find(", CONSTRAINT ");
  ASSERT_NE(checks, std::string::npos) << definition;
  const long version = std::stol(one("PRAGMA schema_version"));
  execRaw("PRAGMA writable_schema = ON");
  execRaw("UPDATE sqlite_schema SET sql = '" + definition.substr(0, checks) + ")' WHERE type = 'table' AND name = '" +
          table + "'");
  execRaw("PRAGMA schema_version = " + std::to_string(version + 1));
  execRaw("PRAGMA writable_schema = RESET");
  execRaw("CREATE TRIGGER \"" + name + "\" BEFORE INSERT ON \"" + table +
          "\" BEGIN SELECT RAISE(ABORT, 'ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"ID\")') "
          "WHERE NEW.c1 IS NULL; SELECT RAISE(ABORT, 'ORA-02290: check constraint (DEMO.T_QTY) violated') "
          "WHERE NOT (NEW.c2 > 0); END");
  // an earlier version kept no copy of the triggers' texts in its catalog
  execRaw("DROP TABLE q_triggers; DELETE FROM q_meta WHERE key IN ('raise', 'triggers', 'checks')");
  sqlite3_close(db);
  s_ = engine::Session::connect(path_, "DEMO", "DEMO");
  EXPECT_EQ(err("insert into t values (null, 1)"), "ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"ID\")");
  EXPECT_EQ(err("insert into t values (1, -1)"), "ORA-02290: check constraint (DEMO.T_QTY) violated");
  EXPECT_EQ(err("insert into t values (1, 1)"), "OK");
  EXPECT_EQ(err("update t set id = null"), "ORA-01407: cannot update (\"DEMO\".\"T\".\"ID\") to NULL");
  // the checks are the table's own again, and the trigger is gone
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(one("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = '" + table + "'"), definition);
  EXPECT_EQ(one("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'"), "0");
  sqlite3_close(db);
}
