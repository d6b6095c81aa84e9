-- The test server's set-up: Oracle's functions and DUAL (orafce), the user SCOTT (password TIGER)
-- with a schema of his own, and the Oracle data dictionary views the tool reads, as views over
-- PostgreSQL's own catalog with Oracle's column names. Names are shown upper-cased, as Oracle
-- shows unquoted names; the schema whose name is the signed-on user's is "his" schema.
CREATE EXTENSION orafce;
CREATE ROLE "SCOTT" LOGIN PASSWORD 'TIGER';
CREATE SCHEMA "SCOTT" AUTHORIZATION "SCOTT";
CREATE SCHEMA dict;
GRANT USAGE ON SCHEMA dict TO PUBLIC;
ALTER ROLE "SCOTT" SET search_path = "$user", dict, oracle, public;

CREATE VIEW dict.user_tables AS
SELECT upper(c.relname)::varchar(128) AS table_name,
       'USERS'::varchar(30) AS tablespace_name,
       'VALID'::varchar(8) AS status,
       greatest(c.reltuples, 0)::numeric AS num_rows
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = current_user AND c.relkind IN ('r', 'p');

CREATE VIEW dict.all_tables AS
SELECT n.nspname::varchar(128) AS owner,
       upper(c.relname)::varchar(128) AS table_name,
       'USERS'::varchar(30) AS tablespace_name
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE c.relkind IN ('r', 'p') AND n.nspname NOT IN ('pg_catalog', 'information_schema');

CREATE VIEW dict.all_tab_columns AS
SELECT col.table_schema::varchar(128) AS owner,
       upper(col.table_name)::varchar(128) AS table_name,
       upper(col.column_name)::varchar(128) AS column_name,
       (CASE col.data_type
          WHEN 'character varying' THEN 'VARCHAR2'
          WHEN 'character' THEN 'CHAR'
          WHEN 'numeric' THEN 'NUMBER'
          WHEN 'integer' THEN 'NUMBER'
          WHEN 'bigint' THEN 'NUMBER'
          WHEN 'smallint' THEN 'NUMBER'
          WHEN 'timestamp without time zone' THEN 'DATE'
          WHEN 'date' THEN 'DATE'
          WHEN 'text' THEN 'CLOB'
          WHEN 'bytea' THEN 'BLOB'
          ELSE upper(col.data_type) END)::varchar(128) AS data_type,
       coalesce(col.character_maximum_length, 22)::numeric AS data_length,
       col.numeric_precision::numeric AS data_precision,
       col.numeric_scale::varchar(10) AS data_scale,
       (CASE col.is_nullable WHEN 'YES' THEN 'Y' ELSE 'N' END)::varchar(1) AS nullable,
       col.ordinal_position::numeric AS column_id
  FROM information_schema.columns col
 WHERE col.table_schema NOT IN ('pg_catalog', 'information_schema');

CREATE VIEW dict.user_sequences AS
SELECT upper(s.sequencename)::varchar(128) AS sequence_name,
       s.min_value::numeric AS min_value,
       s.max_value::numeric AS max_value,
       s.increment_by::numeric AS increment_by,
       (CASE WHEN s.cycle THEN 'Y' ELSE 'N' END)::varchar(1) AS cycle_flag,
       'N'::varchar(1) AS order_flag,
       s.cache_size::numeric AS cache_size,
       coalesce(s.last_value + s.increment_by, s.start_value)::numeric AS last_number
  FROM pg_sequences s
 WHERE s.schemaname = current_user;

CREATE VIEW dict.user_objects AS
SELECT upper(c.relname)::varchar(128) AS object_name,
       (CASE c.relkind WHEN 'r' THEN 'TABLE' WHEN 'p' THEN 'TABLE' WHEN 'v' THEN 'VIEW'
                       WHEN 'i' THEN 'INDEX' WHEN 'S' THEN 'SEQUENCE' END)::varchar(23) AS object_type,
       now()::timestamp(0) AS created,
       now()::timestamp(0) AS last_ddl_time,
       to_char(now(), 'YYYY-MM-DD:HH24:MI:SS')::varchar(19) AS timestamp,
       'VALID'::varchar(7) AS status,
       'N'::varchar(1) AS generated
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = current_user AND c.relkind IN ('r', 'p', 'v', 'i', 'S')
UNION ALL
SELECT upper(p.proname)::varchar(128),
       (CASE p.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END)::varchar(23),
       now()::timestamp(0), now()::timestamp(0),
       to_char(now(), 'YYYY-MM-DD:HH24:MI:SS')::varchar(19), 'VALID'::varchar(7), 'N'::varchar(1)
  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname = current_user;

CREATE VIEW dict.user_source AS
SELECT upper(p.proname)::varchar(128) AS name,
       (CASE p.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END)::varchar(12) AS type,
       l.n::numeric AS line,
       (l.text || chr(10))::varchar(4000) AS text
  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace,
       regexp_split_to_table(p.prosrc, chr(10)) WITH ORDINALITY AS l(text, n)
 WHERE n.nspname = current_user;

CREATE VIEW dict.user_views AS
SELECT upper(v.viewname)::varchar(128) AS view_name,
       length(v.definition)::numeric AS text_length,
       v.definition::varchar(4000) AS text
  FROM pg_views v
 WHERE v.schemaname = current_user;

CREATE VIEW dict.user_indexes AS
SELECT upper(ic.relname)::varchar(128) AS index_name,
       'NORMAL'::varchar(27) AS index_type,
       upper(tc.relname)::varchar(128) AS table_name,
       (CASE WHEN i.indisunique THEN 'UNIQUE' ELSE 'NONUNIQUE' END)::varchar(9) AS uniqueness,
       'USERS'::varchar(30) AS tablespace_name,
       'VALID'::varchar(8) AS status
  FROM pg_index i
  JOIN pg_class ic ON ic.oid = i.indexrelid
  JOIN pg_class tc ON tc.oid = i.indrelid
  JOIN pg_namespace n ON n.oid = ic.relnamespace
 WHERE n.nspname = current_user;

CREATE VIEW dict.user_ind_columns AS
SELECT upper(ic.relname)::varchar(128) AS index_name,
       upper(tc.relname)::varchar(128) AS table_name,
       upper(a.attname)::varchar(4000) AS column_name,
       k.n::numeric AS column_position,
       'ASC'::varchar(4) AS descend
  FROM pg_index i
  JOIN pg_class ic ON ic.oid = i.indexrelid
  JOIN pg_class tc ON tc.oid = i.indrelid
  JOIN pg_namespace n ON n.oid = ic.relnamespace,
       unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, n)
  JOIN pg_attribute a ON a.attnum = k.attnum
 WHERE n.nspname = current_user AND a.attrelid = i.indrelid;

CREATE VIEW dict.user_constraints AS
SELECT n.nspname::varchar(128) AS owner,
       upper(con.conname)::varchar(128) AS constraint_name,
       (CASE con.contype WHEN 'p' THEN 'P' WHEN 'u' THEN 'U' WHEN 'f' THEN 'R' ELSE 'C' END)::varchar(1)
         AS constraint_type,
       upper(tc.relname)::varchar(128) AS table_name,
       upper(rc.conname)::varchar(128) AS r_constraint_name,
       'ENABLED'::varchar(8) AS status,
       (CASE WHEN con.contype IN ('p', 'u') THEN upper(ic.relname) END)::varchar(128) AS index_name
  FROM pg_constraint con
  JOIN pg_class tc ON tc.oid = con.conrelid
  JOIN pg_namespace n ON n.oid = con.connamespace
  LEFT JOIN pg_class ic ON ic.oid = con.conindid
  LEFT JOIN pg_constraint rc ON rc.conindid = con.conindid AND con.contype = 'f'
                            AND rc.contype IN ('p', 'u') AND rc.conrelid = con.confrelid
 WHERE n.nspname = current_user;

CREATE VIEW dict.user_cons_columns AS
SELECT n.nspname::varchar(128) AS owner,
       upper(con.conname)::varchar(128) AS constraint_name,
       upper(tc.relname)::varchar(128) AS table_name,
       upper(a.attname)::varchar(4000) AS column_name,
       k.n::numeric AS position
  FROM pg_constraint con
  JOIN pg_class tc ON tc.oid = con.conrelid
  JOIN pg_namespace n ON n.oid = con.connamespace,
       unnest(con.conkey) WITH ORDINALITY AS k(attnum, n)
  JOIN pg_attribute a ON a.attnum = k.attnum
 WHERE n.nspname = current_user AND a.attrelid = con.conrelid;

GRANT SELECT ON ALL TABLES IN SCHEMA dict TO PUBLIC;
