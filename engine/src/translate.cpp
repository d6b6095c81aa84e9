#include "translate.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string_view>
#include <utility>

#include "errors.h"
#include "lexer.h"
#include "oranumber.h"
#include "plsql/plsql.h"
#include "sqlite_util.h"

namespace engine::detail {

namespace {

TypeInfo numberType() {
  TypeInfo t;
  t.ft = FieldType::Number;
  t.oracleType = "NUMBER";
  t.length = 22;
  t.known = true;
  return t;
}
bool isBinaryFloat(const TypeInfo& t) {
  return t.oracleType == "BINARY_DOUBLE" || t.oracleType == "BINARY_FLOAT";
}
// A number type that SQLite holds as an exact 64-bit integer in every row (NUMBER(p) up to 18
// digits, INTEGER): compared and sorted by SQLite itself.
// Likewise a NUMBER(p,s) of at most 15 digits: every value an integer or an exact double.
bool isWholeNumber(const TypeInfo& t) {
  if (!t.known || t.ft != FieldType::Number || t.precision <= 0) return false;
  return (t.scale == 0 && t.precision <= 18) || (t.precision <= 15 && t.oracleType == "NUMBER");
}
// An exact number type whose values may be decimal texts beyond a double's 15 digits.
bool isDecimalNumber(const TypeInfo& t) {
  return t.known && t.ft == FieldType::Number && !isBinaryFloat(t) && !isWholeNumber(t);
}
bool isCharacter(const TypeInfo& t) {
  return t.known && (t.ft == FieldType::Text || t.ft == FieldType::WideText || t.ft == FieldType::LargeText);
}

TypeInfo textType(int len = 0, bool wide = false) {
  TypeInfo t;
  t.ft = wide ? FieldType::WideText : FieldType::Text;
  t.oracleType = wide ? "NVARCHAR2" : "VARCHAR2";
  t.length = len;
  t.known = true;
  return t;
}
TypeInfo dateType() {
  TypeInfo t;
  t.ft = FieldType::Date;
  t.oracleType = "DATE";
  t.length = 7;
  t.known = true;
  return t;
}

bool isAggregate(const std::string& f) {
  static const std::set<std::string> a = {"COUNT", "SUM", "AVG", "MIN", "MAX", "STDDEV",
                                          "VARIANCE", "LISTAGG", "MEDIAN"};
  return a.count(f) > 0;
}

std::string names(const std::vector<Name>& parts) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? "." : "") + dq(parts[i].v);
  return s;
}

// A ROWID pseudo-column reference: "ROWID" or "alias.ROWID".
// The position of a column among its table's columns.
size_t columnIndex(const std::vector<ColumnMeta>& cols, const ColumnMeta& c) {
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].name == c.name) return i;
  return 0;
}

bool isRowidRef(const Expr& e) {
  return e.k == Expr::Ref && !e.parts.empty() && e.parts.back().v == "ROWID" &&
         !e.parts.back().quoted && e.parts.size() <= 2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Name resolution

const ColDef* Translator::findColumn(Scope& sc, const std::vector<Name>& parts, Source** src,
                                     int* depth) {
  int d = 0;
  for (Scope* s = &sc; s; s = s->outer, ++d) {
    if (parts.size() == 1) {
      const ColDef* found = nullptr;
      Source* fsrc = nullptr;
      for (auto& so : s->sources) {
        for (auto& c : so.cols) {
          if (c.name == parts[0].v && !c.hiddenUnqualified) {
            if (found) throw oraError(918);
            found = &c;
            fsrc = &so;
          }
        }
      }
      if (found) {
        *src = fsrc;
        *depth = d;
        return found;
      }
    } else {
      const std::string& q = parts[parts.size() - 2].v;
      for (auto& so : s->sources) {
        if (so.alias != q) continue;
        for (auto& c : so.cols) {
          if (c.name == parts.back().v) {
            *src = &so;
            *depth = d;
            return &c;
          }
        }
        return nullptr;
      }
    }
  }
  return nullptr;
}

Source Translator::tableSource(const TableRef& r) {
  Source src;
  src.sqlAlias = newAlias();
  if (r.sub) {
    std::vector<ColDef> out;
    std::string inner = selectSql(*r.sub, nullptr, out, false);
    src.alias = r.alias ? r.alias->v : "";
    src.cols = out;
    for (size_t i = 0; i < src.cols.size(); ++i) src.cols[i].sql = "o" + std::to_string(i + 1);
    src.sqlAlias = "(" + inner + ") AS " + src.sqlAlias;
    return src;
  }
  const std::vector<Name>& n = r.name;
  if (n.size() == 1) {
    for (auto it = named_.rbegin(); it != named_.rend(); ++it) {
      auto f = it->find(n[0].v);
      if (f == it->end() || !f->second) continue;
      const Select::Named* q = f->second;
      f->second = nullptr;  // a WITH query does not see itself
      std::vector<ColDef> out;
      std::string inner;
      try {
        inner = selectSql(*q->query, nullptr, out, false);
      } catch (...) {
        f->second = q;
        throw;
      }
      f->second = q;
      if (!q->cols.empty()) {
        if (q->cols.size() != out.size()) throw oraError(32038);
        for (size_t i = 0; i < out.size(); ++i) out[i].name = q->cols[i].v;
      }
      src.alias = r.alias ? r.alias->v : n[0].v;
      src.cols = out;
      for (size_t i = 0; i < src.cols.size(); ++i) src.cols[i].sql = "o" + std::to_string(i + 1);
      src.sqlAlias = "(" + inner + ") AS " + src.sqlAlias;
      return src;
    }
  }
  std::string owner = user_;
  std::string name = n.back().v;
  bool sysOnly = false;
  if (n.size() == 2) {
    owner = n[0].v;
    if (owner == "SYS" || owner == "PUBLIC") sysOnly = true;
    else if (owner != user_) throw oraError(942);
  }
  src.alias = r.alias ? r.alias->v : name;
  std::optional<ObjectMeta> obj;
  if (!sysOnly) obj = findObject(db_, user_, name);
  if (obj && obj->type == "SYNONYM") {
    deps_.insert(obj->id);
    obj = followSynonym(db_, *obj, user_);
    if (!obj) throw oraError(980);
  }
  if (obj && obj->type != "TABLE" && obj->type != "VIEW") throw oraError(942);
  if (!obj) {
    if (const DictView* dv = findDictView(name)) {
      std::string alias = src.sqlAlias;
      src.sqlAlias = "(" + dv->sqlFor(user_) + ") AS " + alias;
      dictViews_.push_back(DictSource{alias, dv, src.sqlAlias});
      for (const auto& c : dv->columns) {
        ColDef cd;
        cd.name = c.name;
        cd.sql = c.name;
        cd.type = c.type;
        cd.whole = c.whole;
        cd.dict = &c;
        cd.baseTable = dv->name;
        cd.baseColumn = c.name;
        src.cols.push_back(cd);
      }
      return src;
    }
    if (name == "DUAL" || sysOnly) obj = findObject(db_, "SYS", name);
    if (!obj) throw oraError(942);
  }
  deps_.insert(obj->id);
  if (obj->owner != "SYS") userObjects_ = true;
  auto cols = columnsOf(db_, obj->id);
  if (obj->type == "TABLE") {
    src.baseTable = true;
    src.objId = obj->id;
    std::string alias = src.sqlAlias;
    src.sqlAlias = sqlIdent(obj->sqlName) + " AS " + alias;
    for (const auto& c : cols) {
      ColDef cd;
      cd.name = c.name;
      cd.sql = c.sqlName;
      cd.type = c.type();
      cd.baseTable = obj->name;
      cd.baseColumn = c.name;
      src.cols.push_back(cd);
    }
    return src;
  }
  // a view: its query, compiled now
  if (viewDepth_ > 20) throw oraError(1731);
  Stmt st(db_, "SELECT text, col_list FROM q_views WHERE obj_id = ?1");
  st.bind(1, obj->id);
  if (!st.step()) throw oraError(942);
  std::string text = st.text(0);
  std::optional<std::string> colList = st.optText(1);
  std::vector<ColDef> out;
  std::string inner;
  ++viewDepth_;
  try {
    Parser p(text, tokenize(text));
    auto sel = p.select();
    p.expectEnd();
    std::set<int64_t> savedDeps = deps_;
    inner = selectSql(*sel, nullptr, out, false);
    deps_ = savedDeps;
    deps_.insert(obj->id);
  } catch (const OraError& e) {
    --viewDepth_;
    if (e.code() == 1731) throw;
    throw oraError(4063, "view \"" + obj->owner + "." + obj->name + "\"");
  }
  --viewDepth_;
  if (colList) {
    std::vector<std::string> names;
    auto toks = tokenize(*colList);
    for (const auto& t : toks)
      if (t.isName()) names.push_back(t.text);
    if (names.size() != out.size())
      throw oraError(4063, "view \"" + obj->owner + "." + obj->name + "\"");
    for (size_t i = 0; i < out.size(); ++i) out[i].name = names[i];
  }
  std::string alias = src.sqlAlias;
  src.sqlAlias = "(" + inner + ") AS " + alias;
  for (size_t i = 0; i < out.size(); ++i) {
    ColDef cd = out[i];
    cd.sql = "o" + std::to_string(i + 1);
    cd.baseTable = obj->name;
    cd.baseColumn = cd.name;
    src.cols.push_back(cd);
  }
  if (obj->status != "VALID") {
    // the view compiles again: it is valid from now on
    Stmt up(db_, "UPDATE q_objects SET status = 'VALID' WHERE obj_id = ?1");
    up.bind(1, obj->id).run();
  }
  return src;
}

// ---------------------------------------------------------------------------------------------
// Queries

std::string Translator::selectSql(Select& s, Scope* outer, std::vector<ColDef>& out, bool top,
                                  int64_t* rowidObj) {
  if (!s.with.empty()) {
    // the named queries are set aside while the body is translated (the map points into them)
    std::vector<Select::Named> saved = std::move(s.with);
    s.with.clear();
    named_.emplace_back();
    for (const auto& n : saved) named_.back()[n.name.v] = &n;
    std::string sql;
    try {
      sql = selectSql(s, outer, out, top, rowidObj);
    } catch (...) {
      s.with = std::move(saved);
      named_.pop_back();
      throw;
    }
    s.with = std::move(saved);
    named_.pop_back();
    return sql;
  }
  if (s.fetch && (s.fetchPercent || s.withTies)) return limitedSql(s, outer, out, top, rowidObj);
  if (s.offset || s.fetch) {
    // OFFSET / FETCH: the query's rows, ordered, then a window of them
    auto count = [&](const ExprP& e) -> std::string {
      if (e->k == Expr::Num) {
        auto d = parseDecimal(e->s);
        if (!d) throw oraError(1722);
        auto n = toInt64(roundPlaces(*d, 0, true));
        return n ? std::to_string(std::max<int64_t>(0, *n)) : std::string("9223372036854775807");
      }
      if (e->k == Expr::Bind) return "max(0, CAST(?" + std::to_string(e->bind) + " AS INTEGER))";
      throw oraError(1722);
    };
    ExprP offset = std::move(s.offset), fetch = std::move(s.fetch);
    std::string inner;
    try {
      inner = selectSql(s, outer, out, top, rowidObj);
    } catch (...) {
      s.offset = offset;
      s.fetch = fetch;
      throw;
    }
    s.offset = offset;
    s.fetch = fetch;
    std::string sql = "SELECT * FROM (" + inner + ") LIMIT " + (fetch ? count(fetch) : "-1");
    if (offset) sql += " OFFSET " + count(offset);
    return sql;
  }
  // the order keys a row limit WITH TIES asks for are those of this query, not of its subqueries
  std::vector<std::string>* keys = std::exchange(orderKeys_, nullptr);
  if (s.cores.size() == 1)
    return coreSql(s.cores[0], outer, out, top, &s.order, rowidObj, keys);
  std::string sql;
  for (size_t i = 0; i < s.cores.size(); ++i) {
    std::vector<ColDef> cols;
    std::string c = coreSql(s.cores[i], outer, cols, false, nullptr, nullptr);
    if (i == 0) {
      out = cols;
    } else {
      if (cols.size() != out.size()) throw oraError(1789);
      // the columns of the query blocks must be of one type group each
      auto group = [](const TypeInfo& t) {
        if (!t.known) return 0;
        switch (t.ft) {
          case FieldType::Number: return 1;
          case FieldType::Date: return 2;
          case FieldType::Text: case FieldType::WideText: case FieldType::LargeText: return 3;
          default: return 4;
        }
      };
      for (size_t k = 0; k < cols.size(); ++k) {
        int a = group(out[k].type), b = group(cols[k].type);
        if (a && b && a != b) throw oraError(1790);
        if (!a) out[k].type = cols[k].type;
      }
      const std::string& op = s.ops[i - 1];
      sql += " " + (op == "MINUS" ? std::string("EXCEPT") : op) + " ";
    }
    sql += c;
  }
  for (ColDef& c : out) {  // the other query blocks' values may be any others
    c.whole = false;
    c.dict = nullptr;
  }
  if (!s.order.empty()) sql += orderSql(s.order, nullptr, out, keys);
  return sql;
}

// FETCH FIRST n PERCENT ROWS and FETCH ... WITH TIES: every row numbered (and ranked) in the
// query's order, and counted; OFFSET m leaves the first m rows out, the percentage is one of
// all rows, and WITH TIES keeps the rows whose order keys equal those of the last row.
std::string Translator::limitedSql(Select& s, Scope* outer, std::vector<ColDef>& out, bool top,
                                   int64_t* rowidObj) {
  auto value = [&](const ExprP& e, bool whole) -> std::string {
    if (e->k == Expr::Num) {
      auto d = parseDecimal(e->s);
      if (!d) throw oraError(1722);
      if (!whole) return e->s;
      auto n = toInt64(roundPlaces(*d, 0, true));
      return n ? std::to_string(std::max<int64_t>(0, *n)) : std::string("9223372036854775807");
    }
    if (e->k == Expr::Bind) {
      std::string b = "?" + std::to_string(e->bind);
      return whole ? "max(0, CAST(" + b + " AS INTEGER))" : "max(0, q_num(" + b + "))";
    }
    throw oraError(1722);
  };
  ExprP offset = std::move(s.offset), fetch = std::move(s.fetch);
  bool percent = s.fetchPercent, ties = s.withTies;
  s.fetchPercent = s.withTies = false;
  std::vector<std::string> keys;
  std::string inner;
  auto restore = [&] {
    orderKeys_ = nullptr;
    s.offset = offset;
    s.fetch = fetch;
    s.fetchPercent = percent;
    s.withTies = ties;
  };
  try {
    orderKeys_ = &keys;
    inner = selectSql(s, outer, out, top, rowidObj);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  std::string orderBy;
  for (size_t i = 0; i < keys.size(); ++i) orderBy += (i ? ", " : "ORDER BY ") + keys[i];
  std::string off = offset ? value(offset, true) : "0";
  std::string count = percent ? "CEIL(q_div(q_mul(\"q_cnt\", " + value(fetch, false) + "), 100))"
                              : value(fetch, true);
  std::string cols;
  for (size_t i = 0; i < out.size(); ++i) cols += (i ? ", \"o" : "\"o") + std::to_string(i + 1) + "\"";
  if (rowidObj && *rowidObj) cols += ", \"q_rowid\"";
  std::string sql = "SELECT " + cols + " FROM (SELECT *, row_number() OVER (" + orderBy +
                    ") AS \"q_rn\"";
  if (ties && !keys.empty()) sql += ", rank() OVER (" + orderBy + ") AS \"q_rk\"";
  if (percent) sql += ", count(*) OVER () AS \"q_cnt\"";
  sql += " FROM (" + inner + ")) WHERE \"q_rn\" > " + off + " AND " +
         (ties && !keys.empty() ? "\"q_rk\"" : "\"q_rn\"") + " <= " + off + " + " + count +
         " ORDER BY \"q_rn\"";
  return sql;
}

std::string Translator::orderSql(std::vector<OrderItem>& order, Scope* sc,
                                 const std::vector<ColDef>& out, std::vector<std::string>* keys,
                                 std::vector<std::string>* hidden) {
  std::string sql = " ORDER BY ";
  for (size_t i = 0; i < order.size(); ++i) {
    OrderItem& o = order[i];
    if (i) sql += ", ";
    const Expr& e = *o.e;
    std::string term;
    if (e.k == Expr::Num && e.s.find_first_not_of("0123456789") == std::string::npos) {
      size_t pos = e.s.size() > 9 ? 0 : std::stoul(e.s);
      if (pos < 1 || pos > out.size()) throw oraError(1785);
      term = "\"o" + e.s + "\"";
    } else if (e.k == Expr::Ref && e.parts.size() == 1) {
      for (size_t k = 0; k < out.size(); ++k)
        if (out[k].name == e.parts[0].v) {
          term = "\"o" + std::to_string(k + 1) + "\"";
          break;
        }
    }
    TypeInfo type;
    bool whole = false;  // SQLite integers only: no decimal text to sort by value
    if (!term.empty()) {
      size_t k = static_cast<size_t>(std::stoul(term.substr(2)));
      if (k >= 1 && k <= out.size()) {
        type = out[k - 1].type;
        whole = out[k - 1].whole;
      }
    }
    if (term.empty()) {
      if (!sc) throw oraError(904, dq(e.k == Expr::Ref ? e.parts.back().v : "ORDER BY"));
      term = expr(e, *sc, &type);
      if (e.k == Expr::Ref) {
        Source* src = nullptr;
        int depth = 0;
        try {
          const ColDef* col = findColumn(*sc, e.parts, &src, &depth);
          whole = col && col->whole;
        } catch (const OraError&) {
        }
      }
      // ROWIDs order by the address of their rows (the SQLite rowid), as Oracle orders them,
      // not by their text
      const size_t comma = term.find(", ");
      if (isRowidRef(e) && term.rfind("q_rowid(", 0) == 0 && comma != std::string::npos)
        term = term.substr(comma + 2, term.size() - comma - 3);
    }
    bool nullsFirst = o.nulls ? o.nulls == 1 : o.desc;
    std::string dir = std::string(o.desc ? " DESC" : " ASC") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    // decimals beyond 15 digits are texts to SQLite: sorted by their value through two keys
    // (a compound query's ORDER BY takes only its column names)
    if (sc && isDecimalNumber(type) && !whole)
      sql += "q_ord(" + term + ")" + dir + ", q_ordx(" + term + ")" + dir;
    else
      sql += term + dir;
    if (keys) {
      // the same key as seen from a query around this one: an output column, or the
      // expression carried along as a hidden column
      std::string key = term;
      if (hidden && term.rfind("\"o", 0) != 0) {
        hidden->push_back(term);
        key = "\"q_k" + std::to_string(hidden->size()) + "\"";
      }
      if (sc && isDecimalNumber(type) && !whole)
        keys->push_back("q_ord(" + key + ")" + dir + ", q_ordx(" + key + ")" + dir);
      else
        keys->push_back(key + dir);
    }
  }
  return sql;
}

namespace {
std::vector<ExprP> splitAnd(const ExprP& e) {
  std::vector<ExprP> out;
  if (!e) return out;
  std::vector<ExprP> stack = {e};
  while (!stack.empty()) {
    ExprP x = stack.back();
    stack.pop_back();
    if (x->k == Expr::Bin && x->s == "AND") {
      stack.push_back(x->a[1]);
      stack.push_back(x->a[0]);
    } else {
      out.push_back(x);
    }
  }
  return out;
}

ExprP joinAnd(const std::vector<ExprP>& parts) {
  ExprP where;
  for (auto& e : parts) {
    if (!where) {
      where = e;
    } else {
      auto a = std::make_shared<Expr>();
      a->k = Expr::Bin;
      a->s = "AND";
      a->a = {where, e};
      where = a;
    }
  }
  return where;
}

void outerRefs(const Expr& e, std::vector<const Expr*>& out) {
  if (e.k == Expr::Ref && e.outerJoin) out.push_back(&e);
  for (auto& a : e.a)
    if (a) outerRefs(*a, out);
}
}  // namespace

std::string Translator::coreSql(SelectCore& c, Scope* outer, std::vector<ColDef>& out, bool top,
                                std::vector<OrderItem>* order, int64_t* rowidObj,
                                std::vector<std::string>* keys) {
  // LEVEL and the other pseudo-columns of a hierarchy belong to its own query block
  struct HierReset {
    Hier*& h;
    Hier* saved;
    ~HierReset() { h = saved; }
  } hierReset{hier_, hier_};
  hier_ = nullptr;
  std::unique_ptr<Hier> hier;
  std::string sql = coreBody(c, outer, out, top, order, rowidObj, keys, hier);
  if (hier) {
    std::string marker = "\x01" + hier->alias + "\x01";
    size_t at = sql.find(marker);
    if (at != std::string::npos) sql.replace(at, marker.size(), hierarchySql(*hier));
  }
  return sql;
}

Scope Translator::hierScope(const Hier& h, const std::string& alias) {
  Scope s;
  s.outer = h.outer;
  s.sources = h.sources;
  for (auto& so : s.sources) so.sqlAlias = alias;
  return s;
}

namespace {
void collectPriors(const Expr& e, std::vector<const Expr*>& out) {
  if (e.k == Expr::Prior) {
    out.push_back(&e);
    return;
  }
  for (auto& a : e.a)
    if (a) collectPriors(*a, out);
}
}  // namespace

// The FROM rows of a hierarchical query become q_base; the query block then reads the
// hierarchy built from them. Join conditions of the WHERE clause (those naming two FROM items)
// join the rows first; the rest of WHERE filters the hierarchy's rows, as Oracle does.
void Translator::startHierarchy(SelectCore& c, Scope& sc, Scope* outer, std::string& from,
                                ExprP& where, std::unique_ptr<Hier>& hier) {
  hier = std::make_unique<Hier>();
  Hier& h = *hier;
  h.alias = newAlias();
  h.noCycle = c.noCycle;
  h.outer = outer;
  h.oneRow = sc.sources.size() == 1 && !sc.sources[0].cols.empty() &&
             sc.sources[0].cols[0].baseTable == "DUAL" && c.from.size() == 1 && c.from[0].size() == 1 &&
             !c.from[0][0].sub;
  std::vector<ExprP> joins, rest;
  for (auto& e : splitAnd(where)) {
    std::set<const Source*> used;
    std::function<void(const Expr&)> walk = [&](const Expr& x) {
      if (x.k == Expr::Ref) {
        Source* so = nullptr;
        int depth = 0;
        const ColDef* cd = nullptr;
        try {
          cd = findColumn(sc, x.parts, &so, &depth);
        } catch (const OraError&) {
        }
        if (cd && depth == 0) used.insert(so);
      }
      for (auto& a : x.a)
        if (a) walk(*a);
    };
    walk(*e);
    (used.size() > 1 ? joins : rest).push_back(e);
  }
  where = joinAnd(rest);
  std::string cols;
  int k = 0;
  for (auto& so : sc.sources) {
    Source m = so;
    m.baseTable = false;
    for (auto& cd : m.cols) {
      ++k;
      cols += (k > 1 ? ", " : "") + so.sqlAlias + "." + sqlIdent(cd.sql) + " AS b" + std::to_string(k);
      cd.sql = "b" + std::to_string(k);
    }
    h.sources.push_back(std::move(m));
  }
  // siblings come in the order of ORDER SIBLINGS BY (else as the rows are read)
  std::string sib = "row_number() OVER (";
  for (size_t i = 0; i < c.siblings.size(); ++i) {
    const OrderItem& o = c.siblings[i];
    bool nullsFirst = o.nulls ? o.nulls == 1 : o.desc;
    sib += (i ? ", " : "ORDER BY ") + expr(*o.e, sc) + (o.desc ? " DESC" : " ASC") +
           (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
  }
  sib += ")";
  h.base = "SELECT " + cols + ", " + sib + " AS q_n FROM " + from;
  if (!joins.empty()) h.base += " WHERE " + expr(*joinAnd(joins), sc);

  hier_ = &h;
  Scope rootScope = hierScope(h, "q_b"), childScope = hierScope(h, "q_c"),
        parentScope = hierScope(h, "q_h");
  h.level = "1";
  if (c.startWith) h.startWith = expr(*c.startWith, rootScope);
  h.level = "(q_h.q_lvl + 1)";
  h.prior = &parentScope;
  h.cond = expr(*c.connectBy, childScope);
  h.prior = nullptr;
  // a row's key: the values PRIOR reads of it; a row whose key an ancestor had closes a loop
  std::vector<const Expr*> priors;
  collectPriors(*c.connectBy, priors);
  auto key = [&](Scope& s) {
    std::string out;
    for (size_t i = 0; i < priors.size(); ++i)
      out += (i ? " || char(31) || " : "") + std::string("quote(") + expr(*priors[i]->a[0], s) + ")";
    return out;
  };
  if (!priors.empty()) {
    h.level = "1";
    h.keyRoot = key(rootScope);
    h.level = "(q_h.q_lvl + 1)";
    h.keyChild = key(childScope);
  }
  // the rest of the query block reads the hierarchy's rows
  h.level = h.alias + ".q_lvl";
  h.final = true;
  sc.sources = hierScope(h, h.alias).sources;
  from = "\x01" + h.alias + "\x01";
}

std::string Translator::hierarchySql(Hier& h) {
  Hier* saved = hier_;
  hier_ = &h;
  h.final = false;
  Scope rootScope = hierScope(h, "q_b"), childScope = hierScope(h, "q_c");
  std::string rootCols = "q_b.*, 1 AS q_lvl";
  std::string stepCols = "q_c.*, q_h.q_lvl + 1 AS q_lvl";
  std::string inAncestors;
  if (!h.keyRoot.empty()) {
    rootCols += ", char(30) || " + h.keyRoot + " || char(30) AS q_anc";
    stepCols += ", q_h.q_anc || " + h.keyChild + " || char(30)";
    inAncestors = "instr(q_h.q_anc, char(30) || " + h.keyChild + " || char(30)) > 0";
  }
  for (size_t i = 0; i < h.paths.size(); ++i) {
    std::string n = std::to_string(i + 1);
    h.level = "1";
    rootCols += ", ORA_CONCAT(" + expr(*h.paths[i].second, rootScope) + ", " +
                expr(*h.paths[i].first, rootScope) + ") AS q_p" + n;
    h.level = "(q_h.q_lvl + 1)";
    stepCols += ", ORA_CONCAT(q_h.q_p" + n + ", " + expr(*h.paths[i].second, childScope) + ", " +
                expr(*h.paths[i].first, childScope) + ")";
  }
  for (size_t i = 0; i < h.roots.size(); ++i) {
    std::string n = std::to_string(i + 1);
    h.level = "1";
    rootCols += ", " + expr(*h.roots[i], rootScope) + " AS q_r" + n;
    stepCols += ", q_h.q_r" + n;
  }
  hier_ = saved;
  std::string on = "(" + h.cond + ")";
  std::string child = on;
  if (!inAncestors.empty()) {
    if (h.noCycle) {
      on += " AND NOT " + inAncestors;
      child = on;
    } else {
      on += " AND (CASE WHEN " + inAncestors + " AND " + child + " THEN q_raise(1436) ELSE 1 END)";
    }
  }
  std::string sql = "(WITH RECURSIVE q_base AS MATERIALIZED (" + h.base + "), q_h AS (SELECT " +
                    rootCols + " FROM q_base AS q_b";
  if (!h.startWith.empty()) sql += " WHERE " + h.startWith;
  // the deepest row first, siblings in their order: the rows come out depth first, each
  // before its children, and are numbered so (q_seq)
  sql += " UNION ALL SELECT " + stepCols + " FROM q_h JOIN q_base AS q_c ON " + on +
         " ORDER BY q_lvl DESC, q_n) SELECT q_h.*, row_number() OVER () AS q_seq";
  if (h.leaf) sql += ", NOT EXISTS (SELECT 1 FROM q_base AS q_c WHERE " + child + ") AS q_leaf";
  if (h.cycle)
    sql += inAncestors.empty() ? std::string(", 0 AS q_cyc")
                               : ", EXISTS (SELECT 1 FROM q_base AS q_c WHERE (" + h.cond + ") AND " +
                                     inAncestors + ") AS q_cyc";
  return sql + " FROM q_h) AS " + h.alias;
}

std::string Translator::coreBody(SelectCore& c, Scope* outer, std::vector<ColDef>& out, bool top,
                                 std::vector<OrderItem>* order, int64_t* rowidObj,
                                 std::vector<std::string>* keys, std::unique_ptr<Hier>& hier) {
  // a query block inside an aggregate's argument has aggregates of its own
  struct DepthReset {
    int& depth;
    int saved;
    ~DepthReset() { depth = saved; }
  } depthReset{aggDepth_, aggDepth_};
  aggDepth_ = 0;
  Scope sc;
  sc.outer = outer;
  std::string from;
  // old-style outer joins: WHERE a.x = b.y(+) makes b a LEFT JOIN on the marked predicates
  bool simpleFrom = true;
  for (auto& chain : c.from) simpleFrom &= chain.size() == 1;
  std::vector<ExprP> conj = splitAnd(c.where);
  bool anyOuter = false;
  for (auto& e : conj) {
    std::vector<const Expr*> refs;
    outerRefs(*e, refs);
    anyOuter |= !refs.empty();
  }
  if (anyOuter) {
    if (!simpleFrom) throw oraError(25156);
    std::vector<Source> srcs;
    std::vector<std::string> pieces;
    for (auto& chain : c.from) {
      Source src = tableSource(chain[0]);
      std::string piece = src.sqlAlias;
      src.sqlAlias = piece.substr(piece.rfind(" AS ") + 4);
      srcs.push_back(src);
      pieces.push_back(piece);
    }
    auto sourceOf = [&](const Expr& r) -> int {
      if (r.parts.size() >= 2) {
        for (size_t i = 0; i < srcs.size(); ++i)
          if (srcs[i].alias == r.parts[r.parts.size() - 2].v) return static_cast<int>(i);
        return -1;
      }
      int found = -1;
      for (size_t i = 0; i < srcs.size(); ++i)
        for (auto& cd : srcs[i].cols)
          if (cd.name == r.parts[0].v) found = static_cast<int>(i);
      return found;
    };
    std::map<int, std::vector<ExprP>> joins;
    std::vector<ExprP> keep;
    for (auto& e : conj) {
      std::vector<const Expr*> refs;
      outerRefs(*e, refs);
      if (refs.empty()) {
        keep.push_back(e);
        continue;
      }
      int s0 = sourceOf(*refs[0]);
      for (auto* r : refs)
        if (sourceOf(*r) != s0)
          throw oraError(1468);
      if (s0 < 0) throw oraError(904, dq(refs[0]->parts.back().v));
      joins[s0].push_back(e);
    }
    for (size_t i = 0; i < srcs.size(); ++i)
      if (!joins.count(static_cast<int>(i))) {
        from += (from.empty() ? "" : ", ") + pieces[i];
        sc.sources.push_back(srcs[i]);
      }
    for (auto& [i, preds] : joins) {
      sc.sources.push_back(srcs[static_cast<size_t>(i)]);
      from += " LEFT JOIN " + pieces[static_cast<size_t>(i)] + " ON " + expr(*joinAnd(preds), sc);
    }
    c.where = joinAnd(keep);
    conj = keep;
    c.from.clear();
  }
  for (size_t i = 0; i < c.from.size(); ++i) {
    if (i) from += ", ";
    for (size_t j = 0; j < c.from[i].size(); ++j) {
      TableRef& r = c.from[i][j];
      Source src = tableSource(r);
      std::string piece = src.sqlAlias;
      size_t asPos = piece.rfind(" AS ");
      src.sqlAlias = piece.substr(asPos + 4);
      if (j == 0) {
        sc.sources.push_back(src);
        from += piece;
        continue;
      }
      std::string joinKw = r.join == "INNER"   ? " INNER JOIN "
                           : r.join == "LEFT"  ? " LEFT JOIN "
                           : r.join == "RIGHT" ? " RIGHT JOIN "
                           : r.join == "FULL"  ? " FULL JOIN "
                                               : " CROSS JOIN ";
      std::string on;
      if (!r.usingCols.empty()) {
        for (const Name& u : r.usingCols) {
          const ColDef* left = nullptr;
          const Source* lsrc = nullptr;
          for (auto& so : sc.sources)
            for (auto& cd : so.cols)
              if (cd.name == u.v && !left) {
                left = &cd;
                lsrc = &so;
              }
          const ColDef* right = nullptr;
          for (auto& cd : src.cols)
            if (cd.name == u.v) right = &cd;
          if (!left || !right) throw oraError(904, dq(u.v));
          if (!on.empty()) on += " AND ";
          on += lsrc->sqlAlias + "." + sqlIdent(left->sql) + " = " + src.sqlAlias + "." +
                sqlIdent(right->sql);
        }
        for (auto& cd : src.cols)
          for (const Name& u : r.usingCols)
            if (cd.name == u.v) cd.hiddenUnqualified = true;
      }
      sc.sources.push_back(src);
      if (r.on) on = expr(*r.on, sc);
      from += joinKw + piece + (on.empty() ? "" : " ON " + on);
    }
  }

  ExprP where = c.where;
  if (c.connectBy) startHierarchy(c, sc, outer, from, where, hier);

  // ROWNUM compared with a number or a bind in the WHERE clause becomes a LIMIT: ROWNUM counts
  // the rows that pass, so "ROWNUM > 1" passes none
  std::vector<std::string> limits;
  if (where) {
    conj = splitAnd(where);
    std::vector<ExprP> keep;
    auto isRownum = [](const Expr& x) {
      return x.k == Expr::Ref && x.parts.size() == 1 && x.parts[0].v == "ROWNUM" && !x.parts[0].quoted;
    };
    for (auto& e : conj) {
      bool done = false;
      if (e->k == Expr::Bin && (isRownum(*e->a[0]) || isRownum(*e->a[1]))) {
        std::string op = e->s;
        const Expr* other = e->a[1].get();
        if (isRownum(*e->a[1])) {
          other = e->a[0].get();
          op = op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : op == ">=" ? "<=" : op;
        }
        bool integer = other->k == Expr::Num &&
                       other->s.find_first_not_of("0123456789") == std::string::npos;
        if (integer) {
          long long n = other->s.size() > 18 ? LLONG_MAX : std::stoll(other->s);
          done = true;
          if (op == "<=") limits.push_back(std::to_string(n));
          else if (op == "<") limits.push_back(std::to_string(n - 1));
          else if (op == "=") limits.push_back(n == 1 ? "1" : "0");
          else if (op == ">") limits.push_back(n >= 1 ? "0" : "-1");
          else if (op == ">=") limits.push_back(n > 1 ? "0" : "-1");
          else done = false;
          if (done && limits.back() == "-1") limits.pop_back();  // always true
        } else if (other->k == Expr::Bind && (op == "<=" || op == "<")) {
          std::string b = "?" + std::to_string(other->bind);
          limits.push_back(op == "<=" ? "CAST(" + b + " AS INTEGER)" : "CAST(" + b + " AS INTEGER) - 1");
          done = true;
        } else if (other->k == Expr::Bind && (op == "=" || op == ">" || op == ">=")) {
          // ROWNUM = 1 passes the first row; ROWNUM > n and ROWNUM >= n (n > 1) pass none
          std::string b = "CAST(?" + std::to_string(other->bind) + " AS INTEGER)";
          limits.push_back(op == "=" ? "(CASE WHEN " + b + " = 1 THEN 1 ELSE 0 END)"
                           : op == ">" ? "(CASE WHEN " + b + " < 1 THEN 9223372036854775807 ELSE 0 END)"
                                       : "(CASE WHEN " + b + " <= 1 THEN 9223372036854775807 ELSE 0 END)");
          done = true;
        }
      }
      if (!done) keep.push_back(e);
    }
    if (keep.size() != conj.size()) where = joinAnd(keep);
  }
  long long limit = limits.empty() ? -1 : 0;
  std::string limitSql;
  if (!limits.empty()) {
    limitSql = limits[0];
    for (size_t i = 1; i < limits.size(); ++i) limitSql = "min(" + limitSql + ", " + limits[i] + ")";
    limitSql = "max(0, " + limitSql + ")";
  }

  // the select list
  bool savedAgg = aggSeen_;
  aggSeen_ = false;
  std::string items;
  int n = 0;
  if (top) topItems_.clear();
  auto addItem = [&](const std::string& sql, ColDef cd) {
    if (top) topItems_.push_back(sql);
    if (n) items += ", ";
    ++n;
    items += sql + " AS \"o" + std::to_string(n) + "\"";
    out.push_back(std::move(cd));
  };
  for (SelItem& it : c.items) {
    if (it.star) {
      it.expanded.clear();
      bool any = false;
      for (auto& so : sc.sources) {
        if (!it.qual.empty() && so.alias != it.qual.back().v) continue;
        any = true;
        for (auto& cd : so.cols) {
          if (cd.hiddenUnqualified && it.qual.empty()) continue;
          it.expanded.push_back(cd.name);
          addItem(so.sqlAlias + "." + sqlIdent(cd.sql), cd);
        }
      }
      if (!any) throw oraError(904, names(it.qual));
      continue;
    }
    sc.allowSequence = top;
    TypeInfo ti;
    std::string heading;
    std::string sql;
    ColDef cd;
    if (it.e->k == Expr::Ref) {
      sql = refSql(*it.e, sc, &ti, &heading);
      Source* src = nullptr;
      int depth = 0;
      const ColDef* col = nullptr;
      try {
        col = findColumn(sc, it.e->parts, &src, &depth);
      } catch (const OraError&) {
      }
      if (col) {
        cd.baseTable = col->baseTable;
        cd.baseColumn = col->baseColumn;
        cd.whole = col->whole;
        cd.dict = col->dict;
      }
    } else {
      sql = expr(*it.e, sc, &ti);
    }
    sc.allowSequence = false;
    cd.name = it.alias ? it.alias->v : (!heading.empty() ? heading : it.heading);
    cd.type = ti;
    addItem(sql, cd);
  }
  bool aggregate = aggSeen_;
  aggSeen_ = savedAgg;
  if (aggregate || !c.groupBy.empty()) checkGrouping(c, sc);

  std::string sql = std::string("SELECT ") + (c.distinct ? "DISTINCT " : "") + items;
  bool wantRowid = top && rowidObj && !c.distinct && c.groupBy.empty() && !c.having &&
                   !aggregate && c.from.size() == 1 && c.from[0].size() == 1 &&
                   sc.sources.size() == 1 && sc.sources[0].baseTable;
  if (wantRowid) {
    sql += ", " + sc.sources[0].sqlAlias + ".rowid AS \"q_rowid\"";
    *rowidObj = sc.sources[0].objId;
  }
  // ROWNUM counts the rows before they are grouped: a grouped query takes its limit on the rows
  // it reads (and an aggregate over none of them still gives its row)
  bool grouped = aggregate || !c.groupBy.empty() || c.having;
  if (grouped && limit >= 0) {
    std::string w = where ? " WHERE " + expr(*where, sc) : std::string();
    if (sc.sources.size() == 1) {
      const std::string& alias = sc.sources[0].sqlAlias;
      sql += " FROM (SELECT * FROM " + from + w + " LIMIT " + limitSql + ") AS " + alias;
    } else {
      sql += " FROM " + from + (w.empty() ? " WHERE " : w + " AND ") + "(" + limitSql + ") > 0";
    }
    limit = -1;
  } else {
    sql += " FROM " + from;
    if (where) sql += " WHERE " + expr(*where, sc);
  }
  if (!c.groupBy.empty()) {
    sql += " GROUP BY ";
    for (size_t i = 0; i < c.groupBy.size(); ++i)
      sql += (i ? ", " : "") + expr(*c.groupBy[i], sc);
  }
  if (c.having && c.groupBy.empty()) {
    // HAVING without GROUP BY: the whole table is the one group, which SQLite does not take;
    // the condition becomes a column of the aggregate row, tested outside
    size_t prefix = std::string("SELECT ").size() + (c.distinct ? 9 : 0) + items.size();
    sql.insert(prefix, ", (" + expr(*c.having, sc) + ") AS \"q_h\"");
    std::string cols;
    for (size_t i = 0; i < out.size(); ++i) cols += (i ? ", " : "") + std::string("\"o") + std::to_string(i + 1) + "\"";
    sql = "SELECT " + cols + " FROM (" + sql + ") WHERE \"q_h\"";
    if (order && !order->empty()) sql += orderSql(*order, nullptr, out, keys);
    if (limit >= 0) sql += " LIMIT " + limitSql;
    return sql;
  }
  if (c.having) sql += " HAVING " + expr(*c.having, sc);
  if (order && !order->empty()) {
    if (limit >= 0) {
      sql = "SELECT * FROM (" + sql + " LIMIT " + limitSql + ")";
      sql += orderSql(*order, nullptr, out, keys);
      return sql;
    }
    std::vector<std::string> hidden;
    std::string orderBy = orderSql(*order, &sc, out, keys, keys ? &hidden : nullptr);
    if (!hidden.empty()) {
      // the order keys that are no output column go along as hidden columns q_k1, q_k2, ...
      std::string more;
      for (size_t i = 0; i < hidden.size(); ++i)
        more += ", " + hidden[i] + " AS \"q_k" + std::to_string(i + 1) + "\"";
      sql.insert(std::string("SELECT ").size() + (c.distinct ? 9 : 0) + items.size(), more);
    }
    sql += orderBy;
  } else if (hier && order && !grouped) {
    // a hierarchy's rows come depth first, each row before its children
    sql += " ORDER BY " + hier->alias + ".q_seq";
  }
  if (limit >= 0) sql += " LIMIT " + limitSql;
  return sql;
}

// ORA-00979 / ORA-00937: in a grouped query every selected column must be grouped or inside
// an aggregate.
void Translator::checkGrouping(const SelectCore& c, Scope& sc) {
  auto resolve = [&](const Expr& e) -> const ColDef* {
    if (e.k != Expr::Ref) return nullptr;
    Source* src = nullptr;
    int depth = 0;
    try {
      const ColDef* cd = findColumn(sc, e.parts, &src, &depth);
      return depth == 0 ? cd : nullptr;
    } catch (const OraError&) {
      return nullptr;
    }
  };
  std::function<bool(const Expr&, const Expr&)> same = [&](const Expr& a, const Expr& b) {
    if (a.k == Expr::Ref && b.k == Expr::Ref) {
      const ColDef* x = resolve(a);
      return x && x == resolve(b);
    }
    if (a.k != b.k || a.s != b.s || a.a.size() != b.a.size() || a.neg != b.neg ||
        a.distinct != b.distinct || a.star != b.star)
      return false;
    for (size_t i = 0; i < a.a.size(); ++i)
      if (!a.a[i] || !b.a[i] || !same(*a.a[i], *b.a[i])) return false;
    return a.k != Expr::Sub && a.k != Expr::InSub && a.k != Expr::Exists && a.k != Expr::CmpSub;
  };
  std::function<bool(const Expr&)> grouped = [&](const Expr& e) {
    for (auto& g : c.groupBy)
      if (same(e, *g)) return true;
    if (e.k == Expr::Func && isAggregate(e.s)) return true;
    if (e.k == Expr::Sub || e.k == Expr::Exists) return true;
    if (e.k == Expr::Ref) return resolve(e) == nullptr;  // pseudo-columns, outer references
    for (auto& a : e.a)
      if (a && !grouped(*a)) return false;
    return true;
  };
  for (const SelItem& it : c.items) {
    if (it.star) throw oraError(c.groupBy.empty() ? 937 : 979);
    if (!grouped(*it.e)) throw oraError(c.groupBy.empty() ? 937 : 979);
  }
}

Translated Translator::query(Select& s) {
  Translated t;
  int64_t rowid = 0;
  std::string sql = selectSql(s, nullptr, t.cols, true, &rowid);
  t.rowidObj = rowid;
  // Outside the dictionary views' own text, an outer join may give a constant column NULLs.
  std::string outside = sql;
  for (const auto& [alias, view, whole] : dictViews_) {
    if (size_t p = outside.find(whole); p != std::string::npos) outside.erase(p, whole.size());
  }
  bool outer = false;
  for (const char* j : {"LEFT JOIN", "RIGHT JOIN", "FULL JOIN"}) outer = outer || outside.find(j) != std::string::npos;
  t.constants.resize(t.cols.size());
  t.omitted.assign(t.cols.size(), false);
  // A column left out of SQLite's result must not be named anywhere else (ORDER BY "o5"), and a
  // set operation needs the same columns in each of its queries.
  const bool compound = outside.find(" UNION ") != std::string::npos ||
                        outside.find(" INTERSECT ") != std::string::npos ||
                        outside.find(" EXCEPT ") != std::string::npos;
  for (size_t i = 0; i < t.cols.size(); ++i)
    if (!outer && t.cols[i].dict && t.cols[i].dict->constant != DictColumn::Constant::None)
      t.constants[i] = t.cols[i].dict;
  if (constantsApart_ && !userObjects_ && !compound) sql = withoutConstantOrder(std::move(sql), t.constants);
  size_t sqliteColumns = t.cols.size();
  for (size_t i = 0; i < t.cols.size(); ++i) {
    if (!t.constants[i]) continue;
    // a column the caller fills in is not SQLite's to compute (or NULL to SQLite, where it cannot
    // be left out), and its view need not compute it (the item's text once only: not also in a
    // subquery that reads the same column)
    if (!constantsApart_ || userObjects_ || i >= topItems_.size()) continue;
    const std::string alias = "\"o" + std::to_string(i + 1) + "\"";
    const std::string item = topItems_[i] + " AS " + alias;
    const size_t p = sql.find(item);
    if (p == std::string::npos || sql.find(item, p + 1) != std::string::npos) continue;
    const bool named = sql.find(alias, p + item.size()) != std::string::npos || sql.find(alias) < p;
    if (!compound && !named && sqliteColumns > 1) {
      if (p >= 2 && sql.compare(p - 2, 2, ", ") == 0) {
        sql.erase(p - 2, item.size() + 2);
        t.omitted[i] = true;
      } else if (sql.compare(p + item.size(), 2, ", ") == 0) {
        sql.erase(p, item.size() + 2);
        t.omitted[i] = true;
      }
    }
    if (t.omitted[i]) --sqliteColumns;
    else sql.replace(p, topItems_[i].size(), "NULL");
  }
  t.sql = dictionaryColumnsRead(std::move(sql));
  t.sideEffects = sideEffects_ || callsPlsql_;
  t.readsUserObjects = userObjects_;
  return t;
}

// The query's own ORDER BY without the keys that are constant columns (every row holds the same
// value there, so they order nothing, but SQLite would sort by them all the same and could not
// read the rows in an index's order instead). Only an ORDER BY of output columns alone, at the
// end of the query (or before its LIMIT), is changed.
std::string Translator::withoutConstantOrder(std::string sql, const std::vector<const DictColumn*>& constants) {
  static const std::regex term("\"o([0-9]+)\" (ASC|DESC) NULLS (FIRST|LAST)");
  const size_t at = sql.rfind(" ORDER BY ");
  if (at == std::string::npos) return sql;
  const size_t from = at + 10;
  size_t to = sql.find(" LIMIT ", from);
  if (to == std::string::npos) to = sql.size();
  // what follows (the LIMIT) closes no parenthesis: the ORDER BY is not a subquery's
  int depth = 0;
  for (size_t p = to; p < sql.size(); ++p) {
    if (sql[p] == '(') ++depth;
    if (sql[p] == ')' && --depth < 0) return sql;
  }
  std::vector<std::string> keep;
  bool dropped = false;
  for (size_t p = from; p < to;) {
    size_t comma = sql.find(", ", p);
    if (comma == std::string::npos || comma > to) comma = to;
    const std::string item = sql.substr(p, comma - p);
    std::smatch m;
    if (!std::regex_match(item, m, term)) return sql;
    const size_t column = std::stoul(m[1]);
    if (column >= 1 && column <= constants.size() && constants[column - 1]) dropped = true;
    else keep.push_back(item);
    p = comma == to ? to : comma + 2;
  }
  if (!dropped) return sql;
  std::string order;
  for (const auto& k : keep) order += (order.empty() ? " ORDER BY " : ", ") + k;
  return sql.replace(at, to - at, order);
}

// Each dictionary view of the query asks for the columns the query reads: those its alias
// names outside the view's own text (every reference to a column of a source is written
// `alias."COLUMN"`). A view left as it was still gives every column.
std::string Translator::dictionaryColumnsRead(std::string sql) const {
  for (const auto& [alias, view, whole] : dictViews_) {
    size_t at = 0;
    for (;; ++at) {
      at = sql.find(whole, at);
      if (at == std::string::npos) break;
      const size_t end = at + whole.size();
      if (end == sql.size() || !std::isalnum(static_cast<unsigned char>(sql[end]))) break;
    }
    if (at == std::string::npos) continue;
    const std::string prefix = alias + ".\"";
    std::vector<bool> used(view->columns.size(), false);
    for (size_t p = sql.find(prefix); p != std::string::npos; p = sql.find(prefix, p + 1)) {
      if (p >= at && p < at + whole.size()) continue;
      const size_t from = p + prefix.size(), to = sql.find('"', from);
      if (to == std::string::npos) break;
      const std::string_view name(sql.data() + from, to - from);
      for (size_t i = 0; i < used.size(); ++i)
        if (view->columns[i].name == name) used[i] = true;
    }
    if (std::find(used.begin(), used.end(), false) == used.end()) continue;
    sql.replace(at, whole.size(), "(" + view->sqlFor(user_, &used) + ") AS " + alias);
  }
  return sql;
}

// ---------------------------------------------------------------------------------------------
// Expressions

std::string Translator::sequenceSql(const ObjectMeta& seq, const std::string& which, Scope& sc,
                                    TypeInfo* ti) {
  if (!sc.allowSequence) throw oraError(2287);
  if (ti) *ti = numberType();
  sideEffects_ = true;
  std::string id = std::to_string(seq.id);
  if (which == "NEXTVAL" && !nextvalSeen_.count(seq.id)) {
    nextvalSeen_.insert(seq.id);
    return "q_nextval(" + id + ")";
  }
  return "q_currval(" + id + ", " + sqlQuote(seq.name) + ")";
}

std::string Translator::refSql(const Expr& e, Scope& sc, TypeInfo* ti, std::string* heading) {
  // output names of the query block (ORDER BY)
  if (sc.outputs && e.parts.size() == 1) {
    for (size_t k = 0; k < sc.outputs->size(); ++k)
      if ((*sc.outputs)[k].name == e.parts[0].v) {
        if (ti) *ti = (*sc.outputs)[k].type;
        return "\"o" + std::to_string(k + 1) + "\"";
      }
  }
  Source* src = nullptr;
  int depth = 0;
  const ColDef* found = nullptr;
  try {
    found = findColumn(sc, e.parts, &src, &depth);
  } catch (const OraError& err) {
    // a qualified name whose qualifier is no table here may be a PL/SQL record's field
    if (!resolver_ || err.code() != 904) throw;
    if (auto r = resolver_->name(e.parts, ti)) return *r;
    throw;
  }
  if (const ColDef* c = found) {
    if (ti) *ti = c->type;
    if (heading) *heading = c->name;
    return src->sqlAlias + "." + sqlIdent(c->sql);
  }
  const std::string& last = e.parts.back().v;
  bool lastQuoted = e.parts.back().quoted;
  if (heading) *heading = last;
  if (e.parts.size() == 1 && !lastQuoted) {
    if (last == "ROWID") {
      Source* only = nullptr;
      for (auto& so : sc.sources) {
        if (only) throw oraError(918);
        only = &so;
      }
      if (!only || !only->baseTable) throw oraError(904, dq("ROWID"));
      if (ti) *ti = TypeInfo{FieldType::RowId, "ROWID", 18, -1, -1, true, true};
      return "q_rowid(" + std::to_string(only->objId) + ", " + only->sqlAlias + ".rowid)";
    }
    if (last == "SYSDATE" || last == "CURRENT_DATE") {
      if (ti) *ti = dateType();
      return "SYSDATE()";
    }
    if (last == "SYSTIMESTAMP" || last == "CURRENT_TIMESTAMP") {
      if (ti) *ti = TypeInfo{FieldType::Date, "TIMESTAMP(6) WITH TIME ZONE", 13, -1, 6, true, true};
      return "SYSTIMESTAMP()";
    }
    if (last == "USER") {
      if (ti) *ti = textType(128);
      return sqlQuote(user_);
    }
    if (last == "UID") {
      if (ti) *ti = numberType();
      Stmt st(db_, "SELECT user_id FROM q_users WHERE name = ?1");
      st.bind(1, user_);
      return st.step() ? std::to_string(st.i64(0)) : "NULL";
    }
    if (last == "ROWNUM") {
      if (ti) *ti = numberType();
      if (hier_ && !hier_->final) {
        // the rows of one row connected to itself are numbered as their levels
        if (!hier_->oneRow) throw oraError(976);
        return hier_->level;
      }
      return "row_number() OVER ()";
    }
    if (last == "LEVEL") {
      if (!hier_) throw oraError(1788);
      if (ti) *ti = numberType();
      return hier_->level;
    }
    if (last == "CONNECT_BY_ISLEAF" || last == "CONNECT_BY_ISCYCLE") {
      if (!hier_) throw oraError(1788);
      if (!hier_->final) throw oraError(976);
      if (ti) *ti = numberType();
      if (last == "CONNECT_BY_ISLEAF") {
        hier_->leaf = true;
        return hier_->alias + ".q_leaf";
      }
      if (!hier_->noCycle) throw oraError(30930);
      hier_->cycle = true;
      return hier_->alias + ".q_cyc";
    }
  }
  if (e.parts.size() == 2 && last == "ROWID" && !lastQuoted) {
    for (Scope* s = &sc; s; s = s->outer)
      for (auto& so : s->sources)
        if (so.alias == e.parts[0].v) {
          if (!so.baseTable) throw oraError(904, names(e.parts));
          if (ti) *ti = TypeInfo{FieldType::RowId, "ROWID", 18, -1, -1, true, true};
          return "q_rowid(" + std::to_string(so.objId) + ", " + so.sqlAlias + ".rowid)";
        }
  }
  if ((e.parts.size() == 2 || e.parts.size() == 3) && !lastQuoted &&
      (last == "NEXTVAL" || last == "CURRVAL")) {
    std::string owner = e.parts.size() == 3 ? e.parts[0].v : user_;
    const std::string& seqName = e.parts[e.parts.size() - 2].v;
    if (owner != user_) throw oraError(2289);
    auto obj = findObject(db_, user_, seqName);
    if (obj && obj->type == "SYNONYM") obj = followSynonym(db_, *obj, user_);
    if (!obj || obj->type != "SEQUENCE") throw oraError(2289);
    return sequenceSql(*obj, last, sc, ti);
  }
  if (resolver_)
    if (auto r = resolver_->name(e.parts, ti)) return *r;
  throw oraError(904, names(e.parts));
}

// An analytic function: SQLite's window functions, with Oracle's defaults (NULLs sort last
// ascending, first descending).
std::string Translator::analyticSql(const Expr& e, Scope& sc, TypeInfo* ti) {
  const std::string& f = e.s;
  static const std::set<std::string> known = {"ROW_NUMBER", "RANK", "DENSE_RANK", "LAG", "LEAD",
      "FIRST_VALUE", "LAST_VALUE", "NTILE", "CUME_DIST", "PERCENT_RANK", "COUNT", "SUM", "AVG",
      "MIN", "MAX"};
  if (!known.count(f)) {
    if (isAggregate(f)) throw oraError(3001);
    throw oraError(904, dq(f));
  }
  std::vector<TypeInfo> at(e.a.size());
  std::string sql = (f == "SUM" ? std::string("q_sum") : f == "AVG" ? std::string("q_avg") : f) + "(";
  if (e.star) sql += "*";
  if (e.distinct) sql += "DISTINCT ";
  for (size_t i = 0; i < e.a.size(); ++i) sql += (i ? ", " : "") + expr(*e.a[i], sc, &at[i]);
  sql += ") OVER (";
  const Over& o = *e.over;
  if (!o.partition.empty()) {
    sql += "PARTITION BY ";
    for (size_t i = 0; i < o.partition.size(); ++i) sql += (i ? ", " : "") + expr(*o.partition[i], sc);
  }
  if (!o.order.empty()) {
    sql += o.partition.empty() ? "ORDER BY " : " ORDER BY ";
    for (size_t i = 0; i < o.order.size(); ++i) {
      const OrderItem& it = o.order[i];
      bool nullsFirst = it.nulls ? it.nulls == 1 : it.desc;
      sql += (i ? ", " : "") + expr(*it.e, sc) + (it.desc ? " DESC" : " ASC") +
             (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }
    if (!o.frame.empty()) sql += " " + o.frame;
  }
  sql += ")";
  if (ti) {
    if (f == "LAG" || f == "LEAD" || f == "FIRST_VALUE" || f == "LAST_VALUE" || f == "MIN" || f == "MAX")
      *ti = at.empty() ? TypeInfo{} : at[0];
    else
      *ti = numberType();
    ti->nullable = true;
  }
  return sql;
}

namespace {
// True when SQLite knows a function of this name (Oracle's functions and the engine's own).
bool sqliteFunction(sqlite3* db, const std::string& name) {
  static std::mutex mu;
  static std::map<std::string, bool> known;
  std::string lower;
  for (char ch : name) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = known.find(lower);
    if (it != known.end()) return it->second;
  }
  Stmt st(db, "SELECT 1 FROM pragma_function_list WHERE name = ?1");
  st.bind(1, lower);
  bool k = st.step();
  std::lock_guard<std::mutex> lock(mu);
  known[lower] = k;
  return k;
}
}  // namespace

// A call of a PL/SQL function: one in scope of the PL/SQL code being compiled, or a stored
// function of the user. Oracle's own functions come first.
std::optional<std::string> Translator::userFunctionSql(const Expr& e, Scope& sc, TypeInfo* ti) {
  const std::string& f = e.s;
  bool dotted = f.find('.') != std::string::npos;
  static const std::set<std::string> special = {"TRIM_BOTH", "CAST", "EXTRACT", "DECODE",
                                                "COUNT", "SUM", "AVG", "MIN", "MAX", "LISTAGG"};
  if (!dotted && (special.count(f) || sqliteFunction(db_, f))) return std::nullopt;
  if (!dotted && !resolver_) {
    auto obj = findObject(db_, user_, f);
    if (!obj || obj->type != "FUNCTION") return std::nullopt;
  }
  std::vector<std::string> args;
  for (const auto& a : e.a) args.push_back(expr(*a, sc));
  TypeInfo t;
  std::optional<std::string> r;
  if (resolver_) r = resolver_->function(f, args, &t);
  if (!r && !dotted) r = storedFunctionSql(db_, user_, f, args, &t);
  if (r) {
    // run on the session's own connection, where the PL/SQL runtime is
    callsPlsql_ = true;
    if (ti) *ti = t;
  }
  return r;
}

std::string Translator::funcSql(const Expr& e, Scope& sc, TypeInfo* ti) {
  std::string f = e.s;
  if (f.empty()) {
    // a parenthesised list (a, b) before IN
    std::string s = "(";
    for (size_t i = 0; i < e.a.size(); ++i) s += (i ? ", " : "") + expr(*e.a[i], sc);
    return s + ")";
  }
  if (!e.over && !e.star && !e.distinct)
    if (auto u = userFunctionSql(e, sc, ti)) return *u;
  if (f.find('.') != std::string::npos) throw oraError(904, dq(f));
  static const std::set<std::string> analyticOnly = {"ROW_NUMBER", "RANK", "DENSE_RANK", "LAG",
      "LEAD", "FIRST_VALUE", "LAST_VALUE", "NTILE", "CUME_DIST", "PERCENT_RANK"};
  if (analyticOnly.count(f) && !e.over) throw oraError(30484);
  if (f == "SYS_CONNECT_BY_PATH") {
    if (e.a.size() != 2) throw oraError(909);
    if (!hier_ || !hier_->final) throw oraError(30002);
    hier_->paths.emplace_back(e.a[0].get(), e.a[1].get());
    if (ti) *ti = textType(4000);
    return hier_->alias + ".q_p" + std::to_string(hier_->paths.size());
  }
  if (e.over && !e.over->withinGroup) return analyticSql(e, sc, ti);
  bool agg = isAggregate(f);
  if (agg) aggSeen_ = true;
  std::vector<TypeInfo> at(e.a.size());
  std::vector<std::string> args;
  bool savedSeq = sc.allowSequence;
  if (agg) sc.allowSequence = false;
  // an aggregate of an aggregate: Oracle's ORA-00978 (SQLite has no such queries)
  if (agg && aggDepth_ > 0) throw oraError(978);
  if (agg) ++aggDepth_;
  try {
    for (size_t i = 0; i < e.a.size(); ++i) args.push_back(expr(*e.a[i], sc, &at[i]));
  } catch (...) {
    if (agg) --aggDepth_;
    throw;
  }
  if (agg) --aggDepth_;
  sc.allowSequence = savedSeq;
  std::string name = f;
  if (f == "TRIM_BOTH") name = "TRIM";
  // SUM and AVG exact, in decimal
  if ((f == "SUM" || f == "AVG") && at.size() == 1 && !isBinaryFloat(at[0]))
    name = f == "SUM" ? "q_sum" : "q_avg";
  // MIN and MAX of numbers that may be decimal texts, by their value
  if ((f == "MIN" || f == "MAX") && at.size() == 1 && isDecimalNumber(at[0]))
    name = f == "MIN" ? "q_min" : "q_max";
  // the functions that need the Oracle type of their argument, which the statement knows
  auto typeCode = [](const TypeInfo& t) {
    if (!t.known) return 1;
    if (t.ft == FieldType::Number) return 2;
    if (t.ft == FieldType::Date) return t.oracleType.rfind("TIMESTAMP", 0) == 0 ? 180 : 12;
    if (t.ft == FieldType::Binary) return 23;
    if (t.oracleType == "CHAR" || t.oracleType == "NCHAR") return 96;
    return 1;
  };
  auto national = [](const TypeInfo& t) { return t.ft == FieldType::WideText ? "1" : "0"; };
  if ((f == "DUMP" && (args.size() == 1 || args.size() == 2)) || (f == "VSIZE" && args.size() == 1)) {
    name = f == "DUMP" ? "q_dump" : "q_vsize";
    std::vector<std::string> more = {args[0], std::to_string(typeCode(at[0])), national(at[0])};
    if (args.size() == 2) more.push_back(args[1]);
    args = more;
  } else if (f == "LENGTHB" && args.size() == 1) {
    name = "q_lengthb";
    args.push_back(national(at[0]));
  } else if (f == "LISTAGG") {
    if (args.empty() || args.size() > 2 || e.distinct) throw oraError(909);
    name = "q_listagg";
    if (args.size() == 1) args.push_back("NULL");
    if (e.over) {
      for (const OrderItem& o : e.over->order) {
        args.push_back(expr(*o.e, sc));
        args.push_back(o.desc ? "1" : "0");
      }
    }
  }
  // the session's NLS_DATE_FORMAT where TO_CHAR of a date or TO_DATE has no format of its own
  if (!dateFormat_.empty() && args.size() == 1 && at.size() == 1 &&
      ((f == "TO_CHAR" && at[0].ft == FieldType::Date && at[0].oracleType == "DATE") ||
       (f == "TO_DATE" && at[0].ft != FieldType::Date)))
    args.push_back(sqlQuote(dateFormat_));
  std::string sql = name + "(";
  if (e.star) sql += "*";
  if (e.distinct) sql += "DISTINCT ";
  for (size_t i = 0; i < args.size(); ++i) sql += (i ? ", " : "") + args[i];
  sql += ")";
  if (ti) {
    static const std::set<std::string> num = {
        "COUNT", "SUM",   "AVG",    "LENGTH", "INSTR",  "MOD",   "ABS",   "CEIL",
        "FLOOR", "POWER", "SQRT",   "SIGN",   "TO_NUMBER", "ASCII", "EXP", "LN",
        "LOG",   "MONTHS_BETWEEN", "BITAND", "STDDEV", "VARIANCE", "MEDIAN", "LENGTHB",
        "INSTRB", "VSIZE", "REMAINDER", "ROWNUM", "EXTRACT", "REGEXP_INSTR", "REGEXP_COUNT"};
    static const std::set<std::string> txt = {
        "TO_CHAR", "UPPER",  "LOWER",   "INITCAP", "SUBSTR", "LPAD",   "RPAD",   "TRIM",
        "TRIM_BOTH", "LTRIM", "RTRIM",  "REPLACE", "TRANSLATE", "CHR",  "CONCAT", "RAWTOHEX",
        "DUMP",    "SUBSTRB", "LISTAGG", "REGEXP_SUBSTR", "REGEXP_REPLACE", "SOUNDEX", "TO_NCHAR", "NCHR", "USERENV", "SYS_GUID"};
    static const std::set<std::string> dat = {"SYSDATE", "TO_DATE", "ADD_MONTHS", "LAST_DAY",
                                              "NEXT_DAY", "TO_TIMESTAMP"};
    if (num.count(f)) *ti = numberType();
    else if (txt.count(f)) *ti = textType();
    else if (dat.count(f)) *ti = dateType();
    else if ((f == "ROUND" || f == "TRUNC") && !at.empty())
      *ti = at[0].ft == FieldType::Date ? dateType() : numberType();
    else if ((f == "NVL" || f == "COALESCE" || f == "MIN" || f == "MAX" || f == "GREATEST" ||
              f == "LEAST") && !at.empty())
      *ti = at[0];
    else if (f == "NVL2" && at.size() > 1) *ti = at[1];
    else if (f == "DECODE" && at.size() > 2) *ti = at[2];
    else *ti = TypeInfo{};
    ti->nullable = true;
    if (ti->ft != FieldType::Number || f == "COUNT") {
    }
  }
  return sql;
}

namespace {
// A literal number that SQLite holds natively (at most 15 digits, or a 64-bit integer).
bool nativeLiteral(const Expr& e, const std::string& sql) {
  if (e.k == Expr::Neg) return e.a[0]->k == Expr::Num && sql.rfind("q_neg('", 0) != 0;
  return e.k == Expr::Num && !sql.empty() && sql[0] != '\'';
}
}  // namespace

// A range condition on numbers that may be kept as decimal text (which SQLite orders after
// every number) compared by value. Against a literal SQLite holds natively, the comparison
// keeps a term an index can serve: the native comparison is right for native values and all
// texts are >= '' to SQLite.
std::string Translator::rangeSql(const std::string& l, const Expr& le, const std::string& op,
                                 const std::string& r, const Expr& re) {
  std::string exact = "q_cmp(" + l + ", " + r + ") " + op + " 0";
  bool ln = nativeLiteral(le, l), rn = nativeLiteral(re, r);
  if (ln == rn) return "(" + exact + ")";
  const std::string& x = rn ? l : r;
  const std::string& c = rn ? r : l;
  // the operator as seen from x
  std::string o = rn ? op : op == "<" ? ">" : op == ">" ? "<" : op == "<=" ? ">=" : "<=";
  // numbers sort before every text ('' the least): the native comparison for the numbers, the
  // exact one for the texts
  if (o == ">" || o == ">=")
    return "((" + x + " " + o + " " + c + " AND " + x + " < '') OR (" + x + " >= '' AND " + exact + "))";
  return "((" + x + " " + o + " " + c + ") OR (" + x + " >= '' AND " + exact + "))";
}

// Oracle's implicit conversions when two values are compared: a character value against a
// number becomes a number (ORA-01722 when it is none), against a date a date (ORA-01861 ...).
void Translator::convertForComparison(std::string& l, TypeInfo& lt, std::string& r, TypeInfo& rt) {
  auto convert = [this](std::string& x, TypeInfo& xt, const TypeInfo& other) {
    if (!isCharacter(xt) || !other.known) return;
    if (other.ft == FieldType::Number) {
      x = "q_num(" + x + ")";
      xt = other;
    } else if (other.ft == FieldType::Date && other.oracleType == "DATE") {
      x = "TO_DATE(" + x + (dateFormat_.empty() ? "" : ", " + sqlQuote(dateFormat_)) + ")";
      xt = other;
    }
  };
  for (const TypeInfo* x : {&lt, &rt})
    if (x->known && (x->ft == FieldType::LargeText || x->ft == FieldType::LargeBinary))
      throw oraError(932, "-", x->oracleType.empty() ? "CLOB" : x->oracleType);
  if (isCharacter(lt) && isCharacter(rt)) return;
  convert(l, lt, rt);
  convert(r, rt, lt);
  // a date and a number are never compared; large objects not at all
  if (lt.known && rt.known) {
    bool ld = lt.ft == FieldType::Date, rd = rt.ft == FieldType::Date;
    bool lnum = lt.ft == FieldType::Number, rnum = rt.ft == FieldType::Number;
    if (ld && rnum) throw oraError(932, "DATE", "NUMBER");
    if (lnum && rd) throw oraError(932, "NUMBER", "DATE");
  }

}

std::string Translator::expr(const Expr& e, Scope& sc, TypeInfo* ti) {
  TypeInfo local;
  TypeInfo& t = ti ? *ti : local;
  switch (e.k) {
    case Expr::Num: {
      t = numberType();
      auto d = parseDecimal(e.s);
      if (d && !d->isZero() && d->exponent > 126) throw oraError(1426);
      // SQLite would read a literal beyond 15 digits as a double: given as exact text instead
      if (d && d->digits.size() > 15 && !toInt64(*d)) return sqlQuote(canonicalText(*d));
      return e.s;
    }
    case Expr::Str:
      if (e.s.empty()) {
        t = textType();
        return "NULL";
      }
      t = textType(static_cast<int>(e.s.size()), e.nstring);
      t.oracleType = e.nstring ? "NCHAR" : "CHAR";
      return sqlQuote(e.s);
    case Expr::Null:
      t = TypeInfo{};
      return "NULL";
    case Expr::Bind:
      t = TypeInfo{};
      return "?" + std::to_string(e.bind);
    case Expr::Ref:
      return refSql(e, sc, &t);
    case Expr::Func:
      return funcSql(e, sc, &t);
    case Expr::Neg: {
      std::string a = expr(*e.a[0], sc, &t);
      if (isBinaryFloat(t)) return "(-(" + a + "))";
      if (t.known && t.ft == FieldType::Date) throw oraError(932, "NUMBER", "DATE");
      t = numberType();
      return "q_neg(" + a + ")";
    }
    case Expr::Not:
      t = TypeInfo{};
      return "(NOT " + expr(*e.a[0], sc) + ")";
    case Expr::Bin: {
      const std::string& op = e.s;
      if (op == "=" && (isRowidRef(*e.a[0]) || isRowidRef(*e.a[1]))) {
        const Expr& r = isRowidRef(*e.a[0]) ? *e.a[0] : *e.a[1];
        const Expr& other = isRowidRef(*e.a[0]) ? *e.a[1] : *e.a[0];
        std::string rs = refSql(r, sc, nullptr);
        // q_rowid(<obj>, <alias>.rowid): compare the SQLite rowid itself, so an index is used
        size_t open = rs.find('('), comma = rs.find(", ");
        if (rs.rfind("q_rowid(", 0) == 0 && comma != std::string::npos) {
          std::string obj = rs.substr(open + 1, comma - open - 1);
          std::string col = rs.substr(comma + 2, rs.size() - comma - 3);
          t = TypeInfo{};
          return "(" + col + " = q_rowid_decode(" + obj + ", " + expr(other, sc) + "))";
        }
      }
      if (op == "||") {
        // a || b || c parses as ((a || b) || c): one ORA_CONCAT over the whole chain, so a
        // long chain does not nest calls deeper than SQLite's parser stack allows
        std::vector<const Expr*> terms;
        const Expr* cur = &e;
        while (cur->k == Expr::Bin && cur->s == "||") {
          terms.push_back(cur->a[1].get());
          cur = cur->a[0].get();
        }
        terms.push_back(cur);
        std::vector<std::string> args;
        args.reserve(terms.size());
        for (auto it = terms.rbegin(); it != terms.rend(); ++it) args.push_back(expr(**it, sc));
        // SQLite caps a call's arguments (127 by default): group longer chains
        constexpr size_t maxArgs = 100;
        while (args.size() > maxArgs) {
          std::vector<std::string> grouped;
          for (size_t i = 0; i < args.size(); i += maxArgs) {
            size_t end = std::min(args.size(), i + maxArgs);
            if (end - i == 1) {
              grouped.push_back(std::move(args[i]));
              continue;
            }
            std::string call = "ORA_CONCAT(";
            for (size_t j = i; j < end; ++j) call += (j > i ? ", " : "") + args[j];
            grouped.push_back(call + ")");
          }
          args = std::move(grouped);
        }
        std::string call = "ORA_CONCAT(";
        for (size_t j = 0; j < args.size(); ++j) call += (j ? ", " : "") + args[j];
        t = textType();
        return call + ")";
      }
      TypeInfo lt, rt;
      std::string l = expr(*e.a[0], sc, &lt);
      std::string r = expr(*e.a[1], sc, &rt);
      if (op == "AND" || op == "OR") {
        t = TypeInfo{};
        return "(" + l + " " + op + " " + r + ")";
      }
      if (op == "/") {
        t = numberType();
        return "q_div(" + l + ", " + r + ")";
      }
      if (op == "+" || op == "-") {
        bool ld = lt.ft == FieldType::Date && lt.known, rd = rt.ft == FieldType::Date && rt.known;
        if (ld && rd && op == "-") {
          t = numberType();
          return "ORA_DATE_DIFF(" + l + ", " + r + ")";
        }
        if (ld) {
          t = dateType();
          return "ORA_DATE_ADD(" + l + ", " + (op == "-" ? "q_neg(" + r + ")" : r) + ")";
        }
        if (rd && op == "+") {
          t = dateType();
          return "ORA_DATE_ADD(" + r + ", " + l + ")";
        }
        t = numberType();
        if (isBinaryFloat(lt) || isBinaryFloat(rt)) return "(" + l + " " + op + " " + r + ")";
        return std::string(op == "+" ? "q_add(" : "q_sub(") + l + ", " + r + ")";
      }
      if (op == "*") {
        t = numberType();
        if (isBinaryFloat(lt) || isBinaryFloat(rt)) return "(" + l + " * " + r + ")";
        return "q_mul(" + l + ", " + r + ")";
      }
      t = TypeInfo{};
      // CHAR against CHAR (a column or a text literal) compares blank-padded: trailing blanks
      // do not count
      auto isChar = [](const TypeInfo& x) { return x.oracleType == "CHAR" || x.oracleType == "NCHAR"; };
      if (isChar(lt) && isChar(rt) && (e.a[0]->k == Expr::Ref || e.a[1]->k == Expr::Ref))
        return "(rtrim(" + l + ", ' ') " + op + " rtrim(" + r + ", ' '))";
      convertForComparison(l, lt, r, rt);
      // SQLite orders every text after every number: a number kept as decimal text (beyond 15
      // digits) is compared by its value
      if (op != "=" && op != "<>" && ((isDecimalNumber(lt) && !nativeLiteral(*e.a[0], l)) ||
                                      (isDecimalNumber(rt) && !nativeLiteral(*e.a[1], r))))
        return rangeSql(l, *e.a[0], op, r, *e.a[1]);
      return "(" + l + " " + op + " " + r + ")";
    }
    case Expr::IsNull:
      t = TypeInfo{};
      return "(" + expr(*e.a[0], sc) + (e.neg ? " IS NOT NULL)" : " IS NULL)");
    case Expr::Between: {
      t = TypeInfo{};
      TypeInfo ta, tb, tc;
      std::string a = expr(*e.a[0], sc, &ta), b = expr(*e.a[1], sc, &tb), c = expr(*e.a[2], sc, &tc);
      convertForComparison(a, ta, b, tb);
      convertForComparison(a, ta, c, tc);
      if ((isDecimalNumber(ta) && !nativeLiteral(*e.a[0], a)) ||
          (isDecimalNumber(tb) && !nativeLiteral(*e.a[1], b)) ||
          (isDecimalNumber(tc) && !nativeLiteral(*e.a[2], c)))
        return std::string(e.neg ? "(NOT (" : "((") + rangeSql(a, *e.a[0], ">=", b, *e.a[1]) +
               " AND " + rangeSql(a, *e.a[0], "<=", c, *e.a[2]) + "))";
      return "(" + a + (e.neg ? " NOT" : "") + " BETWEEN " + b + " AND " + c + ")";
    }
    case Expr::InList: {
      t = TypeInfo{};
      TypeInfo lt;
      std::string l = expr(*e.a[0], sc, &lt);
      std::vector<std::string> items;
      for (size_t i = 1; i < e.a.size(); ++i) {
        TypeInfo it;
        std::string x = expr(*e.a[i], sc, &it);
        std::string left = l;
        TypeInfo ltc = lt;
        convertForComparison(left, ltc, x, it);
        items.push_back(x);
        if (i == e.a.size() - 1) l = left;
      }
      std::string s = "(" + l + (e.neg ? " NOT IN (" : " IN (");
      for (size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + items[i];
      return s + "))";
    }
    case Expr::InSub: {
      t = TypeInfo{};
      std::vector<ColDef> cols;
      std::string sub = selectSql(*e.sub, &sc, cols, false);
      TypeInfo lt;
      std::string l = expr(*e.a[0], sc, &lt);
      if (cols.size() == 1) {
        std::string o = "\"o1\"";
        TypeInfo ot = cols[0].type;
        std::string left = l;
        convertForComparison(left, lt, o, ot);
        if (o != "\"o1\"") sub = "SELECT " + o + " FROM (" + sub + ")";
        l = left;
      }
      return "(" + l + (e.neg ? " NOT IN (" : " IN (") + sub + "))";
    }
    case Expr::Exists: {
      t = TypeInfo{};
      std::vector<ColDef> cols;
      return "(EXISTS (" + selectSql(*e.sub, &sc, cols, false) + "))";
    }
    case Expr::Like: {
      t = TypeInfo{};
      std::string s = "(" + expr(*e.a[0], sc) + (e.neg ? " NOT LIKE " : " LIKE ") +
                      expr(*e.a[1], sc);
      if (e.a.size() > 2) s += " ESCAPE " + expr(*e.a[2], sc);
      return s + ")";
    }
    case Expr::Case: {
      std::string s = "CASE";
      size_t i = 0;
      if (e.caseHasOperand) s += " " + expr(*e.a[i++], sc);
      size_t end = e.a.size() - (e.hasElse ? 1 : 0);
      bool first = true;
      for (; i + 1 < end; i += 2) {
        TypeInfo rt;
        s += " WHEN " + expr(*e.a[i], sc) + " THEN " + expr(*e.a[i + 1], sc, &rt);
        if (first) t = rt;
        first = false;
      }
      if (e.hasElse) s += " ELSE " + expr(*e.a.back(), sc);
      return s + " END";
    }
    case Expr::Sub: {
      std::vector<ColDef> cols;
      bool saved = sc.allowSequence;
      sc.allowSequence = false;
      std::string sub = selectSql(*e.sub, &sc, cols, false);
      sc.allowSequence = saved;
      if (cols.size() != 1) throw oraError(913);
      t = cols[0].type;
      // SQLite would take the first of several rows: Oracle refuses them
      return "(SELECT CASE WHEN count(*) > 1 THEN q_raise(1427) ELSE max(\"o1\") END FROM "
             "(SELECT \"o1\" FROM (" + sub + ") LIMIT 2))";
    }
    case Expr::Cast: {
      std::string a = expr(*e.a[0], sc);
      const std::string& ty = e.s;
      if (ty.rfind("NUMBER", 0) == 0 || ty.rfind("DECIMAL", 0) == 0 ||
          ty.rfind("NUMERIC", 0) == 0 || ty.rfind("FLOAT", 0) == 0) {
        t = numberType();
        return "TO_NUMBER(" + a + ")";
      }
      if (ty == "INTEGER" || ty == "INT" || ty == "SMALLINT") {
        t = numberType();
        return "ROUND(TO_NUMBER(" + a + "))";
      }
      if (ty.rfind("VARCHAR", 0) == 0 || ty.rfind("CHAR", 0) == 0 ||
          ty.rfind("NVARCHAR", 0) == 0 || ty.rfind("NCHAR", 0) == 0) {
        t = textType();
        return "ORA_TEXT(" + a + ")";
      }
      if (ty == "DATE") {
        t = dateType();
        return "TO_DATE(" + a + ")";
      }
      throw oraError(902);
    }
    case Expr::DateLit: {
      t = dateType();
      std::string v = e.s;
      if (v.size() == 10) v += " 00:00:00";
      return sqlQuote(v);
    }
    case Expr::TsLit: {
      t = TypeInfo{FieldType::Date, "TIMESTAMP(9)", 11, -1, 9, true, true};
      return sqlQuote(e.s);
    }
    case Expr::Prior: {
      if (!hier_ || !hier_->prior) throw oraError(976);
      Scope* parent = hier_->prior;
      std::string level = hier_->level;
      hier_->prior = nullptr;
      hier_->level = "q_h.q_lvl";
      std::string sql;
      try {
        sql = expr(*e.a[0], *parent, &t);
      } catch (...) {
        hier_->prior = parent;
        hier_->level = level;
        throw;
      }
      hier_->prior = parent;
      hier_->level = level;
      return sql;
    }
    case Expr::Root: {
      if (!hier_) throw oraError(1788);
      if (!hier_->final) throw oraError(976);
      expr(*e.a[0], sc, &t);  // its type, and its errors, as the query block sees it
      hier_->roots.push_back(e.a[0].get());
      return hier_->alias + ".q_r" + std::to_string(hier_->roots.size());
    }
    case Expr::CmpSub: {
      t = TypeInfo{};
      std::vector<ColDef> cols;
      std::string sub = selectSql(*e.sub, &sc, cols, false);
      std::string l = expr(*e.a[0], sc);
      if (e.s == "= ANY") return "(" + l + " IN (" + sub + "))";
      if (e.s == "<> ALL") return "(" + l + " NOT IN (" + sub + "))";
      std::string op = e.s.substr(0, e.s.find(' '));
      bool all = e.s.find("ALL") != std::string::npos;
      if (all)
        return "(NOT EXISTS (SELECT 1 FROM (" + sub + ") AS q_sub WHERE NOT (" + l + " " + op +
               " q_sub.\"o1\")))";
      return "(EXISTS (SELECT 1 FROM (" + sub + ") AS q_sub WHERE " + l + " " + op +
             " q_sub.\"o1\"))";
    }
  }
  throw oraError(936);
}

// ---------------------------------------------------------------------------------------------
// DML

Translator::Target Translator::dmlTarget(const std::vector<Name>& n) {
  std::string owner = n.size() == 2 ? n[0].v : user_;
  const std::string& name = n.back().v;
  if (owner != user_) throw oraError(942);
  auto obj = findObject(db_, user_, name);
  if (obj && obj->type == "SYNONYM") {
    deps_.insert(obj->id);
    obj = followSynonym(db_, *obj, user_);
    if (!obj) throw oraError(980);
  }
  if (!obj) {
    if (findDictView(name) || name == "DUAL") throw oraError(1031);
    throw oraError(942);
  }
  if (obj->type == "VIEW") throw oraError(1732);
  if (obj->type != "TABLE") throw oraError(942);
  deps_.insert(obj->id);
  return Target{*obj, columnsOf(db_, obj->id)};
}

std::string Translator::storeCall(const std::string& value, const ColumnMeta& c,
                                  const std::string& owner, const std::string& table) {
  std::string kind;
  const std::string& t = c.dataType;
  int len = c.dataLength;
  if (t == "NUMBER") kind = "N";
  else if (t == "FLOAT") kind = "F";
  else if (t == "BINARY_FLOAT" || t == "BINARY_DOUBLE") kind = "BD";
  else if (t == "VARCHAR2" || t == "VARCHAR") kind = "V";
  else if (t == "CHAR") kind = "C";
  else if (t == "NVARCHAR2") kind = "NV", len = c.charLength;
  else if (t == "NCHAR") kind = "NC", len = c.charLength;
  else if (t == "CLOB" || t == "LONG") kind = "L";
  else if (t == "NCLOB") kind = "NL";
  else if (t == "DATE") kind = "D";
  else if (t.rfind("TIMESTAMP", 0) == 0) kind = "T";
  else if (t == "RAW") kind = "R";
  else if (t == "BLOB" || t == "LONG RAW" || t == "BFILE") kind = "B";
  else kind = "X";
  if (c.charUsed && *c.charUsed == "C" && (kind == "V" || kind == "C"))
    kind += "c", len = c.charLength;
  std::string colRef = dq(owner) + "." + dq(table) + "." + dq(c.name);
  return "q_store(" + value + ", '" + kind + "', " + std::to_string(len) + ", " +
         (c.precision ? std::to_string(*c.precision) : "NULL") + ", " +
         (c.scale ? std::to_string(*c.scale) : "NULL") + ", " + sqlQuote(colRef) + ")";
}

// A text stored into a DATE column is read by the session's NLS_DATE_FORMAT when it has one.
std::string Translator::sessionDate(const std::string& v, const TypeInfo& vt, const ColumnMeta& c) const {
  if (dateFormat_.empty() || c.dataType != "DATE" || !isCharacter(vt)) return v;
  return "TO_DATE(" + v + ", " + sqlQuote(dateFormat_) + ")";
}

// The default of a column as SQL (NULL when it has none): for DEFAULT in VALUES and SET.
std::string Translator::defaultSql(const ColumnMeta& c) {
  if (!c.defaultText) return "NULL";
  Parser p(*c.defaultText, tokenize(*c.defaultText));
  ExprP de = p.expr();
  Scope empty;
  empty.allowSequence = true;
  return expr(*de, empty);
}

std::optional<Translator::ViewTarget> Translator::dmlView(const std::vector<Name>& n, bool forDelete) {
  if (n.size() == 2 && n[0].v != user_) return std::nullopt;
  auto obj = findObject(db_, user_, n.back().v);
  if (!obj || obj->type != "VIEW") return std::nullopt;
  ViewTarget vt;
  vt.view = *obj;
  Stmt st(db_, "SELECT text, col_list, read_only FROM q_views WHERE obj_id = ?1");
  st.bind(1, obj->id);
  if (!st.step()) throw oraError(942);
  vt.text = st.text(0);
  std::optional<std::string> colList = st.optText(1);
  if (st.text(2) == "Y") throw oraError(42399);
  try {
    Parser p(vt.text, tokenize(vt.text));
    vt.query = p.select();
    p.expectEnd();
  } catch (const OraError&) {
    throw oraError(4063, "view \"" + obj->owner + "." + obj->name + "\"");
  }
  Select& q = *vt.query;
  if (q.cores.size() != 1 || !q.with.empty() || q.fetch || q.offset) throw oraError(1732);
  SelectCore& c = q.cores[0];
  if (c.from.size() != 1 || c.from[0].size() != 1) throw oraError(forDelete ? 1752 : 1779);
  std::function<bool(const Expr&)> plain = [&](const Expr& e) {
    if (e.k == Expr::Func && (isAggregate(e.s) || e.over)) return false;
    if (e.k == Expr::Ref && e.parts.size() == 1 && !e.parts[0].quoted &&
        (e.parts[0].v == "ROWNUM" || e.parts[0].v == "LEVEL"))
      return false;
    for (auto& a : e.a)
      if (a && !plain(*a)) return false;
    return true;
  };
  bool simple = !c.distinct && c.groupBy.empty() && !c.having && !c.connectBy && !c.from[0][0].sub;
  for (auto& it : c.items) simple &= it.star || plain(*it.e);
  if (c.where) simple &= plain(*c.where);
  if (!simple) throw oraError(1732);
  const TableRef& r = c.from[0][0];
  if (r.name.size() == 2 && r.name[0].v != user_) throw oraError(1732);
  auto base = findObject(db_, user_, r.name.back().v);
  if (!base || base->type != "TABLE") throw oraError(1732);
  vt.base = Target{*base, columnsOf(db_, base->id)};
  std::string alias = r.alias ? r.alias->v : base->name;
  for (auto& it : c.items) {
    if (it.star) throw oraError(1732);
    const ColumnMeta* col = nullptr;
    const Expr& e = *it.e;
    if (e.k == Expr::Ref && (e.parts.size() == 1 || (e.parts.size() == 2 && e.parts[0].v == alias)))
      for (auto& bc : vt.base.cols)
        if (bc.name == e.parts.back().v) col = &bc;
    vt.columns.push_back(col);
    vt.names.push_back(it.alias ? it.alias->v : it.heading);
  }
  if (colList) {
    std::vector<std::string> names;
    for (const auto& t : tokenize(*colList))
      if (t.isName()) names.push_back(t.text);
    if (names.size() != vt.names.size())
      throw oraError(4063, "view \"" + obj->owner + "." + obj->name + "\"");
    vt.names = names;
  }
  deps_.insert(obj->id);
  deps_.insert(base->id);
  return vt;
}

std::string Translator::viewRows(ViewTarget& vt, const std::string& alias, Source& src) {
  std::vector<ColDef> out;
  int64_t rowid = 0;
  std::string inner = selectSql(*vt.query, nullptr, out, true, &rowid);
  if (!rowid || out.size() != vt.names.size()) throw oraError(1732);
  src.alias = alias;
  src.sqlAlias = "q_v";
  for (size_t i = 0; i < out.size(); ++i) {
    ColDef cd = out[i];
    cd.name = vt.names[i];
    cd.sql = "o" + std::to_string(i + 1);
    src.cols.push_back(cd);
  }
  return "(" + inner + ") AS q_v";
}

// UPDATE through a view: the table's rows that the view shows, joined to the view's rows.
Translated Translator::updateView(UpdateStmt& s, ViewTarget& vt) {
  Source src;
  std::string rowsSql = viewRows(vt, s.alias ? s.alias->v : vt.view.name, src);
  Scope sc;
  sc.sources.push_back(src);
  std::string sets, setNames = ",";
  std::vector<std::string> newValues(vt.base.cols.size());
  std::set<int> seen;
  for (auto& [n, e] : s.sets) {
    size_t k = 0;
    while (k < vt.names.size() && vt.names[k] != n.v) ++k;
    if (k == vt.names.size()) throw oraError(904, dq(n.v));
    const ColumnMeta* col = vt.columns[k];
    if (!col) throw oraError(1733);
    if (!seen.insert(col->columnId).second) throw oraError(957);
    sc.allowSequence = true;
    std::string v = e->k == Expr::Null && e->s == "DEFAULT" ? defaultSql(*col) : expr(*e, sc);
    sc.allowSequence = false;
    std::string stored = storeCall(v, *col, vt.base.obj.owner, vt.base.obj.name);
    sets += (sets.empty() ? "" : ", ") + sqlIdent(col->sqlName) + " = " + stored;
    newValues[columnIndex(vt.base.cols, *col)] = stored;
    setNames += col->name + ",";
  }
  if (plsql::dmlTriggers(db_, vt.base.obj.id, 'U').beforeRow)
    sets = setThroughTriggers(vt.base.obj, vt.base.cols, "q_t", newValues, setNames);
  Translated t;
  t.sql = "UPDATE " + sqlIdent(vt.base.obj.sqlName) + " AS q_t SET " + sets + " FROM " + rowsSql +
          " WHERE q_t.rowid = q_v.\"q_rowid\"";
  if (s.where) t.sql += " AND " + expr(*s.where, sc);
  t.sideEffects = sideEffects_;
  t.rowidObj = vt.base.obj.id;
  t.dmlTable = vt.base.obj.id;
  t.dmlEvents = "U";
  t.dmlColumns = setNames;
  return t;
}

Translated Translator::deleteView(DeleteStmt& s, ViewTarget& vt) {
  Source src;
  std::string rowsSql = viewRows(vt, s.alias ? s.alias->v : vt.view.name, src);
  Scope sc;
  sc.sources.push_back(src);
  Translated t;
  t.sql = "DELETE FROM " + sqlIdent(vt.base.obj.sqlName) + " WHERE rowid IN (SELECT q_v.\"q_rowid\" FROM " +
          rowsSql + (s.where ? " WHERE " + expr(*s.where, sc) : std::string()) + ")";
  t.sideEffects = sideEffects_;
  t.rowidObj = vt.base.obj.id;
  t.dmlTable = vt.base.obj.id;
  t.dmlEvents = "D";
  return t;
}

// INSERT through a view: into its table, each view column its table column; the table's
// columns the view leaves out take their defaults.
Translated Translator::insertView(InsertStmt& s, ViewTarget& vt) {
  InsertStmt b = s;
  b.table = {Name{vt.base.obj.name, true, 0, 0}};
  b.alias.reset();
  b.cols.clear();
  std::vector<Name> cols = s.cols;
  if (cols.empty())
    for (auto& n : vt.names) cols.push_back(Name{n, true, 0, 0});
  for (const Name& n : cols) {
    size_t k = 0;
    while (k < vt.names.size() && vt.names[k] != n.v) ++k;
    if (k == vt.names.size()) throw oraError(904, dq(n.v));
    if (!vt.columns[k]) throw oraError(1733);
    b.cols.push_back(Name{vt.columns[k]->name, true, 0, 0});
  }
  return insert(b);
}

// Each row is handed to q_plbefore, which runs the BEFORE row triggers and keeps the row they
// leave; the INSERT writes that row's columns (q_plnew). The rows come from a subquery with an
// OFFSET, which SQLite neither flattens nor evaluates twice: one trigger run per row, each row
// written before the next one is read.
std::string Translator::insertThroughTriggers(const ObjectMeta& obj, const std::vector<ColumnMeta>& cols,
                                              const std::vector<std::string>& values,
                                              const std::string& from) {
  std::string args = std::to_string(obj.id) + ", 'I', NULL";
  for (const auto& v : values) args += ", " + v;
  std::string colList, outs;
  for (size_t i = 0; i < cols.size(); ++i) {
    colList += (i ? ", " : "") + sqlIdent(cols[i].sqlName);
    std::string nv = "q_plnew(q_b.q_r, " + std::to_string(i) + (i + 1 == cols.size() ? ", 1)" : ", 0)");
    outs += (i ? ", " : "") + storeCall(nv, cols[i], obj.owner, obj.name);
  }
  return "INSERT INTO " + sqlIdent(obj.sqlName) + " (" + colList + ") SELECT " + outs +
         " FROM (SELECT q_plbefore(" + args + ") AS q_r" + from + " LIMIT -1 OFFSET 0) AS q_b";
}

// An UPDATE sets the columns it names and those the triggers name through :NEW, all at once from
// the row q_plbefore returns (a row value: one trigger run per row).
std::string Translator::setThroughTriggers(const ObjectMeta& obj, const std::vector<ColumnMeta>& cols,
                                           const std::string& alias, const std::vector<std::string>& values,
                                           const std::string& setNames) {
  plsql::DmlTriggers trig = plsql::dmlTriggers(db_, obj.id, 'U');
  std::string args = std::to_string(obj.id) + ", 'U', " + sqlQuote(setNames);
  for (const auto& c : cols) args += ", " + alias + "." + sqlIdent(c.sqlName);
  std::vector<size_t> written;
  for (size_t i = 0; i < cols.size(); ++i) {
    args += ", " + (values[i].empty() ? alias + "." + sqlIdent(cols[i].sqlName) : values[i]);
    if (!values[i].empty() || trig.newColumns.count(cols[i].name)) written.push_back(i);
  }
  std::string targets, outs;
  for (size_t k = 0; k < written.size(); ++k) {
    size_t i = written[k];
    targets += (k ? ", " : "") + sqlIdent(cols[i].sqlName);
    std::string nv = "q_plnew(q_b.q_r, " + std::to_string(i) + (k + 1 == written.size() ? ", 1)" : ", 0)");
    outs += (k ? ", " : "") + storeCall(nv, cols[i], obj.owner, obj.name);
  }
  return "(" + targets + ") = (SELECT " + outs + " FROM (SELECT q_plbefore(" + args +
         ") AS q_r LIMIT -1 OFFSET 0) AS q_b)";
}

namespace {

// The columns an INSERT names, in its order (all of the table's when it names none): ORA-00904
// for a column the table does not have, ORA-00957 for one named twice.
std::vector<const ColumnMeta*> insertColumns(const std::vector<ColumnMeta>& table,
                                             const std::vector<Name>& names) {
  std::vector<const ColumnMeta*> cols;
  if (names.empty()) {
    for (auto& c : table) cols.push_back(&c);
    return cols;
  }
  for (const Name& n : names) {
    const ColumnMeta* found = nullptr;
    for (auto& c : table)
      if (c.name == n.v) found = &c;
    if (!found) throw oraError(904, dq(n.v));
    for (auto* c : cols)
      if (c == found) throw oraError(957);
    cols.push_back(found);
  }
  return cols;
}

}  // namespace

Translated Translator::insert(InsertStmt& s) {
  if (auto vt = dmlView(s.table, false)) return insertView(s, *vt);
  Target tg = dmlTarget(s.table);
  std::vector<const ColumnMeta*> cols = insertColumns(tg.cols, s.cols);
  // defaults of the columns left out
  std::vector<std::pair<const ColumnMeta*, std::string>> defaults;
  for (auto& c : tg.cols) {
    bool listed = false;
    for (auto* x : cols) listed |= x == &c;
    if (listed || !c.defaultText) continue;
    Parser p(*c.defaultText, tokenize(*c.defaultText));
    ExprP de = p.expr();
    Scope empty;
    empty.allowSequence = true;
    defaults.emplace_back(&c, expr(*de, empty));
  }
  std::string colList;
  for (auto* c : cols) colList += (colList.empty() ? "" : ", ") + sqlIdent(c->sqlName);
  for (auto& d : defaults) colList += (colList.empty() ? "" : ", ") + sqlIdent(d.first->sqlName);
  // with BEFORE row triggers, every column's value as the statement gives it
  const bool before = plsql::dmlTriggers(db_, tg.obj.id, 'I').beforeRow;
  std::vector<std::string> rowValues(tg.cols.size(), "NULL"), valueOf;
  for (auto& d : defaults)
    rowValues[columnIndex(tg.cols, *d.first)] = storeCall(d.second, *d.first, tg.obj.owner, tg.obj.name);
  Translated t;
  std::string table = sqlIdent(tg.obj.sqlName);
  if (!s.query) {
    if (s.values.size() < cols.size()) throw oraError(947);
    if (s.values.size() > cols.size()) throw oraError(913);
    std::string vals;
    Scope sc;
    for (size_t i = 0; i < cols.size(); ++i) {
      sc.allowSequence = true;
      const Expr& ve = *s.values[i];
      bool isDefault = ve.k == Expr::Null && ve.s == "DEFAULT";
      // an identity column GENERATED ALWAYS takes no value but its own
      if (cols[i]->identity == "ALWAYS" && !isDefault) throw oraError(32795);
      TypeInfo vt;
      std::string v = isDefault ? defaultSql(*cols[i]) : sessionDate(expr(ve, sc, &vt), vt, *cols[i]);
      if (cols[i]->defaultOnNull && !isDefault) v = "coalesce(" + v + ", " + defaultSql(*cols[i]) + ")";
      valueOf.push_back(storeCall(v, *cols[i], tg.obj.owner, tg.obj.name));
      vals += (i ? ", " : "") + valueOf.back();
    }
    for (auto& d : defaults)
      vals += (vals.empty() ? "" : ", ") + storeCall(d.second, *d.first, tg.obj.owner, tg.obj.name);
    t.sql = "INSERT INTO " + table + " (" + colList + ") VALUES (" + vals + ")";
    if (before) {
      for (size_t i = 0; i < cols.size(); ++i) rowValues[columnIndex(tg.cols, *cols[i])] = valueOf[i];
      t.sql = insertThroughTriggers(tg.obj, tg.cols, rowValues, "");
    }
  } else {
    std::vector<ColDef> out;
    std::string inner = selectSql(*s.query, nullptr, out, true);
    if (out.size() < cols.size()) throw oraError(947);
    if (out.size() > cols.size()) throw oraError(913);
    std::string vals;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (cols[i]->identity == "ALWAYS") throw oraError(32795);
      std::string v = sessionDate("q_src.\"o" + std::to_string(i + 1) + "\"", out[i].type, *cols[i]);
      if (cols[i]->defaultOnNull) v = "coalesce(" + v + ", " + defaultSql(*cols[i]) + ")";
      valueOf.push_back(storeCall(v, *cols[i], tg.obj.owner, tg.obj.name));
      vals += (i ? ", " : "") + valueOf.back();
    }
    for (auto& d : defaults)
      vals += (vals.empty() ? "" : ", ") + storeCall(d.second, *d.first, tg.obj.owner, tg.obj.name);
    t.sql = "INSERT INTO " + table + " (" + colList + ") SELECT " + vals + " FROM (" + inner +
            ") AS q_src";
    if (before) {
      for (size_t i = 0; i < cols.size(); ++i) rowValues[columnIndex(tg.cols, *cols[i])] = valueOf[i];
      t.sql = insertThroughTriggers(tg.obj, tg.cols, rowValues, " FROM (" + inner + ") AS q_src");
    }
  }
  t.rowidObj = tg.obj.id;
  t.dmlTable = tg.obj.id;
  t.dmlEvents = "I";
  t.sideEffects = sideEffects_ || callsPlsql_;
  return t;
}

Translated Translator::update(UpdateStmt& s) {
  if (auto vt = dmlView(s.table, false)) return updateView(s, *vt);
  Target tg = dmlTarget(s.table);
  Scope sc;
  Source src;
  src.alias = s.alias ? s.alias->v : tg.obj.name;
  src.sqlAlias = newAlias();
  src.baseTable = true;
  src.objId = tg.obj.id;
  for (auto& c : tg.cols) {
    ColDef cd;
    cd.name = c.name;
    cd.sql = c.sqlName;
    cd.type = c.type();
    src.cols.push_back(cd);
  }
  sc.sources.push_back(src);
  std::string sets, setNames = ",";
  std::vector<std::string> newValues(tg.cols.size());
  std::set<int> seen;
  for (auto& [n, e] : s.sets) {
    const ColumnMeta* found = nullptr;
    for (auto& c : tg.cols)
      if (c.name == n.v) found = &c;
    if (!found) throw oraError(904, dq(n.v));
    if (!seen.insert(found->columnId).second) throw oraError(957);
    if (found->identity == "ALWAYS") throw oraError(32796);
    sc.allowSequence = true;
    TypeInfo vt;
    std::string v = e->k == Expr::Null && e->s == "DEFAULT" ? defaultSql(*found)
                                                             : sessionDate(expr(*e, sc, &vt), vt, *found);
    sc.allowSequence = false;
    std::string stored = storeCall(v, *found, tg.obj.owner, tg.obj.name);
    sets += (sets.empty() ? "" : ", ") + sqlIdent(found->sqlName) + " = " + stored;
    newValues[columnIndex(tg.cols, *found)] = stored;
    setNames += found->name + ",";
  }
  if (plsql::dmlTriggers(db_, tg.obj.id, 'U').beforeRow)
    sets = setThroughTriggers(tg.obj, tg.cols, src.sqlAlias, newValues, setNames);
  Translated t;
  t.sql = "UPDATE " + sqlIdent(tg.obj.sqlName) + " AS " + src.sqlAlias + " SET " + sets;
  if (s.where) t.sql += " WHERE " + expr(*s.where, sc);
  t.sideEffects = sideEffects_ || callsPlsql_;
  t.rowidObj = tg.obj.id;
  t.dmlTable = tg.obj.id;
  t.dmlEvents = "U";
  t.dmlColumns = setNames;
  return t;
}

Translated Translator::del(DeleteStmt& s) {
  if (auto vt = dmlView(s.table, true)) return deleteView(s, *vt);
  Target tg = dmlTarget(s.table);
  Scope sc;
  Source src;
  src.alias = s.alias ? s.alias->v : tg.obj.name;
  src.sqlAlias = newAlias();
  src.baseTable = true;
  src.objId = tg.obj.id;
  for (auto& c : tg.cols) {
    ColDef cd;
    cd.name = c.name;
    cd.sql = c.sqlName;
    cd.type = c.type();
    src.cols.push_back(cd);
  }
  sc.sources.push_back(src);
  Translated t;
  t.sql = "DELETE FROM " + sqlIdent(tg.obj.sqlName) + " AS " + src.sqlAlias;
  if (s.where) t.sql += " WHERE " + expr(*s.where, sc);
  t.rowidObj = tg.obj.id;
  t.dmlTable = tg.obj.id;
  t.dmlEvents = "D";
  t.sideEffects = sideEffects_ || callsPlsql_;
  return t;
}

// MERGE: the source is read once into q_msrc and matched against the target once (q_mmatch),
// before anything changes; then the update (ORA-30926 when it would change one target row twice),
// its DELETE WHERE on the updated rows, and the insert of the source rows that matched none.
MergePlan Translator::merge(MergeStmt& s) {
  Target tg = dmlTarget(s.table);
  MergePlan plan;
  auto step = [&](std::string sql, bool counts = false) {
    plan.steps.push_back(MergePlan::Step{std::move(sql), counts});
  };
  for (const char* t : {"q_msrc", "q_mmatch", "q_mupd"})
    step(std::string("DROP TABLE IF EXISTS temp.") + t);

  // the source, as it is before the statement changes anything
  Source src = tableSource(s.source);
  std::string piece = src.sqlAlias;
  src.sqlAlias = piece.substr(piece.rfind(" AS ") + 4);
  std::string cols, vals;
  for (size_t i = 0; i < src.cols.size(); ++i) {
    cols += (i ? ", o" : "o") + std::to_string(i + 1);
    vals += (i ? ", " : "") + src.sqlAlias + "." + sqlIdent(src.cols[i].sql);
  }
  if (src.cols.empty()) throw oraError(904, dq(src.alias));
  step("CREATE TEMP TABLE q_msrc (q_id INTEGER PRIMARY KEY, " + cols + ")");
  step("INSERT INTO temp.q_msrc (" + cols + ") SELECT " + vals + " FROM " + piece);
  src.sqlAlias = "q_s";
  src.baseTable = false;
  for (size_t i = 0; i < src.cols.size(); ++i) src.cols[i].sql = "o" + std::to_string(i + 1);

  Source tgt;
  tgt.alias = s.alias ? s.alias->v : tg.obj.name;
  tgt.sqlAlias = "q_t";
  tgt.baseTable = true;
  tgt.objId = tg.obj.id;
  for (auto& c : tg.cols) {
    ColDef cd;
    cd.name = c.name;
    cd.sql = c.sqlName;
    cd.type = c.type();
    cd.baseTable = tg.obj.name;
    cd.baseColumn = c.name;
    tgt.cols.push_back(cd);
  }
  Scope both;
  both.sources = {tgt, src};
  Scope sourceOnly;
  sourceOnly.sources = {src};
  std::string table = sqlIdent(tg.obj.sqlName);

  // the target columns the ON condition reads may not be updated
  std::set<std::string> onCols;
  std::function<void(const Expr&)> walk = [&](const Expr& e) {
    if (e.k == Expr::Ref) {
      Source* so = nullptr;
      int depth = 0;
      const ColDef* cd = nullptr;
      try {
        cd = findColumn(both, e.parts, &so, &depth);
      } catch (const OraError&) {
      }
      if (cd && depth == 0 && so == &both.sources[0]) onCols.insert(cd->name);
    }
    for (auto& a : e.a)
      if (a) walk(*a);
  };
  walk(*s.on);
  std::string on = expr(*s.on, both);
  step("CREATE TEMP TABLE q_mmatch (trid, srid)");
  step("INSERT INTO temp.q_mmatch SELECT q_t.rowid, q_s.q_id FROM " + table +
       " AS q_t, temp.q_msrc AS q_s WHERE " + on);

  plan.dmlTable = tg.obj.id;
  if (s.update) {
    std::string sets, setNames = ",";
    std::vector<std::string> newValues(tg.cols.size());
    std::set<int> seen;
    for (auto& [n, e] : s.sets) {
      const ColumnMeta* found = nullptr;
      for (auto& c : tg.cols)
        if (c.name == n.v) found = &c;
      if (!found) throw oraError(904, dq(n.v));
      if (onCols.count(found->name)) throw oraError(38104, dq(tgt.alias) + "." + dq(found->name));
      if (!seen.insert(found->columnId).second) throw oraError(957);
      both.allowSequence = true;
      std::string v = e->k == Expr::Null && e->s == "DEFAULT" ? defaultSql(*found) : expr(*e, both);
      both.allowSequence = false;
      std::string stored = storeCall(v, *found, tg.obj.owner, tg.obj.name);
      sets += (sets.empty() ? "" : ", ") + sqlIdent(found->sqlName) + " = " + stored;
      newValues[columnIndex(tg.cols, *found)] = stored;
      setNames += found->name + ",";
    }
    if (plsql::dmlTriggers(db_, tg.obj.id, 'U').beforeRow)
      sets = setThroughTriggers(tg.obj, tg.cols, "q_t", newValues, setNames);
    plan.dmlEvents += "U";
    plan.dmlColumns = setNames;
    std::string where = s.updateWhere ? " WHERE " + expr(*s.updateWhere, both) : std::string();
    step("CREATE TEMP TABLE q_mupd (trid, srid)");
    step("INSERT INTO temp.q_mupd SELECT m.trid, m.srid FROM temp.q_mmatch AS m JOIN " + table +
         " AS q_t ON q_t.rowid = m.trid JOIN temp.q_msrc AS q_s ON q_s.q_id = m.srid" + where);
    step("SELECT q_raise(30926) FROM temp.q_mupd GROUP BY trid HAVING count(*) > 1 LIMIT 1");
    step("UPDATE " + table + " AS q_t SET " + sets +
             " FROM temp.q_mupd AS m, temp.q_msrc AS q_s WHERE q_t.rowid = m.trid AND q_s.q_id = m.srid",
         true);
    if (s.deleteWhere)
      step("DELETE FROM " + table + " AS q_t WHERE EXISTS (SELECT 1 FROM temp.q_mupd AS m, "
           "temp.q_msrc AS q_s WHERE m.trid = q_t.rowid AND q_s.q_id = m.srid AND " +
           expr(*s.deleteWhere, both) + ")");
  }

  if (s.insert) {
    std::vector<const ColumnMeta*> icols = insertColumns(tg.cols, s.cols);
    if (s.values.size() < icols.size()) throw oraError(947);
    if (s.values.size() > icols.size()) throw oraError(913);
    std::string colList, ivals;
    std::vector<std::string> rowValues(tg.cols.size(), "NULL");
    for (size_t i = 0; i < icols.size(); ++i) {
      sourceOnly.allowSequence = true;
      const Expr& ve = *s.values[i];
      std::string v = ve.k == Expr::Null && ve.s == "DEFAULT" ? defaultSql(*icols[i]) : expr(ve, sourceOnly);
      colList += (i ? ", " : "") + sqlIdent(icols[i]->sqlName);
      std::string stored = storeCall(v, *icols[i], tg.obj.owner, tg.obj.name);
      ivals += (i ? ", " : "") + stored;
      rowValues[columnIndex(tg.cols, *icols[i])] = stored;
    }
    sourceOnly.allowSequence = false;
    for (auto& c : tg.cols) {
      bool listed = false;
      for (auto* x : icols) listed |= x == &c;
      if (listed || !c.defaultText) continue;
      colList += ", " + sqlIdent(c.sqlName);
      std::string stored = storeCall(defaultSql(c), c, tg.obj.owner, tg.obj.name);
      ivals += ", " + stored;
      rowValues[columnIndex(tg.cols, c)] = stored;
    }
    std::string where = "q_s.q_id NOT IN (SELECT srid FROM temp.q_mmatch)";
    if (s.insertWhere) where += " AND " + expr(*s.insertWhere, sourceOnly);
    if (plsql::dmlTriggers(db_, tg.obj.id, 'I').beforeRow)
      step(insertThroughTriggers(tg.obj, tg.cols, rowValues, " FROM temp.q_msrc AS q_s WHERE " + where), true);
    else
      step("INSERT INTO " + table + " (" + colList + ") SELECT " + ivals +
               " FROM temp.q_msrc AS q_s WHERE " + where,
           true);
    plan.dmlEvents += "I";
  }
  for (const char* t : {"q_msrc", "q_mmatch", "q_mupd"})
    step(std::string("DROP TABLE IF EXISTS temp.") + t);
  return plan;
}

}  // namespace engine::detail
