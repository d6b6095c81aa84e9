REM A small order-keeping schema, written as for Oracle's own shell: tables with comments,
REM a sequence, blocks that load rows, triggers, a procedure and a function holding the rules.
SET ECHO OFF
SET FEEDBACK ON
SET SERVEROUTPUT ON
WHENEVER SQLERROR EXIT SQL.SQLCODE

PROMPT Creating the tables ...
CREATE TABLE customers (
  id        NUMBER(6)     PRIMARY KEY,
  name      VARCHAR2(40)  NOT NULL,
  credit    NUMBER(10,2)  DEFAULT 0 NOT NULL
);

CREATE TABLE customer_history (
  customer_id NUMBER(6),
  old_credit  NUMBER(10,2),
  new_credit  NUMBER(10,2),
  changed_by  VARCHAR2(30)
);

CREATE SEQUENCE customer_seq START WITH 100 INCREMENT BY 1;

PROMPT Loading rows ...
DECLARE
  TYPE name_rec IS RECORD (name VARCHAR2(40), credit NUMBER);
  r name_rec;
BEGIN
  FOR i IN 1 .. 5 LOOP
    r.name := 'Customer ' || i;
    r.credit := i * 100;
    INSERT INTO customers (id, name, credit) VALUES (customer_seq.NEXTVAL, r.name, r.credit);
  END LOOP;
  DBMS_OUTPUT.PUT_LINE(SQL%ROWCOUNT || ' row per insert, ' || 5 || ' customers loaded');
  COMMIT;
END;
/

CREATE OR REPLACE FUNCTION credit_band (p_credit IN NUMBER) RETURN VARCHAR2 IS
BEGIN
  IF p_credit >= 400 THEN
    RETURN 'HIGH';
  ELSIF p_credit >= 200 THEN
    RETURN 'MEDIUM';
  END IF;
  RETURN 'LOW';
END credit_band;
/

-- The rules: a credit never goes below zero, and every change is kept in the history.
CREATE OR REPLACE TRIGGER customers_no_negative
  BEFORE INSERT OR UPDATE OF credit ON customers
  FOR EACH ROW
  WHEN (new.credit < 0)
BEGIN
  RAISE_APPLICATION_ERROR(-20010, 'credit of customer ' || :new.id || ' cannot be negative');
END;
/

CREATE OR REPLACE TRIGGER customers_history_row
  AFTER UPDATE OF credit ON customers
  FOR EACH ROW
BEGIN
  INSERT INTO customer_history VALUES (:old.id, :old.credit, :new.credit, USER);
END;
/

-- Orders take their numbers from a sequence and the time they were taken, whatever the
-- INSERT says.
CREATE TABLE orders (
  id          NUMBER(8)     NOT NULL PRIMARY KEY,
  customer_id NUMBER(6)     NOT NULL REFERENCES customers,
  amount      NUMBER(10,2)  NOT NULL,
  ordered     DATE          NOT NULL
);

CREATE SEQUENCE order_seq START WITH 1000;

CREATE OR REPLACE TRIGGER orders_new_id
  BEFORE INSERT ON orders
  FOR EACH ROW
BEGIN
  IF :new.id IS NULL THEN
    :new.id := order_seq.NEXTVAL;
  END IF;
  :new.ordered := SYSDATE;
END;
/

INSERT INTO orders (customer_id, amount) VALUES (101, 250);
INSERT INTO orders (customer_id, amount) VALUES (103, 75.5);

CREATE OR REPLACE PROCEDURE set_credit (
  p_id     IN customers.id%TYPE,
  p_credit IN NUMBER,
  p_old    OUT NUMBER
) IS
  v_old customers.credit%TYPE;
BEGIN
  SELECT credit INTO v_old FROM customers WHERE id = p_id;
  UPDATE customers SET credit = p_credit WHERE id = p_id;
  p_old := v_old;
EXCEPTION
  WHEN NO_DATA_FOUND THEN
    RAISE_APPLICATION_ERROR(-20011, 'no customer ' || p_id);
END set_credit;
/

CREATE OR REPLACE VIEW customer_bands AS
  SELECT id, name, credit, credit_band(credit) AS band FROM customers;

PROMPT Applying the rules ...
DECLARE
  v_old NUMBER;
BEGIN
  set_credit(p_id => 101, p_credit => 450, p_old => v_old);
  DBMS_OUTPUT.PUT_LINE('customer 101: ' || v_old || ' -> 450');
  BEGIN
    set_credit(102, -5, v_old);
  EXCEPTION
    WHEN OTHERS THEN
      DBMS_OUTPUT.PUT_LINE('rejected: ' || SQLCODE);
  END;
  FOR c IN (SELECT name, band FROM customer_bands ORDER BY id) LOOP
    DBMS_OUTPUT.PUT_LINE(RPAD(c.name, 12) || c.band);
  END LOOP;
END;
/
COMMIT;
