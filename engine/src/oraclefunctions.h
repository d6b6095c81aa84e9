// Oracle's SQL functions as SQLite functions (the format models of TO_CHAR, TO_DATE and TO_NUMBER
// are in dateformat.* and numberformat.*, the calendar in calendar.*).
//
// Values as the engine keeps them in SQLite: numbers as SQLite integers or doubles (or exact
// decimal text where a 64-bit integer cannot hold them), dates as the text
// 'YYYY-MM-DD HH24:MI:SS' (a TIMESTAMP adds '.FFFFFF'), character data as UTF-8 text in which each
// character of the database character set is one character. The empty string counts as NULL
// everywhere, and a function whose text result is empty returns NULL, as Oracle does.
//
// A failing function fails its statement with Oracle's error (ORA-01722, ...) through
// raiseInStatement (sqlerrors.h).
//
// Registered (names are case-insensitive; argument counts as Oracle's):
//   TO_CHAR(x [, fmt]), TO_NUMBER(x [, fmt]), TO_DATE(x [, fmt]), NVL, NVL2, DECODE (variadic),
//   COALESCE, LOWER, UPPER, INITCAP, SUBSTR, INSTR, LENGTH, TRIM(s) / TRIM(s, c), LTRIM, RTRIM,
//   LPAD, RPAD, REPLACE, CONCAT, TRUNC and ROUND of numbers and dates, MOD, ABS, SIGN, CEIL,
//   FLOOR, POWER, SQRT, GREATEST, LEAST, CHR, ASCII, ADD_MONTHS, MONTHS_BETWEEN, LAST_DAY,
//   SYSDATE(), SYSTIMESTAMP(); also TRANSLATE, NEXT_DAY, TO_TIMESTAMP, EXP, LN, LOG, BITAND,
//   REMAINDER, NCHR, TO_NCHAR, RAWTOHEX, HEXTORAW, SOUNDEX.
// Helpers for the statement rewriter (not Oracle names):
//   ORA_DATE_ADD(date, days)  the date `days` (a fraction allowed) later: Oracle's date + n
//   ORA_DATE_DIFF(d1, d2)     d1 - d2 in days (a fraction for the time of day): Oracle's date - date
//   ORA_TEXT(x)               x converted to text as Oracle converts implicitly (numbers as
//                             TO_CHAR without a format gives them); '' gives NULL
//   ORA_CONCAT(a, b, ...)     Oracle's a || b || ...: NULLs count as empty text
// Oracle's TRIM(LEADING c FROM s) is LTRIM(s, c), TRIM(TRAILING c FROM s) is RTRIM(s, c) and
// TRIM(BOTH c FROM s) is TRIM(s, c) here.
#pragma once

#include "calendar.h"

struct sqlite3;

namespace engine::detail {

void registerOracleFunctions(sqlite3* db);

}  // namespace engine::detail
