// The small live schema the fuzz targets and the regression test run statements against.
#pragma once

#include <string>
#include <vector>

namespace fuzzschema {

inline const std::vector<std::string>& statements() {
  static const std::vector<std::string> s = {
      "CREATE TABLE DEPT (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14) UNIQUE, LOC VARCHAR2(13))",
      "CREATE TABLE EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10) NOT NULL,"
      " SAL NUMBER(7,2) CHECK (SAL > 0), HIREDATE DATE, NOTE NVARCHAR2(20), DOC CLOB,"
      " DEPTNO NUMBER(2) REFERENCES DEPT(DEPTNO) ON DELETE CASCADE)",
      "INSERT INTO DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK')",
      "INSERT INTO DEPT VALUES (20, 'RESEARCH', 'DALLAS')",
      "INSERT INTO EMP (EMPNO, ENAME, SAL, DEPTNO) VALUES (7369, 'SMITH', 800, 20)",
      "INSERT INTO EMP (EMPNO, ENAME, SAL, DEPTNO) VALUES (7499, 'ALLEN', 1600, 10)",
      "CREATE INDEX EMP_NAME_IX ON EMP(ENAME, SAL) REVERSE",
      "CREATE SEQUENCE EMP_SEQ START WITH 8000 CACHE 10",
      "CREATE VIEW EMP_V (NO, NAME) AS SELECT EMPNO, ENAME FROM EMP",
      "CREATE PROCEDURE RAISE_SAL (P NUMBER) IS\nBEGIN\n  UPDATE EMP SET SAL = SAL + P;\nEND;",
  };
  return s;
}

}  // namespace fuzzschema
