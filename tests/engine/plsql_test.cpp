// PL/SQL: anonymous blocks, stored procedures and functions, exceptions and DBMS_OUTPUT, run
// through real statements on a real database file.
#include <atomic>
#include <chrono>
#include <thread>

#include "engine_fixture.h"

using namespace enginetest;

namespace {

struct Case {
  const char* block;
  const char* out;  // DBMS_OUTPUT lines joined with '|', or the error text
};

class PlsqlTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    s().setServerOutput(true);
    run({"create table emp (id number(5) primary key, name varchar2(20), sal number(8,2))",
         "insert into emp values (1, 'SMITH', 800)", "insert into emp values (2, 'ALLEN', 1600)",
         "insert into emp values (3, 'WARD', 1250)"});
  }
  // The block's DBMS_OUTPUT lines joined with '|', or its error text.
  std::string outcome(const std::string& block) {
    std::string e = err(block);
    std::string out;
    for (const auto& l : s().takeServerOutput()) out += (out.empty() ? "" : "|") + l;
    return e == "OK" ? out : e;
  }
  void check(std::initializer_list<Case> cases) {
    for (const auto& c : cases) EXPECT_EQ(outcome(c.block), c.out) << c.block;
  }
};

}  // namespace

TEST_F(PlsqlTest, VariablesAssignmentAndExpressions) {
  check({
      {"begin dbms_output.put_line('hello'); end;", "hello"},
      {"declare x number := 5; y varchar2(10); begin y := 'a' || x; dbms_output.put_line(y || ' ' || (x * 2)); end;",
       "a5 10"},
      {"declare c constant number := 7; begin dbms_output.put_line(c / 2); end;", "3.5"},
      {"declare n number(5,2) := 3.14159; begin dbms_output.put_line(n); end;", "3.14"},
      {"declare i pls_integer := 7.6; begin dbms_output.put_line(i); end;", "8"},
      {"declare v varchar2(3); begin v := 'abcd'; end;",
       "ORA-06502: PL/SQL: numeric or value error: character string buffer too small\nORA-06512: at line 1"},
      {"declare n number(2); begin n := 123; end;",
       "ORA-06502: PL/SQL: numeric or value error: number precision too large\nORA-06512: at line 1"},
      {"declare n number; begin n := 'x1'; end;",
       "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\nORA-06512: at line 1"},
      {"declare n number; begin n := to_number('abc'); end;",
       "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\nORA-06512: at line 1"},
      {"declare x number; begin x := null; dbms_output.put_line(nvl(to_char(x), 'null') || '-' || length('')); end;",
       "null-"},
      {"declare b boolean := true; begin if b and not false then dbms_output.put_line('yes'); end if; end;", "yes"},
      {"declare b boolean; begin b := 1 > 2; if not b then dbms_output.put_line('no'); end if; end;", "no"},
      {"declare s emp.name%type := 'X'; t s%type; begin t := upper('ab'); dbms_output.put_line(s || t); end;", "XAB"},
      {"declare type pt is record (x number, y number); p pt; begin p.x := 1; p.y := p.x + 1; "
       "dbms_output.put_line(p.x || ',' || p.y); end;",
       "1,2"},
      {"declare d date := date '2024-02-28'; begin d := d + 1; dbms_output.put_line(to_char(d, 'YYYY-MM-DD')); end;",
       "2024-02-29"},
      {"begin dbms_output.put_line(user || ' ' || to_char(sysdate, 'YYYY') ); end;",
       ("DEMO " + rows("select to_char(sysdate, 'YYYY') from dual")[0][0]).c_str()},
      {"declare x number := 1e15; begin x := x * x + 1; dbms_output.put_line(x); end;",
       "1000000000000000000000000000001"},
  });
}

TEST_F(PlsqlTest, ControlFlow) {
  check({
      {"declare x number := 5; begin if x > 10 then dbms_output.put_line('a'); elsif x > 3 then "
       "dbms_output.put_line('b'); else dbms_output.put_line('c'); end if; end;",
       "b"},
      {"declare x number; begin if x > 1 then dbms_output.put_line('t'); else dbms_output.put_line('null is not true'); end if; end;",
       "null is not true"},
      {"declare g char(1) := 'B'; begin case g when 'A' then dbms_output.put_line('one'); when 'B' then "
       "dbms_output.put_line('two'); end case; end;",
       "two"},
      {"declare n number := 0; begin case when n < 0 then dbms_output.put_line('neg'); else dbms_output.put_line('nonneg'); end case; end;",
       "nonneg"},
      {"declare g number := 9; begin case g when 1 then null; end case; end;",
       "ORA-06592: CASE not found while executing CASE statement\nORA-06512: at line 1"},
      {"declare s number := 0; begin for i in 1..10 loop s := s + i; end loop; dbms_output.put_line(s); end;", "55"},
      {"begin for i in reverse 1..3 loop dbms_output.put_line(i); end loop; end;", "3|2|1"},
      {"begin for i in 3..1 loop dbms_output.put_line(i); end loop; dbms_output.put_line('none'); end;", "none"},
      {"declare i number := 0; begin loop i := i + 1; continue when i = 2; dbms_output.put_line(i); exit when i >= 3; end loop; end;",
       "1|3"},
      {"declare i number := 0; begin while i < 3 loop i := i + 1; end loop; dbms_output.put_line(i); end;", "3"},
      {"begin <<outer>> for i in 1..3 loop for j in 1..3 loop exit outer when j = 2; dbms_output.put_line(i || j); "
       "end loop; end loop; end;",
       "11"},
      {"declare x number := 1; begin begin x := 2; end; dbms_output.put_line(x); return; dbms_output.put_line('not'); end;",
       "2"},
      {"declare x number := 1; begin declare x number := 5; begin dbms_output.put_line(x); end; dbms_output.put_line(x); end;",
       "5|1"},
  });
}

TEST_F(PlsqlTest, SqlInsideBlocks) {
  check({
      {"declare v varchar2(20); begin select name into v from emp where id = 1; dbms_output.put_line(v); end;", "SMITH"},
      {"declare r emp%rowtype; begin select * into r from emp where id = 2; dbms_output.put_line(r.name || ' ' || r.sal); end;",
       "ALLEN 1600"},
      {"declare v number; begin select sal into v from emp where id = 99; end;",
       "ORA-01403: no data found\nORA-06512: at line 1"},
      {"declare v number; begin select sal into v from emp; end;",
       "ORA-01422: exact fetch returns more than requested number of rows\nORA-06512: at line 1"},
      {"begin for r in (select id, name from emp order by id) loop dbms_output.put_line(r.id || ':' || r.name); end loop; end;",
       "1:SMITH|2:ALLEN|3:WARD"},
      {"declare cursor c(p_min number) is select name from emp where sal >= p_min order by id; v varchar2(20); "
       "begin open c(1000); loop fetch c into v; exit when c%notfound; dbms_output.put_line(v || c%rowcount); end loop; "
       "dbms_output.put_line(c%rowcount); close c; end;",
       "ALLEN1|WARD2|2"},
      {"declare cursor c is select * from emp where id = 1; begin for r in c loop dbms_output.put_line(r.name); end loop; end;",
       "SMITH"},
      {"declare cursor c is select * from emp; begin open c; open c; end;",
       "ORA-06511: PL/SQL: cursor already open\nORA-06512: at line 1"},
      {"declare cursor c is select * from emp; begin close c; end;", "ORA-01001: invalid cursor\nORA-06512: at line 1"},
      {"declare cursor c is select * from emp; begin if not c%isopen then dbms_output.put_line('closed'); end if; end;",
       "closed"},
      {"declare k number := 1; begin update emp set sal = sal + 1 where id > k; dbms_output.put_line(sql%rowcount); "
       "if sql%found then dbms_output.put_line('found'); end if; rollback; end;",
       "2|found"},
      {"declare id number := 2; n number; begin select count(*) into n from emp where id = id; dbms_output.put_line(n); end;",
       "3"},
      {"declare new_id number; begin insert into emp (id, name) values (10, 'NEW') returning id, name into new_id, "
       "new_id; dbms_output.put_line(new_id); rollback; end;",
       "ORA-06502: PL/SQL: numeric or value error: character to number conversion error\nORA-06512: at line 1"},
      {"declare new_id number; nm varchar2(20); begin insert into emp (id, name) values (10, 'NEW') returning id, lower(name) "
       "into new_id, nm; dbms_output.put_line(new_id || nm); rollback; end;",
       "10new"},
      {"declare n number; begin execute immediate 'select count(*) from emp where sal > :1' into n using 1000; "
       "dbms_output.put_line(n); end;",
       "2"},
      {"begin execute immediate 'create table t2 (a number)'; execute immediate 'insert into t2 values (:1)' using 42; end;",
       ""},
  });
  EXPECT_EQ(rows("select a from t2"), (Rows{{"42"}}));
  EXPECT_EQ(rows("select count(*) from emp"), (Rows{{"3"}}));
}

TEST_F(PlsqlTest, BindsAreNeverPastedIntoTheStatement) {
  check({{"declare v varchar2(50) := 'x''); drop table emp;'; begin insert into emp (id, name) values (20, v); end;", ""}});
  EXPECT_EQ(rows("select name from emp where id = 20"), (Rows{{"x'); drop table emp;"}}));
}

TEST_F(PlsqlTest, Exceptions) {
  check({
      {"declare v number; begin select sal into v from emp where id = 99; exception when no_data_found then "
       "dbms_output.put_line(sqlcode || ' ' || sqlerrm); end;",
       "100 ORA-01403: no data found"},
      {"declare x number; begin x := 1 / 0; exception when zero_divide then dbms_output.put_line(sqlcode); end;", "-1476"},
      {"begin insert into emp values (1, 'DUP', 1); exception when dup_val_on_index then dbms_output.put_line('dup'); end;",
       "dup"},
      {"declare v varchar2(2); begin v := 'abc'; exception when value_error then dbms_output.put_line('ve'); end;", "ve"},
      {"declare e exception; begin raise e; exception when e then dbms_output.put_line('caught ' || sqlcode || ' ' || sqlerrm); end;",
       "caught 1 User-Defined Exception"},
      {"declare e exception; begin raise e; end;",
       "ORA-06510: PL/SQL: unhandled user-defined exception\nORA-06512: at line 1"},
      {"declare e exception; pragma exception_init(e, -20005); begin raise_application_error(-20005, 'five'); "
       "exception when e then dbms_output.put_line(sqlerrm); end;",
       "ORA-20005: five"},
      {"begin raise_application_error(-20001, 'bad thing'); end;", "ORA-20001: bad thing\nORA-06512: at line 1"},
      {"begin raise_application_error(-1, 'x'); end;",
       "ORA-21000: error number argument to raise_application_error of -1 is out of range\nORA-06512: at line 1"},
      {"begin begin raise no_data_found; exception when others then dbms_output.put_line('inner'); raise; end; "
       "exception when no_data_found then dbms_output.put_line('outer'); end;",
       "inner|outer"},
      {"begin\n  null;\n  raise too_many_rows;\nexception\n  when others then\n    dbms_output.put(dbms_utility.format_error_backtrace);\n"
       "dbms_output.put_line(dbms_utility.format_error_stack);\nend;",
       "ORA-06512: at line 3\nORA-01422: exact fetch returns more than requested number of rows\n"},
  });
}

TEST_F(PlsqlTest, AnUnhandledErrorUndoesTheWholeBlock) {
  EXPECT_EQ(err("begin insert into emp values (7, 'A', 1); insert into emp values (1, 'B', 2); end;"),
            "ORA-00001: unique constraint (DEMO.SYS_C000001) violated\nORA-06512: at line 1");
  EXPECT_EQ(rows("select count(*) from emp"), (Rows{{"3"}}));
  // with autocommit off, only the block is undone, not the work before it
  s().setAutocommit(false);
  run({"insert into emp values (8, 'KEPT', 1)"});
  EXPECT_EQ(err("begin delete from emp; raise_application_error(-20000, 'stop'); end;"),
            "ORA-20000: stop\nORA-06512: at line 1");
  EXPECT_EQ(rows("select count(*) from emp"), (Rows{{"4"}}));
  s().rollback();
  EXPECT_EQ(rows("select count(*) from emp"), (Rows{{"3"}}));
}

TEST_F(PlsqlTest, CompileErrorsOfAnonymousBlocks) {
  check({
      {"begin x := 1; end;",
       "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'X' must be declared\nORA-06550: line 1, column 7:\n"
       "PL/SQL: Statement ignored"},
      {"begin\n  dbms_output.put_line(nothere);\nend;",
       "ORA-06550: line 2, column 24:\nPLS-00201: identifier 'NOTHERE' must be declared\nORA-06550: line 2, column 3:\n"
       "PL/SQL: Statement ignored"},
      {"begin insert into nothere values (1); end;",
       "ORA-06550: line 1, column 7:\nPL/SQL: ORA-00942: table or view does not exist\nORA-06550: line 1, column 7:\n"
       "PL/SQL: SQL Statement ignored"},
      {"begin null end;",
       "ORA-06550: line 1, column 12:\nPLS-00103: Encountered the symbol \"END\" when expecting one of the following:\n\n   ;\n"},
  });
}

TEST_F(PlsqlTest, StoredProceduresAndFunctions) {
  run({"create or replace procedure add_emp(p_id number, p_name varchar2, p_sal number default 100) is\n"
       "begin\n  insert into emp values (p_id, p_name, p_sal);\nend;",
       "create or replace function dbl(x number) return number is begin return x * 2; end;",
       "create or replace procedure get_sal(p_id in number, p_sal out number, p_n in out number) is\n"
       "begin\n  p_n := p_n + 1;\n  select sal into p_sal from emp where id = p_id;\nend;",
       "create or replace function fact(n number) return number is begin if n <= 1 then return 1; end if; "
       "return n * fact(n - 1); end;"});
  EXPECT_EQ(rows("select object_name, status from user_objects where object_type in ('PROCEDURE', 'FUNCTION') order by 1"),
            (Rows{{"ADD_EMP", "VALID"}, {"DBL", "VALID"}, {"FACT", "VALID"}, {"GET_SAL", "VALID"}}));
  check({
      {"begin add_emp(4, 'KING'); add_emp(p_name => 'FORD', p_id => 5, p_sal => 3000); end;", ""},
      {"declare s number; n number := 1; begin get_sal(5, s, n); dbms_output.put_line(s || ' ' || n); end;", "3000 2"},
      {"declare s number := 7; n number := 1; begin get_sal(77, s, n); exception when no_data_found then "
       "dbms_output.put_line(nvl(to_char(s), 'unchanged ') || s || n); end;",
       "771"},
      {"declare s number; n number := 0; begin get_sal(77, s, n); end;",
       "ORA-01403: no data found\nORA-06512: at \"DEMO.GET_SAL\", line 4\nORA-06512: at line 1"},
      {"begin dbms_output.put_line(dbl(21) || ' ' || fact(10)); end;", "42 3628800"},
      {"begin add_emp(1); end;",
       "ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to 'ADD_EMP'\n"
       "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
      {"begin nothere(1); end;",
       "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'NOTHERE' must be declared\n"
       "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
  });
  EXPECT_EQ(rows("select id, name, sal from emp where id > 3 order by id"), (Rows{{"4", "KING", "100"}, {"5", "FORD", "3000"}}));
  EXPECT_EQ(rows("select dbl(sal), fact(3) from emp where id = 1"), (Rows{{"1600", "6"}}));
  run({"call add_emp(6, 'CALLED')"});
  EXPECT_EQ(rows("select name from emp where id = 6"), (Rows{{"CALLED"}}));
  EXPECT_EQ(rows("select name, type, referenced_name, referenced_type from user_dependencies order by 1, 3"),
            (Rows{{"ADD_EMP", "PROCEDURE", "EMP", "TABLE"}, {"GET_SAL", "PROCEDURE", "EMP", "TABLE"}}));
}

TEST_F(PlsqlTest, UserErrorsOfAUnitThatDoesNotCompile) {
  auto r = s().execute("create or replace procedure broken is\n  v number;\nbegin\n  v := w + 1;\n  nothere;\nend;");
  EXPECT_EQ(r.warning, "ORA-24344: success with compilation error");
  EXPECT_EQ(rows("select name, type, sequence, line, position, text, attribute, message_number from user_errors "
                 "order by sequence"),
            (Rows{{"BROKEN", "PROCEDURE", "1", "4", "8", "PLS-00201: identifier 'W' must be declared", "ERROR", "201"},
                  {"BROKEN", "PROCEDURE", "2", "4", "3", "PL/SQL: Statement ignored", "ERROR", "0"},
                  {"BROKEN", "PROCEDURE", "3", "5", "3", "PLS-00201: identifier 'NOTHERE' must be declared", "ERROR", "201"},
                  {"BROKEN", "PROCEDURE", "4", "5", "3", "PL/SQL: Statement ignored", "ERROR", "0"}}));
  EXPECT_EQ(rows("select status from user_objects where object_name = 'BROKEN'"), (Rows{{"INVALID"}}));
  EXPECT_EQ(err("begin broken; end;"),
            "ORA-06550: line 1, column 7:\nPLS-00905: object DEMO.BROKEN is invalid\nORA-06550: line 1, column 7:\n"
            "PL/SQL: Statement ignored");
  r = s().execute("create or replace procedure broken is begin null end;");
  EXPECT_EQ(rows("select line, position, text from user_errors"),
            (Rows{{"1", "32", "PLS-00103: Encountered the symbol \"END\" when expecting one of the following:\n\n   ;\n"}}));
  r = s().execute("create or replace procedure broken is begin null; end;");
  EXPECT_EQ(r.warningCode, 0);
  EXPECT_EQ(rows("select count(*) from user_errors"), (Rows{{"0"}}));
}

TEST_F(PlsqlTest, AUnitIsInvalidatedByAChangeItUsesAndCompiledAgainOnUse) {
  run({"create or replace procedure raise_sal is begin update emp set sal = sal + 1; end;",
       "create or replace procedure caller is begin raise_sal; end;"});
  auto status = [&] {
    return rows("select object_name, status from user_objects where object_type = 'PROCEDURE' order by 1");
  };
  run({"alter table emp rename column sal to salary"});
  EXPECT_EQ(status(), (Rows{{"CALLER", "VALID"}, {"RAISE_SAL", "INVALID"}}));
  EXPECT_EQ(err("begin caller; end;"),
            "ORA-06550: line 1, column 7:\nPLS-00905: object DEMO.CALLER is invalid\nORA-06550: line 1, column 7:\n"
            "PL/SQL: Statement ignored");
  EXPECT_EQ(s().execute("alter procedure raise_sal compile").warningCode, 24344);
  EXPECT_EQ(rows("select line, position, text from user_errors where name = 'RAISE_SAL'"),
            (Rows{{"1", "30", "PL/SQL: ORA-00904: \"SAL\": invalid identifier"},
                  {"1", "30", "PL/SQL: SQL Statement ignored"}}));
  run({"alter table emp rename column salary to sal"});
  run({"begin caller; end;"});
  EXPECT_EQ(status(), (Rows{{"CALLER", "VALID"}, {"RAISE_SAL", "VALID"}}));
  EXPECT_EQ(rows("select sal from emp where id = 1"), (Rows{{"801"}}));
  // replacing a unit makes its callers compile again
  run({"create or replace procedure raise_sal is begin update emp set sal = sal + 2; end;"});
  EXPECT_EQ(status(), (Rows{{"CALLER", "INVALID"}, {"RAISE_SAL", "VALID"}}));
  run({"call caller()"});
  EXPECT_EQ(status(), (Rows{{"CALLER", "VALID"}, {"RAISE_SAL", "VALID"}}));
  EXPECT_EQ(rows("select sal from emp where id = 1"), (Rows{{"803"}}));
}

TEST_F(PlsqlTest, RecursionHasALimit) {
  run({"create or replace function deep(n number) return number is begin return deep(n + 1); end;"});
  std::string e = err("begin dbms_output.put_line(deep(1)); end;");
  EXPECT_EQ(e.substr(0, e.find('\n')), "ORA-00036: maximum number of recursive SQL levels (200) exceeded");
}

TEST_F(PlsqlTest, DbmsOutputBuffer) {
  check({
      {"begin dbms_output.put('a'); dbms_output.put('b'); dbms_output.new_line; dbms_output.put_line('c'); end;", "ab|c"},
      {"declare l varchar2(100); l2 varchar2(100); st number; st2 number; begin dbms_output.put_line('x'); "
       "dbms_output.get_line(l, st); dbms_output.get_line(l2, st2); dbms_output.put_line(l || st || '/' || st2); end;",
       "x0/1"},
      {"begin dbms_output.disable; dbms_output.put_line('lost'); dbms_output.enable; dbms_output.put_line('kept'); end;",
       "kept"},
  });
  s().setServerOutput(false);
  check({{"begin dbms_output.put_line('off'); end;", ""}});
}

TEST_F(PlsqlTest, InterruptStopsARunningBlockAndUndoesIt) {
  std::atomic<bool> stop{false};
  std::thread canceller([&] {
    // interrupt until the block has stopped: a call before it starts would be forgotten
    while (!stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      s().interrupt();
    }
  });
  std::string e = err("begin delete from emp; loop null; end loop; end;");
  stop = true;
  canceller.join();
  EXPECT_EQ(e, "ORA-01013: user requested cancel of current operation");
  EXPECT_EQ(rows("select count(*) from emp"), (Rows{{"3"}}));
}

TEST_F(PlsqlTest, RowTriggers) {
  run({"create table emp_history (id number, old_sal number, new_sal number, action varchar2(10))",
       "create or replace trigger emp_audit\n"
       "after insert or update or delete on emp\nfor each row\n"
       "begin\n"
       "  if inserting then\n    insert into emp_history values (:new.id, null, :new.sal, 'INSERT');\n"
       "  elsif updating then\n    insert into emp_history values (:new.id, :old.sal, :new.sal, 'UPDATE');\n"
       "  else\n    insert into emp_history values (:old.id, :old.sal, null, 'DELETE');\n  end if;\nend;",
       "create trigger emp_no_cut before update of sal on emp for each row when (new.sal < old.sal)\n"
       "begin\n  raise_application_error(-20100, 'salary of ' || :old.name || ' cannot go down');\nend;"});
  run({"insert into emp values (4, 'KING', 5000)", "update emp set sal = sal + 100 where id <= 2",
       "delete from emp where id = 3"});
  EXPECT_EQ(rows("select id, old_sal, new_sal, action from emp_history order by action, id"),
            (Rows{{"3", "1250", "<null>", "DELETE"},
                  {"4", "<null>", "5000", "INSERT"},
                  {"1", "800", "900", "UPDATE"},
                  {"2", "1600", "1700", "UPDATE"}}));
  // a trigger that raises stops the statement and undoes all of it, the other trigger's rows too
  EXPECT_EQ(err("update emp set sal = sal - 1000"),
            "ORA-20100: salary of SMITH cannot go down\nORA-06512: at \"DEMO.EMP_NO_CUT\", line 2\n"
            "ORA-04088: error during execution of trigger 'DEMO.EMP_NO_CUT'");
  EXPECT_EQ(rows("select sal from emp order by id"), (Rows{{"900"}, {"1700"}, {"5000"}}));
  EXPECT_EQ(rows("select count(*) from emp_history"), (Rows{{"4"}}));
  // UPDATE OF sal only: another column changes freely
  run({"update emp set name = lower(name) where id = 1"});
  // from PL/SQL, with the block's line after the trigger's
  EXPECT_EQ(err("begin\n  update emp set sal = 0 where id = 4;\nend;"),
            "ORA-20100: salary of KING cannot go down\nORA-06512: at \"DEMO.EMP_NO_CUT\", line 2\n"
            "ORA-04088: error during execution of trigger 'DEMO.EMP_NO_CUT'\nORA-06512: at line 2");
  EXPECT_EQ(rows("select trigger_name, trigger_type, triggering_event, table_name, when_clause, status "
                 "from user_triggers order by 1"),
            (Rows{{"EMP_AUDIT", "AFTER EACH ROW", "INSERT OR UPDATE OR DELETE", "EMP", "<null>", "ENABLED"},
                  {"EMP_NO_CUT", "BEFORE EACH ROW", "UPDATE", "EMP", "new.sal < old.sal", "ENABLED"}}));
  EXPECT_EQ(rows("select object_type, status from user_objects where object_name = 'EMP_NO_CUT'"),
            (Rows{{"TRIGGER", "VALID"}}));
  EXPECT_EQ(rows("select line, text from user_source where name = 'EMP_NO_CUT' and line = 1"),
            (Rows{{"1", "trigger emp_no_cut before update of sal on emp for each row when (new.sal < old.sal)\n"}}));
  run({"alter trigger emp_no_cut disable"});
  run({"update emp set sal = 1 where id = 4"});
  EXPECT_EQ(rows("select status from user_triggers where trigger_name = 'EMP_NO_CUT'"), (Rows{{"DISABLED"}}));
  run({"alter trigger emp_no_cut enable", "drop trigger emp_audit"});
  EXPECT_EQ(err("update emp set sal = 0 where id = 4"),
            "ORA-20100: salary of KING cannot go down\nORA-06512: at \"DEMO.EMP_NO_CUT\", line 2\n"
            "ORA-04088: error during execution of trigger 'DEMO.EMP_NO_CUT'");
  EXPECT_EQ(err("drop trigger emp_audit"), "ORA-04080: trigger 'EMP_AUDIT' does not exist");
  EXPECT_EQ(rows("select count(*) from emp_history"), (Rows{{"6"}}));
  // a column added to the table reaches the trigger's records
  run({"alter table emp add (bonus number)"});
  EXPECT_EQ(err("update emp set bonus = 1, sal = 0 where id = 4"),
            "ORA-20100: salary of KING cannot go down\nORA-06512: at \"DEMO.EMP_NO_CUT\", line 2\n"
            "ORA-04088: error during execution of trigger 'DEMO.EMP_NO_CUT'");
  // the triggers go with their table
  run({"drop table emp"});
  EXPECT_EQ(rows("select count(*) from user_triggers"), (Rows{{"0"}}));
}

TEST_F(PlsqlTest, TriggerCompileErrors) {
  auto r = s().execute("create or replace trigger bad before insert on emp for each row\nbegin\n  :new.sal := nosuch;\nend;");
  EXPECT_EQ(r.warning, "ORA-24344: success with compilation error");
  EXPECT_EQ(rows("select line, position, text from user_errors where name = 'BAD' order by sequence"),
            (Rows{{"2", "15", "PLS-00201: identifier 'NOSUCH' must be declared"},
                  {"2", "3", "PL/SQL: Statement ignored"}}));
  EXPECT_EQ(err("insert into emp values (9, 'X', 1)"),
            "ORA-04098: trigger 'DEMO.BAD' is invalid and failed re-validation");
  // changing :NEW where it cannot take effect fails the CREATE itself
  EXPECT_EQ(err("create or replace trigger bad after insert on emp for each row\nbegin\n  :new.sal := 1;\nend;"),
            "ORA-04084: cannot change NEW values for this trigger type");
  EXPECT_EQ(err("create trigger s instead of insert on emp begin null; end;"),
            "ORA-00600: internal error code, arguments: [INSTEAD OF triggers are not supported]");
  EXPECT_EQ(err("create trigger t2 after insert on nothere for each row begin null; end;"),
            "ORA-00942: table or view does not exist");
}
