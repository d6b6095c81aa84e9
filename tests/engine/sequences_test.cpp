// Sequences: the dialog's and the commands' statements, Oracle's defaults, checks and values.
#include "engine_fixture.h"

using namespace enginetest;

namespace {
const char* kList =
    "Select SEQUENCE_NAME,TO_CHAR(MIN_VALUE) as MIN_VALUE,TO_CHAR(MAX_VALUE) as MAX_VALUE,"
    "INCREMENT_BY,CYCLE_FLAG,ORDER_FLAG,CACHE_SIZE,LAST_NUMBER from user_sequences Order By SEQUENCE_NAME";
}

TEST_F(EngineTest, SequenceDefaultsAsTheDictionaryShowsThem) {
  run({"CREATE SEQUENCE s1", "create sequence s2 increment by -1",
       "create sequence s3 minvalue 101 maxvalue 150 increment by 2 nocache"});
  EXPECT_EQ(rows(kList),
            (Rows{{"S1", "1", "9999999999999999999999999999", "1", "N", "N", "20", "1"},
                  {"S2", "-999999999999999999999999999", "-1", "-1", "N", "N", "20", "-1"},
                  {"S3", "101", "150", "2", "N", "N", "0", "101"}}));
  auto c = s().query(kList);
  EXPECT_EQ(c->columns()[1].type, engine::FieldType::Text);
  EXPECT_EQ(c->columns()[3].type, engine::FieldType::Number);
  EXPECT_EQ(rows("select max_value, scale_flag, keep_value from user_sequences where sequence_name = 'S1'"),
            (Rows{{"9999999999999999999999999999", "N", "N"}}));
}

TEST_F(EngineTest, SequenceDialogStatements) {
  run({"Create sequence ORDER_SEQ Start With 1 Increment By 1 Maxvalue 999 MINVALUE 1 NoCycle  NoOrder  CACHE 20"});
  EXPECT_EQ(rows(kList), (Rows{{"ORDER_SEQ", "1", "999", "1", "N", "N", "20", "1"}}));
  run({"Alter Sequence ORDER_SEQ Increment By 1 Maxvalue 900 Cycle  NoOrder  NOCACHE ",
       "Rename ORDER_SEQ To ORDER_NO_SEQ"});
  EXPECT_EQ(rows(kList), (Rows{{"ORDER_NO_SEQ", "1", "900", "1", "Y", "N", "0", "1"}}));
  // the next value, 1, would lie below the new minimum
  EXPECT_EQ(err("Alter Sequence ORDER_NO_SEQ Increment By 1 Maxvalue 900 MINVALUE 10 Cycle  NoOrder  NOCACHE "),
            "ORA-04007: MINVALUE cannot be made to exceed the current value");
  run({"Alter Sequence ORDER_NO_SEQ Increment By 1 Maxvalue 900 MINVALUE 0 Cycle  NoOrder  NOCACHE "});
  EXPECT_EQ(rows(kList), (Rows{{"ORDER_NO_SEQ", "0", "900", "1", "Y", "N", "0", "1"}}));
  run({"Drop Sequence ORDER_NO_SEQ"});
  EXPECT_EQ(rows(kList), Rows{});
  EXPECT_EQ(err("Drop Sequence ORDER_NO_SEQ"), "ORA-02289: sequence does not exist");
  EXPECT_EQ(err("Drop Sequence "), "ORA-02289: sequence does not exist");
}

TEST_F(EngineTest, SequenceScriptQuery) {
  run({"Create sequence ORDER_SEQ Start With 1 Increment By 1 Maxvalue 999 MINVALUE 1 NoCycle  NoOrder  CACHE 20"});
  EXPECT_EQ(rows("Select SEQUENCE_NAME,TO_CHAR(MIN_VALUE) as MIN_VALUE,TO_CHAR(MAX_VALUE) as MAX_VALUE,"
                 "TO_CHAR(INCREMENT_BY) as INCREMENT_BY,CYCLE_FLAG,ORDER_FLAG,TO_CHAR(CACHE_SIZE) as "
                 "CACHE_SIZE,LAST_NUMBER from user_sequences Where SEQUENCE_NAME = 'ORDER_SEQ'"),
            (Rows{{"ORDER_SEQ", "1", "999", "1", "N", "N", "20", "1"}}));
}

TEST_F(EngineTest, ChangeNextValueChain) {
  run({"Create sequence ORDER_SEQ Start With 1 Increment By 1 Maxvalue 999 MINVALUE 1 NoCycle  NoOrder  CACHE 20"});
  for (int i = 1; i <= 20; ++i) s().execute("Select ORDER_SEQ.nextval from Dual");
  EXPECT_EQ(rows("select last_number from user_sequences"), (Rows{{"21"}}));
  // the statements of "Change Next Value" with the answer 100
  auto c = rows("Select TO_CHAR(ORDER_SEQ.nextval) as mynum from Dual");
  EXPECT_EQ(c, (Rows{{"21"}}));
  EXPECT_EQ(columnNames(s(), "Select TO_CHAR(-21+100-1) as Mynum from Dual"), (std::vector<std::string>{"MYNUM"}));
  EXPECT_EQ(rows("Select  INCREMENT_BY From User_Sequences Where  Sequence_name ='ORDER_SEQ'"), (Rows{{"1"}}));
  EXPECT_EQ(rows("Select TO_CHAR(-21+100-1) as Mynum from Dual"), (Rows{{"78"}}));
  EXPECT_EQ(rows("select last_number from user_sequences"), (Rows{{"41"}}));
  run({"Alter Sequence ORDER_SEQ Increment by 78"});
  EXPECT_EQ(rows("Select ORDER_SEQ.nextval from Dual"), (Rows{{"99"}}));
  run({"Alter Sequence ORDER_SEQ Increment by 1"});
  EXPECT_EQ(rows("select order_seq.nextval, order_seq.currval from dual"), (Rows{{"100", "100"}}));
  EXPECT_EQ(columnNames(s(), "select order_seq.nextval, order_seq.currval from dual"),
            (std::vector<std::string>{"NEXTVAL", "CURRVAL"}));
}

TEST_F(EngineTest, SequenceValuesAndLimits) {
  run({"create sequence up minvalue 1 maxvalue 3 nocache", "create sequence cyc minvalue 1 maxvalue 3 cycle nocache",
       "create sequence down increment by -5 start with 10 minvalue 0 maxvalue 10 nocache",
       "create sequence big start with 9999999999999999999999999990 nocache"});
  EXPECT_EQ(err("select up.currval from dual"), "ORA-08002: sequence UP.CURRVAL is not yet defined in this session");
  for (const char* v : {"1", "2", "3"}) EXPECT_EQ(rows("select up.nextval from dual"), (Rows{{v}}));
  EXPECT_EQ(err("select up.nextval from dual"),
            "ORA-08004: sequence UP.NEXTVAL exceeds MAXVALUE and cannot be instantiated");
  for (const char* v : {"1", "2", "3", "1"}) EXPECT_EQ(rows("select cyc.nextval from dual"), (Rows{{v}}));
  for (const char* v : {"10", "5", "0"}) EXPECT_EQ(rows("select down.nextval from dual"), (Rows{{v}}));
  EXPECT_EQ(err("select down.nextval from dual"),
            "ORA-08004: sequence DOWN.NEXTVAL goes below MINVALUE and cannot be instantiated");
  EXPECT_EQ(rows("select to_char(big.nextval) from dual"), (Rows{{"9999999999999999999999999990"}}));
  EXPECT_EQ(rows("select big.nextval from dual"), (Rows{{"9999999999999999999999999991"}}));
  EXPECT_EQ(rows("select to_char(last_number) from user_sequences where sequence_name = 'BIG'"),
            (Rows{{"9999999999999999999999999992"}}));
  EXPECT_EQ(err("select nothere.nextval from dual"), "ORA-02289: sequence does not exist");
  EXPECT_EQ(err("select * from dual where up.nextval > 0"), "ORA-02287: sequence number not allowed here");
  // a NEXTVAL in a failed statement is used up all the same
  run({"create table t (id number primary key)", "create sequence ids nocache", "insert into t values (2)",
       "insert into t values (ids.nextval)"});
  EXPECT_EQ(err("insert into t values (ids.nextval)"), "ORA-00001: unique constraint (DEMO.SYS_C000001) violated");
  EXPECT_EQ(rows("select ids.currval from dual"), (Rows{{"2"}}));
  EXPECT_EQ(rows("select ids.nextval from dual"), (Rows{{"3"}}));
}

TEST_F(EngineTest, SequenceErrors) {
  run({"create sequence s"});
  auto before = catalog();
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"create sequence t increment by 0", "ORA-04002: INCREMENT must be a non-zero integer"},
      {"create sequence t increment by 1.5", "ORA-04001: sequence parameter INCREMENT must be an integer"},
      {"create sequence t minvalue 10 maxvalue 5", "ORA-04004: MINVALUE must be less than MAXVALUE"},
      {"create sequence t minvalue 1 maxvalue 5 increment by 10", "ORA-04005: INCREMENT must be less than MAXVALUE minus MINVALUE"},
      {"create sequence t start with 0", "ORA-04006: START WITH cannot be less than MINVALUE"},
      {"create sequence t start with 11 maxvalue 10", "ORA-04008: START WITH cannot be more than MAXVALUE"},
      {"create sequence t cache 1", "ORA-04010: the number of values to CACHE must be greater than 1"},
      {"create sequence t maxvalue 10 cycle cache 20", "ORA-04013: number to CACHE must be less than one cycle"},
      {"create sequence t increment by -1 cycle", "ORA-04014: descending sequences that CYCLE must specify MINVALUE"},
      {"create sequence t cycle", "ORA-04015: ascending sequences that CYCLE must specify MAXVALUE"},
      {"create sequence s", "ORA-00955: name is already used by an existing object"},
      {"create or replace sequence t", "ORA-00922: missing or invalid option"},
      {"alter sequence s start with 5", "ORA-02283: cannot alter starting sequence number"},
      {"alter sequence nothere increment by 2", "ORA-02289: sequence does not exist"},
      {"alter sequence s", "ORA-02286: no options specified for ALTER SEQUENCE"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.sql), c.error) << c.sql;
  EXPECT_EQ(catalog(), before);
  s().execute("select s.nextval from dual");
  s().execute("select s.nextval from dual");
  EXPECT_EQ(err("alter sequence s minvalue 0 maxvalue 1"), "ORA-04009: MAXVALUE cannot be made to be less than the current value");
  EXPECT_EQ(err("alter sequence s minvalue 3"), "ORA-04007: MINVALUE cannot be made to exceed the current value");
}
