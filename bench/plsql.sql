REM PL/SQL against plain SQL doing the same work. Run:
REM   QUANDREL_PASSWORD=... quandrel-sql --database DB --create bench/plsql.sql
SET TIMING ON
SET SERVEROUTPUT ON
PROMPT 1,000,000 iterations of integer arithmetic in a PL/SQL loop
DECLARE
  s NUMBER := 0;
BEGIN
  FOR i IN 1 .. 1000000 LOOP
    s := s + MOD(i, 7) * 2 - 1;
  END LOOP;
  DBMS_OUTPUT.PUT_LINE(s);
END;
/
DECLARE
  s NUMBER := 0;
BEGIN
  FOR i IN 1 .. 1000000 LOOP
    s := s + i * 2 - i;
  END LOOP;
  DBMS_OUTPUT.PUT_LINE(s);
END;
/
PROMPT the same sums in one SQL statement (1,000,000 rows from a cross join of digits)
CREATE TABLE bench_d (d NUMBER);
BEGIN
  FOR i IN 0 .. 9 LOOP
    INSERT INTO bench_d VALUES (i);
  END LOOP;
END;
/
SELECT SUM(MOD(i, 7) * 2 - 1) FROM (SELECT a.d + b.d * 10 + c.d * 100 + e.d * 1000 + f.d * 10000 + g.d * 100000 + 1 i
  FROM bench_d a, bench_d b, bench_d c, bench_d e, bench_d f, bench_d g);
SELECT SUM(i * 2 - i) FROM (SELECT a.d + b.d * 10 + c.d * 100 + e.d * 1000 + f.d * 10000 + g.d * 100000 + 1 i
  FROM bench_d a, bench_d b, bench_d c, bench_d e, bench_d f, bench_d g);
PROMPT 100,000 rows inserted through a procedure into a table with a row trigger
CREATE TABLE bench_t (id NUMBER PRIMARY KEY, v VARCHAR2(20));
CREATE TRIGGER bench_t_check BEFORE INSERT ON bench_t FOR EACH ROW
BEGIN
  IF :new.id < 0 THEN
    RAISE_APPLICATION_ERROR(-20001, 'negative id');
  END IF;
END;
/
CREATE OR REPLACE PROCEDURE bench_add (p_id NUMBER) IS
BEGIN
  INSERT INTO bench_t VALUES (p_id, 'row ' || p_id);
END;
/
BEGIN
  FOR i IN 1 .. 100000 LOOP
    bench_add(i);
  END LOOP;
END;
/
PROMPT the same rows by one INSERT ... SELECT (the trigger fires for each row too)
TRUNCATE TABLE bench_t;
INSERT INTO bench_t
  SELECT i, 'row ' || i FROM (SELECT a.d + b.d * 10 + c.d * 100 + e.d * 1000 + f.d * 10000 + 1 i
  FROM bench_d a, bench_d b, bench_d c, bench_d e, bench_d f);
PROMPT 100,000 rows inserted through a BEFORE INSERT trigger that takes the id from a sequence
CREATE SEQUENCE bench_seq CACHE 1000;
CREATE TABLE bench_s (id NUMBER NOT NULL PRIMARY KEY, v VARCHAR2(20), created DATE NOT NULL);
CREATE TRIGGER bench_s_id BEFORE INSERT ON bench_s FOR EACH ROW
BEGIN
  IF :new.id IS NULL THEN
    :new.id := bench_seq.NEXTVAL;
  END IF;
  :new.created := SYSDATE;
END;
/
INSERT INTO bench_s (v)
  SELECT 'row ' || i FROM (SELECT a.d + b.d * 10 + c.d * 100 + e.d * 1000 + f.d * 10000 + 1 i
  FROM bench_d a, bench_d b, bench_d c, bench_d e, bench_d f);
PROMPT the same rows with the ids drawn and the dates given in the statement, into a table without trigger
CREATE SEQUENCE bench_seq2 CACHE 1000;
CREATE TABLE bench_n (id NUMBER NOT NULL PRIMARY KEY, v VARCHAR2(20), created DATE NOT NULL);
INSERT INTO bench_n (id, v, created)
  SELECT bench_seq2.NEXTVAL, 'row ' || i, SYSDATE FROM (SELECT a.d + b.d * 10 + c.d * 100 + e.d * 1000 + f.d * 10000 + 1 i
  FROM bench_d a, bench_d b, bench_d c, bench_d e, bench_d f);
PROMPT the same rows with the ids given in the statement (no sequence), into a table without trigger
TRUNCATE TABLE bench_n;
INSERT INTO bench_n (id, v, created)
  SELECT i, 'row ' || i, SYSDATE FROM (SELECT a.d + b.d * 10 + c.d * 100 + e.d * 1000 + f.d * 10000 + 1 i
  FROM bench_d a, bench_d b, bench_d c, bench_d e, bench_d f);
