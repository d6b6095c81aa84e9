// More of Oracle's SQL functions as SQLite functions:
//   REGEXP_LIKE, REGEXP_SUBSTR, REGEXP_INSTR, REGEXP_COUNT, REGEXP_REPLACE (Oracle's arguments),
//   EXTRACT(part, value)       EXTRACT(part FROM value), the part as text ('YEAR', ...)
// and helpers for the statement rewriter, which passes the Oracle type the statement knows:
//   q_dump(value, type code, national [, format])   DUMP
//   q_vsize(value, type code, national)              VSIZE
//   q_lengthb(value, national)                       LENGTHB
//   q_listagg(value, separator, key1, desc1, ...)    LISTAGG ... WITHIN GROUP (ORDER BY ...)
#pragma once

struct sqlite3;

namespace engine::detail {

void registerMoreFunctions(sqlite3* db);

}  // namespace engine::detail
