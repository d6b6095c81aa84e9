// The parsed form of queries, DML and expressions, and the parser that builds it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lexer.h"

namespace engine::detail {

struct Name {
  std::string v;  // as the dictionary holds it (unquoted: upper-cased)
  bool quoted = false;
  size_t b = 0, e = 0;
};

struct Select;
struct Expr;
struct Over;
using ExprP = std::shared_ptr<Expr>;

struct Expr {
  enum K {
    Num, Str, Null, Bind, Ref, Func, Neg, Not, Bin, IsNull, Between, InList, InSub, Exists,
    Like, Case, Sub, Cast, DateLit, TsLit, CmpSub,
    Prior,  // PRIOR x: x of the parent row (CONNECT BY)
    Root    // CONNECT_BY_ROOT x: x of the root row of the hierarchy
  };
  K k = Null;
  std::string s;            // Num/Str: value; Func: name; Bin/CmpSub: operator; Cast: type text
  std::vector<Name> parts;  // Ref: the dotted name
  std::vector<ExprP> a;     // operands / arguments
  std::shared_ptr<Select> sub;
  std::shared_ptr<Over> over;  // Func: the analytic clause OVER (...)
  bool neg = false;         // NOT IN, NOT LIKE, NOT BETWEEN, IS NOT NULL
  bool distinct = false;    // COUNT(DISTINCT x)
  bool star = false;        // COUNT(*)
  bool nstring = false;     // N'...'
  bool caseHasOperand = false;
  bool hasElse = false;
  bool outerJoin = false;   // Ref marked (+): the outer-joined side of an old-style join
  int bind = 0;             // Bind: 1-based placeholder number
  size_t b = 0, e = 0;      // source span
};

struct SelItem {
  ExprP e;                  // null for * and t.*
  bool star = false;
  std::vector<Name> qual;   // t.* qualifier
  std::optional<Name> alias;
  std::string heading;      // Oracle's name for the column when it has no alias
  std::vector<std::string> expanded;  // for * and t.*: the column names it stood for
  size_t b = 0, e_ = 0;               // source span of the item (without its alias)
};

struct TableRef {
  std::vector<Name> name;   // [owner.]table
  std::shared_ptr<Select> sub;
  std::optional<Name> alias;
  std::string join;         // "" (first / comma), INNER, LEFT, RIGHT, FULL, CROSS
  ExprP on;
  std::vector<Name> usingCols;
  size_t b = 0, e = 0;
};

struct OrderItem {
  ExprP e;
  bool desc = false;
  int nulls = 0;  // 0 default, 1 NULLS FIRST, 2 NULLS LAST
};

struct SelectCore {
  bool distinct = false;
  std::vector<SelItem> items;
  std::vector<std::vector<TableRef>> from;  // comma-separated items, each a chain of joins
  ExprP where;
  // START WITH ... CONNECT BY [NOCYCLE] ... and ORDER SIBLINGS BY of a hierarchical query
  ExprP startWith, connectBy;
  bool noCycle = false;
  std::vector<OrderItem> siblings;
  std::vector<ExprP> groupBy;
  ExprP having;
  size_t b = 0, e = 0;
};

// OVER ([PARTITION BY ...] [ORDER BY ... [ROWS|RANGE frame]])
struct Over {
  std::vector<ExprP> partition;
  std::vector<OrderItem> order;
  std::string frame;  // "ROWS BETWEEN 1 PRECEDING AND CURRENT ROW", as SQLite takes it
  bool withinGroup = false;  // LISTAGG's WITHIN GROUP (ORDER BY ...): only `order` is set
};

struct Select {
  // WITH name [(columns)] AS (query), ...: queries named for this statement
  struct Named {
    Name name;
    std::vector<Name> cols;
    std::shared_ptr<Select> query;
  };
  std::vector<Named> with;
  std::vector<SelectCore> cores;
  std::vector<std::string> ops;  // between cores: UNION, UNION ALL, INTERSECT, MINUS
  std::vector<OrderItem> order;
  // OFFSET n ROWS / FETCH FIRST|NEXT n ROWS ONLY (null when absent)
  ExprP offset, fetch;
  bool fetchPercent = false;  // FETCH FIRST n PERCENT ROWS
  bool withTies = false;      // ... WITH TIES: the rows that tie with the last one too
  bool forUpdate = false;
  size_t b = 0, e = 0;
};

struct InsertStmt {
  std::vector<Name> table;
  std::optional<Name> alias;
  std::vector<Name> cols;
  std::vector<ExprP> values;
  std::shared_ptr<Select> query;
};

struct UpdateStmt {
  std::vector<Name> table;
  std::optional<Name> alias;
  std::vector<std::pair<Name, ExprP>> sets;
  ExprP where;
};

struct DeleteStmt {
  std::vector<Name> table;
  std::optional<Name> alias;
  ExprP where;
};

// MERGE INTO target USING source ON (condition) WHEN MATCHED THEN UPDATE ... WHEN NOT MATCHED
// THEN INSERT ...
struct MergeStmt {
  std::vector<Name> table;
  std::optional<Name> alias;
  TableRef source;
  ExprP on;
  bool update = false;
  std::vector<std::pair<Name, ExprP>> sets;
  ExprP updateWhere, deleteWhere;
  bool insert = false;
  std::vector<Name> cols;
  std::vector<ExprP> values;
  ExprP insertWhere;
};

class Parser {
 public:
  Parser(const std::string& sql, std::vector<Token> toks) : sql_(sql), t_(std::move(toks)) {}

  // Token helpers, also used by the DDL statements.
  const Token& peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < t_.size() ? t_[i] : t_.back();
  }
  const Token& next() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }
  bool atEnd() const { return peek().kind == Tok::End; }
  bool isKw(const char* kw, size_t ahead = 0) const { return peek(ahead).is(kw); }
  bool isOp(const char* op, size_t ahead = 0) const { return peek(ahead).isOp(op); }
  bool acceptKw(const char* kw) {
    if (!isKw(kw)) return false;
    ++pos_;
    return true;
  }
  bool acceptOp(const char* op) {
    if (!isOp(op)) return false;
    ++pos_;
    return true;
  }
  void expectKw(const char* kw, int code = 905);
  void expectOp(const char* op, int code);
  // A name (unquoted or quoted); reserved words are refused with `code`.
  Name name(int code = 904, bool allowReserved = false);
  // Raises ORA-00933 (or ORA-00911 for a ';' followed by more text) unless at the end.
  void expectEnd();
  size_t pos() const { return pos_; }
  void setPos(size_t p) { pos_ = p; }
  const std::string& sql() const { return sql_; }
  const std::vector<Token>& tokens() const { return t_; }
  int placeholders() const { return bindCount_; }
  int maxBind() const { return maxBind_; }

  std::shared_ptr<Select> select();
  ExprP expr();
  InsertStmt insert();  // after INSERT
  UpdateStmt update();  // after UPDATE
  DeleteStmt del();     // after DELETE
  MergeStmt merge();    // after MERGE
  ExprP valueOrDefault();

 private:
  SelectCore core();
  void fromList(SelectCore& c);
  TableRef tableRef();
  ExprP orExpr();
  ExprP andExpr();
  ExprP notExpr();
  ExprP cmpExpr();
  ExprP addExpr();
  ExprP mulExpr();
  ExprP unary();
  ExprP primary();
  ExprP mk(Expr::K k, size_t b);
  void finish(const ExprP& e) { e->e = pos_ > 0 ? t_[pos_ - 1].end : 0; }
  std::optional<Name> optAlias(bool table);

  const std::string& sql_;
  std::vector<Token> t_;
  size_t pos_ = 0;
  int bindCount_ = 0;
  int maxBind_ = 0;
  int depth_ = 0;  // nesting of expressions and query blocks, bounded (deep input must not
                   // exhaust the stack)
  struct DepthGuard {
    explicit DepthGuard(Parser& p);
    ~DepthGuard() { --p_.depth_; }
    Parser& p_;
  };
};

// Oracle's heading for an expression column: its text upper-cased (outside quoted names) with
// the blanks removed.
std::string expressionHeading(const std::string& sql, size_t b, size_t e);

}  // namespace engine::detail
