// The PL/SQL parser: block structure, declarations and statements. Expressions and SQL
// statements are kept as token spans for the compiler.
#include <set>

#include "errors.h"
#include "plsql/ast.h"

namespace engine::detail::plsql {

void lineColumn(const std::string& src, size_t pos, int* line, int* col) {
  int l = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < pos && i < src.size(); ++i)
    if (src[i] == '\n') {
      ++l;
      lineStart = i + 1;
    }
  *line = l;
  *col = static_cast<int>(pos - lineStart) + 1;
}

namespace {

class PlParser {
 public:
  explicit PlParser(Unit& u) : u_(u), t_(u.toks) {}

  std::unique_ptr<Block> anonymous() {
    auto b = block(true);
    accept(";");
    if (!atEnd()) fail("end-of-file");
    return b;
  }

  std::unique_ptr<Subprogram> stored() {
    auto s = subprogramHeader();
    if (!isKw("IS") && !isKw("AS")) fail("IS");
    ++i_;
    s->body = block(false);
    // END [name];
    accept(";");
    if (!atEnd()) fail("end-of-file");
    return s;
  }

 private:
  const Token& peek(size_t k = 0) const {
    size_t j = i_ + k;
    return j < t_.size() ? t_[j] : t_.back();
  }
  bool atEnd() const { return peek().kind == Tok::End; }
  bool isKw(const char* w, size_t k = 0) const { return peek(k).is(w); }
  bool isOp(const char* o, size_t k = 0) const { return peek(k).isOp(o); }
  bool acceptKw(const char* w) {
    if (!isKw(w)) return false;
    ++i_;
    return true;
  }
  bool accept(const char* o) {
    if (!isOp(o)) return false;
    ++i_;
    return true;
  }
  [[noreturn]] void fail(const std::string& expected) {
    const Token& t = peek();
    CompileError e;
    size_t pos = t.kind == Tok::End ? u_.source.size() : t.begin;
    lineColumn(u_.source, pos, &e.line, &e.position);
    std::string sym = t.kind == Tok::End ? "end-of-file"
                      : t.kind == Tok::String ? "'" + t.text + "'"
                                              : u_.source.substr(t.begin, t.end - t.begin);
    if (t.kind == Tok::Ident) sym = t.text;
    e.text = "PLS-00103: Encountered the symbol \"" + sym +
             "\" when expecting one of the following:\n\n   " + expected + "\n";
    e.messageNumber = 103;
    throw CompileFailure{{e}};
  }
  void expectKw(const char* w) {
    if (!acceptKw(w)) fail(w);
  }
  void expect(const char* o) {
    if (!accept(o)) fail(o);
  }
  std::string name() {
    const Token& t = peek();
    if (!t.isName()) fail("an identifier");
    ++i_;
    return t.text;
  }

  // Tokens up to (not including) the first of `stops` at depth 0, outside CASE ... END.
  Span until(const std::set<std::string>& stops, bool allowEmpty = false) {
    Span s;
    s.tb = i_;
    int depth = 0, cases = 0;
    while (!atEnd()) {
      const Token& t = peek();
      if (depth == 0 && cases == 0) {
        if (t.kind == Tok::Op && stops.count(t.text)) break;
        if (t.kind == Tok::Ident && stops.count(t.text)) break;
      }
      if (t.isOp("(")) ++depth;
      else if (t.isOp(")")) {
        if (depth == 0) break;
        --depth;
      } else if (t.is("CASE")) {
        ++cases;
      } else if (t.is("END") && cases > 0) {
        --cases;
      } else if (t.isOp(";") && depth == 0) {
        break;
      }
      ++i_;
    }
    s.te = i_;
    if (s.empty() && !allowEmpty) fail("an expression");
    return s;
  }

  TypeSpec typeSpec() {
    TypeSpec ts;
    ts.span.tb = i_;
    if (!peek().isName()) fail("a type");
    ++i_;
    while (accept(".")) name();
    if (accept("%")) {
      if (!acceptKw("TYPE") && !acceptKw("ROWTYPE")) fail("TYPE");
    } else if (isOp("(")) {
      int depth = 0;
      while (!atEnd()) {
        if (isOp("(")) ++depth;
        if (isOp(")") && --depth == 0) {
          ++i_;
          break;
        }
        ++i_;
      }
    } else {
      // multi-word types: DOUBLE PRECISION, TIMESTAMP WITH TIME ZONE, LONG RAW
      while (isKw("PRECISION") || isKw("WITH") || isKw("LOCAL") || isKw("TIME") || isKw("ZONE") ||
             (isKw("RAW") && t_[i_ - 1].is("LONG")))
        ++i_;
    }
    ts.span.te = i_;
    return ts;
  }

  std::vector<Param> params(bool allowModes) {
    std::vector<Param> out;
    if (!accept("(")) return out;
    do {
      Param p;
      p.tok = i_;
      p.name = name();
      if (allowModes) {
        if (acceptKw("IN")) {
          if (acceptKw("OUT")) p.mode = Param::InOut;
        } else if (acceptKw("OUT")) {
          p.mode = Param::Out;
        }
        acceptKw("NOCOPY");
      }
      p.type = typeSpec();
      if (isKw("NOT") && isKw("NULL", 1)) i_ += 2;
      if (accept(":=") || acceptKw("DEFAULT")) p.deflt = until({",", ")"});
      out.push_back(std::move(p));
    } while (accept(","));
    expect(")");
    return out;
  }

  std::unique_ptr<Subprogram> subprogramHeader() {
    auto s = std::make_unique<Subprogram>();
    if (acceptKw("FUNCTION")) s->function = true;
    else expectKw("PROCEDURE");
    s->tok = i_;
    s->name = name();
    if (accept(".")) {
      s->tok = i_;
      s->name = name();
    }
    s->params = params(true);
    if (s->function) {
      expectKw("RETURN");
      s->ret = typeSpec();
    }
    while (isKw("AUTHID") || isKw("CURRENT_USER") || isKw("DEFINER") || isKw("DETERMINISTIC") ||
           isKw("PIPELINED") || isKw("PARALLEL_ENABLE") || isKw("RESULT_CACHE"))
      ++i_;
    return s;
  }

  void declarations(std::vector<Decl>& out) {
    while (!atEnd() && !isKw("BEGIN")) {
      Decl d;
      d.tok = i_;
      if (isKw("PROCEDURE") || isKw("FUNCTION")) {
        d.kind = Decl::Proc;
        d.proc = subprogramHeader();
        d.name = d.proc->name;
        d.tok = d.proc->tok;
        if (acceptKw("IS") || acceptKw("AS")) {
          d.proc->body = block(false);
        }
        expect(";");
        out.push_back(std::move(d));
        continue;
      }
      if (acceptKw("PRAGMA")) {
        d.kind = Decl::Pragma;
        if (acceptKw("EXCEPTION_INIT")) {
          expect("(");
          d.name = name();
          expect(",");
          bool neg = accept("-");
          if (peek().kind != Tok::Number) fail("a number");
          d.errorCode = std::stoi(peek().text) * (neg ? -1 : 1);
          ++i_;
          expect(")");
        } else {
          // other pragmas (AUTONOMOUS_TRANSACTION, SERIALLY_REUSABLE ...) are read and ignored
          while (!atEnd() && !isOp(";")) ++i_;
        }
        expect(";");
        out.push_back(std::move(d));
        continue;
      }
      if (acceptKw("CURSOR")) {
        d.kind = Decl::Cursor;
        d.tok = i_;
        d.name = name();
        d.params = params(false);
        if (acceptKw("RETURN")) typeSpec();
        expectKw("IS");
        d.query = until({";"});
        expect(";");
        out.push_back(std::move(d));
        continue;
      }
      if (acceptKw("TYPE")) {
        d.tok = i_;
        d.name = name();
        expectKw("IS");
        if (!acceptKw("RECORD")) fail("RECORD");
        d.kind = Decl::RecordType;
        d.fields = params(false);
        expect(";");
        out.push_back(std::move(d));
        continue;
      }
      if (acceptKw("SUBTYPE")) fail("BEGIN");
      d.name = name();
      if (acceptKw("EXCEPTION")) {
        d.kind = Decl::Exception;
        expect(";");
        out.push_back(std::move(d));
        continue;
      }
      if (acceptKw("CONSTANT")) d.constant = true;
      d.type = typeSpec();
      if (isKw("NOT") && isKw("NULL", 1)) {
        i_ += 2;
        d.notNull = true;
      }
      if (accept(":=") || acceptKw("DEFAULT")) d.init = until({";"});
      else if (d.constant) fail(":=");
      expect(";");
      out.push_back(std::move(d));
    }
  }

  // [DECLARE decls] BEGIN stmts [EXCEPTION handlers] END [label]
  std::unique_ptr<Block> block(bool allowDeclare) {
    auto b = std::make_unique<Block>();
    if (allowDeclare) {
      if (acceptKw("DECLARE")) declarations(b->decls);
    } else {
      declarations(b->decls);
    }
    b->beginTok = i_;
    expectKw("BEGIN");
    statements(b->body, {"EXCEPTION", "END"});
    if (b->body.empty()) fail("begin case declare exit for goto if loop mod null raise return select update while with <an identifier>");
    if (acceptKw("EXCEPTION")) {
      while (acceptKw("WHEN")) {
        Handler h;
        do {
          h.toks.push_back(i_);
          std::string n = name();
          while (accept(".")) n += "." + name();
          h.names.push_back(n);
        } while (acceptKw("OR"));
        expectKw("THEN");
        statements(h.body, {"WHEN", "END"});
        b->handlers.push_back(std::move(h));
      }
      if (b->handlers.empty()) fail("WHEN");
    }
    b->endTok = i_;
    expectKw("END");
    if (peek().isName() && !isKw("IF") && !isKw("LOOP") && !isKw("CASE")) ++i_;
    return b;
  }

  void statements(std::vector<StmtP>& out, const std::set<std::string>& enders) {
    while (!atEnd()) {
      const Token& t = peek();
      if (t.kind == Tok::Ident && enders.count(t.text)) return;
      if (t.is("ELSIF") || t.is("ELSE")) return;
      out.push_back(statement());
    }
  }

  std::vector<Span> intoList() {
    std::vector<Span> v;
    do v.push_back(until({",", "FROM", "USING", "RETURNING", ";", "BULK"}));
    while (accept(","));
    return v;
  }

  void args(Stmt& s) {
    if (!accept("(")) return;
    if (accept(")")) return;
    do {
      std::string nm;
      if (peek().isName() && isOp("=>", 1)) {
        nm = peek().text;
        i_ += 2;
      }
      s.argNames.push_back(nm);
      s.args.push_back(until({",", ")"}));
    } while (accept(","));
    expect(")");
  }

  StmtP statement() {
    auto s = std::make_unique<Stmt>();
    // <<label>>
    if (isOp("<") && isOp("<", 1)) {
      i_ += 2;
      s->label = name();
      expect(">");
      expect(">");
    }
    s->tok = i_;
    const Token& t = peek();
    if (t.is("DECLARE") || t.is("BEGIN")) {
      s->kind = Stmt::Block;
      s->block = block(true);
      s->block->label = s->label;
      expect(";");
      return s;
    }
    if (acceptKw("NULL")) {
      s->kind = Stmt::Null;
      expect(";");
      return s;
    }
    if (acceptKw("IF")) {
      s->kind = Stmt::If;
      do {
        CaseBranch b;
        b.cond = until({"THEN"});
        expectKw("THEN");
        statements(b.body, {"END"});
        s->branches.push_back(std::move(b));
      } while (acceptKw("ELSIF"));
      if (acceptKw("ELSE")) {
        s->hasElse = true;
        statements(s->elseBody, {"END"});
      }
      expectKw("END");
      expectKw("IF");
      expect(";");
      return s;
    }
    if (acceptKw("CASE")) {
      s->kind = Stmt::Case;
      if (!isKw("WHEN")) s->value = until({"WHEN"});
      while (acceptKw("WHEN")) {
        CaseBranch b;
        b.cond = until({"THEN"});
        expectKw("THEN");
        statements(b.body, {"WHEN", "END"});
        s->branches.push_back(std::move(b));
      }
      if (s->branches.empty()) fail("WHEN");
      if (acceptKw("ELSE")) {
        s->hasElse = true;
        statements(s->elseBody, {"END"});
      }
      expectKw("END");
      expectKw("CASE");
      if (peek().isName()) ++i_;
      expect(";");
      return s;
    }
    if (isKw("LOOP") || isKw("WHILE") || isKw("FOR")) {
      if (acceptKw("WHILE")) {
        s->kind = Stmt::While;
        s->lo = until({"LOOP"});
      } else if (acceptKw("FOR")) {
        s->varTok = i_;
        s->var = name();
        expectKw("IN");
        if (acceptKw("REVERSE")) s->reverse = true;
        if (isOp("(") && (isKw("SELECT", 1) || isKw("WITH", 1))) {
          s->kind = Stmt::ForCursor;
          ++i_;
          s->query = until({")"});
          expect(")");
        } else if (peek().isName() && (isKw("LOOP", 1) || isOp("(", 1)) && !s->reverse &&
                   !looksNumericRange()) {
          s->kind = Stmt::ForCursor;
          s->cursorTok = i_;
          s->cursor = name();
          args(*s);
        } else {
          s->kind = Stmt::ForNum;
          s->lo = until({".."});
          expect("..");
          s->hi = until({"LOOP"});
        }
      } else {
        s->kind = Stmt::Loop;
      }
      expectKw("LOOP");
      statements(s->body, {"END"});
      expectKw("END");
      expectKw("LOOP");
      if (peek().isName()) ++i_;
      expect(";");
      return s;
    }
    if (acceptKw("EXIT") || acceptKw("CONTINUE")) {
      s->kind = t_[i_ - 1].is("EXIT") ? Stmt::Exit : Stmt::Continue;
      if (peek().isName() && !isKw("WHEN")) s->label = name();
      if (acceptKw("WHEN")) s->value = until({";"});
      expect(";");
      return s;
    }
    if (acceptKw("RETURN")) {
      s->kind = Stmt::Return;
      if (!isOp(";")) s->value = until({";"});
      expect(";");
      return s;
    }
    if (acceptKw("RAISE")) {
      s->kind = Stmt::Raise;
      if (!isOp(";")) {
        s->exc = name();
        while (accept(".")) s->exc += "." + name();
      }
      expect(";");
      return s;
    }
    if (acceptKw("OPEN")) {
      s->kind = Stmt::Open;
      s->cursorTok = i_;
      s->cursor = name();
      if (isKw("FOR")) fail(";");
      args(*s);
      expect(";");
      return s;
    }
    if (acceptKw("FETCH")) {
      s->kind = Stmt::Fetch;
      s->cursorTok = i_;
      s->cursor = name();
      if (acceptKw("BULK")) fail("INTO");
      expectKw("INTO");
      s->into = intoList();
      expect(";");
      return s;
    }
    if (acceptKw("CLOSE")) {
      s->kind = Stmt::Close;
      s->cursorTok = i_;
      s->cursor = name();
      expect(";");
      return s;
    }
    if (isKw("EXECUTE") && isKw("IMMEDIATE", 1)) {
      i_ += 2;
      s->kind = Stmt::ExecImmediate;
      s->value = until({"INTO", "USING", ";", "RETURNING", "BULK"});
      if (acceptKw("INTO")) s->into = intoList();
      if (acceptKw("USING")) {
        do {
          int mode = 0;
          if (acceptKw("IN")) {
            if (acceptKw("OUT")) mode = 2;
          } else if (acceptKw("OUT")) {
            mode = 1;
          }
          s->usingModes.push_back(mode);
          s->usingArgs.push_back(until({",", ";", "RETURNING"}));
        } while (accept(","));
      }
      expect(";");
      return s;
    }
    if (isKw("COMMIT") || isKw("ROLLBACK")) {
      s->kind = isKw("COMMIT") ? Stmt::Commit : Stmt::Rollback;
      if (isKw("ROLLBACK") && isKw("TO", 1)) {
        // ROLLBACK TO savepoint runs as SQL
        s->kind = Stmt::Sql;
        s->sql = until({";"});
        expect(";");
        return s;
      }
      ++i_;
      acceptKw("WORK");
      expect(";");
      return s;
    }
    if (isKw("SELECT") || isKw("WITH") || isKw("INSERT") || isKw("UPDATE") || isKw("DELETE") ||
        isKw("SAVEPOINT") || isKw("MERGE") || isKw("LOCK") || (isOp("(") && isKw("SELECT", 1))) {
      s->kind = Stmt::Sql;
      s->sql = until({";"});
      expect(";");
      return s;
    }
    if (t.kind == Tok::Bind || t.isName()) {
      // assignment or procedure call: a (dotted) name, maybe indexed
      size_t start = i_;
      ++i_;
      while (isOp(".") && peek(1).isName()) i_ += 2;
      if (isOp(":=")) {
        s->kind = Stmt::Assign;
        s->target = Span{start, i_};
        ++i_;
        s->value = until({";"});
        expect(";");
        return s;
      }
      s->kind = Stmt::Call;
      for (size_t k = start; k < i_; ++k)
        if (t_[k].isName()) s->name.push_back(t_[k].text);
      args(*s);
      if (isOp(":=")) fail(";");
      expect(";");
      return s;
    }
    fail("begin case declare end exception exit for goto if loop mod null pragma raise return "
         "select update while with <an identifier>");
  }

  // FOR i IN lo .. hi: a name followed by '..' or an operator is a number range, not a cursor
  bool looksNumericRange() const {
    size_t j = i_ + 1;
    if (t_[j].isOp("(")) {
      int depth = 0;
      for (; j < t_.size(); ++j) {
        if (t_[j].isOp("(")) ++depth;
        if (t_[j].isOp(")") && --depth == 0) break;
      }
      ++j;
    }
    return j < t_.size() && !t_[j].is("LOOP");
  }

  Unit& u_;
  const std::vector<Token>& t_;
  size_t i_ = 0;
};

}  // namespace

std::unique_ptr<Unit> parseUnit(const std::string& source, bool stored) {
  auto u = std::make_unique<Unit>();
  u->source = source;
  try {
    u->toks = tokenize(u->source, false);
  } catch (const OraError& e) {
    CompileError ce;
    ce.text = std::string("PLS-00103: ") + e.what();
    ce.messageNumber = 103;
    throw CompileFailure{{ce}};
  }
  PlParser p(*u);
  u->anonymous = !stored;
  if (stored) u->sub = p.stored();
  else u->block = p.anonymous();
  return u;
}

}  // namespace engine::detail::plsql
