#include "errors.h"

#include <cstdio>
#include <map>

namespace engine::detail {

namespace {
const std::map<int, const char*>& templates() {
  static const std::map<int, const char*> t = {
      {1, "unique constraint (%s) violated"},
      {36, "maximum number of recursive SQL levels (%s) exceeded"},
      {54, "resource busy and acquire with NOWAIT specified or timeout expired"},
      {600, "internal error code, arguments: [%s]"},
      {900, "invalid SQL statement"},
      {901, "invalid CREATE command"},
      {902, "invalid datatype"},
      {903, "invalid table name"},
      {904, "%s: invalid identifier"},
      {905, "missing keyword"},
      {906, "missing left parenthesis"},
      {907, "missing right parenthesis"},
      {908, "missing NULL keyword"},
      {909, "invalid number of arguments"},
      {910, "specified length too long for its datatype"},
      {911, "invalid character"},
      {913, "too many values"},
      {917, "missing comma"},
      {918, "column ambiguously defined"},
      {920, "invalid relational operator"},
      {921, "unexpected end of SQL command"},
      {922, "missing or invalid option"},
      {923, "FROM keyword not found where expected"},
      {925, "missing INTO keyword"},
      {926, "missing VALUES keyword"},
      {927, "missing equal sign"},
      {928, "missing SELECT keyword"},
      {932, "inconsistent datatypes: expected %s got %s"},
      {933, "SQL command not properly ended"},
      {934, "group function is not allowed here"},
      {936, "missing expression"},
      {937, "not a single-group group function"},
      {940, "invalid ALTER command"},
      {942, "table or view does not exist"},
      {947, "not enough values"},
      {950, "invalid DROP option"},
      {953, "missing or invalid index name"},
      {955, "name is already used by an existing object"},
      {957, "duplicate column name"},
      {960, "ambiguous column naming in select list"},
      {969, "missing ON keyword"},
      {972, "identifier is too long"},
      {979, "not a GROUP BY expression"},
      {988, "missing or invalid password(s)"},
      {998, "must name this expression with a column alias"},
      {1008, "not all variables bound"},
      {1017, "invalid username/password; logon denied"},
      {1031, "insufficient privileges"},
      {1400, "cannot insert NULL into (%s)"},
      {1401, "inserted value too large for column"},
      {1407, "cannot update (%s) to NULL"},
      {1408, "such column list already indexed"},
      {1410, "invalid ROWID"},
      {1418, "specified index does not exist"},
      {1426, "numeric overflow"},
      {1430, "column being added already exists in table"},
      {1438, "value larger than specified precision allowed for this column"},
      {1439, "column to be modified must be empty to change datatype"},
      {1440, "column to be modified must be empty to decrease precision or scale"},
      {1441, "cannot decrease column length because some value is too big"},
      {1442, "column to be modified to NOT NULL is already NOT NULL"},
      {1449, "column contains NULL values; cannot alter to NOT NULL"},
      {1451, "column to be modified to NULL cannot be modified to NULL"},
      {1452, "cannot CREATE UNIQUE INDEX; duplicate keys found"},
      {1476, "divisor is equal to zero"},
      {1501, "CREATE DATABASE failed"},
      {1723, "zero-length columns are not allowed"},
      {1724, "floating point precision is out of range (1 to 126)"},
      {1727, "numeric precision specifier is out of range (1 to 38)"},
      {1728, "numeric scale specifier is out of range (-84 to 127)"},
      {1730, "invalid number of column names specified"},
      {1732, "data manipulation operation not legal on this view"},
      {1740, "missing double quote in identifier"},
      {1741, "illegal zero-length identifier"},
      {1745, "invalid host/bind variable name"},
      {1747, "invalid user.table.column, table.column, or column specification"},
      {1754, "a table may contain only one column of type LONG"},
      {1756, "quoted string not properly terminated"},
      {1758, "table must be empty to add mandatory (NOT NULL) column"},
      {1765, "specifying owner's name of the table is not allowed"},
      {1722, "invalid number"},
      {1789, "query block has incorrect number of result columns"},
      {1840, "input value not long enough for date format"},
      {1841, "(full) year must be between -4713 and +9999, and not be 0"},
      {1843, "not a valid month"},
      {1847, "day of month must be between 1 and last day of month"},
      {1850, "hour must be between 0 and 23"},
      {1851, "minutes must be between 0 and 59"},
      {1852, "seconds must be between 0 and 59"},
      {1858, "a non-numeric character was found where a numeric was expected"},
      {1861, "literal does not match format string"},
      {1917, "user or role '%s' does not exist"},
      {1918, "user '%s' does not exist"},
      {1920, "user name '%s' conflicts with another user or role name"},
      {1922, "CASCADE must be specified to drop '%s'"},
      {1935, "missing user or role name"},
      {1940, "cannot drop a user that is currently connected"},
      {2256, "number of referencing columns must match referenced columns"},
      {2260, "table can have only one primary key"},
      {2261, "such unique or primary key already exists in the table"},
      {2264, "name already used by an existing constraint"},
      {2266, "unique/primary keys in table referenced by enabled foreign keys"},
      {2267, "column type incompatible with referenced column type"},
      {2268, "referenced table does not have a primary key"},
      {2270, "no matching unique or primary key for this column-list"},
      {2273, "this unique/primary key is referenced by some foreign keys"},
      {2275, "such a referential constraint already exists in the table"},
      {2283, "cannot alter starting sequence number"},
      {2286, "no options specified for ALTER SEQUENCE"},
      {2287, "sequence number not allowed here"},
      {2289, "sequence does not exist"},
      {2290, "check constraint (%s) violated"},
      {2291, "integrity constraint (%s) violated - parent key not found"},
      {2292, "integrity constraint (%s) violated - child record found"},
      {2293, "cannot validate (%s) - check constraint violated"},
      {2296, "cannot enable (%s) - null values found"},
      {2298, "cannot validate (%s) - parent keys not found"},
      {2299, "cannot validate (%s) - duplicate keys found"},
      {2429, "cannot drop index used for enforcement of unique/primary key"},
      {2437, "cannot validate (%s) - primary key violated"},
      {2438, "Column check constraint cannot reference other columns"},
      {2441, "Cannot drop nonexistent primary key"},
      {2443, "Cannot drop constraint  - nonexistent constraint"},
      {2449, "unique/primary keys in table referenced by foreign keys"},
      {4001, "sequence parameter %s must be an integer"},
      {4002, "INCREMENT must be a non-zero integer"},
      {4004, "MINVALUE must be less than MAXVALUE"},
      {4005, "INCREMENT must be less than MAXVALUE minus MINVALUE"},
      {4006, "START WITH cannot be less than MINVALUE"},
      {4007, "MINVALUE cannot be made to exceed the current value"},
      {4008, "START WITH cannot be more than MAXVALUE"},
      {4009, "MAXVALUE cannot be made to be less than the current value"},
      {4010, "the number of values to CACHE must be greater than 1"},
      {4013, "number to CACHE must be less than one cycle"},
      {4014, "descending sequences that CYCLE must specify MINVALUE"},
      {4015, "ascending sequences that CYCLE must specify MAXVALUE"},
      {4043, "object %s does not exist"},
      {4044, "procedure, function, package, or type is not allowed here"},
      {4063, "%s has errors"},
      {8002, "sequence %s.CURRVAL is not yet defined in this session"},
      {8004, "sequence %s.NEXTVAL %s %sVALUE and cannot be instantiated"},
      {12154, "TNS:could not resolve the connect identifier specified"},
      {12713, "Character data loss in NCHAR/CHAR conversion"},
      {12899, "value too large for column %s (actual: %s, maximum: %s)"},
      {12983, "cannot drop all columns in a table"},
      {12991, "column is referenced in a multi-column constraint"},
      {12992, "cannot drop parent key column"},
      {24344, "success with compilation error"},
  };
  return t;
}
}  // namespace

std::string oraMessage(int code, const std::vector<std::string>& args) {
  char head[16];
  std::snprintf(head, sizeof head, "ORA-%05d: ", code);
  auto it = templates().find(code);
  std::string tpl = it == templates().end() ? "%s" : it->second;
  std::string out = head;
  size_t ai = 0;
  for (size_t i = 0; i < tpl.size(); ++i) {
    if (tpl[i] == '%' && i + 1 < tpl.size() && tpl[i + 1] == 's') {
      if (ai < args.size()) out += args[ai];
      ++ai;
      ++i;
    } else {
      out += tpl[i];
    }
  }
  return out;
}

OraError oraError(int code, const std::vector<std::string>& args) {
  return OraError(code, oraMessage(code, args));
}

int oraCodeOf(const std::string& m) {
  if (m.size() < 10 || m.compare(0, 4, "ORA-") != 0) return 0;
  int code = 0;
  for (size_t i = 4; i < 9; ++i) {
    if (m[i] < '0' || m[i] > '9') return 0;
    code = code * 10 + (m[i] - '0');
  }
  return m[9] == ':' ? code : 0;
}

}  // namespace engine::detail
