// The statement front end alone: the lexer and the parser of queries, DML and expressions, in
// both lexing modes, and the PL/SQL parser (anonymous blocks and stored units). Every input must
// end with a parse, an ORA- error or PL/SQL compile errors.
#include <cstdint>
#include <string>

#include "ast.h"
#include "engine/engine.h"
#include "lexer.h"
#include "plsql/ast.h"

using namespace engine::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string sql(reinterpret_cast<const char*>(data), size);
  try {
    tokenize(sql, false);
  } catch (const engine::OraError&) {
  }
  try {
    Parser p(sql, tokenize(sql, true));
    if (p.isKw("SELECT") || p.isKw("WITH") || p.isOp("(")) {
      p.select();
    } else if (p.acceptKw("INSERT")) {
      p.insert();
    } else if (p.acceptKw("UPDATE")) {
      p.update();
    } else if (p.acceptKw("DELETE")) {
      p.del();
    } else {
      p.expr();
    }
    p.expectEnd();
  } catch (const engine::OraError&) {
  }
  for (bool stored : {false, true}) {
    try {
      plsql::parseUnit(sql, stored);
    } catch (const plsql::CompileFailure& f) {
      if (f.errors.empty()) __builtin_trap();
    } catch (const engine::OraError&) {
    }
  }
  return 0;
}
