#include "engine_fixture.h"

using namespace enginetest;

TEST_F(EngineTest, Smoke) {
  run({"CREATE TABLE orders (id NUMBER(10) NOT NULL, name VARCHAR2(40), CONSTRAINT pk_orders PRIMARY KEY (id))",
       "INSERT INTO orders VALUES (1, 'one')", "insert into orders (id, name) values (2, null)"});
  EXPECT_EQ(rows("select id, name from orders order by id"), (Rows{{"1", "one"}, {"2", "<null>"}}));
  EXPECT_EQ(rows("Select TABLE_NAME, TABLESPACE_NAME, DEGREE from User_Tables Order By TABLESPACE_NAME,TABLE_NAME"),
            (Rows{{"ORDERS", "USERS", "         1"}}));
  EXPECT_EQ(rows("select count(*) from orders"), (Rows{{"2"}}));
  EXPECT_EQ(columnNames(s(), "select count(*), id x, name \"y\", 1+2 from orders group by id, name"),
            (std::vector<std::string>{"COUNT(*)", "X", "y", "1+2"}));
}
