// Procedures and views: stored source, validity, the editors' statements.
#include "engine_fixture.h"

using namespace enginetest;

TEST_F(EngineTest, ProcedureSourceLines) {
  std::string src = " (p_id NUMBER) IS\r\nBEGIN\r\n  NULL;\r\nEND;\r\n";
  auto r = s().execute("CREATE OR REPLACE PROCEDURE \"ADD_ORDER\" " + src);
  EXPECT_EQ(r.warningCode, 0);
  EXPECT_EQ(rows("SELECT TEXT FROM USER_SOURCE  WHERE TYPE = 'PROCEDURE' AND NAME = 'ADD_ORDER' AND LINE = 1"),
            (Rows{{"PROCEDURE \"ADD_ORDER\"  (p_id NUMBER) IS\r\n"}}));
  EXPECT_EQ(rows("SELECT TEXT FROM USER_SOURCE  WHERE TYPE = 'PROCEDURE' AND NAME = 'ADD_ORDER' AND LINE > 1"),
            (Rows{{"BEGIN\r\n"}, {"  NULL;\r\n"}, {"END;\r\n"}}));
  EXPECT_EQ(rows("Select OBJECT_NAME as PROCEDURE_NAME, STATUS,GENERATED  from User_Objects Where OBJECT_TYPE = "
                 "'PROCEDURE' order by Object_NAME"),
            (Rows{{"ADD_ORDER", "VALID", "N"}}));
  // replacing keeps the object and its creation time
  auto id = rows("select object_id, created from user_objects");
  s().execute("CREATE OR REPLACE PROCEDURE \"ADD_ORDER\" IS\nBEGIN\n  NULL;\nEND;");
  EXPECT_EQ(rows("select object_id, created from user_objects"), id);
  EXPECT_EQ(rows("select line, text from user_source"),
            (Rows{{"1", "PROCEDURE \"ADD_ORDER\" IS\n"}, {"2", "BEGIN\n"}, {"3", "  NULL;\n"}, {"4", "END;"}}));
  s().execute("create procedure lower_name as begin null; end;");
  s().execute("create procedure \"mixed\" as begin null; end;");
  EXPECT_EQ(rows("select object_name from user_objects order by 1"), (Rows{{"ADD_ORDER"}, {"LOWER_NAME"}, {"mixed"}}));
  EXPECT_EQ(err("create procedure lower_name as begin null; end;"),
            "ORA-00955: name is already used by an existing object");
  EXPECT_EQ(err("Drop Procedure nothere"), "ORA-04043: object NOTHERE does not exist");
  s().execute("Drop Procedure lower_name");
  EXPECT_EQ(err("Drop Procedure mixed"), "ORA-04043: object MIXED does not exist");
}

TEST_F(EngineTest, BrokenProcedureIsStoredInvalidWithAWarning) {
  struct Case {
    const char* body;
    bool valid;
  } cases[] = {
      {"IS BEGIN NULL; END;", true},
      {"(a NUMBER, b OUT VARCHAR2) AS x NUMBER := 1; BEGIN IF a > 0 THEN x := 2; END IF; "
       "FOR i IN 1..3 LOOP NULL; END LOOP; END P;", true},
      {"IS BEGIN NULL;", false},
      {"IS BEGIN IF 1 = 1 THEN NULL; END; END;", false},
      {"BEGIN NULL; END;", false},
      {"IS BEGIN NULL; END; garbage", false},
      {"IS x NUMBER; BEGIN x := CASE WHEN 1 = 1 THEN 1 END; END;", true},
  };
  for (const auto& c : cases) {
    auto r = s().execute(std::string("CREATE OR REPLACE PROCEDURE \"P\" ") + c.body);
    EXPECT_EQ(r.warningCode, c.valid ? 0 : 24344) << c.body;
    EXPECT_EQ(r.warning, c.valid ? "" : "ORA-24344: success with compilation error") << c.body;
    EXPECT_EQ(rows("select status from user_objects where object_name = 'P'"),
              (Rows{{c.valid ? "VALID" : "INVALID"}}))
        << c.body;
  }
}

TEST_F(EngineTest, ViewsFromTheViewEditor) {
  run({"create table orders (id number(10), total number(10,2), closed number(1))",
       "insert into orders values (1, 10.5, 0)", "insert into orders values (2, 20, 1)"});
  auto r = s().execute("Create or Replace View OPEN_ORDERS(ID,TOTAL) AS select id,total from orders where closed=0\r\n");
  EXPECT_EQ(r.warningCode, 0);
  EXPECT_EQ(rows("select * from open_orders"), (Rows{{"1", "10.5"}}));
  EXPECT_EQ(rows("Select VIEW_NAME, TEXT_LENGTH, TEXT from User_Views Order By VIEW_NAME"),
            (Rows{{"OPEN_ORDERS", "42", "select id,total from orders where closed=0"}}));
  EXPECT_EQ(rows(std::string("SELECT  tab.column_id column_id ,tab.COLUMN_NAME Column_name ,tab.DATA_TYPE Data_type "
                             ",NVL(tab.DATA_PRECISION,tab.DATA_LENGTH) Length ,lower(tab.DATA_SCALE) Data_Scale "
                             ",tab.NULLABLE nullable FROM all_tab_columns tab WHERE tab.TABLE_NAME = 'OPEN_ORDERS'")),
            (Rows{{"1", "ID", "NUMBER", "10", "0", "Y"}, {"2", "TOTAL", "NUMBER", "10", "2", "Y"}}));
  s().execute("Create or Replace View ALL_ORDERS  AS select * from orders\r\n");
  EXPECT_EQ(rows("select text from user_views where view_name = 'ALL_ORDERS'"),
            (Rows{{"select \"ID\",\"TOTAL\",\"CLOSED\" from orders"}}));
  EXPECT_EQ(rows("select count(*) from all_orders"), (Rows{{"2"}}));
  EXPECT_EQ(err("Create or Replace View BAD  AS select * from nothere"), "ORA-00942: table or view does not exist");
  EXPECT_EQ(err("Create or Replace View BAD  AS select id + 1 from orders"),
            "ORA-00998: must name this expression with a column alias");
  EXPECT_EQ(err("Create or Replace View BAD(A) AS select id, total from orders"),
            "ORA-01730: invalid number of column names specified");
  EXPECT_EQ(err("Create or Replace View  AS select id from orders"), "ORA-00903: invalid table name");
  auto f = s().execute("create or replace force view later as select * from notyet");
  EXPECT_EQ(f.warningCode, 24344);
  EXPECT_EQ(rows("select status from user_objects where object_name = 'LATER'"), (Rows{{"INVALID"}}));
  EXPECT_EQ(err("select * from later"), "ORA-04063: view \"DEMO.LATER\" has errors");
  run({"create table notyet (a number)"});
  EXPECT_EQ(rows("select * from later"), Rows{});
  EXPECT_EQ(rows("select status from user_objects where object_name = 'LATER'"), (Rows{{"VALID"}}));
  run({"Drop View later"});
  EXPECT_EQ(err("Drop View later"), "ORA-00942: table or view does not exist");
  run({"drop table orders"});
  EXPECT_EQ(rows("select object_name, status from user_objects where object_type = 'VIEW' order by 1"),
            (Rows{{"ALL_ORDERS", "INVALID"}, {"OPEN_ORDERS", "INVALID"}}));
}

TEST_F(EngineTest, Recompile) {
  run({"create table t (a number)", "create view v as select a from t", "drop table t"});
  EXPECT_EQ(s().execute("alter view v compile").warningCode, 24344);
  EXPECT_EQ(rows("select status from user_objects where object_name = 'V'"), (Rows{{"INVALID"}}));
  run({"create table t (a number)"});
  EXPECT_EQ(s().execute("alter view v compile").warningCode, 0);
  EXPECT_EQ(rows("select status from user_objects where object_name = 'V'"), (Rows{{"VALID"}}));
  EXPECT_EQ(s().execute("create procedure p is begin null;").warningCode, 24344);
  EXPECT_EQ(s().execute("alter procedure p compile").warningCode, 24344);
  EXPECT_EQ(err("alter procedure nothere compile"), "ORA-04043: object NOTHERE does not exist");
  EXPECT_EQ(err("alter view nothere compile"), "ORA-00942: table or view does not exist");
}
