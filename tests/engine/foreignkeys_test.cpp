// Foreign keys: SQLite's own FOREIGN KEY clauses in the tables' definitions, no trigger, and
// Oracle's errors naming the constraint that failed.
#include <sqlite3.h>

#include "engine_fixture.h"

using namespace enginetest;

namespace {

// One value of a plain SQLite query on the file (empty when there is no row).
std::string rawOne(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
  std::string v;
  if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
    v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

std::string parentNotFound(const std::string& k) {
  return "ORA-02291: integrity constraint (DEMO." + k + ") violated - parent key not found";
}
std::string childFound(const std::string& k) {
  return "ORA-02292: integrity constraint (DEMO." + k + ") violated - child record found";
}

}  // namespace

class ForeignKeyTest : public EngineTest {
 protected:
  std::string raw(const std::string& sql) { return rawOne(path_, sql); }
  int triggers() { return std::stoi(raw("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'")); }
};

// Each statement either passes or fails with the error naming its constraint, and a failed one
// leaves the rows as they were: NULLs in a key column, composite keys, a unique key as the
// parent, a table that references itself, CASCADE chains, SET NULL and exact numbers.
TEST_F(ForeignKeyTest, StatementsFailWithTheConstraintThatTheyViolate) {
  run({"create table p (id number primary key, code varchar2(5) constraint p_code unique)",
       "create table c (id number primary key, pid number constraint c_pid references p, "
       "pcode varchar2(5) constraint c_pcode references p (code), qty number constraint c_qty check (qty > 0))",
       "create table k2 (a number, b varchar2(3), constraint k2_pk primary key (a, b))",
       "create table c2 (x number, y varchar2(3), constraint c2_fk foreign key (x, y) references k2)",
       "create table ku (a number, b varchar2(3), constraint ku_uk unique (a, b))",
       "create table cu (x number, y varchar2(3), constraint cu_fk foreign key (x, y) references ku (a, b))",
       "create table emp (id number primary key, mgr number constraint emp_mgr references emp)",
       "create table g1 (id number primary key)",
       "create table g2 (id number primary key, g1 number constraint g2_fk references g1 on delete cascade)",
       "create table g3 (id number primary key, g2 number constraint g3_fk references g2 on delete cascade)",
       "create table g4 (id number primary key, g3 number constraint g4_fk references g3)",
       "create table sn (id number primary key, g1 number constraint sn_fk references g1 on delete set null)",
       "create table n (v number primary key)", "create table nc (v number constraint nc_fk references n)",
       "insert into p values (1, 'a')", "insert into p values (2, 'b')", "insert into c values (10, 1, 'a', 1)",
       "insert into k2 values (1, 'x')", "insert into ku values (1, 'x')", "insert into cu values (1, 'x')", "insert into emp values (1, 1)", "insert into emp values (2, 1)",
       "insert into g1 values (1)", "insert into g1 values (2)", "insert into g2 values (1, 1)",
       "insert into g3 values (1, 1)", "insert into g4 values (1, 1)", "insert into sn values (1, 2)",
       "insert into n values (2)", "insert into n values (1.5)", "insert into n values (12345678901234567890123)"});
  EXPECT_EQ(triggers(), 0);
  struct Case {
    std::string sql, error;
  } cases[] = {
      {"insert into c values (11, null, null, 1)", "OK"},
      {"insert into c values (12, 9, null, 1)", parentNotFound("C_PID")},
      {"insert into c values (12, 1, 'zz', 1)", parentNotFound("C_PCODE")},
      // a NOT NULL or CHECK failure comes before a missing parent
      {"insert into c values (12, 9, null, -1)", "ORA-02290: check constraint (DEMO.C_QTY) violated"},
      {"insert into c select id + 100, id, null, 1 from p union all select 200, 7, null, 1 from dual",
       parentNotFound("C_PID")},
      {"update c set pid = 8 where id = 10", parentNotFound("C_PID")},
      {"update c set qty = 5 where id = 10", "OK"},
      {"update p set id = 5 where id = 1", childFound("C_PID")},
      {"update p set code = 'q' where id = 1", childFound("C_PCODE")},
      {"update p set code = 'q' where id = 2", "OK"},
      {"delete from p where id = 1", childFound("C_PID")},
      {"insert into c2 values (1, null)", "OK"},
      {"insert into c2 values (null, 'zz')", "OK"},
      {"insert into c2 values (1, 'x')", "OK"},
      {"insert into c2 values (2, 'x')", parentNotFound("C2_FK")},
      {"delete from k2", childFound("C2_FK")},
      {"insert into cu values (1, 'y')", parentNotFound("CU_FK")},
      {"insert into cu values (null, 'y')", "OK"},
      {"update ku set b = 'z'", childFound("CU_FK")},
      {"insert into emp values (3, 3)", "OK"},
      {"insert into emp values (4, 9)", parentNotFound("EMP_MGR")},
      {"delete from emp where id = 1", childFound("EMP_MGR")},
      {"update emp set mgr = 2 where id = 2", "OK"},
      {"delete from emp where id = 3", "OK"},
      // the cascade reaches g4, which holds its row back
      {"delete from g1 where id = 1", childFound("G4_FK")},
      {"insert into nc values (2.0)", "OK"},
      {"insert into nc values (1.50)", "OK"},
      {"insert into nc values (12345678901234567890123)", "OK"},
      {"insert into nc values (12345678901234567890124)", parentNotFound("NC_FK")},
      {"insert into nc values (1.4999999999999999999)", parentNotFound("NC_FK")},
  };
  for (const auto& c : cases) {
    auto before = rows("select (select count(*) from c) || '/' || (select count(*) from emp) || '/' || "
                       "(select count(*) from g2) || '/' || (select count(*) from p) from dual");
    EXPECT_EQ(err(c.sql), c.error) << c.sql;
    if (c.error != "OK") {
      EXPECT_EQ(rows("select (select count(*) from c) || '/' || (select count(*) from emp) || '/' || "
                     "(select count(*) from g2) || '/' || (select count(*) from p) from dual"),
                before)
          << c.sql;
    }
  }
  EXPECT_EQ(rows("select id, pid, qty from c order by id"), (Rows{{"10", "1", "5"}, {"11", "<null>", "1"}}));
  EXPECT_EQ(rows("select v from nc order by 1"), (Rows{{"1.5"}, {"2"}, {"12345678901234567890123"}}));
  // the chain goes once the row that held it back is gone; SET NULL empties the key
  run({"delete from g4", "delete from g1"});
  EXPECT_EQ(rows("select (select count(*) from g2) || (select count(*) from g3) from dual"), (Rows{{"00"}}));
  EXPECT_EQ(rows("select id, g1 from sn"), (Rows{{"1", "<null>"}}));
  // a row that refers to itself, and a parent deleted with its children in one statement
  run({"delete from emp"});
  EXPECT_EQ(rows("select count(*) from emp"), (Rows{{"0"}}));
  EXPECT_EQ(triggers(), 0);
}

// A failed statement is undone and the transaction keeps its earlier work, savepoints with it.
TEST_F(ForeignKeyTest, AFailedStatementLeavesTheTransactionsEarlierWork) {
  run({"create table p (id number primary key)", "create table c (id number primary key, pid number constraint c_fk references p)",
       "insert into p values (1)"});
  s().setAutocommit(false);
  run({"insert into p values (2)", "insert into c values (1, 2)", "savepoint a", "insert into p values (3)"});
  EXPECT_EQ(err("insert into c values (2, 9)"), parentNotFound("C_FK"));
  EXPECT_EQ(err("delete from p where id = 2"), childFound("C_FK"));
  EXPECT_EQ(err("insert into c values (2, 3)"), "OK");
  run({"rollback to a"});
  EXPECT_EQ(rows("select id from p order by 1"), (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(rows("select id, pid from c"), (Rows{{"1", "2"}}));
  run({"commit"});
  s().setAutocommit(true);
  EXPECT_EQ(rows("select count(*) from c"), (Rows{{"1"}}));
  EXPECT_EQ(err("insert into c values (3, 7)"), parentNotFound("C_FK"));
}

// A foreign key stays SQLite's own through the statements that change it: added (validating
// the rows first), disabled, enabled with and without validation, dropped, its parent key
// disabled and enabled, its tables and columns renamed, its parent dropped or truncated.
TEST_F(ForeignKeyTest, ChangesOfAForeignKeyRewriteItsTable) {
  run({"create table p (id number primary key, u varchar2(3))", "create table c (id number, pid number, u varchar2(3))",
       "insert into p values (1, 'a')", "insert into c values (1, 1, 'a')", "insert into c values (2, 5, null)"});
  EXPECT_EQ(err("alter table c add constraint c_fk foreign key (pid) references p"),
            "ORA-02298: cannot validate (DEMO.C_FK) - parent keys not found");
  run({"alter table c add constraint c_fk foreign key (pid) references p disable"});
  EXPECT_EQ(err("insert into c values (3, 6, null)"), "OK");
  EXPECT_EQ(err("alter table c enable constraint c_fk"), "ORA-02298: cannot validate (DEMO.C_FK) - parent keys not found");
  run({"alter table c enable novalidate constraint c_fk"});
  EXPECT_EQ(err("insert into c values (4, 7, null)"), parentNotFound("C_FK"));
  // rows left without parent before do not fail statements that do not touch their key
  EXPECT_EQ(err("update c set u = null where id = 2"), "OK");
  EXPECT_EQ(err("insert into c values (4, 1, null)"), "OK");
  run({"delete from c where pid > 1", "alter table c enable validate constraint c_fk"});
  EXPECT_EQ(rows("select status, validated from user_constraints where constraint_name = 'C_FK'"),
            (Rows{{"ENABLED", "VALIDATED"}}));
  // a unique key over an index of its own as the parent key
  run({"create index p_u_ix on p (u)", "alter table p add constraint p_u unique (u)",
       "alter table c add constraint c_u foreign key (u) references p (u)"});
  EXPECT_EQ(err("insert into c values (5, 1, 'zz')"), parentNotFound("C_U"));
  EXPECT_EQ(err("update p set u = 'b'"), childFound("C_U"));
  // the parent key disabled with its foreign keys, and enabled again
  EXPECT_EQ(err("alter table p disable constraint p_u"),
            "ORA-02297: cannot disable constraint (DEMO.P_U) - dependencies exist");
  run({"alter table p disable constraint p_u cascade"});
  EXPECT_EQ(err("insert into c values (5, 1, 'zz')"), "OK");
  EXPECT_EQ(err("update p set u = 'b'"), "OK");
  run({"delete from c where id = 5", "update p set u = 'a'", "alter table p enable constraint p_u",
       "alter table c enable constraint c_u"});
  EXPECT_EQ(err("insert into c values (5, 1, 'zz')"), parentNotFound("C_U"));
  run({"alter table c drop constraint c_u"});
  EXPECT_EQ(err("insert into c values (5, 1, 'zz')"), "OK");
  // renamed tables and columns keep their foreign keys
  run({"rename p to p2", "alter table p2 rename column id to pk", "alter table c rename column pid to parent"});
  EXPECT_EQ(err("insert into c values (6, 9, null)"), parentNotFound("C_FK"));
  EXPECT_EQ(err("insert into c values (6, 1, null)"), "OK");
  // columns added and dropped beside the foreign key; its own column keeps a type its parent
  // key's values compare with
  run({"alter table c add (extra number)", "create table ec (id number, pid number constraint ec_fk references p2)"});
  EXPECT_EQ(err("insert into c values (8, 9, null, 1)"), parentNotFound("C_FK"));
  EXPECT_EQ(err("alter table ec modify (pid varchar2(10))"), "ORA-02267: column type incompatible with referenced column type");
  run({"alter table c drop column extra", "alter table ec drop column pid", "insert into ec values (1)"});
  EXPECT_EQ(err("insert into c values (8, 9, null)"), parentNotFound("C_FK"));
  EXPECT_EQ(err("truncate table p2"), "ORA-02266: unique/primary keys in table referenced by enabled foreign keys");
  EXPECT_EQ(err("drop table p2"), "ORA-02449: unique/primary keys in table referenced by foreign keys");
  EXPECT_EQ(triggers(), 0);
  run({"drop table p2 cascade constraints"});
  EXPECT_EQ(rows("select count(*) from user_constraints where table_name = 'C'"), (Rows{{"0"}}));
  EXPECT_EQ(err("insert into c values (7, 9, null)"), "OK");
  EXPECT_EQ(raw("SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%FOREIGN KEY%'"), "0");
  // a table that references itself is truncated and dropped with its rows
  run({"create table e (id number primary key, mgr number references e on delete cascade)", "insert into e values (1, 1)",
       "insert into e values (2, 1)", "truncate table e", "insert into e values (1, 1)", "drop table e"});
}

// A database whose foreign keys are triggers (as an earlier version made them) has them made
// SQLite's own at the first sign-on, with the same errors.
TEST_F(ForeignKeyTest, TriggersOfAnEarlierVersionBecomeForeignKeys) {
  run({"create table p (id number primary key)",
       "create table c (id number primary key, pid number constraint c_fk references p on delete cascade, "
       "qty number constraint c_qty check (qty > 0))",
       "insert into p values (1)", "insert into c values (1, 1, 1)"});
  const std::string p = raw("SELECT 't' || obj_id FROM q_objects WHERE owner = 'DEMO' AND name = 'P'");
  const std::string c = raw("SELECT 't' || obj_id FROM q_objects WHERE owner = 'DEMO' AND name = 'C'");
  const std::string definition = raw("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = '" + c + "'");
  const size_t fk = definition.find(", CONSTRAINT \"f");
  ASSERT_NE(fk, std::string::npos) << definition;
  s_.reset();
  sys_.reset();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    auto execRaw = [&](const std::string& sql) {
      char* msg = nullptr;
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "") << sql;
      sqlite3_free(msg);
    };
    const long version = std::stol(rawOne(path_, "PRAGMA schema_version"));
    execRaw("PRAGMA writable_schema = ON");
    execRaw("UPDATE sqlite_schema SET sql = '" + definition.substr(0, fk) + ")' WHERE type = 'table' AND name = '" + c + "'");
    execRaw("PRAGMA schema_version = " + std::to_string(version + 1));
    execRaw("PRAGMA writable_schema = RESET");
    const std::string ai = "q" + c.substr(1) + "_ai", ad = "q" + p.substr(1) + "_ad";
    const std::string aiSql = "CREATE TRIGGER \"" + ai + "\" AFTER INSERT ON \"" + c +
                              "\" BEGIN SELECT q_raise(2291, 'DEMO.C_FK') WHERE 1 AND NEW.\"c2\" IS NOT NULL AND "
                              "NOT EXISTS (SELECT 1 FROM \"" + p + "\" AS q_p WHERE q_p.\"c1\" = NEW.\"c2\"); END";
    const std::string adSql = "CREATE TRIGGER \"" + ad + "\" AFTER DELETE ON \"" + p + "\" BEGIN DELETE FROM \"" + c +
                              "\" WHERE \"c2\" = OLD.\"c1\"; END";
    execRaw(aiSql);
    execRaw(adSql);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO q_triggers (name, table_obj, sql) VALUES (?1, ?2, ?3)", -1, &st, nullptr),
              SQLITE_OK);
    for (auto& [name, table, sql] : {std::tuple{ai, c, aiSql}, std::tuple{ad, p, adSql}}) {
      sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(st, 2, std::stoll(table.substr(1)));
      sqlite3_bind_text(st, 3, sql.c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    execRaw("DELETE FROM q_meta WHERE key = 'fks'");
    sqlite3_close(db);
  }
  s_ = engine::Session::connect(path_, "DEMO", "DEMO");
  EXPECT_EQ(raw("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = '" + c + "'"), definition);
  EXPECT_EQ(triggers(), 0);
  EXPECT_EQ(raw("SELECT count(*) FROM q_triggers"), "0");
  EXPECT_EQ(err("insert into c values (2, 9, 1)"), parentNotFound("C_FK"));
  EXPECT_EQ(err("insert into c values (2, 1, 0)"), "ORA-02290: check constraint (DEMO.C_QTY) violated");
  run({"delete from p"});
  EXPECT_EQ(rows("select count(*) from c"), (Rows{{"0"}}));
}

// A PL/SQL block's statement fails with the constraint's error, which a handler can catch; a
// row trigger's statement fails its trigger's statement with Oracle's error code.
TEST_F(ForeignKeyTest, PlsqlStatementsFailWithTheConstraintsError) {
  run({"create table p (id number primary key)", "create table c (id number primary key, pid number constraint c_fk references p)",
       "create table log (id number primary key, pid number constraint log_fk references p)", "insert into p values (1)"});
  auto firstLine = [](const std::string& m) { return m.substr(0, m.find('\n')); };
  EXPECT_EQ(firstLine(err("begin insert into c values (1, 1); insert into c values (2, 9); end;")), parentNotFound("C_FK"));
  EXPECT_EQ(err("begin insert into c values (3, 9); exception when others then insert into c values (3, 1); end;"), "OK");
  EXPECT_EQ(rows("select id, pid from c order by id"), (Rows{{"3", "1"}}));
  EXPECT_EQ(firstLine(err("begin delete from p; end;")), childFound("C_FK"));
  run({"create trigger c_log after insert on c for each row begin insert into log values (:new.id, :new.pid + 100); end;"});
  EXPECT_EQ(err("insert into c values (4, 1)").substr(0, 30), "ORA-02291: integrity constrain");
  EXPECT_EQ(rows("select count(*) from c"), (Rows{{"1"}}));
  EXPECT_EQ(rows("select count(*) from log"), (Rows{{"0"}}));
}

// The statement run again to find the constraint leaves nothing of that run behind: a row
// trigger's DBMS_OUTPUT lines come once, and the sequence it draws from moves once.
TEST_F(ForeignKeyTest, FindingTheConstraintLeavesNoTraceOfTheSecondRun) {
  run({"create table p (id number primary key)",
       "create table c (id number primary key, pid number constraint c_pid references p)",
       "create sequence c_seq",
       "create trigger c_note before insert on c for each row begin "
       ":new.id := c_seq.nextval; dbms_output.put_line('row ' || :new.id); end;",
       "insert into p values (1)"});
  s().setServerOutput(true);
  run({"insert into c (pid) values (1)"});
  EXPECT_EQ(s().takeServerOutput(), (std::vector<std::string>{"row 1"}));
  EXPECT_EQ(err("insert into c (pid) values (7)"), parentNotFound("C_PID"));
  EXPECT_EQ(s().takeServerOutput(), (std::vector<std::string>{"row 2"}));
  EXPECT_EQ(rows("select c_seq.currval from dual"), (Rows{{"2"}}));
  run({"insert into c (pid) values (1)"});
  EXPECT_EQ(s().takeServerOutput(), (std::vector<std::string>{"row 3"}));
  EXPECT_EQ(rows("select id from c order by id"), (Rows{{"1"}, {"3"}}));
}
