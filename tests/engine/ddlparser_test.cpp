// The DDL parser alone: statement texts read into descriptions, and the exact ORA- error of a
// statement that does not parse. No database: what the statement says, before any name is
// looked up.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "ddlparser.h"
#include "engine/engine.h"
#include "lexer.h"
#include "sequences.h"

using namespace engine::detail;

namespace {

std::string opt(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "-"; }

std::string qual(const QualName& q) { return (q.schema ? q.schema->v + "." : "") + q.name.v; }

// NAME TYPE length precision,scale [charLength charUsed] [DEFAULT text]
std::string column(const ColumnDesc& c) {
  std::string s = c.name.v + " " + c.dataType + " " + std::to_string(c.dataLength) + " " +
                  opt(c.precision) + "," + opt(c.scale);
  if (c.charUsed) s += " " + std::to_string(c.charLength) + *c.charUsed;
  if (c.defaultText) s += " DEFAULT " + *c.defaultText;
  if (c.identity) {
    s += " IDENTITY " + c.identity->generation + (c.identity->onNull ? " ON NULL" : "");
    const SequenceOptions& o = c.identity->options;
    if (o.start) s += " start=" + i128Text(*o.start);
    if (o.inc) s += " inc=" + i128Text(*o.inc);
    if (o.cache) s += " cache=" + std::to_string(*o.cache);
  }
  return s;
}

std::string names(const std::vector<Name>& ns) {
  std::string s;
  for (auto& n : ns) s += (s.empty() ? "" : ",") + n.v;
  return s;
}

// [name:]TYPE(columns) [NOT NULL] [CHECK text] [-> table(columns) rule]
std::string constraint(const ConstraintDesc& k) {
  std::string s = (k.name.empty() ? "" : k.name + ":") + std::string(1, k.type) + "(" + names(k.cols) + ")";
  if (k.notNull) s += " NOT NULL";
  if (k.type == 'C' && !k.notNull) s += " CHECK " + k.condition;
  if (k.type == 'R') s += " -> " + names(k.refTable) + "(" + names(k.refCols) + ") " + k.deleteRule;
  if (!k.enabled) s += " DISABLE";
  if (k.validate) s += *k.validate ? " VALIDATE" : " NOVALIDATE";
  return s;
}

std::string i128s(const std::optional<i128>& v) { return v ? i128Text(*v) : "-"; }

// One line that says everything a description holds.
std::string describe(const DdlStatement& st) {
  return std::visit(
      [](const auto& d) -> std::string {
        using D = std::decay_t<decltype(d)>;
        std::string s;
        if constexpr (std::is_same_v<D, CreateTableDesc>) {
          s = "CREATE TABLE " + qual(d.table);
          if (d.asSelect) s += " AS SELECT";
          if (d.indexOrganized) s += " ORGANIZATION INDEX";
          if (!d.logging) s += " NOLOGGING";
          for (auto& c : d.columns) s += " | " + column(c);
          for (auto& k : d.constraints) s += " | " + constraint(k);
        } else if constexpr (std::is_same_v<D, AlterTableDesc>) {
          using A = AlterTableDesc::Action;
          static const char* kActions[] = {"ADD CONSTRAINT", "ADD COLUMNS", "MODIFY", "DROP COLUMNS",
                                           "DROP CONSTRAINT", "DROP PRIMARY KEY", "RENAME TO", "RENAME COLUMN",
                                           "STATE"};
          s = "ALTER TABLE " + qual(d.table) + " " + kActions[static_cast<int>(d.action)];
          for (auto& c : d.columns) s += " | " + column(c);
          for (auto& k : d.constraints) s += " | " + constraint(k);
          for (auto& m : d.changes) {
            s += " | " + m.name.v;
            if (m.type) s += " " + column(*m.type);
            if (m.hasDefault) s += " DEFAULT " + m.defaultText.value_or("NULL");
            if (!m.constraintName.empty()) s += " CONSTRAINT " + m.constraintName;
            if (m.nullity) s += m.nullity == 2 ? " NOT NULL" : " NULL";
          }
          if (!d.dropColumns.empty()) s += " " + names(d.dropColumns);
          if (d.action == A::RenameColumn) s += " " + d.column.v;
          if (!d.name.v.empty()) s += " " + d.name.v;
          if (d.action == A::ConstraintState) {
            s += d.enable ? " ENABLE" : " DISABLE";
            if (d.validate) s += *d.validate ? " VALIDATE" : " NOVALIDATE";
            if (d.keyType) s += std::string(" KEY ") + d.keyType + "(" + names(d.keyCols) + ")";
          }
          if (d.cascade) s += " CASCADE";
        } else if constexpr (std::is_same_v<D, CreateIndexDesc>) {
          s = std::string("CREATE") + (d.unique ? " UNIQUE" : "") + (d.bitmap ? " BITMAP" : "") +
              " INDEX " + qual(d.index) + " ON " + qual(d.table) + " (";
          for (size_t i = 0; i < d.columns.size(); ++i)
            s += (i ? "," : "") + d.columns[i].column.v + (d.columns[i].descending ? " DESC" : "");
          s += ")";
          if (d.reverse) s += " REVERSE";
        } else if constexpr (std::is_same_v<D, AlterIndexDesc>) {
          s = "ALTER INDEX " + qual(d.index) + (d.rebuild ? " REBUILD" : " RENAME TO " + d.newName.v);
        } else if constexpr (std::is_same_v<D, SequenceDesc>) {
          const SequenceOptions& o = d.options;
          s = std::string(d.alter ? "ALTER" : "CREATE") + " SEQUENCE " + qual(d.name) +
              " start=" + i128s(o.start) + " inc=" + i128s(o.inc) + " min=" + i128s(o.min) +
              " max=" + i128s(o.max) + " cache=" + opt(o.cache);
          if (o.cycle) s += *o.cycle ? " CYCLE" : " NOCYCLE";
          if (o.noMax) s += " NOMAXVALUE";
          if (o.restart) s += " RESTART";
        } else if constexpr (std::is_same_v<D, StoredUnitDesc>) {
          s = std::string("CREATE ") + (d.orReplace ? "OR REPLACE " : "") + d.type + " " +
              qual(d.name) + " [" + d.source + "]";
        } else if constexpr (std::is_same_v<D, ViewDesc>) {
          s = std::string("CREATE ") + (d.orReplace ? "OR REPLACE " : "") + (d.force ? "FORCE " : "") +
              "VIEW " + qual(d.name);
          if (d.colListText) s += " (" + *d.colListText + ")";
          s += " [" + d.statement.substr(d.textBegin, d.textEnd - d.textBegin) + "]";
          if (d.readOnly) s += " READ ONLY";
        } else if constexpr (std::is_same_v<D, DropDesc>) {
          s = "DROP " + d.type + " " + qual(d.name) + (d.cascade ? " CASCADE" : "");
        } else if constexpr (std::is_same_v<D, UserDesc>) {
          static const char* kActions[] = {"CREATE", "ALTER", "DROP"};
          s = std::string(kActions[static_cast<int>(d.action)]) + " USER " + d.name.v;
          if (d.password) s += " BY " + *d.password;
          if (d.cascade) s += " CASCADE";
        } else if constexpr (std::is_same_v<D, GrantDesc>) {
          s = std::string(d.grant ? "GRANT TO " : "REVOKE FROM ") + names(d.grantees);
        } else if constexpr (std::is_same_v<D, RenameDesc>) {
          s = "RENAME " + d.from.v + " TO " + d.to.v;
        } else if constexpr (std::is_same_v<D, TruncateDesc>) {
          s = "TRUNCATE " + qual(d.table);
        } else if constexpr (std::is_same_v<D, CompileDesc>) {
          s = "COMPILE " + d.type + " " + qual(d.name);
        } else if constexpr (std::is_same_v<D, CommentDesc>) {
          s = "COMMENT " + qual(d.table) + (d.column ? "." + d.column->v : "") + " IS [" + d.text + "]";
        } else if constexpr (std::is_same_v<D, SynonymDesc>) {
          s = std::string("CREATE ") + (d.orReplace ? "OR REPLACE " : "") + (d.isPublic ? "PUBLIC " : "") +
              "SYNONYM " + qual(d.name) + " FOR " + qual(d.target);
        } else if constexpr (std::is_same_v<D, SessionDesc>) {
          s = "ALTER SESSION";
          for (auto& [name, value] : d.params) s += " " + name + "=[" + value + "]";
        }
        return s;
      },
      st);
}

std::string parsed(const std::string& sql) {
  Parser p(sql, tokenize(sql));
  return describe(parseDdl(p));
}

std::string parseError(const std::string& sql) {
  try {
    Parser p(sql, tokenize(sql));
    std::string d = describe(parseDdl(p));
    return "parsed: " + d;
  } catch (const engine::OraError& e) {
    return e.what();
  }
}

struct Case {
  const char* sql;
  const char* expected;
};

TEST(DdlParser, StatementsReadIntoDescriptions) {
  const Case cases[] = {
      {"CREATE TABLE t (id NUMBER(10) PRIMARY KEY, name VARCHAR2(30 CHAR) NOT NULL, "
       "d DATE DEFAULT SYSDATE, amount NUMBER(12,2) CONSTRAINT ck_amt CHECK (amount >= 0))",
       "CREATE TABLE T | ID NUMBER 22 10,0 | NAME VARCHAR2 30 -,- 30C | D DATE 7 -,- DEFAULT SYSDATE"
       " | AMOUNT NUMBER 22 12,2 | P(ID) | C(NAME) NOT NULL | CK_AMT:C(AMOUNT) CHECK amount >= 0"},
      {"create table scott.\"Mixed\" (a int, b varchar2(10 byte), c nvarchar2(5), f float(10), "
       "constraint fk_a foreign key (a) references p (x) on delete cascade, unique (b, c)) "
       "tablespace users pctfree 10 storage (initial 64k) nologging",
       "CREATE TABLE SCOTT.Mixed NOLOGGING | A NUMBER 22 -,0 | B VARCHAR2 10 -,- 10B | C NVARCHAR2 10 -,- 5C"
       " | F FLOAT 22 10,- | FK_A:R(A) -> P(X) CASCADE | U(B,C)"},
      {"CREATE TABLE t (a TIMESTAMP(3) WITH LOCAL TIME ZONE, b RAW(16), c CHAR, d CLOB, "
       "e NUMBER(*,2) REFERENCES s.p ON DELETE SET NULL)",
       "CREATE TABLE T | A TIMESTAMP(3) WITH LOCAL TIME ZONE 11 -,3 | B RAW 16 -,- | C CHAR 1 -,- 1B"
       " | D CLOB 4000 -,- | E NUMBER 22 -,2 | R(E) -> S,P() SET NULL"},
      {"CREATE TABLE c AS SELECT * FROM t", "CREATE TABLE C AS SELECT"},
      {"ALTER TABLE t ADD (x NUMBER DEFAULT 1 NOT NULL, CONSTRAINT ck CHECK (x > 0))",
       "ALTER TABLE T ADD COLUMNS | X NUMBER 22 -,- DEFAULT 1  | C(X) NOT NULL | CK:C() CHECK x > 0"},
      {"ALTER TABLE s.t ADD CONSTRAINT pk PRIMARY KEY (a, b) USING INDEX TABLESPACE x",
       "ALTER TABLE S.T ADD CONSTRAINT | PK:P(A,B)"},
      {"ALTER TABLE t MODIFY (a VARCHAR2(10) DEFAULT NULL NULL, b CONSTRAINT nn NOT NULL)",
       "ALTER TABLE T MODIFY | A A VARCHAR2 10 -,- 10B DEFAULT NULL NULL | B CONSTRAINT NN NOT NULL"},
      {"ALTER TABLE t MODIFY b DEFAULT 'x'", "ALTER TABLE T MODIFY | B DEFAULT 'x'"},
      {"ALTER TABLE t DROP COLUMN a CASCADE CONSTRAINTS", "ALTER TABLE T DROP COLUMNS A CASCADE"},
      {"ALTER TABLE t DROP (a, b)", "ALTER TABLE T DROP COLUMNS A,B"},
      {"ALTER TABLE t DROP CONSTRAINT c1 CASCADE KEEP INDEX", "ALTER TABLE T DROP CONSTRAINT C1 CASCADE"},
      {"ALTER TABLE t DROP PRIMARY KEY", "ALTER TABLE T DROP PRIMARY KEY"},
      {"ALTER TABLE t RENAME COLUMN a TO b", "ALTER TABLE T RENAME COLUMN A B"},
      {"ALTER TABLE t RENAME TO u", "ALTER TABLE T RENAME TO U"},
      {"CREATE UNIQUE INDEX s.i ON t (a DESC, b ASC) REVERSE TABLESPACE x",
       "CREATE UNIQUE INDEX S.I ON T (A DESC,B) REVERSE"},
      {"CREATE BITMAP INDEX i ON s.t (a) NOLOGGING", "CREATE BITMAP INDEX I ON S.T (A)"},
      {"ALTER INDEX i REBUILD ONLINE", "ALTER INDEX I REBUILD"},
      {"ALTER INDEX i RENAME TO j", "ALTER INDEX I RENAME TO J"},
      {"CREATE SEQUENCE s START WITH 10 INCREMENT BY -2 MAXVALUE 100 CYCLE NOCACHE",
       "CREATE SEQUENCE S start=10 inc=-2 min=- max=100 cache=0 CYCLE"},
      {"ALTER SEQUENCE s RESTART START WITH 5 NOMAXVALUE CACHE 30",
       "ALTER SEQUENCE S start=5 inc=- min=- max=- cache=30 NOMAXVALUE RESTART"},
      {"CREATE OR REPLACE PROCEDURE p IS BEGIN NULL; END;",
       "CREATE OR REPLACE PROCEDURE P [PROCEDURE p IS BEGIN NULL; END;]"},
      {"create editionable function scott.f return number as begin return 1; end;",
       "CREATE FUNCTION SCOTT.F [function scott.f return number as begin return 1; end;]"},
      {"CREATE OR REPLACE FORCE VIEW v (a, b) AS SELECT x, y FROM t WITH READ ONLY",
       "CREATE OR REPLACE FORCE VIEW V (a, b) [SELECT x, y FROM t] READ ONLY"},
      {"CREATE VIEW s.v AS SELECT * FROM t WITH CHECK OPTION", "CREATE VIEW S.V [SELECT * FROM t]"},
      {"DROP TABLE t CASCADE CONSTRAINTS PURGE", "DROP TABLE T CASCADE"},
      {"DROP VIEW s.v", "DROP VIEW S.V"},
      {"DROP INDEX i ONLINE FORCE", "DROP INDEX I"},
      {"DROP SEQUENCE s", "DROP SEQUENCE S"},
      {"DROP FUNCTION f", "DROP FUNCTION F"},
      {"CREATE USER u IDENTIFIED BY \"Secret 1\" DEFAULT TABLESPACE users QUOTA 10M ON users",
       "CREATE USER U BY Secret 1"},
      {"ALTER USER u IDENTIFIED BY n3w REPLACE old ACCOUNT UNLOCK", "ALTER USER U BY n3w"},
      {"DROP USER u CASCADE", "DROP USER U CASCADE"},
      {"GRANT CONNECT, RESOURCE TO u, PUBLIC WITH ADMIN OPTION", "GRANT TO U,PUBLIC"},
      {"REVOKE SELECT ON t FROM u", "REVOKE FROM U"},
      {"RENAME a TO b", "RENAME A TO B"},
      {"TRUNCATE TABLE s.t", "TRUNCATE S.T"},
      {"ALTER PROCEDURE p COMPILE", "COMPILE PROCEDURE P"},
      {"COMMENT ON TABLE s.t IS 'Orders'", "COMMENT S.T IS [Orders]"},
      {"comment on column t.c is 'It''s'", "COMMENT T.C IS [It's]"},
      {"comment on column s.t.c is ''", "COMMENT S.T.C IS []"},
      {"CREATE OR REPLACE SYNONYM s.syn FOR other.t", "CREATE OR REPLACE SYNONYM S.SYN FOR OTHER.T"},
      {"create public synonym syn for t", "CREATE PUBLIC SYNONYM SYN FOR T"},
      {"DROP SYNONYM syn FORCE", "DROP SYNONYM SYN CASCADE"},
      {"drop public synonym syn", "DROP PUBLIC SYNONYM SYN"},
      {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY' nls_language = american",
       "ALTER SESSION NLS_DATE_FORMAT=[DD.MM.YYYY] NLS_LANGUAGE=[AMERICAN]"},
      {"CREATE TABLE t (id NUMBER GENERATED ALWAYS AS IDENTITY NOT NULL, v DATE)",
       "CREATE TABLE T | ID NUMBER 22 -,- IDENTITY ALWAYS | V DATE 7 -,- | C(ID) NOT NULL"},
      {"create table t (n NUMBER(9) GENERATED BY DEFAULT ON NULL AS IDENTITY (START WITH 10 INCREMENT BY 5 CACHE 50))",
       "CREATE TABLE T | N NUMBER 22 9,0 IDENTITY BY DEFAULT ON NULL start=10 inc=5 cache=50"},
      {"create table t (id number generated as identity primary key, v int) organization index nologging",
       "CREATE TABLE T ORGANIZATION INDEX NOLOGGING | ID NUMBER 22 -,- IDENTITY ALWAYS | V NUMBER 22 -,0 | P(ID)"},
      {"create table t (a number constraint ck check (a > 0) disable novalidate, "
       "b number references p enable novalidate, constraint pk primary key (a) enable validate)",
       "CREATE TABLE T | A NUMBER 22 -,- | B NUMBER 22 -,- | CK:C(A) CHECK a > 0 DISABLE NOVALIDATE"
       " | R(B) -> P() NO ACTION NOVALIDATE | PK:P(A) VALIDATE"},
      {"ALTER TABLE t DISABLE NOVALIDATE CONSTRAINT ck CASCADE", "ALTER TABLE T STATE CK DISABLE NOVALIDATE CASCADE"},
      {"alter table t enable primary key", "ALTER TABLE T STATE ENABLE KEY P()"},
      {"alter table t enable validate unique (a, b) using index tablespace users",
       "ALTER TABLE T STATE ENABLE VALIDATE KEY U(A,B)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.sql), c.expected) << c.sql;
}

TEST(DdlParser, StatementsThatDoNotParseGiveOraclesError) {
  const Case cases[] = {
      {"CREATE TABLE t ()", "ORA-00904: : invalid identifier"},
      {"CREATE TABLE t (a NUMBER, a DATE)", "ORA-00957: duplicate column name"},
      {"CREATE TABLE t (a LONG, b LONG RAW)", "ORA-01754: a table may contain only one column of type LONG"},
      {"CREATE TABLE t (a NUMBER(39))", "ORA-01727: numeric precision specifier is out of range (1 to 38)"},
      {"CREATE TABLE t (a NUMBER(5,200))", "ORA-01728: numeric scale specifier is out of range (-84 to 127)"},
      {"CREATE TABLE t (a VARCHAR2)", "ORA-00906: missing left parenthesis"},
      {"CREATE TABLE t (a VARCHAR2(4001))", "ORA-00910: specified length too long for its datatype"},
      {"CREATE TABLE t (a VARCHAR2(0))", "ORA-01723: zero-length columns are not allowed"},
      {"CREATE TABLE t (a FOO)", "ORA-00902: invalid datatype"},
      {"CREATE TABLE t (a NUMBER", "ORA-00907: missing right parenthesis"},
      {"CREATE TABLE t (a NUMBER CHECK a > 0)", "ORA-00906: missing left parenthesis"},
      {"CREATE TABLE t (a NUMBER REFERENCES p ON DELETE RESTRICT)", "ORA-00905: missing keyword"},
      {"CREATE TABLE t (a TIMESTAMP(10))", "ORA-30088: datetime/interval precision is out of range"},
      {"CREATE TABLE select (a NUMBER)", "ORA-00903: invalid table name"},
      {"CREATE OR REPLACE TABLE t (a INT)", "ORA-00922: missing or invalid option"},
      {"CREATE SEQUENCE s CACHE 1", "ORA-04010: the number of values to CACHE must be greater than 1"},
      {"CREATE SEQUENCE s FOO", "ORA-00933: SQL command not properly ended"},
      {"ALTER TABLE t FOO", "ORA-00922: missing or invalid option"},
      {"ALTER TABLE t MODIFY (a)", "ORA-00902: invalid datatype"},
      {"ALTER TABLE t RENAME a TO b", "ORA-00905: missing keyword"},
      {"DROP TABLE t CASCADE", "ORA-00905: missing keyword"},
      {"DROP FOO x", "ORA-00950: invalid DROP option"},
      {"CREATE FOO", "ORA-00901: invalid CREATE command"},
      {"ALTER FOO", "ORA-00940: invalid ALTER command"},
      {"RENAME a.b TO c", "ORA-01765: specifying owner's name of the table is not allowed"},
      {"TRUNCATE t", "ORA-03290: Invalid truncate command - missing CLUSTER or TABLE keyword"},
      {"CREATE INDEX ON t (a)", "ORA-00953: missing or invalid index name"},
      {"CREATE INDEX i ON t ()", "ORA-00936: missing expression"},
      {"CREATE INDEX i t (a)", "ORA-00969: missing ON keyword"},
      {"CREATE VIEW v (a, a) AS SELECT 1, 2 FROM dual", "ORA-00957: duplicate column name"},
      {"CREATE VIEW v SELECT 1 FROM dual", "ORA-00905: missing keyword"},
      {"CREATE FORCE PROCEDURE p IS BEGIN NULL; END;", "ORA-00922: missing or invalid option"},
      {"CREATE USER u", "ORA-00922: missing or invalid option"},
      {"CREATE USER u IDENTIFIED BY", "ORA-00988: missing or invalid password(s)"},
      {"ALTER VIEW v", "ORA-00922: missing or invalid option"},
      {"GRANT CONNECT", "ORA-00905: missing keyword"},
      {"DROP TABLE t junk", "ORA-00933: SQL command not properly ended"},
      {"COMMENT ON TABLE t IS 1", "ORA-01780: string literal required"},
      {"COMMENT ON VIEW v IS 'x'", "ORA-00905: missing keyword"},
      {"COMMENT ON COLUMN t IS 'x'", "ORA-00905: missing keyword"},
      {"COMMENT t IS 'x'", "ORA-00905: missing keyword"},
      {"CREATE SYNONYM s t", "ORA-00905: missing keyword"},
      {"CREATE FORCE SYNONYM s FOR t", "ORA-00922: missing or invalid option"},
      {"CREATE PUBLIC TABLE t (a INT)", "ORA-00901: invalid CREATE command"},
      {"ALTER SESSION nls_date_format = 'x'", "ORA-00922: missing or invalid option"},
      {"ALTER SESSION SET nls_date_format 'x'", "ORA-00922: missing or invalid option"},
      {"CREATE TABLE t (a VARCHAR2(5) GENERATED ALWAYS AS IDENTITY)", "ORA-30675: identity column must be a numeric type"},
      {"CREATE TABLE t (a INT GENERATED AS IDENTITY, b INT GENERATED AS IDENTITY)",
       "ORA-30669: table can have only one identity column"},
      {"CREATE TABLE t (a INT GENERATED BY DEFAULT ON AS IDENTITY)", "ORA-00905: missing keyword"},
      {"CREATE TABLE t (a INT GENERATED ALWAYS IDENTITY)", "ORA-00905: missing keyword"},
      {"CREATE TABLE t (a INT GENERATED ALWAYS AS IDENTITY (START WITH 1)", "ORA-00907: missing right parenthesis"},
      {"CREATE TABLE t (a INT) ORGANIZATION INDEX", "ORA-25175: no PRIMARY KEY constraint found"},
      {"CREATE TABLE t (a INT PRIMARY KEY) ORGANIZATION CLUSTER", "ORA-00922: missing or invalid option"},
      {"ALTER TABLE t ENABLE", "ORA-00905: missing keyword"},
      {"ALTER TABLE t DISABLE UNIQUE a", "ORA-00906: missing left parenthesis"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseError(c.sql), c.expected) << c.sql;
}

}  // namespace
