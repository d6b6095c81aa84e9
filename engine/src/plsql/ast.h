// The parsed form of a PL/SQL unit: blocks, declarations and statements. Expressions and
// embedded SQL statements stay source spans; the compiler turns them into SQLite statements.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "lexer.h"

namespace engine::detail::plsql {

// A piece of source: tokens [tb, te) of the unit.
struct Span {
  size_t tb = 0, te = 0;
  bool empty() const { return te <= tb; }
};

struct TypeSpec {
  Span span;  // the type's tokens as written ("NUMBER(10,2)", "emp.sal%TYPE", "t%ROWTYPE")
};

struct Param {
  std::string name;
  size_t tok = 0;
  enum Mode { In, Out, InOut } mode = In;
  TypeSpec type;
  Span deflt;  // DEFAULT / := expression, empty when none
};

struct Block;
struct Stmt;
using StmtP = std::unique_ptr<Stmt>;

struct Subprogram {
  std::string name;
  size_t tok = 0;  // the name's token
  bool function = false;
  std::vector<Param> params;
  TypeSpec ret;                  // functions
  std::unique_ptr<Block> body;   // null for a forward declaration
};

struct Decl {
  enum Kind { Var, Exception, Cursor, RecordType, Pragma, Proc } kind = Var;
  std::string name;
  size_t tok = 0;
  bool constant = false;
  bool notNull = false;
  TypeSpec type;
  Span init;
  // Cursor
  std::vector<Param> params;
  Span query;
  // RecordType: fields
  std::vector<Param> fields;
  // Pragma EXCEPTION_INIT(name, code)
  int errorCode = 0;
  std::unique_ptr<Subprogram> proc;
};

struct Handler {
  std::vector<std::string> names;  // OTHERS included
  std::vector<size_t> toks;
  std::vector<StmtP> body;
};

struct Block {
  std::string label;
  std::vector<Decl> decls;
  std::vector<StmtP> body;
  std::vector<Handler> handlers;
  size_t beginTok = 0, endTok = 0;
};

struct CaseBranch {
  Span cond;  // searched CASE / ELSIF condition, or a simple CASE's value
  std::vector<StmtP> body;
};

struct Stmt {
  enum Kind {
    Null, Assign, If, Case, Loop, While, ForNum, ForCursor, Exit, Continue, Return, Sql,
    Open, Fetch, Close, Call, Raise, Block, ExecImmediate, Commit, Rollback
  } kind = Null;
  size_t tok = 0;  // first token
  std::string label;
  // Assign: target := value; Return: value; Exit/Continue: WHEN cond
  Span target, value;
  // If: branches (IF, ELSIF...), elseBody; Case: selector in value, branches
  std::vector<CaseBranch> branches;
  std::vector<StmtP> elseBody;
  bool hasElse = false;
  // loops
  std::string var;  // FOR index / record
  size_t varTok = 0;
  bool reverse = false;
  Span lo, hi;       // numeric FOR; WHILE condition in lo
  Span query;        // cursor FOR over (SELECT ...)
  std::string cursor;  // cursor FOR over a declared cursor, OPEN/FETCH/CLOSE
  size_t cursorTok = 0;
  std::vector<Span> args;  // cursor arguments, call arguments
  std::vector<std::string> argNames;  // named notation (empty for positional)
  std::vector<StmtP> body;
  // Sql: the statement span; INTO targets; RETURNING
  Span sql;
  std::vector<Span> into;
  bool bulk = false;
  // Call: the dotted name
  std::vector<std::string> name;
  // Raise: exception name (empty: re-raise)
  std::string exc;
  // ExecImmediate: string expression in value, INTO targets, USING binds
  std::vector<Span> usingArgs;
  std::vector<int> usingModes;
  // Block
  std::unique_ptr<plsql::Block> block;
};

// A whole unit: an anonymous block, or a stored procedure / function.
struct Unit {
  std::string source;
  std::vector<Token> toks;
  bool anonymous = true;
  std::unique_ptr<Subprogram> sub;   // stored unit: header and body
  std::unique_ptr<Block> block;      // anonymous block
};

// A compile error as USER_ERRORS shows it.
struct CompileError {
  int line = 1, position = 1;
  std::string text;       // "PLS-00201: identifier 'X' must be declared"
  int messageNumber = 0;  // 201
  bool warning = false;
};

// Parses a unit. `stored`: the text starts with PROCEDURE / FUNCTION (after CREATE [OR
// REPLACE]). Throws CompileFailure on a syntax error.
std::unique_ptr<Unit> parseUnit(const std::string& source, bool stored);

struct CompileFailure {
  std::vector<CompileError> errors;
};

// Line and column (1-based) of byte offset `pos` in `src`.
void lineColumn(const std::string& src, size_t pos, int* line, int* col);

}  // namespace engine::detail::plsql
