// Triggers: BEFORE row triggers that change the row written, statement triggers, REFERENCING,
// UPDATING('column'), and the errors of what a trigger may not change; real statements on a
// real database file.
#include "engine_fixture.h"

using namespace enginetest;

namespace {

struct Case {
  std::string sql;
  std::string outcome;  // "OK" or the error text
};

class TriggersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    s().setServerOutput(true);
    run({"create sequence t_seq start with 100",
         "create table t (id number(6) not null primary key, name varchar2(10), qty number "
         "constraint t_qty check (qty > 0), created date, changed varchar2(1))",
         "create trigger t_bi before insert on t for each row\n"
         "begin\n"
         "  if :new.id is null then\n    :new.id := t_seq.nextval;\n  end if;\n"
         "  :new.created := sysdate;\n"
         "  :new.qty := abs(:new.qty);\n"
         "end;"});
  }
  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(err(c.sql), c.outcome) << c.sql;
  }
  // DBMS_OUTPUT of a block joined with '|', or its error
  std::string output(const std::string& block) {
    std::string e = err(block);
    std::string out;
    for (const auto& l : s().takeServerOutput()) out += (out.empty() ? "" : "|") + l;
    return e == "OK" ? out : e;
  }
};

}  // namespace

TEST_F(TriggersTest, BeforeInsertSetsTheRowWritten) {
  check({
      {"insert into t (name, qty) values ('a', 1)", "OK"},
      {"insert into t (id, name, qty) values (5, 'b', -2)", "OK"},
      {"insert into t (name, qty) select 'x' || level, level from dual connect by level <= 3", "OK"},
      // a value the trigger does not change is checked as the statement gave it
      {"insert into t (name, qty) values ('toolongname', 1)",
       "ORA-12899: value too large for column \"DEMO\".\"T\".\"NAME\" (actual: 11, maximum: 10)"},
      {"insert into t (id, name) values (5, 'dup')", "ORA-00001: unique constraint (DEMO.SYS_C000002) violated"},
  });
  EXPECT_EQ(rows("select id, name, qty, nvl2(created, 'Y', 'N') from t order by id"),
            (Rows{{"5", "b", "2", "Y"},
                  {"100", "a", "1", "Y"},
                  {"101", "x1", "1", "Y"},
                  {"102", "x2", "2", "Y"},
                  {"103", "x3", "3", "Y"}}));
  // from PL/SQL: SQL%ROWCOUNT and RETURNING INTO see the row the trigger wrote
  EXPECT_EQ(output("declare v number; begin\n"
                   "  insert into t (name, qty) select name || '2', qty from t where id > 100;\n"
                   "  dbms_output.put_line(sql%rowcount);\n"
                   "  insert into t (name, qty) values ('r', 7) returning id, qty into v, v;\n"
                   "  dbms_output.put_line(v);\n"
                   "  insert into t (name, qty) values ('s', 8) returning id into v;\n"
                   "  dbms_output.put_line(v);\n"
                   "end;"),
            "3|7|108");
  // the classic form: SELECT ... INTO :NEW.column
  run({"create or replace trigger t_bi before insert on t for each row\n"
       "begin\n  select t_seq.nextval, 'Y' into :new.id, :new.changed from dual;\nend;",
       "insert into t (id, name, qty) values (1, 'c', 1)"});
  EXPECT_EQ(rows("select id, changed from t where name = 'c'"), (Rows{{"109", "Y"}}));
}

TEST_F(TriggersTest, TheTriggerRunsBeforeTheChecksAndAFailureUndoesTheStatement) {
  run({"create or replace trigger t_bi before insert or update on t for each row\n"
       "begin\n"
       "  if :new.name = 'none' then\n    :new.id := null;\n  end if;\n"
       "  if :new.name = 'stop' then\n    raise_application_error(-20001, 'no ' || :new.name);\n  end if;\n"
       "  if :new.name = 'long' then\n    :new.name := rpad('x', 11, 'x');\n  end if;\n"
       "  :new.qty := abs(:new.qty);\n"
       "end;",
       "insert into t (id, name, qty) values (1, 'one', 1)"});
  check({
      // the trigger makes -5 pass the check
      {"insert into t (id, name, qty) values (2, 'two', -5)", "OK"},
      {"insert into t (id, name, qty) values (3, 'none', 1)", "ORA-01400: cannot insert NULL into (\"DEMO\".\"T\".\"ID\")"},
      {"update t set name = 'none' where id = 1", "ORA-01407: cannot update (\"DEMO\".\"T\".\"ID\") to NULL"},
      {"insert into t (id, name, qty) values (3, 'x', 0)", "ORA-02290: check constraint (DEMO.T_QTY) violated"},
      // :NEW.column has the column's type
      {"insert into t (id, name, qty) values (3, 'long', 1)",
       "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\n"
       "ORA-06512: at \"DEMO.T_BI\", line 9\nORA-04088: error during execution of trigger 'DEMO.T_BI'"},
      // the third row fails: none of the statement's rows stays
      {"insert into t (id, name, qty) select 10 + level, decode(level, 3, 'stop', 'ok'), 1 from dual "
       "connect by level <= 4",
       "ORA-20001: no stop\nORA-06512: at \"DEMO.T_BI\", line 6\n"
       "ORA-04088: error during execution of trigger 'DEMO.T_BI'"},
      {"update t set name = 'stop'",
       "ORA-20001: no stop\nORA-06512: at \"DEMO.T_BI\", line 6\n"
       "ORA-04088: error during execution of trigger 'DEMO.T_BI'"},
  });
  EXPECT_EQ(rows("select id, name, qty from t order by id"), (Rows{{"1", "one", "1"}, {"2", "two", "5"}}));
}

TEST_F(TriggersTest, BeforeUpdateSeesOldAndChangesNew) {
  run({"insert into t (id, name, qty) values (1, 'a', 1)", "insert into t (id, name, qty) values (2, 'b', 2)",
       "create trigger t_bu before update on t for each row\n"
       "begin\n"
       "  :new.name := upper(:new.name);\n"
       "  if :new.qty <> :old.qty then\n    :new.changed := 'Y';\n  end if;\n"
       "end;",
       // a second trigger sees what the first one left
       "create trigger t_bu2 before update of qty on t for each row\n"
       "begin\n  :new.name := :new.name || '+';\nend;"});
  EXPECT_EQ(output("begin update t set qty = qty * 10, name = name || 'x' where id = 2; "
                   "dbms_output.put_line(sql%rowcount); end;"),
            "1");
  run({"update t set name = 'z' where id = 1"});
  EXPECT_EQ(rows("select id, name, qty, changed from t order by id"),
            (Rows{{"1", "Z", "1", "<null>"}, {"2", "BX+", "20", "Y"}}));
  // every row once, with its own old values
  EXPECT_EQ(output("begin update t set qty = qty + 1; dbms_output.put_line(sql%rowcount); end;"), "2");
  EXPECT_EQ(rows("select id, name, qty, changed from t order by id"),
            (Rows{{"1", "Z+", "2", "Y"}, {"2", "BX++", "21", "Y"}}));
}

TEST_F(TriggersTest, MergeAndViewsGoThroughTheTrigger) {
  run({"create table src (name varchar2(10), qty number)", "insert into src values ('a', -1)",
       "insert into src values ('b', 2)", "insert into t (id, name, qty) values (1, 'a', 1)",
       "create trigger t_bu before update on t for each row begin :new.changed := 'U'; end;",
       "merge into t using src on (t.name = src.name) when matched then update set qty = src.qty + 10 "
       "when not matched then insert (name, qty) values (src.name, src.qty)",
       "create view tv as select id, name, qty from t",
       "insert into tv (name, qty) values ('v', -3)", "update tv set qty = 4 where name = 'v'"});
  EXPECT_EQ(rows("select id, name, qty, changed from t order by id"),
            (Rows{{"1", "a", "9", "U"}, {"100", "b", "2", "<null>"}, {"101", "v", "4", "U"}}));
}

TEST_F(TriggersTest, WhatATriggerMayNotChange) {
  check({
      {"create trigger a1 after insert on t for each row begin :new.qty := 1; end;",
       "ORA-04084: cannot change NEW values for this trigger type"},
      {"create trigger a2 before delete on t for each row begin :new.qty := 1; end;",
       "ORA-04084: cannot change NEW values for this trigger type"},
      {"create trigger a3 before update on t for each row begin :old.qty := 1; end;",
       "ORA-04085: cannot change the value of an OLD reference variable"},
      {"create trigger a4 before insert on t for each row begin select 1 into :old.qty from dual; end;",
       "ORA-04085: cannot change the value of an OLD reference variable"},
      {"create trigger a5 after insert on t begin dbms_output.put_line(:new.qty); end;",
       "ORA-04082: NEW or OLD references not allowed in table level triggers"},
      {"create trigger a6 after insert on t when (1 = 1) begin null; end;",
       "ORA-04077: WHEN clause cannot be used with table level triggers"},
      {"create trigger a7 before insert on t referencing new as x old as x for each row begin null; end;",
       "ORA-04078: OLD and NEW values cannot be identical"},
  });
  EXPECT_EQ(rows("select count(*) from user_objects where object_type = 'TRIGGER'"), (Rows{{"1"}}));
}

TEST_F(TriggersTest, StatementTriggersRunOncePerStatement) {
  run({"drop trigger t_bi", "create table log (n number, what varchar2(40))", "create sequence log_seq",
       "create trigger t_bs before insert or update or delete on t\n"
       "begin\n"
       "  insert into log values (log_seq.nextval, 'before ' || case when inserting then 'insert' "
       "when updating then 'update' when deleting then 'delete' end);\n"
       "end;",
       "create trigger t_as after insert or update or delete on t\n"
       "declare\n  c number;\nbegin\n"
       "  select count(*) into c from t;\n"
       "  insert into log values (log_seq.nextval, 'after ' || c);\n"
       "end;",
       "create trigger t_ar after insert on t for each row\n"
       "begin\n  insert into log values (log_seq.nextval, 'row ' || :new.id);\nend;"});
  run({"insert into t (id, name, qty) select level, 'n', level from dual connect by level <= 2",
       "update t set qty = 5 where id = 99", "delete from t where id = 1"});
  EXPECT_EQ(rows("select n, what from log order by n"),
            (Rows{{"1", "before insert"}, {"2", "row 1"}, {"3", "row 2"}, {"4", "after 2"},
                  {"5", "before update"}, {"6", "after 2"},
                  {"7", "before delete"}, {"8", "after 1"}}));
  // a statement that fails runs no AFTER statement trigger, and the BEFORE one's work is undone
  EXPECT_EQ(err("insert into t (id, name, qty) values (2, 'dup', 1)"),
            "ORA-00001: unique constraint (DEMO.SYS_C000002) violated");
  EXPECT_EQ(rows("select count(*) from log"), (Rows{{"8"}}));
  // from PL/SQL, and a statement trigger that raises stops the statement before any row
  run({"create or replace trigger t_bs before delete on t\n"
       "begin\n  raise_application_error(-20002, 'no deletes');\nend;"});
  EXPECT_EQ(err("begin\n  insert into t (id, name, qty) values (3, 'p', 1);\n  delete from t;\nend;"),
            "ORA-20002: no deletes\nORA-06512: at \"DEMO.T_BS\", line 2\n"
            "ORA-04088: error during execution of trigger 'DEMO.T_BS'\nORA-06512: at line 3");
  EXPECT_EQ(rows("select count(*) from t"), (Rows{{"1"}}));
  EXPECT_EQ(rows("select trigger_name, trigger_type, triggering_event, before_statement, after_statement, "
                 "before_row, after_row from user_triggers order by 1"),
            (Rows{{"T_AR", "AFTER EACH ROW", "INSERT", "NO", "NO", "NO", "YES"},
                  {"T_AS", "AFTER STATEMENT", "INSERT OR UPDATE OR DELETE", "NO", "YES", "NO", "NO"},
                  {"T_BS", "BEFORE STATEMENT", "DELETE", "YES", "NO", "NO", "NO"}}));
}

TEST_F(TriggersTest, UpdatingAColumnAndReferencingNames) {
  run({"insert into t (id, name, qty) values (1, 'a', 1)",
       "create trigger t_au after update on t referencing new as n old as o for each row\n"
       "when (n.qty <> o.qty)\n"
       "begin\n"
       "  dbms_output.put_line(:o.qty || '->' || :n.qty || ' ' || case when updating('QTY') then 'qty' end || "
       "case when updating('name') then ' name' end);\n"
       "end;",
       "create trigger t_su before update of name on t\n"
       "begin\n  dbms_output.put_line('name ' || case when updating('NAME') then 'yes' else 'no' end);\nend;"});
  EXPECT_EQ(output("begin update t set qty = 2; end;"), "1->2 qty");
  EXPECT_EQ(output("begin update t set qty = 3, name = 'b'; end;"), "name yes|2->3 qty name");
  EXPECT_EQ(output("begin update t set name = 'c'; end;"), "name yes");
  EXPECT_EQ(rows("select trigger_name, referencing_names, when_clause from user_triggers order by 1"),
            (Rows{{"T_AU", "REFERENCING NEW AS N OLD AS O", "n.qty <> o.qty"},
                  {"T_BI", "REFERENCING NEW AS NEW OLD AS OLD", "<null>"},
                  {"T_SU", "REFERENCING NEW AS NEW OLD AS OLD", "<null>"}}));
  // with other names, :NEW is no record of the trigger
  EXPECT_EQ(err("create trigger t_x before insert on t referencing new as n for each row begin :new.qty := 1; end;"),
            "OK");
  EXPECT_EQ(rows("select status from user_objects where object_name = 'T_X'"), (Rows{{"INVALID"}}));
}

TEST_F(TriggersTest, ReturningIntoFromUpdateAndDelete) {
  run({"insert into t (id, name, qty) values (1, 'a', 1)", "insert into t (id, name, qty) values (2, 'b', 2)",
       "create trigger t_bu before update on t for each row begin :new.changed := 'Y'; end;"});
  std::vector<std::pair<std::string, std::string>> cases = {
      // the values after the update, the trigger's included
      {"declare q number; c varchar2(1); begin update t x set qty = qty * 10 where x.id = 2 returning qty, changed "
       "into q, c; dbms_output.put_line(q || c || sql%rowcount); end;",
       "20Y1"},
      // DELETE: the values the row had
      {"declare n varchar2(10); begin delete from t where id = 1 returning name || '!' into n; "
       "dbms_output.put_line(n); end;",
       "a!"},
      // no row: the targets become null
      {"declare n varchar2(10) := 'x'; begin update t set qty = 1 where id = 7 returning name into n; "
       "dbms_output.put_line(nvl(n, 'none') || sql%rowcount); end;",
       "none0"},
      {"declare i number := 2; n number; begin delete t where id = i returning id into n; "
       "dbms_output.put_line(n); rollback; end;",
       "2"},
      // more than one row for one value
      {"declare q number; begin update t set qty = 1 returning qty into q; end;",
       "ORA-01422: exact fetch returns more than requested number of rows\nORA-06512: at line 1"},
  };
  run({"insert into t (id, name, qty) values (3, 'c', 3)"});
  for (const auto& [block, out] : cases) EXPECT_EQ(output(block), out) << block;
  // the failed statement changed nothing
  EXPECT_EQ(rows("select id, qty from t order by id"), (Rows{{"2", "20"}, {"3", "3"}}));
}

TEST_F(TriggersTest, ValuesPassThroughATriggerThatOnlyReadsThem) {
  run({"create table v (n number, big number, s varchar2(5), d date, r raw(2))",
       "create trigger v_bi before insert or update on v for each row\n"
       "begin\n  dbms_output.put_line(:new.n || ' ' || :new.big || ' ' || :new.s || ' ' || to_char(:new.d, 'YYYY-MM-DD'));\nend;"});
  EXPECT_EQ(output("begin insert into v values (1.5, 123456789012345678901234567890, 'ab', date '2024-02-29', hextoraw('0AFF')); "
                   "update v set s = 'cd'; end;"),
            "1.5 123456789012345678901234567890 ab 2024-02-29|1.5 123456789012345678901234567890 cd 2024-02-29");
  EXPECT_EQ(rows("select n, big, s, to_char(d, 'YYYY-MM-DD HH24:MI:SS'), rawtohex(r) from v"),
            (Rows{{"1.5", "123456789012345678901234567890", "cd", "2024-02-29 00:00:00", "0AFF"}}));
}

// A database whose BEFORE INSERT row trigger an earlier version made a SQLite trigger: after the
// next sign-on the trigger runs once per row, inside the INSERT.
TEST_F(TriggersTest, AnEarlierDatabasesBeforeTriggersRunOnce) {
  run({"create table c (n number)", "create table lg (x number)",
       "create trigger c_bi before insert on c for each row begin insert into lg values (:new.n); end;"});
  s_.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  auto one = [&](const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    std::string v;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
  };
  const std::string table = one("SELECT obj_id FROM q_objects WHERE owner = 'DEMO' AND name = 'C'");
  const std::string trig = one("SELECT obj_id FROM q_objects WHERE owner = 'DEMO' AND name = 'C_BI'");
  const std::string name = "u" + trig + "_i";
  const std::string sql = "CREATE TRIGGER \"" + name + "\" BEFORE INSERT ON \"t" + table +
                          "\" FOR EACH ROW BEGIN SELECT q_pltrig(" + trig + ", 'I', NULL, NEW.\"c1\"); END";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // the catalog's list of SQLite triggers names it too
  const std::string keep = "INSERT INTO q_triggers (name, table_obj, sql) VALUES ('" + name + "', " + table +
                           ", 'the earlier text'); DELETE FROM q_meta WHERE key = 'before_rows'";
  ASSERT_EQ(sqlite3_exec(db, keep.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  s_ = engine::Session::connect(path_, "DEMO", "DEMO");
  run({"insert into c values (7)"});
  EXPECT_EQ(rows("select x from lg"), (Rows{{"7"}}));
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(one("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'"), "0");
  sqlite3_close(db);
}
