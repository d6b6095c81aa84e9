#include <set>

#include "ast.h"
#include "errors.h"

namespace engine::detail {

namespace {
// Words that end a FROM item or select item and so are never taken as an alias.
const std::set<std::string>& clauseWords() {
  static const std::set<std::string> w = {
      "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "MINUS", "INTERSECT", "INNER", "LEFT",
      "RIGHT", "FULL", "JOIN", "CROSS", "ON", "USING", "NATURAL", "OUTER", "CONNECT", "START",
      "FOR", "FROM", "FETCH", "OFFSET", "RETURNING", "SET", "VALUES", "WITH", "MODEL",
      "WINDOW", "LOG", "PARTITION", "SAMPLE", "PIVOT", "UNPIVOT"};
  return w;
}
}  // namespace

std::string expressionHeading(const std::string& sql, size_t b, size_t e) {
  std::string out;
  bool inQuote = false, inString = false;
  for (size_t i = b; i < e && i < sql.size(); ++i) {
    char c = sql[i];
    if (!inString && c == '"') {
      inQuote = !inQuote;
      out += c;
      continue;
    }
    if (!inQuote && c == '\'') {
      inString = !inString;
      out += c;
      continue;
    }
    if (inQuote || inString) {
      out += inQuote ? c : ((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  return out;
}

void Parser::expectKw(const char* kw, int code) {
  if (!acceptKw(kw)) throw oraError(code);
}

void Parser::expectOp(const char* op, int code) {
  if (!acceptOp(op)) throw oraError(code);
}

Name Parser::name(int code, bool allowReserved) {
  const Token& t = peek();
  if (t.kind == Tok::QIdent) {
    next();
    if (t.text.size() > 128) throw oraError(972);
    return Name{t.text, true, t.begin, t.end};
  }
  if (t.kind == Tok::Ident && (allowReserved || !isReservedWord(t.text))) {
    next();
    if (t.text.size() > 128) throw oraError(972);
    return Name{t.text, false, t.begin, t.end};
  }
  if (code == 904) throw oraError(904, "");
  throw oraError(code);
}

void Parser::expectEnd() {
  if (atEnd()) return;
  if (isOp(";")) {
    if (peek(1).kind == Tok::End) throw oraError(933);
    throw oraError(911);
  }
  throw oraError(933);
}

ExprP Parser::mk(Expr::K k, size_t b) {
  auto e = std::make_shared<Expr>();
  e->k = k;
  e->b = b;
  return e;
}

// Oracle allows 255 nested subqueries; expressions get the same bound.
Parser::DepthGuard::DepthGuard(Parser& p) : p_(p) {
  if (++p_.depth_ > 255) {
    --p_.depth_;
    throw oraError(36, "255");
  }
}

std::shared_ptr<Select> Parser::select() {
  DepthGuard guard(*this);
  auto s = std::make_shared<Select>();
  s->b = peek().begin;
  if (acceptKw("WITH")) {
    do {
      Select::Named n;
      n.name = name(903);
      if (isOp("(")) {
        next();
        do n.cols.push_back(name());
        while (acceptOp(","));
        expectOp(")", 907);
      }
      expectKw("AS");
      expectOp("(", 906);
      n.query = select();
      expectOp(")", 907);
      s->with.push_back(std::move(n));
    } while (acceptOp(","));
  }
  s->cores.push_back(core());
  while (true) {
    if (acceptKw("UNION")) {
      s->ops.push_back(acceptKw("ALL") ? "UNION ALL" : "UNION");
    } else if (acceptKw("MINUS")) {
      s->ops.push_back("MINUS");
    } else if (acceptKw("INTERSECT")) {
      s->ops.push_back("INTERSECT");
    } else {
      break;
    }
    s->cores.push_back(core());
  }
  bool siblings = isKw("ORDER") && isKw("SIBLINGS", 1) && isKw("BY", 2);
  if (siblings || (isKw("ORDER") && isKw("BY", 1))) {
    pos_ += siblings ? 3 : 2;
    if (siblings && (s->cores.size() != 1 || !s->cores[0].connectBy)) throw oraError(30929);
    do {
      OrderItem o;
      o.e = expr();
      if (acceptKw("DESC")) o.desc = true;
      else acceptKw("ASC");
      if (acceptKw("NULLS")) {
        if (acceptKw("FIRST")) o.nulls = 1;
        else if (acceptKw("LAST")) o.nulls = 2;
        else throw oraError(905);
      }
      (siblings ? s->cores[0].siblings : s->order).push_back(o);
    } while (acceptOp(","));
  }
  // the row limiting clause
  if (acceptKw("OFFSET")) {
    s->offset = expr();
    if (!acceptKw("ROWS") && !acceptKw("ROW")) throw oraError(905);
  }
  if (acceptKw("FETCH")) {
    if (!acceptKw("FIRST") && !acceptKw("NEXT")) throw oraError(905);
    if (isKw("ROWS") || isKw("ROW")) {
      s->fetch = std::make_shared<Expr>();
      s->fetch->k = Expr::Num;
      s->fetch->s = "1";
    } else {
      s->fetch = expr();
    }
    if (acceptKw("PERCENT")) s->fetchPercent = true;
    if (!acceptKw("ROWS") && !acceptKw("ROW")) throw oraError(905);
    if (isKw("WITH") && isKw("TIES", 1)) {
      pos_ += 2;
      s->withTies = true;
    } else if (!acceptKw("ONLY")) {
      throw oraError(905);
    }
  }
  if (isKw("FOR") && isKw("UPDATE", 1)) {
    pos_ += 2;
    s->forUpdate = true;
    if (acceptKw("OF")) {
      do {
        name();
        while (acceptOp(".")) name();
      } while (acceptOp(","));
    }
    if (acceptKw("NOWAIT")) {
    } else if (acceptKw("WAIT")) {
      if (peek().kind == Tok::Number) next();
    } else if (isKw("SKIP")) {
      next();
      expectKw("LOCKED");
    }
  }
  s->e = pos_ > 0 ? t_[pos_ - 1].end : 0;
  return s;
}

SelectCore Parser::core() {
  SelectCore c;
  c.b = peek().begin;
  if (isOp("(") && (isKw("SELECT", 1) || isOp("(", 1))) {
    // a parenthesised query block of a compound query
    next();
    auto inner = select();
    expectOp(")", 907);
    if (inner->cores.size() != 1 || !inner->order.empty() || !inner->with.empty())
      throw oraError(907);
    return inner->cores[0];
  }
  expectKw("SELECT", 928);
  if (acceptKw("DISTINCT") || acceptKw("UNIQUE")) c.distinct = true;
  else acceptKw("ALL");
  do {
    SelItem it;
    it.b = peek().begin;
    if (isOp("*")) {
      next();
      it.star = true;
    } else if (peek().isName() && isOp(".", 1) && isOp("*", 2)) {
      it.qual.push_back(name(904, true));
      next();
      next();
      it.star = true;
    } else if (peek().isName() && isOp(".", 1) && peek(2).isName() && isOp(".", 3) &&
               isOp("*", 4)) {
      it.qual.push_back(name(904, true));
      next();
      it.qual.push_back(name(904, true));
      next();
      next();
      it.star = true;
    } else {
      if (isKw("FROM")) throw oraError(936);
      it.e = expr();
      it.alias = optAlias(false);
    }
    if (it.star) it.e_ = t_[pos_ - 1].end;
    if (it.e) {
      it.b = it.e->b;
      it.heading = it.e->k == Expr::Ref ? it.e->parts.back().v
                                        : expressionHeading(sql_, it.e->b, it.e->e);
    }
    c.items.push_back(std::move(it));
  } while (acceptOp(","));
  if (!acceptKw("FROM")) {
    if (atEnd() || isOp(";")) throw oraError(923);
    throw oraError(923);
  }
  fromList(c);
  if (acceptKw("WHERE")) c.where = expr();
  // the hierarchical query clause: START WITH and CONNECT BY in either order
  for (int i = 0; i < 2; ++i) {
    if (!c.startWith && isKw("START") && isKw("WITH", 1)) {
      pos_ += 2;
      c.startWith = expr();
    } else if (!c.connectBy && isKw("CONNECT") && isKw("BY", 1)) {
      pos_ += 2;
      c.noCycle = acceptKw("NOCYCLE");
      c.connectBy = expr();
    }
  }
  if (c.startWith && !c.connectBy) throw oraError(905);
  if (isKw("GROUP") && isKw("BY", 1)) {
    pos_ += 2;
    do c.groupBy.push_back(expr());
    while (acceptOp(","));
  }
  if (acceptKw("HAVING")) c.having = expr();
  c.e = pos_ > 0 ? t_[pos_ - 1].end : 0;
  return c;
}

std::optional<Name> Parser::optAlias(bool table) {
  if (!table && acceptKw("AS")) return name(923, true);
  const Token& t = peek();
  if (t.kind == Tok::QIdent) return name();
  if (t.kind == Tok::Ident && !isReservedWord(t.text) && !clauseWords().count(t.text))
    return name();
  return std::nullopt;
}

void Parser::fromList(SelectCore& c) {
  do {
    std::vector<TableRef> chain;
    chain.push_back(tableRef());
    while (true) {
      std::string type;
      size_t save = pos_;
      if (acceptKw("INNER")) type = "INNER";
      else if (acceptKw("LEFT")) type = "LEFT";
      else if (acceptKw("RIGHT")) type = "RIGHT";
      else if (acceptKw("FULL")) type = "FULL";
      else if (acceptKw("CROSS")) type = "CROSS";
      else if (isKw("JOIN")) type = "INNER";
      else break;
      if (type == "LEFT" || type == "RIGHT" || type == "FULL") acceptKw("OUTER");
      if (!acceptKw("JOIN")) {
        pos_ = save;
        throw oraError(905);
      }
      TableRef r = tableRef();
      r.join = type;
      if (type != "CROSS") {
        if (acceptKw("ON")) {
          r.on = expr();
        } else if (acceptKw("USING")) {
          expectOp("(", 906);
          do r.usingCols.push_back(name());
          while (acceptOp(","));
          expectOp(")", 907);
        } else {
          throw oraError(905);
        }
      }
      chain.push_back(std::move(r));
    }
    c.from.push_back(std::move(chain));
  } while (acceptOp(","));
}

TableRef Parser::tableRef() {
  TableRef r;
  r.b = peek().begin;
  if (isOp("(")) {
    next();
    if (!isKw("SELECT") && !isKw("WITH")) throw oraError(903);
    r.sub = select();
    expectOp(")", 907);
  } else {
    if (!peek().isName() || (peek().kind == Tok::Ident && isReservedWord(peek().text)))
      throw oraError(903);
    r.name.push_back(name(903));
    if (acceptOp(".")) r.name.push_back(name(903));
    if (isOp("@")) throw oraError(911);
  }
  r.alias = optAlias(true);
  r.e = t_[pos_ - 1].end;
  return r;
}

ExprP Parser::expr() {
  DepthGuard guard(*this);
  return orExpr();
}

ExprP Parser::orExpr() {
  ExprP l = andExpr();
  while (isKw("OR")) {
    next();
    auto e = mk(Expr::Bin, l->b);
    e->s = "OR";
    e->a = {l, andExpr()};
    finish(e);
    l = e;
  }
  return l;
}

ExprP Parser::andExpr() {
  ExprP l = notExpr();
  while (isKw("AND")) {
    next();
    auto e = mk(Expr::Bin, l->b);
    e->s = "AND";
    e->a = {l, notExpr()};
    finish(e);
    l = e;
  }
  return l;
}

ExprP Parser::notExpr() {
  if (isKw("NOT")) {
    size_t b = next().begin;
    auto e = mk(Expr::Not, b);
    e->a = {notExpr()};
    finish(e);
    return e;
  }
  return cmpExpr();
}

ExprP Parser::cmpExpr() {
  ExprP l = addExpr();
  static const std::set<std::string> cmp = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
  const Token& t = peek();
  if (t.kind == Tok::Op && cmp.count(t.text)) {
    std::string op = next().text;
    if (op == "!=" || op == "^=") op = "<>";
    if (isKw("ANY") || isKw("SOME") || isKw("ALL")) {
      std::string q = next().text;
      expectOp("(", 906);
      if (!isKw("SELECT")) throw oraError(936);
      auto e = mk(Expr::CmpSub, l->b);
      e->s = op + (q == "ALL" ? " ALL" : " ANY");
      e->a = {l};
      e->sub = select();
      expectOp(")", 907);
      finish(e);
      return e;
    }
    auto e = mk(Expr::Bin, l->b);
    e->s = op;
    e->a = {l, addExpr()};
    finish(e);
    return e;
  }
  if (isKw("IS")) {
    next();
    auto e = mk(Expr::IsNull, l->b);
    e->neg = acceptKw("NOT");
    expectKw("NULL", 908);
    e->a = {l};
    finish(e);
    return e;
  }
  bool neg = false;
  size_t save = pos_;
  if (isKw("NOT") && (isKw("LIKE", 1) || isKw("BETWEEN", 1) || isKw("IN", 1))) {
    next();
    neg = true;
  }
  if (acceptKw("LIKE")) {
    auto e = mk(Expr::Like, l->b);
    e->neg = neg;
    e->a = {l, addExpr()};
    if (acceptKw("ESCAPE")) e->a.push_back(addExpr());
    finish(e);
    return e;
  }
  if (acceptKw("BETWEEN")) {
    auto e = mk(Expr::Between, l->b);
    e->neg = neg;
    ExprP lo = addExpr();
    expectKw("AND");
    e->a = {l, lo, addExpr()};
    finish(e);
    return e;
  }
  if (acceptKw("IN")) {
    expectOp("(", 906);
    if (isKw("SELECT") || isKw("WITH")) {
      auto e = mk(Expr::InSub, l->b);
      e->neg = neg;
      e->a = {l};
      e->sub = select();
      expectOp(")", 907);
      finish(e);
      return e;
    }
    auto e = mk(Expr::InList, l->b);
    e->neg = neg;
    e->a = {l};
    do e->a.push_back(expr());
    while (acceptOp(","));
    expectOp(")", 907);
    finish(e);
    return e;
  }
  pos_ = save;
  return l;
}

ExprP Parser::addExpr() {
  ExprP l = mulExpr();
  while (isOp("+") || isOp("-") || isOp("||")) {
    std::string op = next().text;
    auto e = mk(Expr::Bin, l->b);
    e->s = op;
    e->a = {l, mulExpr()};
    finish(e);
    l = e;
  }
  return l;
}

ExprP Parser::mulExpr() {
  ExprP l = unary();
  while (isOp("*") || isOp("/")) {
    std::string op = next().text;
    auto e = mk(Expr::Bin, l->b);
    e->s = op;
    e->a = {l, unary()};
    finish(e);
    l = e;
  }
  return l;
}

ExprP Parser::unary() {
  if (isKw("PRIOR") || (isKw("CONNECT_BY_ROOT") && (peek(1).isName() || isOp("(", 1)))) {
    const Token& t = next();
    auto e = mk(t.is("PRIOR") ? Expr::Prior : Expr::Root, t.begin);
    e->a = {unary()};
    finish(e);
    return e;
  }
  if (isOp("-") || isOp("+")) {
    const Token& t = next();
    bool minus = t.text == "-";
    ExprP inner = unary();
    if (!minus) return inner;
    auto e = mk(Expr::Neg, t.begin);
    e->a = {inner};
    finish(e);
    return e;
  }
  return primary();
}

ExprP Parser::primary() {
  const Token& t = peek();
  size_t b = t.begin;
  switch (t.kind) {
    case Tok::Number: {
      next();
      auto e = mk(Expr::Num, b);
      e->s = t.text;
      finish(e);
      return e;
    }
    case Tok::String:
    case Tok::NString: {
      next();
      auto e = mk(Expr::Str, b);
      e->s = t.text;
      e->nstring = t.kind == Tok::NString;
      finish(e);
      return e;
    }
    case Tok::Bind: {
      next();
      auto e = mk(Expr::Bind, b);
      ++bindCount_;
      bool numeric = !t.text.empty() && t.text.find_first_not_of("0123456789") == std::string::npos;
      // :1 .. :65535 by number (SQLite's limit); a longer number is no bind name
      if (numeric && (t.text.size() > 5 || std::stoi(t.text) > 65535)) throw oraError(1745);
      e->bind = numeric ? std::stoi(t.text) : bindCount_;
      e->s = t.text;
      if (e->bind > maxBind_) maxBind_ = e->bind;
      finish(e);
      return e;
    }
    case Tok::Op: {
      if (t.text == "(") {
        next();
        if (isKw("SELECT") || isKw("WITH")) {
          auto e = mk(Expr::Sub, b);
          e->sub = select();
          expectOp(")", 907);
          finish(e);
          return e;
        }
        ExprP inner = expr();
        if (isOp(",")) {
          // a parenthesised list, only meaningful before IN: keep as a list function
          auto e = mk(Expr::Func, b);
          e->s = "";
          e->a.push_back(inner);
          while (acceptOp(",")) e->a.push_back(expr());
          expectOp(")", 907);
          finish(e);
          return e;
        }
        expectOp(")", 907);
        // keep the parentheses in the span (for headings)
        inner->b = b;
        finish(inner);
        return inner;
      }
      throw oraError(936);
    }
    case Tok::Ident:
    case Tok::QIdent:
      break;
    case Tok::End:
      throw oraError(936);
  }
  if (t.kind == Tok::Ident) {
    const std::string& w = t.text;
    if (w == "NULL") {
      next();
      auto e = mk(Expr::Null, b);
      finish(e);
      return e;
    }
    if (w == "CASE") {
      next();
      auto e = mk(Expr::Case, b);
      if (!isKw("WHEN")) {
        e->caseHasOperand = true;
        e->a.push_back(expr());
      }
      if (!isKw("WHEN")) throw oraError(905);
      while (acceptKw("WHEN")) {
        e->a.push_back(expr());
        expectKw("THEN");
        e->a.push_back(expr());
      }
      if (acceptKw("ELSE")) {
        e->hasElse = true;
        e->a.push_back(expr());
      }
      expectKw("END");
      finish(e);
      return e;
    }
    if (w == "EXISTS" && isOp("(", 1)) {
      next();
      next();
      auto e = mk(Expr::Exists, b);
      e->sub = select();
      expectOp(")", 907);
      finish(e);
      return e;
    }
    if ((w == "DATE" || w == "TIMESTAMP") && peek(1).kind == Tok::String) {
      next();
      auto e = mk(w == "DATE" ? Expr::DateLit : Expr::TsLit, b);
      e->s = next().text;
      finish(e);
      return e;
    }
    if (w == "CAST" && isOp("(", 1)) {
      next();
      next();
      auto e = mk(Expr::Cast, b);
      e->a.push_back(expr());
      expectKw("AS");
      size_t tb = peek().begin;
      int depth = 0;
      while (!atEnd() && !(depth == 0 && isOp(")"))) {
        if (isOp("(")) ++depth;
        if (isOp(")")) --depth;
        next();
      }
      e->s = upperAscii(sql_.substr(tb, t_[pos_ - 1].end - tb));
      expectOp(")", 907);
      finish(e);
      return e;
    }
    if ((w == "TRIM" || w == "EXTRACT") && isOp("(", 1)) {
      // TRIM([LEADING|TRAILING|BOTH] [c] FROM s), EXTRACT(part FROM d)
      size_t save = pos_;
      next();
      next();
      auto e = mk(Expr::Func, b);
      e->s = w;
      if (w == "EXTRACT") {
        Name part = name(936, true);
        expectKw("FROM");
        auto p = mk(Expr::Str, part.b);
        p->s = part.v;
        e->a = {p, expr()};
        expectOp(")", 907);
        finish(e);
        return e;
      }
      std::string mode;
      if (isKw("LEADING") || isKw("TRAILING") || isKw("BOTH")) mode = next().text;
      ExprP first;
      if (!isKw("FROM")) first = expr();
      if (acceptKw("FROM")) {
        ExprP src = expr();
        expectOp(")", 907);
        e->s = mode == "LEADING" ? "LTRIM" : mode == "TRAILING" ? "RTRIM" : "TRIM";
        e->a.push_back(src);
        if (first) e->a.push_back(first);
        else {
          auto blank = mk(Expr::Str, b);
          blank->s = " ";
          e->a.push_back(blank);
        }
        if (e->s == "TRIM") e->s = "TRIM_BOTH";
        finish(e);
        return e;
      }
      pos_ = save;
    }
  }
  // a name, a dotted name, or a function call
  auto e = mk(Expr::Ref, b);
  if (t.kind == Tok::Ident && isReservedWord(t.text) && t.text != "ROWID" && t.text != "ROWNUM" &&
      t.text != "SYSDATE" && t.text != "USER" && t.text != "UID" && t.text != "LEVEL" &&
      !(isOp("(", 1) && (t.text == "CHAR" || t.text == "DATE")))
    throw oraError(936);
  e->parts.push_back(name(904, true));
  while (isOp(".") && (peek(1).isName())) {
    next();
    e->parts.push_back(name(904, true));
  }
  if (isOp("(") && !(isOp("+", 1) && isOp(")", 2))) {
    next();
    e->k = Expr::Func;
    std::string fname;
    for (size_t i = 0; i < e->parts.size(); ++i) fname += (i ? "." : "") + e->parts[i].v;
    e->s = fname;
    if (acceptOp("*")) {
      e->star = true;
    } else if (!isOp(")")) {
      if (acceptKw("DISTINCT")) e->distinct = true;
      else acceptKw("ALL");
      do e->a.push_back(expr());
      while (acceptOp(","));
    }
    expectOp(")", 907);
    if (isKw("WITHIN") && isKw("GROUP", 1)) {
      pos_ += 2;
      expectOp("(", 906);
      if (!(isKw("ORDER") && isKw("BY", 1))) throw oraError(905);
      pos_ += 2;
      auto over = std::make_shared<Over>();
      over->withinGroup = true;
      do {
        OrderItem o;
        o.e = expr();
        if (acceptKw("DESC")) o.desc = true;
        else acceptKw("ASC");
        if (acceptKw("NULLS")) {
          if (acceptKw("FIRST")) o.nulls = 1;
          else if (acceptKw("LAST")) o.nulls = 2;
          else throw oraError(905);
        }
        over->order.push_back(o);
      } while (acceptOp(","));
      expectOp(")", 907);
      e->over = over;
    } else if (acceptKw("OVER")) {
      expectOp("(", 906);
      auto over = std::make_shared<Over>();
      if (isKw("PARTITION") && isKw("BY", 1)) {
        pos_ += 2;
        do over->partition.push_back(expr());
        while (acceptOp(","));
      }
      if (isKw("ORDER") && isKw("BY", 1)) {
        pos_ += 2;
        do {
          OrderItem o;
          o.e = expr();
          if (acceptKw("DESC")) o.desc = true;
          else acceptKw("ASC");
          if (acceptKw("NULLS")) {
            if (acceptKw("FIRST")) o.nulls = 1;
            else if (acceptKw("LAST")) o.nulls = 2;
            else throw oraError(905);
          }
          over->order.push_back(o);
        } while (acceptOp(","));
        if (isKw("ROWS") || isKw("RANGE")) {
          over->frame = next().text;
          auto bound = [&]() {
            if (acceptKw("UNBOUNDED")) {
              if (acceptKw("PRECEDING")) return std::string("UNBOUNDED PRECEDING");
              if (acceptKw("FOLLOWING")) return std::string("UNBOUNDED FOLLOWING");
              throw oraError(905);
            }
            if (acceptKw("CURRENT")) {
              expectKw("ROW");
              return std::string("CURRENT ROW");
            }
            if (peek().kind != Tok::Number) throw oraError(905);
            std::string n = next().text;
            if (n.find_first_not_of("0123456789") != std::string::npos) throw oraError(3001);
            if (acceptKw("PRECEDING")) return n + " PRECEDING";
            if (acceptKw("FOLLOWING")) return n + " FOLLOWING";
            throw oraError(905);
          };
          if (acceptKw("BETWEEN")) {
            over->frame += " BETWEEN " + bound();
            expectKw("AND");
            over->frame += " AND " + bound();
          } else {
            over->frame += " " + bound();
          }
        }
      }
      expectOp(")", 907);
      e->over = over;
    }
  } else if (isOp("(") && isOp("+", 1) && isOp(")", 2)) {
    pos_ += 3;
    e->outerJoin = true;
  }
  finish(e);
  return e;
}

// A value of VALUES or SET: an expression, or DEFAULT (the column's default, else NULL).
ExprP Parser::valueOrDefault() {
  if (isKw("DEFAULT") && (isOp(",", 1) || isOp(")", 1) || peek(1).kind == Tok::End || isKw("WHERE", 1) ||
                         isKw("WHEN", 1) || isKw("DELETE", 1))) {
    auto e = mk(Expr::Null, peek().begin);
    next();
    e->s = "DEFAULT";
    finish(e);
    return e;
  }
  return expr();
}

InsertStmt Parser::insert() {
  InsertStmt s;
  expectKw("INTO", 925);
  s.table.push_back(name(903));
  if (acceptOp(".")) s.table.push_back(name(903));
  s.alias = optAlias(true);
  if (isOp("(") && !isKw("SELECT", 1) && !isKw("WITH", 1)) {
    next();
    do {
      Name n = name();
      if (acceptOp(".")) n = name();
      s.cols.push_back(n);
    } while (acceptOp(","));
    expectOp(")", 907);
  }
  if (acceptKw("VALUES")) {
    expectOp("(", 906);
    do s.values.push_back(valueOrDefault());
    while (acceptOp(","));
    expectOp(")", 917);
  } else if (isKw("SELECT") || isKw("WITH")) {
    s.query = select();
  } else if (isOp("(") && isKw("SELECT", 1)) {
    next();
    s.query = select();
    expectOp(")", 907);
  } else {
    throw oraError(926);
  }
  return s;
}

UpdateStmt Parser::update() {
  UpdateStmt s;
  s.table.push_back(name(903));
  if (acceptOp(".")) s.table.push_back(name(903));
  s.alias = optAlias(true);
  expectKw("SET");
  do {
    Name n = name();
    while (acceptOp(".")) n = name();
    expectOp("=", 927);
    s.sets.emplace_back(n, valueOrDefault());
  } while (acceptOp(","));
  if (acceptKw("WHERE")) s.where = expr();
  return s;
}

DeleteStmt Parser::del() {
  DeleteStmt s;
  acceptKw("FROM");
  s.table.push_back(name(903));
  if (acceptOp(".")) s.table.push_back(name(903));
  s.alias = optAlias(true);
  if (acceptKw("WHERE")) s.where = expr();
  return s;
}

MergeStmt Parser::merge() {
  MergeStmt s;
  expectKw("INTO", 925);
  s.table.push_back(name(903));
  if (acceptOp(".")) s.table.push_back(name(903));
  s.alias = optAlias(true);
  expectKw("USING");
  s.source = tableRef();
  expectKw("ON");
  expectOp("(", 906);
  s.on = expr();
  expectOp(")", 907);
  while (acceptKw("WHEN")) {
    bool notMatched = acceptKw("NOT");
    expectKw("MATCHED");
    expectKw("THEN");
    if (!notMatched) {
      if (s.update) throw oraError(933);
      expectKw("UPDATE");
      expectKw("SET");
      s.update = true;
      do {
        Name n = name();
        while (acceptOp(".")) n = name();
        expectOp("=", 927);
        s.sets.emplace_back(n, valueOrDefault());
      } while (acceptOp(","));
      if (acceptKw("WHERE")) s.updateWhere = expr();
      if (acceptKw("DELETE")) {
        expectKw("WHERE");
        s.deleteWhere = expr();
      }
    } else {
      if (s.insert) throw oraError(933);
      expectKw("INSERT");
      s.insert = true;
      if (acceptOp("(")) {
        do {
          Name n = name();
          while (acceptOp(".")) n = name();
          s.cols.push_back(n);
        } while (acceptOp(","));
        expectOp(")", 907);
      }
      expectKw("VALUES", 926);
      expectOp("(", 906);
      do s.values.push_back(valueOrDefault());
      while (acceptOp(","));
      expectOp(")", 907);
      if (acceptKw("WHERE")) s.insertWhere = expr();
    }
  }
  if (!s.update && !s.insert) throw oraError(905);
  return s;
}

}  // namespace engine::detail
