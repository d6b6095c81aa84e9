#include "sqlite_util.h"

#include <cstring>

#include "lexer.h"

namespace engine::detail {

void throwSqlite(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = oraCodeOf(msg);
  if (code) throw OraError(code, msg);
  int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw oraError(54);
  if (msg.rfind("UNIQUE constraint failed: ", 0) == 0)
    throw OraError(1, oraMessage(1, {"\x01" + msg.substr(26)}));
  if (msg.rfind("no such function: ", 0) == 0)
    throw oraError(904, dq(upperAscii(msg.substr(18))));
  if (msg.rfind("wrong number of arguments to function", 0) == 0) throw oraError(909);
  if (msg.rfind("no such table: ", 0) == 0) throw oraError(942);
  if (msg.rfind("misuse of aggregate", 0) == 0) throw oraError(934);
  if (primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN) throw oraError(12154);
  if (primary == SQLITE_FULL) throw OraError(1653, "ORA-01653: unable to extend table");
  if (primary == SQLITE_READONLY)
    throw OraError(16000, "ORA-16000: database or pluggable database open for read-only access");
  throw oraError(600, msg);
}

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  if (rc != SQLITE_OK) throwSqlite(db, rc);
}

std::string sqlQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string sqlIdent(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace engine::detail
