// The PL/SQL compiler and interpreter.
//
// A unit is compiled once: names are resolved against its declarations and the catalog, every
// expression and SQL statement is translated into one SQLite statement with the PL/SQL values it
// uses as bound parameters (never as text), and the statements are prepared when first run and
// kept for the next run. An expression is evaluated as `SELECT expr FROM DUAL` so that it has
// exactly SQL's semantics (NULLs, exact NUMBER arithmetic, every SQL function); simple integer
// arithmetic and comparisons of PLS_INTEGER / NUMBER variables take a direct path instead.
//
// Variables of a unit live in one frame of slots: a nested block's variables and a local
// subprogram's get slots of their own in the same frame (a call of a local subprogram saves
// and restores its slots, so it may recurse). A record takes one slot per field.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "ast.h"
#include "catalog.h"
#include "errors.h"
#include "internalfunctions.h"
#include "oranumber.h"
#include "plsql/plsql.h"
#include "session.h"
#include "sqlerrors.h"
#include "sqlite_util.h"
#include "translate.h"

namespace engine::detail::plsql {

namespace {

constexpr int kMaxCallDepth = 200;

// ---------------------------------------------------------------------------------------------
// types and values

struct RecordType;

struct VarInfo {
  TypeInfo ti;
  bool boolean = false;
  bool integer = false;     // PLS_INTEGER, BINARY_INTEGER, INTEGER ...
  bool notNull = false;
  bool constant = false;
  std::shared_ptr<RecordType> rec;  // records
};

struct RecordType {
  std::vector<std::string> names;
  std::vector<VarInfo> types;
  int find(const std::string& n) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return static_cast<int>(i);
    return -1;
  }
};

TypeInfo numType() {
  TypeInfo t;
  t.known = true;
  t.ft = FieldType::Number;
  t.oracleType = "NUMBER";
  t.length = 22;
  return t;
}
TypeInfo txtType(int len = 0) {
  TypeInfo t;
  t.known = true;
  t.ft = FieldType::Text;
  t.oracleType = "VARCHAR2";
  t.length = len;
  return t;
}
TypeInfo datType() {
  TypeInfo t;
  t.known = true;
  t.ft = FieldType::Date;
  t.oracleType = "DATE";
  t.length = 7;
  return t;
}

// An error travelling through PL/SQL: Oracle's code and message, the user-defined exception it
// is (0 for none) and the ORA-06512 lines collected on its way out.
struct PlErr {
  int code = 0;
  std::string message;  // "ORA-01403: no data found"
  int64_t excId = 0;
  std::vector<std::string> stack;
  std::vector<std::string> extra;  // lines after the first (ORA-04088 ...)
  bool compile = false;            // a unit that does not compile: no ORA-06512 lines
};

PlErr fromOra(const OraError& e) {
  PlErr p;
  p.code = e.code();
  p.message = e.what();
  return p;
}

PlErr plErr(int code, const std::vector<std::string>& args = {}) {
  PlErr p;
  p.code = code;
  p.message = oraMessage(code, args);
  return p;
}

PlErr valueError(const std::string& detail) {
  return plErr(6502, {detail.empty() ? std::string() : ": " + detail});
}

bool isNullValue(const Value& v) {
  return v.kind == Value::Kind::Null || (v.kind == Value::Kind::Text && v.data.empty());
}

size_t utf8Chars(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool isoDate(const std::string& s) {
  if (s.size() < 10) return false;
  for (size_t i = 0; i < 10; ++i) {
    if (i == 4 || i == 7) {
      if (s[i] != '-') return false;
    } else if (s[i] < '0' || s[i] > '9') {
      return false;
    }
  }
  return true;
}


// ---------------------------------------------------------------------------------------------
// compiled form

// Where a placeholder's value comes from when the statement runs.
struct BindSrc {
  enum K {
    Slot, CurFound, CurNotFound, CurIsOpen, CurRowCount, SqlFound, SqlNotFound, SqlIsOpen,
    SqlRowCount, SqlCode, SqlErrm, Backtrace, ErrStack, Extra, Inserting, Updating, Deleting,
    UpdatedColumns
  } k = Slot;
  int idx = 0;
};

// One translated statement and its prepared statements (a pool: a recursive call needs a
// second one while the first is running).
struct Frag {
  std::string sql;
  std::vector<BindSrc> binds;
  std::vector<TypeInfo> types;
  std::vector<std::string> names;
  std::vector<sqlite3_stmt*> pool;
  int64_t rowidObj = 0;
  enum K { Query, Insert, Update, Delete, Other } kind = Query;
  // DML: the table written, its events and the columns an UPDATE sets (statement triggers)
  int64_t dmlTable = 0;
  std::string dmlEvents, dmlColumns;
  int64_t triggerGen = 0;  // the triggers the statement was translated for
  ~Frag() {
    for (auto* s : pool) sqlite3_finalize(s);
  }
};
using FragP = std::shared_ptr<Frag>;

// Translates the query or DML statement the parser stands at into tx; Other, with nothing
// translated, for any other statement.
Frag::K translateSql(Parser& p, Translator& tr, Translated& tx) {
  if (p.isKw("SELECT") || p.isKw("WITH") || p.isOp("(")) {
    auto sel = p.select();
    p.expectEnd();
    tx = tr.query(*sel);
    return Frag::Query;
  }
  if (p.acceptKw("INSERT")) {
    auto st = p.insert();
    p.expectEnd();
    tx = tr.insert(st);
    return Frag::Insert;
  }
  if (p.acceptKw("UPDATE")) {
    auto st = p.update();
    p.expectEnd();
    tx = tr.update(st);
    return Frag::Update;
  }
  if (p.acceptKw("DELETE")) {
    auto st = p.del();
    p.expectEnd();
    tx = tr.del(st);
    return Frag::Delete;
  }
  return Frag::Other;
}

// A fast path for integer arithmetic and comparisons of plain slots and literals.
struct Fast {
  enum Op { Lit, Slot, Add, Sub, Mul, Lt, Le, Gt, Ge, Eq, Ne, And, Or, Not, Neg } op = Lit;
  int64_t lit = 0;
  int slot = 0;
  std::vector<Fast> a;
};

struct CExpr {
  FragP frag;
  VarInfo type;
  bool boolean = false;
  std::optional<Fast> fast;
  bool valid() const { return frag != nullptr || fast.has_value(); }
};

// An assignment target: a slot, or a whole record (count fields from slot).
struct Target {
  int slot = -1;
  VarInfo vi;
  int fields = 0;  // > 0: a record of that many fields
  std::vector<VarInfo> fieldTypes;
};

struct CBlock;
struct SubInfo;

struct Node {
  Stmt::Kind kind = Stmt::Null;
  int line = 0, col = 0;
  std::string label;
  std::vector<CExpr> conds;
  std::vector<std::vector<Node>> bodies;
  std::vector<Node> elseBody;
  bool hasElse = false;
  CExpr value;
  Target target;
  std::vector<Target> into;
  int slot = -1;  // loop index / record base
  int fields = 0;
  std::vector<VarInfo> fieldTypes;
  CExpr lo, hi;
  bool reverse = false;
  int cursor = -1;
  std::vector<std::optional<CExpr>> cursorArgs;
  FragP sql;
  FragP returning;  // ... RETURNING: the values read back by ROWID
  FragP returnRows;  // UPDATE / DELETE ... RETURNING: the ROWIDs of the rows the statement changes
  std::vector<Node> body;
  // calls
  SubInfo* sub = nullptr;
  int64_t storedId = 0;
  std::string builtin;
  std::vector<std::optional<CExpr>> args;  // per parameter, in order (nullopt: default)
  std::vector<std::optional<Target>> outs;  // per parameter
  // raise
  int64_t excId = 0;
  int excCode = 0;
  bool reraise = false;
  // exec immediate
  std::vector<CExpr> usingArgs;
  std::shared_ptr<CBlock> block;
};

struct CHandler {
  std::vector<int> codes;
  std::vector<int64_t> excIds;
  bool others = false;
  std::vector<Node> body;
};

struct Init {
  int slot = 0;
  VarInfo vi;
  std::optional<CExpr> value;
  int line = 0;
};

struct CBlock {
  std::vector<Init> inits;
  std::vector<Node> body;
  std::vector<CHandler> handlers;
  int endLine = 0;
};

struct CursorInfo {
  std::string name;
  FragP query;
  std::vector<int> paramSlots;
  std::vector<VarInfo> paramTypes;
  std::vector<std::optional<CExpr>> paramDefaults;
  std::shared_ptr<RecordType> rec;
};

struct ParamInfo {
  std::string name;
  Param::Mode mode = Param::In;
  VarInfo vi;
  int slot = 0;
  std::optional<CExpr> deflt;
  bool hasDefault = false;
};

struct CUnit;

struct SubInfo {
  std::string name;
  bool function = false;
  std::vector<ParamInfo> params;
  VarInfo ret;
  std::shared_ptr<CBlock> body;
  int slotBegin = 0, slotEnd = 0;
  CUnit* unit = nullptr;
  int64_t id = 0;  // its number in the runtime's table of local functions
  bool defined = false;
};

struct CUnit {
  std::unique_ptr<Unit> ast;
  std::string owner, name;  // stored units
  int64_t objId = 0;
  std::string lastDdl;
  std::vector<VarInfo> slotTypes;
  std::vector<CursorInfo> cursors;
  std::vector<std::unique_ptr<SubInfo>> subs;
  std::shared_ptr<CBlock> body;
  SubInfo* self = nullptr;  // stored procedure / function: its header
  std::set<int64_t> deps;
  Runtime::Impl* rt = nullptr;
  std::vector<int64_t> localIds;
  // a trigger: its table's columns (the :OLD and :NEW records) and WHEN condition
  bool trigger = false;
  bool before = false;
  bool eachRow = true;
  std::string events;                          // "INSERT OR UPDATE"
  std::string columns;                         // UPDATE OF: ",A,B,"
  std::string newName = "NEW", oldName = "OLD";  // REFERENCING
  bool writesNew = false;                      // a BEFORE row trigger that assigns :NEW
  int64_t triggerGen = 0;                      // the triggers its statements were translated for
  int64_t tableObj = 0;
  std::vector<TypeInfo> columnTypes;
  int oldSlot = -1, newSlot = -1;
  std::optional<CExpr> when;
  ~CUnit();
  std::string where() const {
    return name.empty() ? std::string() : "\"" + owner + "." + name + "\", ";
  }
};

// A stored unit's header, read without compiling its body: what callers check against.
struct Header {
  int64_t objId = 0;
  std::string name;
  bool function = false;
  bool valid = true;
  std::vector<ParamInfo> params;
  VarInfo ret;
};

// ---------------------------------------------------------------------------------------------
// scopes

struct Symbol {
  enum K { Var, Record, Cursor, Exception, Sub, RecType, Unit } k = Var;
  int slot = -1;
  VarInfo vi;
  std::shared_ptr<RecordType> rec;
  int cursor = -1;
  int64_t excId = 0;
  int excCode = 0;
  SubInfo* sub = nullptr;
};

struct ScopeT {
  std::map<std::string, Symbol> names;
  ScopeT* parent = nullptr;
  const Symbol* find(const std::string& n) const {
    for (const ScopeT* s = this; s; s = s->parent) {
      auto it = s->names.find(n);
      if (it != s->names.end()) return &it->second;
    }
    return nullptr;
  }
};

const std::map<std::string, int>& predefinedExceptions() {
  static const std::map<std::string, int> m = {
      {"NO_DATA_FOUND", 1403},       {"TOO_MANY_ROWS", 1422},  {"ZERO_DIVIDE", 1476},
      {"VALUE_ERROR", 6502},         {"DUP_VAL_ON_INDEX", 1},  {"INVALID_CURSOR", 1001},
      {"CURSOR_ALREADY_OPEN", 6511}, {"INVALID_NUMBER", 1722}, {"LOGIN_DENIED", 1017},
      {"PROGRAM_ERROR", 6501},       {"STORAGE_ERROR", 6500},  {"TIMEOUT_ON_RESOURCE", 51},
      {"CASE_NOT_FOUND", 6592},      {"ROWTYPE_MISMATCH", 6504}, {"NOT_LOGGED_ON", 1012},
  };
  return m;
}

std::atomic<int64_t> g_excCounter{0};

}  // namespace

// ---------------------------------------------------------------------------------------------
// the runtime

struct Frame {
  CUnit* unit = nullptr;
  std::vector<Value> slots;
  struct Cur {
    sqlite3_stmt* st = nullptr;
    Frag* frag = nullptr;
    bool open = false;
    int found = -1;
    int64_t rowcount = 0;
  };
  std::vector<Cur> cursors;
  int line = 0;
  const PlErr* handling = nullptr;  // the exception a handler is running for
  char event = 0;                   // a trigger's: 'I', 'U' or 'D'
  std::string updated;              // an UPDATE's columns (",A,B,"), for UPDATING('column')
};

struct Runtime::Impl {
  Host h;
  std::vector<Frame*> stack;
  std::map<int64_t, std::shared_ptr<CUnit>> units;
  // units checked against the catalog during the current top-level statement, which holds the
  // database's write lock: no other session changes them meanwhile
  std::set<int64_t> verified;
  std::vector<SubInfo*> localFns;  // by id - 1
  std::map<std::string, FragP> dynamic;
  // DBMS_OUTPUT
  bool outputOn = false;
  std::vector<std::string> lines;
  std::string partial;
  // SQL% attributes of the last statement
  int sqlFound = -1;
  int64_t sqlRowcount = 0;
  // an error raised inside a function called from SQL, handed back past SQLite
  std::optional<PlErr> pending;
  std::vector<Value> extraBinds;
  int depth = 0;
  // triggers: the DML statements running (innermost last), the enabled triggers of each table
  // and its columns' types (read once per top-level statement), and the rows the BEFORE row
  // triggers left for their statement to write (q_plbefore / q_plnew)
  struct Dml {
    int64_t table = 0;
    std::string events, columns;
  };
  std::vector<Dml> dmls;
  struct TableTrigger {
    int64_t id = 0;
    bool before = false, eachRow = true;
    std::string events;
  };
  struct TableTriggers {
    std::vector<TableTrigger> triggers;
    std::vector<TypeInfo> types;
  };
  std::map<int64_t, TableTriggers> tableTriggers;
  // a row q_plbefore keeps: the triggers' :NEW, or while none of them assigns :NEW, the
  // statement's own values as SQLite gave them
  struct NewRow {
    std::vector<Value> values;
    std::vector<sqlite3_value*> raw;
    NewRow() = default;
    NewRow(NewRow&& o) noexcept : values(std::move(o.values)), raw(std::move(o.raw)) { o.raw.clear(); }
    NewRow& operator=(NewRow&& o) noexcept {
      std::swap(values, o.values);
      std::swap(raw, o.raw);
      return *this;
    }
    NewRow(const NewRow&) = delete;
    NewRow& operator=(const NewRow&) = delete;
    ~NewRow() {
      for (auto* v : raw) sqlite3_value_free(v);
    }
  };
  std::map<int64_t, NewRow> newRows;
  int64_t newRowSeq = 0;

  const TableTriggers& triggersOf(int64_t table);
  void fireTrigger(CUnit& cu, Frame& fr);
  void statementTriggers(const Dml& d, bool before);
  void beginDml(int64_t table, const std::string& events, const std::string& columns);
  void endDml(bool ok);

  explicit Impl(Host host) : h(std::move(host)) {}
  ~Impl() {
    // units unregister their local functions from `locals` as they go
    units.clear();
    dynamic.clear();
  }

  // ---- compile ----------------------------------------------------------------------------
  struct Compiler;

  // ---- statements -------------------------------------------------------------------------
  sqlite3_stmt* acquire(Frag& f) {
    if (!f.pool.empty()) {
      sqlite3_stmt* s = f.pool.back();
      f.pool.pop_back();
      return s;
    }
    clearRaised(h.db);
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(h.db, f.sql.c_str(), static_cast<int>(f.sql.size()), &s, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(s);
      throwSqlite(h.db, rc);
    }
    return s;
  }
  void release(Frag& f, sqlite3_stmt* s) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (f.pool.size() < 4) f.pool.push_back(s);
    else sqlite3_finalize(s);
  }

  Value bindValue(Frame& fr, const BindSrc& b) {
    auto boolean = [](int v) { return v < 0 ? Value::null() : Value::number(v ? "1" : "0"); };
    switch (b.k) {
      case BindSrc::Slot:
        return fr.slots[static_cast<size_t>(b.idx)];
      case BindSrc::CurFound:
      case BindSrc::CurNotFound:
      case BindSrc::CurIsOpen:
      case BindSrc::CurRowCount: {
        auto& c = fr.cursors[static_cast<size_t>(b.idx)];
        if (b.k == BindSrc::CurIsOpen) return boolean(c.open ? 1 : 0);
        if (!c.open) throw plErr(1001);
        if (b.k == BindSrc::CurRowCount) return Value::number(std::to_string(c.rowcount));
        if (c.found < 0) return Value::null();
        return boolean(b.k == BindSrc::CurFound ? c.found : !c.found);
      }
      case BindSrc::SqlFound:
        return boolean(sqlFound < 0 ? -1 : sqlFound);
      case BindSrc::SqlNotFound:
        return boolean(sqlFound < 0 ? -1 : !sqlFound);
      case BindSrc::SqlIsOpen:
        return boolean(0);
      case BindSrc::SqlRowCount:
        return sqlFound < 0 ? Value::null() : Value::number(std::to_string(sqlRowcount));
      case BindSrc::SqlCode:
        if (!fr.handling) return Value::number("0");
        if (fr.handling->excId && fr.handling->code == 0) return Value::number("1");
        if (fr.handling->code == 1403) return Value::number("100");
        return Value::number(std::to_string(-fr.handling->code));
      case BindSrc::SqlErrm:
        if (!fr.handling) return Value::text("ORA-0000: normal, successful completion");
        if (fr.handling->excId && fr.handling->code == 0) return Value::text("User-Defined Exception");
        return Value::text(fr.handling->message);
      case BindSrc::Backtrace: {
        if (!fr.handling) return Value::null();
        std::string s;
        for (const auto& l : fr.handling->stack) s += "ORA-06512: " + l + "\n";
        return Value::text(s);
      }
      case BindSrc::ErrStack: {
        if (!fr.handling) return Value::null();
        std::string s = fr.handling->message + "\n";
        for (const auto& l : fr.handling->extra) s += l + "\n";
        return Value::text(s);
      }
      case BindSrc::Extra:
        return extraBinds[static_cast<size_t>(b.idx)];
      case BindSrc::Inserting:
        return boolean(fr.event == 'I');
      case BindSrc::Updating:
        return boolean(fr.event == 'U');
      case BindSrc::Deleting:
        return boolean(fr.event == 'D');
      case BindSrc::UpdatedColumns:
        return fr.event == 'U' ? Value::text(fr.updated) : Value::null();
    }
    return Value::null();
  }

  void bindAll(Frame& fr, Frag& f, sqlite3_stmt* st) {
    int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n && i <= static_cast<int>(f.binds.size()); ++i)
      detail::bindValue(h.db, st, i, bindValue(fr, f.binds[static_cast<size_t>(i - 1)]));
  }

  // Steps a statement; an error raised by a PL/SQL function inside it comes back as itself.
  bool step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    if (pending) {
      PlErr e = std::move(*pending);
      pending.reset();
      clearRaised(h.db);
      throw e;
    }
    throw fromOra(errorFromSqlite(h.db, rc));
  }

  Value column(sqlite3_stmt* st, int i, const TypeInfo& t) { return columnValue(st, i, t); }

  void checkCancel() {
    if (h.state && h.state->cancel.fired()) throw plErr(1013);
  }

  // ---- values -----------------------------------------------------------------------------
  Value evalSql(Frame& fr, CExpr& e) {
    Frag& f = *e.frag;
    sqlite3_stmt* st = acquire(f);
    Value v;
    try {
      bindAll(fr, f, st);
      if (step(st)) v = column(st, 0, f.types.empty() ? TypeInfo{} : f.types[0]);
    } catch (...) {
      release(f, st);
      throw;
    }
    release(f, st);
    return v;
  }

  static std::optional<int64_t> fastInt(const Value& v) {
    if (v.kind != Value::Kind::Number) return std::nullopt;
    const std::string& s = v.data;
    if (s.empty() || s.size() > 17) return std::nullopt;
    int64_t x = 0;
    size_t k = 0;
    bool neg = false;
    if (s[0] == '-') {
      neg = true;
      k = 1;
      if (s.size() == 1) return std::nullopt;
    }
    for (; k < s.size(); ++k) {
      if (s[k] < '0' || s[k] > '9') return std::nullopt;
      x = x * 10 + (s[k] - '0');
    }
    return neg ? -x : x;
  }

  // nullopt: the fast path does not apply to these values (the SQL path decides)
  std::optional<std::optional<int64_t>> fastEval(Frame& fr, const Fast& f) {
    using R = std::optional<std::optional<int64_t>>;
    switch (f.op) {
      case Fast::Lit:
        return R(f.lit);
      case Fast::Slot: {
        const Value& v = fr.slots[static_cast<size_t>(f.slot)];
        if (v.kind == Value::Kind::Null) return R(std::optional<int64_t>());
        auto x = fastInt(v);
        if (!x) return std::nullopt;
        return R(*x);
      }
      default:
        break;
    }
    auto a = fastEval(fr, f.a[0]);
    if (!a) return std::nullopt;
    if (f.op == Fast::Not || f.op == Fast::Neg) {
      if (!*a) return R(std::optional<int64_t>());
      return R(f.op == Fast::Not ? int64_t(**a == 0) : -**a);
    }
    auto b = fastEval(fr, f.a[1]);
    if (!b) return std::nullopt;
    if (f.op == Fast::And) {
      if ((*a && **a == 0) || (*b && **b == 0)) return R(int64_t(0));
      if (!*a || !*b) return R(std::optional<int64_t>());
      return R(int64_t(1));
    }
    if (f.op == Fast::Or) {
      if ((*a && **a) || (*b && **b)) return R(int64_t(1));
      if (!*a || !*b) return R(std::optional<int64_t>());
      return R(int64_t(0));
    }
    if (!*a || !*b) return R(std::optional<int64_t>());
    int64_t x = **a, y = **b, r = 0;
    switch (f.op) {
      case Fast::Add:
        if (__builtin_add_overflow(x, y, &r) || r > 99999999999999999 || r < -99999999999999999) return std::nullopt;
        return R(r);
      case Fast::Sub:
        if (__builtin_sub_overflow(x, y, &r) || r > 99999999999999999 || r < -99999999999999999) return std::nullopt;
        return R(r);
      case Fast::Mul:
        if (__builtin_mul_overflow(x, y, &r) || r > 99999999999999999 || r < -99999999999999999) return std::nullopt;
        return R(r);
      case Fast::Lt: return R(int64_t(x < y));
      case Fast::Le: return R(int64_t(x <= y));
      case Fast::Gt: return R(int64_t(x > y));
      case Fast::Ge: return R(int64_t(x >= y));
      case Fast::Eq: return R(int64_t(x == y));
      case Fast::Ne: return R(int64_t(x != y));
      default: return std::nullopt;
    }
  }

  Value eval(Frame& fr, CExpr& e) {
    if (e.fast) {
      if (auto r = fastEval(fr, *e.fast)) {
        if (!*r) return Value::null();
        return Value::number(std::to_string(**r));
      }
    }
    if (!e.frag) return Value::null();
    try {
      return evalSql(fr, e);
    } catch (PlErr& err) {
      // a conversion that fails in a PL/SQL expression is a VALUE_ERROR
      if (err.code == 1722 && !err.excId) throw valueError("character to number conversion error");
      throw;
    }
  }

  // -1 NULL, 0 false, 1 true
  int evalCond(Frame& fr, CExpr& e) {
    Value v = eval(fr, e);
    if (isNullValue(v)) return -1;
    return v.data == "0" ? 0 : 1;
  }

  // The value converted for a variable of type vi (PL/SQL's assignment rules).
  Value convert(Frame& fr, const Value& v, const VarInfo& vi) {
    if (isNullValue(v)) {
      if (vi.notNull) throw valueError("");
      return Value::null();
    }
    if (vi.boolean) return v;
    const TypeInfo& t = vi.ti;
    if (!t.known) return v;
    switch (t.ft) {
      case FieldType::Number: {
        std::string s = v.data;
        if (v.kind == Value::Kind::Date) throw valueError("");
        if (v.kind != Value::Kind::Number) {
          auto n = numberText(std::string_view(s));
          if (!n) throw valueError("character to number conversion error");
          s = *n;
        }
        if (vi.integer || t.scale >= 0 || t.precision >= 0) {
          auto d = parseDecimal(s);
          if (!d) throw valueError("");
          int scale = vi.integer ? 0 : (t.scale >= 0 ? t.scale : (t.precision >= 0 ? 0 : -1));
          if (scale >= 0 || vi.integer) *d = roundPlaces(*d, vi.integer ? 0 : scale);
          if (t.precision > 0 && !d->isZero()) {
            int intDigits = d->exponent;
            int allowed = t.precision - (t.scale >= 0 ? t.scale : 0);
            if (intDigits > allowed) throw valueError("number precision too large");
          }
          if (vi.integer && !d->isZero() && d->exponent > 10 && t.oracleType == "PLS_INTEGER")
            throw valueError("");
          s = canonicalText(*d);
          if (auto n = numberText(std::string_view(s))) s = *n;
        }
        return Value::number(s);
      }
      case FieldType::Date: {
        if (v.kind == Value::Kind::Date) return v;
        if (v.kind == Value::Kind::Text && isoDate(v.data)) {
          std::string s = v.data;
          if (s.size() == 10) s += " 00:00:00";
          return Value::date(s);
        }
        if (v.kind == Value::Kind::Number) throw valueError("");
        // a text in the session's date format
        Value out = sqlFunction(fr, "TO_DATE", v, datType());
        return out;
      }
      case FieldType::Text:
      case FieldType::WideText:
      case FieldType::LargeText: {
        std::string s = v.data;
        if (v.kind == Value::Kind::Date) s = sqlFunction(fr, "TO_CHAR", v, txtType()).data;
        size_t n = utf8Chars(s);
        if (t.length > 0 && t.ft != FieldType::LargeText && n > static_cast<size_t>(t.length))
          throw valueError("character string buffer too small");
        if ((t.oracleType == "CHAR" || t.oracleType == "NCHAR") && t.length > 0 &&
            n < static_cast<size_t>(t.length))
          s.append(static_cast<size_t>(t.length) - n, ' ');
        return Value::text(s);
      }
      default:
        return v;
    }
  }

  // TO_DATE(v) / TO_CHAR(v) with the session's formats, as SQL converts.
  Value sqlFunction(Frame&, const std::string& fn, const Value& v, const TypeInfo& out) {
    std::string key = fn + (v.kind == Value::Kind::Date ? "D" : "T");
    auto& f = dynamic[key];
    if (!f) {
      f = std::make_shared<Frag>();
      std::string arg = v.kind == Value::Kind::Date ? "q_todate(?1)" : "?1";
      if (v.kind == Value::Kind::Date) {
        // a date value reaches SQL as its ISO text, which TO_CHAR reads as a date
        arg = "?1";
      }
      f->sql = "SELECT " + fn + "(" + arg + ")";
      f->types = {out};
    }
    sqlite3_stmt* st = acquire(*f);
    Value r;
    try {
      detail::bindValue(h.db, st, 1, v);
      if (step(st)) r = column(st, 0, out);
    } catch (PlErr& e) {
      release(*f, st);
      if (e.code == 1722) throw valueError("character to number conversion error");
      throw;
    } catch (...) {
      release(*f, st);
      throw;
    }
    release(*f, st);
    return r;
  }

  void assign(Frame& fr, const Target& t, const Value& v) {
    fr.slots[static_cast<size_t>(t.slot)] = convert(fr, v, t.vi);
  }

  // ---- running ----------------------------------------------------------------------------
  enum class Flow { Normal, Exit, Continue, Return };
  std::string flowLabel;

  Flow runList(Frame& fr, std::vector<Node>& list) {
    for (auto& n : list) {
      Flow f = run(fr, n);
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }

  // a loop ends on EXIT (its own or unlabelled); CONTINUE goes on with the next iteration
  bool loopControl(Flow& f, const std::string& label) {
    if (f == Flow::Exit || f == Flow::Continue) {
      if (!flowLabel.empty() && flowLabel != label) return true;  // for an outer loop
      flowLabel.clear();
      if (f == Flow::Exit) return true;
      f = Flow::Normal;
      return false;
    }
    return f == Flow::Return;
  }

  Flow run(Frame& fr, Node& n);
  Flow runBlockNode(Frame& fr, CBlock& b);
  void runSql(Frame& fr, Node& n);
  std::vector<Value> readRow(Frame& fr, Frag& r, const Value& rowid);
  void readReturning(Frame& fr, Node& n, const Value& rowid);
  void assignNulls(Frame& fr, Node& n);
  void openCursor(Frame& fr, int c, std::vector<std::optional<CExpr>>& args);
  bool fetchInto(Frame& fr, int c, const std::vector<Target>& into, int recSlot, int fields,
                 const std::vector<VarInfo>& ft);
  void closeCursor(Frame& fr, int c);
  Value call(Frame& fr, Node& n);
  Value invoke(SubInfo& sub, std::vector<std::optional<Value>>& args,
               std::vector<Value>* outs);
  void execImmediate(Frame& fr, Node& n);
  void builtinCall(Frame& fr, Node& n);
  std::shared_ptr<CUnit> storedUnit(int64_t objId);
  std::shared_ptr<CUnit> triggerUnit(int64_t objId);
  static bool predefinedCode(int code);
  std::map<int64_t, SubInfo*> locals;  // local functions SQL may call, by id
  int64_t localCounter = 0;
  void put(const std::string& s) {
    if (outputOn) partial += s;
  }
  void newLine() {
    if (!outputOn) return;
    lines.push_back(partial);
    partial.clear();
  }
};

CUnit::~CUnit() {
  if (rt)
    for (int64_t id : localIds) rt->locals.erase(id);
}

// ---------------------------------------------------------------------------------------------
// the compiler

namespace {

struct CompileError2 {
  size_t pos;
  int number;
  std::string text;
};

}  // namespace

struct Runtime::Impl::Compiler : NameResolver {
  Impl* rt;  // null when compiling for CREATE only
  sqlite3* db;
  std::string user;
  CUnit& u;
  ScopeT* scope = nullptr;
  std::vector<std::unique_ptr<ScopeT>> scopes;
  std::vector<CompileError> errors;
  // the fragment being translated
  Frag* frag = nullptr;
  bool booleanContext = false;

  Compiler(Impl* r, sqlite3* d, std::string us, CUnit& unit)
      : rt(r), db(d), user(std::move(us)), u(unit) {}

  const std::vector<Token>& toks() const { return u.ast->toks; }
  const std::string& src() const { return u.ast->source; }
  std::string text(Span s) const {
    if (s.empty()) return std::string();
    return src().substr(toks()[s.tb].begin, toks()[s.te - 1].end - toks()[s.tb].begin);
  }
  size_t posOf(size_t tok) const {
    return tok < toks().size() ? toks()[tok].begin : src().size();
  }
  void error(size_t tok, int number, const std::string& msg) {
    CompileError e;
    lineColumn(src(), posOf(tok), &e.line, &e.position);
    char head[16];
    std::snprintf(head, sizeof head, "PLS-%05d: ", number);
    e.text = head + msg;
    e.messageNumber = number;
    errors.push_back(e);
  }
  void sqlError(size_t tok, const OraError& err, bool statement) {
    CompileError e;
    lineColumn(src(), posOf(tok), &e.line, &e.position);
    if (err.code() == 904 && !statement) {
      std::string name = err.args().empty() ? std::string() : err.args()[0];
      if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
      e.text = "PLS-00201: identifier '" + name + "' must be declared";
      e.messageNumber = 201;
      errors.push_back(e);
      return;
    }
    e.text = std::string("PL/SQL: ") + err.what();
    e.messageNumber = 0;
    errors.push_back(e);
    e.text = "PL/SQL: SQL Statement ignored";
    errors.push_back(e);
  }

  ScopeT* push() {
    scopes.push_back(std::make_unique<ScopeT>());
    scopes.back()->parent = scope;
    scope = scopes.back().get();
    return scope;
  }
  void pop() { scope = scope->parent; }

  int newSlot(const VarInfo& vi) {
    u.slotTypes.push_back(vi);
    return static_cast<int>(u.slotTypes.size()) - 1;
  }

  // ---- types ------------------------------------------------------------------------------
  VarInfo typeOf(const TypeSpec& ts, bool param = false) {
    VarInfo vi;
    Span s = ts.span;
    const auto& t = toks();
    if (s.empty()) return vi;
    // %TYPE / %ROWTYPE
    if (s.te - s.tb >= 3 && t[s.te - 2].isOp("%")) {
      std::vector<std::string> parts;
      for (size_t k = s.tb; k < s.te - 2; ++k)
        if (t[k].isName()) parts.push_back(t[k].text);
      bool row = t[s.te - 1].is("ROWTYPE");
      if (row) {
        if (parts.size() == 1)
          if (const Symbol* sym = scope->find(parts[0]); sym && sym->k == Symbol::Cursor) {
            vi.rec = u.cursors[static_cast<size_t>(sym->cursor)].rec;
            return vi;
          }
        std::string owner = parts.size() == 2 ? parts[0] : user;
        auto obj = findObject(db, owner, parts.back());
        if (!obj || (obj->type != "TABLE" && obj->type != "VIEW")) {
          error(s.tb, 201, "identifier '" + join(parts) + "' must be declared");
          return vi;
        }
        u.deps.insert(obj->id);
        auto rec = std::make_shared<RecordType>();
        for (const auto& c : columnsOf(db, obj->id)) {
          rec->names.push_back(c.name);
          VarInfo f;
          f.ti = c.type();
          f.ti.nullable = true;
          rec->types.push_back(f);
        }
        vi.rec = rec;
        return vi;
      }
      if (const Symbol* sym = scope->find(parts[0])) {
        if (parts.size() == 1 && sym->k == Symbol::Var) {
          VarInfo r = sym->vi;
          r.constant = false;
          r.notNull = false;
          return r;
        }
        if (parts.size() == 1 && sym->k == Symbol::Record) {
          vi.rec = sym->rec;
          return vi;
        }
        if (parts.size() == 2 && sym->k == Symbol::Record) {
          int fi = sym->rec->find(parts[1]);
          if (fi >= 0) return sym->rec->types[static_cast<size_t>(fi)];
        }
      }
      if (parts.size() == 2 || parts.size() == 3) {
        std::string owner = parts.size() == 3 ? parts[0] : user;
        auto obj = findObject(db, owner, parts[parts.size() - 2]);
        if (obj && (obj->type == "TABLE" || obj->type == "VIEW")) {
          u.deps.insert(obj->id);
          for (const auto& c : columnsOf(db, obj->id))
            if (c.name == parts.back()) {
              vi.ti = c.type();
              vi.ti.nullable = true;
              return vi;
            }
        }
      }
      error(s.tb, 201, "identifier '" + join(parts) + "' must be declared");
      return vi;
    }
    std::string base = t[s.tb].text;
    if (t[s.tb].isName() && s.te - s.tb == 1)
      if (const Symbol* sym = scope->find(base); sym && sym->k == Symbol::RecType) {
        vi.rec = sym->rec;
        return vi;
      }
    std::vector<int> nums;
    for (size_t k = s.tb + 1; k < s.te; ++k)
      if (t[k].kind == Tok::Number) nums.push_back(std::atoi(t[k].text.c_str()));
    if (s.te - s.tb > 1 && t[s.tb + 1].is("PRECISION")) base = "DOUBLE PRECISION";
    if (base == "BOOLEAN") {
      vi.boolean = true;
      vi.ti = numType();
      vi.ti.oracleType = "BOOLEAN";
      return vi;
    }
    if (base == "PLS_INTEGER" || base == "BINARY_INTEGER" || base == "INTEGER" || base == "INT" ||
        base == "SMALLINT" || base == "NATURAL" || base == "POSITIVE" || base == "SIMPLE_INTEGER" ||
        base == "NATURALN" || base == "POSITIVEN" || base == "SIGNTYPE") {
      vi.ti = numType();
      vi.integer = true;
      if (base == "PLS_INTEGER" || base == "BINARY_INTEGER" || base == "SIMPLE_INTEGER")
        vi.ti.oracleType = "PLS_INTEGER";
      if (base == "INTEGER" || base == "INT" || base == "SMALLINT") {
        vi.ti.precision = 38;
        vi.ti.scale = 0;
      }
      return vi;
    }
    if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL" || base == "DEC" ||
        base == "FLOAT" || base == "REAL" || base == "DOUBLE PRECISION" || base == "BINARY_FLOAT" ||
        base == "BINARY_DOUBLE") {
      vi.ti = numType();
      if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL" || base == "DEC") {
        if (!nums.empty()) vi.ti.precision = nums[0];
        if (nums.size() > 1) vi.ti.scale = nums[1];
        else if (!nums.empty()) vi.ti.scale = 0;
      }
      return vi;
    }
    if (base == "VARCHAR2" || base == "VARCHAR" || base == "STRING" || base == "CHAR" ||
        base == "NVARCHAR2" || base == "NCHAR" || base == "CHARACTER") {
      vi.ti = txtType(nums.empty() ? (base == "CHAR" || base == "NCHAR" || base == "CHARACTER" ? 1 : 0) : nums[0]);
      if (base == "CHAR" || base == "CHARACTER") vi.ti.oracleType = "CHAR";
      if (base == "NCHAR") vi.ti.oracleType = "NCHAR";
      if (base == "NVARCHAR2") {
        vi.ti.oracleType = "NVARCHAR2";
        vi.ti.ft = FieldType::WideText;
      }
      if (nums.empty() && !param && (base == "VARCHAR2" || base == "VARCHAR" || base == "NVARCHAR2")) {
        error(s.tb, 215, "String length constraints must be in range (1 .. 32767)");
      }
      return vi;
    }
    if (base == "CLOB" || base == "NCLOB" || base == "LONG") {
      vi.ti = txtType();
      vi.ti.ft = FieldType::LargeText;
      vi.ti.oracleType = base;
      return vi;
    }
    if (base == "DATE" || base == "TIMESTAMP") {
      vi.ti = datType();
      if (base == "TIMESTAMP") vi.ti.oracleType = "TIMESTAMP(6)";
      return vi;
    }
    if (base == "RAW" || base == "BLOB") {
      vi.ti.known = true;
      vi.ti.ft = base == "RAW" ? FieldType::Binary : FieldType::LargeBinary;
      vi.ti.oracleType = base;
      return vi;
    }
    if (base == "ROWID" || base == "UROWID") {
      vi.ti = txtType();
      vi.ti.ft = FieldType::RowId;
      vi.ti.oracleType = "ROWID";
      return vi;
    }
    error(s.tb, 201, "identifier '" + base + "' must be declared");
    return vi;
  }

  static std::string join(const std::vector<std::string>& p) {
    std::string s;
    for (size_t i = 0; i < p.size(); ++i) s += (i ? "." : "") + p[i];
    return s;
  }

  // ---- names in SQL -----------------------------------------------------------------------
  std::string bindFor(BindSrc b) {
    frag->binds.push_back(b);
    return "?" + std::to_string(frag->binds.size());
  }

  std::optional<std::string> name(const std::vector<Name>& parts, TypeInfo* ti) override {
    if (!frag) return std::nullopt;
    auto boolSql = [&](const std::string& b) {
      if (ti) *ti = numType();
      return "(" + b + " = 1)";
    };
    const std::string& n0 = parts[0].v;
    if (parts.size() == 1) {
      if (n0 == "TRUE" && !parts[0].quoted) return boolSql("1");
      if (n0 == "FALSE" && !parts[0].quoted) return boolSql("0");
      if (n0 == "SQLCODE") {
        if (ti) *ti = numType();
        return bindFor({BindSrc::SqlCode, 0});
      }
      if (n0 == "SQLERRM") {
        if (ti) *ti = txtType(512);
        return bindFor({BindSrc::SqlErrm, 0});
      }
      if (u.trigger && !parts[0].quoted && (n0 == "INSERTING" || n0 == "UPDATING" || n0 == "DELETING"))
        return boolSql(bindFor({n0 == "INSERTING" ? BindSrc::Inserting
                                : n0 == "UPDATING" ? BindSrc::Updating : BindSrc::Deleting, 0}));
      if (n0 == "Q$ROWID" && rowidBind) {
        if (ti) *ti = txtType(18);
        return bindFor({BindSrc::Extra, 0});
      }
      if (n0.rfind("Q$ATTR", 0) == 0) {
        // a cursor attribute, rewritten by attributeText
        int k = std::atoi(n0.c_str() + 6);
        BindSrc b = attrs[static_cast<size_t>(k)];
        bool num = b.k == BindSrc::CurRowCount || b.k == BindSrc::SqlRowCount;
        if (num) {
          if (ti) *ti = numType();
          return bindFor(b);
        }
        return boolSql(bindFor(b));
      }
    }
    const Symbol* sym = scope->find(n0);
    if (!sym) {
      if (parts.size() == 2 && n0 == "DBMS_UTILITY" &&
          (parts[1].v == "FORMAT_ERROR_BACKTRACE" || parts[1].v == "FORMAT_ERROR_STACK")) {
        if (ti) *ti = txtType(2000);
        return bindFor({parts[1].v == "FORMAT_ERROR_STACK" ? BindSrc::ErrStack : BindSrc::Backtrace, 0});
      }
      return std::nullopt;
    }
    if (sym->k == Symbol::Var && parts.size() == 1) {
      if (sym->vi.boolean) return boolSql(bindFor({BindSrc::Slot, sym->slot}));
      if (ti) *ti = sym->vi.ti;
      return bindFor({BindSrc::Slot, sym->slot});
    }
    if (sym->k == Symbol::Record && parts.size() == 2) {
      int fi = sym->rec->find(parts[1].v);
      if (fi < 0) return std::nullopt;
      const VarInfo& vi = sym->rec->types[static_cast<size_t>(fi)];
      if (vi.boolean) return boolSql(bindFor({BindSrc::Slot, sym->slot + fi}));
      if (ti) *ti = vi.ti;
      return bindFor({BindSrc::Slot, sym->slot + fi});
    }
    if (sym->k == Symbol::Sub && parts.size() == 1 && sym->sub->function) {
      // a function without arguments
      std::vector<std::string> none;
      return function(n0, none, ti);
    }
    return std::nullopt;
  }

  std::optional<std::string> function(const std::string& name, const std::vector<std::string>& args,
                                      TypeInfo* ti) override {
    if (!frag) return std::nullopt;
    if (name == "DBMS_UTILITY.FORMAT_ERROR_BACKTRACE" || name == "DBMS_UTILITY.FORMAT_ERROR_STACK") {
      if (ti) *ti = txtType(2000);
      return bindFor({name == "DBMS_UTILITY.FORMAT_ERROR_STACK" ? BindSrc::ErrStack : BindSrc::Backtrace, 0});
    }
    if (name == "SQLERRM" && args.size() == 1) {
      if (ti) *ti = txtType(512);
      return "q_plsqlerrm(" + args[0] + ")";
    }
    if (u.trigger && name == "UPDATING" && args.size() == 1) {
      if (ti) *ti = numType();
      return "(coalesce(instr(" + bindFor({BindSrc::UpdatedColumns, 0}) + ", ',' || upper(" + args[0] +
             ") || ','), 0) > 0)";
    }
    const Symbol* sym = scope->find(name);
    if (!sym || sym->k != Symbol::Sub || !sym->sub->function) return std::nullopt;
    SubInfo* sub = sym->sub;
    if (args.size() > sub->params.size()) throw CallArity{name};
    if (!rt) {
      if (ti) *ti = sub->ret.ti;
      return "NULL";
    }
    if (!sub->id) {
      sub->id = ++rt->localCounter;
      rt->locals[sub->id] = sub;
      u.localIds.push_back(sub->id);
      u.rt = rt;
    }
    std::string sql = "q_plcall('L" + std::to_string(sub->id) + "'";
    for (const auto& a : args) sql += ", " + a;
    sql += ")";
    if (ti) *ti = sub->ret.ti;
    return sql;
  }

  struct CallArity {
    std::string name;
  };

  std::vector<BindSrc> attrs;

  // The text of a span with PL/SQL's own forms rewritten for SQL: cursor attributes
  // (c%FOUND, SQL%ROWCOUNT ...) become names the resolver binds.
  std::string sqlText(Span s, std::vector<std::pair<size_t, size_t>> cut = {}) {
    const auto& t = toks();
    if (s.empty()) return std::string();
    std::string out;
    size_t pos = t[s.tb].begin;
    for (size_t k = s.tb; k < s.te; ++k) {
      bool skipped = false;
      for (auto& [cb, ce] : cut)
        if (k >= cb && k < ce) skipped = true;
      if (skipped) {
        out += src().substr(pos, t[k].begin - pos);
        pos = t[k].end;
        continue;
      }
      if (k + 2 < s.te + 0 && t[k].isName() && t[k + 1].isOp("%") && t[k + 2].kind == Tok::Ident) {
        const std::string& a = t[k + 2].text;
        BindSrc b;
        bool ok = true;
        if (t[k].is("SQL")) {
          if (a == "FOUND") b.k = BindSrc::SqlFound;
          else if (a == "NOTFOUND") b.k = BindSrc::SqlNotFound;
          else if (a == "ISOPEN") b.k = BindSrc::SqlIsOpen;
          else if (a == "ROWCOUNT") b.k = BindSrc::SqlRowCount;
          else ok = false;
        } else {
          const Symbol* sym = scope->find(t[k].text);
          if (!sym || sym->k != Symbol::Cursor) ok = false;
          else {
            b.idx = sym->cursor;
            if (a == "FOUND") b.k = BindSrc::CurFound;
            else if (a == "NOTFOUND") b.k = BindSrc::CurNotFound;
            else if (a == "ISOPEN") b.k = BindSrc::CurIsOpen;
            else if (a == "ROWCOUNT") b.k = BindSrc::CurRowCount;
            else ok = false;
          }
        }
        if (ok) {
          out += src().substr(pos, t[k].begin - pos);
          out += " Q$ATTR" + std::to_string(attrs.size()) + " ";
          attrs.push_back(b);
          pos = t[k + 2].end;
          k += 2;
          continue;
        }
      }
      if (t[k].kind == Tok::Bind && u.trigger) {
        out += src().substr(pos, t[k].begin - pos);
        out += correlation(t[k].text);
        pos = t[k].end;
        continue;
      }
    }
    out += src().substr(pos, t[s.te - 1].end - pos);
    return out;
  }

  // ---- expressions ------------------------------------------------------------------------
  std::optional<Fast> fastOf(const Expr& e) {
    Fast f;
    switch (e.k) {
      case Expr::Num: {
        if (e.s.find_first_not_of("0123456789") != std::string::npos || e.s.size() > 15) return std::nullopt;
        f.op = Fast::Lit;
        f.lit = std::stoll(e.s);
        return f;
      }
      case Expr::Ref: {
        if (e.parts.size() != 1) return std::nullopt;
        const Symbol* sym = scope->find(e.parts[0].v);
        if (!sym || sym->k != Symbol::Var || sym->vi.ti.ft != FieldType::Number || sym->vi.boolean)
          return std::nullopt;
        f.op = Fast::Slot;
        f.slot = sym->slot;
        return f;
      }
      case Expr::Neg: {
        auto a = fastOf(*e.a[0]);
        if (!a) return std::nullopt;
        f.op = Fast::Neg;
        f.a = {*a};
        return f;
      }
      case Expr::Bin: {
        static const std::map<std::string, Fast::Op> ops = {
            {"+", Fast::Add}, {"-", Fast::Sub}, {"*", Fast::Mul}, {"<", Fast::Lt},
            {"<=", Fast::Le}, {">", Fast::Gt}, {">=", Fast::Ge}, {"=", Fast::Eq},
            {"<>", Fast::Ne}, {"!=", Fast::Ne}, {"^=", Fast::Ne}, {"AND", Fast::And},
            {"OR", Fast::Or}};
        auto it = ops.find(e.s);
        if (it == ops.end()) return std::nullopt;
        auto a = fastOf(*e.a[0]);
        auto b = fastOf(*e.a[1]);
        if (!a || !b) return std::nullopt;
        f.op = it->second;
        f.a = {*a, *b};
        return f;
      }
      case Expr::Not: {
        auto a = fastOf(*e.a[0]);
        if (!a) return std::nullopt;
        f.op = Fast::Not;
        f.a = {*a};
        return f;
      }
      default:
        return std::nullopt;
    }
  }

  CExpr expr(Span s, bool boolean, const VarInfo* target = nullptr) {
    if (s.empty()) {
      CExpr ce;
      ce.boolean = boolean;
      return ce;
    }
    return exprText(sqlText(s), s.tb, boolean, target);
  }

  CExpr exprText(const std::string& t, size_t tok, bool boolean, const VarInfo* target = nullptr) {
    CExpr ce;
    ce.boolean = boolean;
    Span s{tok, tok + 1};
    auto f = std::make_shared<Frag>();
    Frag* saved = frag;
    frag = f.get();
    try {
      // the parsed expression decides whether the fast path applies
      {
        auto tk = tokenize(t, false);
        Parser p(t, tk);
        ExprP e = p.expr();
        if (p.atEnd()) ce.fast = fastOf(*e);
      }
      std::string sql = boolean ? "SELECT CASE WHEN " + t + " THEN 1 WHEN NOT (" + t + ") THEN 0 END FROM DUAL"
                                : "SELECT " + t + " FROM DUAL";
      auto tk = tokenize(sql, false);
      for (const auto& k : tk)
        if (k.kind == Tok::Op && (k.text == ":=" || k.text == "=>" || k.text == ".." || k.text == "%"))
          throw oraError(936);
      Parser p(sql, tk);
      auto sel = p.select();
      p.expectEnd();
      Translator tr(db, user);
      tr.setResolver(this);
      Translated tx = tr.query(*sel);
      for (auto d : tr.dependencies()) u.deps.insert(d);
      f->sql = tx.sql;
      for (const auto& c : tx.cols) f->types.push_back(c.type);
      if (target && !boolean && !f->types.empty() && !f->types[0].known) f->types[0] = target->ti;
      ce.frag = f;
      if (!f->types.empty()) ce.type.ti = f->types[0];
    } catch (const OraError& e) {
      frag = saved;
      sqlError(s.tb, e, false);
      ce.fast.reset();
      return ce;
    } catch (const CallArity& c) {
      frag = saved;
      error(s.tb, 306, "wrong number or types of arguments in call to '" + c.name + "'");
      ce.fast.reset();
      return ce;
    }
    frag = saved;
    return ce;
  }

  // Translates the query `sql` with its PL/SQL names bound into f: its SQLite text and the
  // types of its columns.
  void translateQueryInto(const std::string& sql, Frag& f) {
    auto tk = tokenize(sql, false);
    Parser p(sql, tk);
    auto sel = p.select();
    p.expectEnd();
    Translator tr(db, user);
    tr.setResolver(this);
    Translated tx = tr.query(*sel);
    f.sql = tx.sql;
    for (const auto& c : tx.cols) f.types.push_back(c.type);
  }

  // A SQL statement inside PL/SQL, translated with its PL/SQL names bound.
  FragP sqlStatement(Span s, size_t tok, std::vector<std::pair<size_t, size_t>> cut = {}) {
    auto f = std::make_shared<Frag>();
    std::string t = sqlText(s, cut);
    Frag* saved = frag;
    frag = f.get();
    try {
      auto tk = tokenize(t, false);
      Parser p(t, tk);
      Translator tr(db, user);
      tr.setResolver(this);
      Translated tx;
      f->kind = translateSql(p, tr, tx);
      if (f->kind == Frag::Other) {
        tx.sql = t;
        // SAVEPOINT / ROLLBACK TO / LOCK run through the session
        if (!p.isKw("SAVEPOINT") && !p.isKw("ROLLBACK") && !p.isKw("LOCK")) throw oraError(900);
      }
      for (auto d : tr.dependencies()) u.deps.insert(d);
      f->sql = tx.sql;
      f->rowidObj = tx.rowidObj;
      f->dmlTable = tx.dmlTable;
      f->dmlEvents = tx.dmlEvents;
      f->dmlColumns = tx.dmlColumns;
      for (const auto& c : tx.cols) {
        f->types.push_back(c.type);
        f->names.push_back(c.name);
      }
    } catch (const OraError& e) {
      frag = saved;
      sqlError(tok, e, true);
      return nullptr;
    } catch (const CallArity& c) {
      frag = saved;
      error(tok, 306, "wrong number or types of arguments in call to '" + c.name + "'");
      return nullptr;
    }
    frag = saved;
    return f;
  }

  std::optional<Target> target(Span s) {
    const auto& t = toks();
    std::vector<std::string> parts;
    for (size_t k = s.tb; k < s.te; ++k) {
      if (t[k].isName()) parts.push_back(t[k].text);
      else if (t[k].kind == Tok::Bind) parts.push_back(correlation(t[k].text));
      else if (!t[k].isOp(".")) {
        error(s.tb, 103, "Encountered the symbol \"" + t[k].text + "\" when expecting one of the following:\n\n   := . ( @ % ;\n");
        return std::nullopt;
      }
    }
    if (parts.empty()) return std::nullopt;
    const Symbol* sym = scope->find(parts[0]);
    if (!sym) {
      error(s.tb, 201, "identifier '" + join(parts) + "' must be declared");
      return std::nullopt;
    }
    Target tg;
    // :NEW takes effect in a BEFORE row trigger on INSERT or UPDATE only; :OLD never changes
    bool newWritable = u.before && (u.events.find("INSERT") != std::string::npos ||
                                    u.events.find("UPDATE") != std::string::npos);
    if (u.trigger && (parts[0] == "Q$OLD" || (parts[0] == "Q$NEW" && !newWritable))) {
      CompileError e;
      lineColumn(src(), posOf(s.tb), &e.line, &e.position);
      e.messageNumber = parts[0] == "Q$OLD" ? 4085 : 4084;
      e.text = "PL/SQL: " + oraMessage(e.messageNumber);
      errors.push_back(e);
      return std::nullopt;
    }
    if (u.trigger && parts[0] == "Q$NEW") u.writesNew = true;
    if (sym->k == Symbol::Var && parts.size() == 1) {
      if (sym->vi.constant) {
        error(s.tb, 363, "expression '" + parts[0] + "' cannot be used as an assignment target");
        return std::nullopt;
      }
      tg.slot = sym->slot;
      tg.vi = sym->vi;
      return tg;
    }
    if (sym->k == Symbol::Record && parts.size() == 2) {
      int fi = sym->rec->find(parts[1]);
      if (fi < 0) {
        error(s.tb + 2, 302, "component '" + parts[1] + "' must be declared");
        return std::nullopt;
      }
      tg.slot = sym->slot + fi;
      tg.vi = sym->rec->types[static_cast<size_t>(fi)];
      return tg;
    }
    if (sym->k == Symbol::Record && parts.size() == 1) {
      tg.slot = sym->slot;
      tg.fields = static_cast<int>(sym->rec->names.size());
      tg.fieldTypes = sym->rec->types;
      return tg;
    }
    error(s.tb, 201, "identifier '" + join(parts) + "' must be declared");
    return std::nullopt;
  }

  std::vector<Target> targets(const std::vector<Span>& spans) {
    std::vector<Target> out;
    for (auto& s : spans) {
      auto t = target(s);
      if (!t) continue;
      if (t->fields > 0 && spans.size() == 1) {
        for (int i = 0; i < t->fields; ++i) {
          Target f;
          f.slot = t->slot + i;
          f.vi = t->fieldTypes[static_cast<size_t>(i)];
          out.push_back(f);
        }
      } else {
        out.push_back(*t);
      }
    }
    return out;
  }

  // ---- declarations -----------------------------------------------------------------------
  int recordSlots(const std::shared_ptr<RecordType>& rec) {
    int base = -1;
    for (const auto& t : rec->types) {
      int s = newSlot(t);
      if (base < 0) base = s;
    }
    if (base < 0) base = newSlot(VarInfo{});
    return base;
  }

  void declare(const std::string& name, size_t tok, Symbol sym) {
    if (scope->names.count(name)) {
      error(tok, 371, "at most one declaration for '" + name + "' is permitted");
      return;
    }
    scope->names[name] = std::move(sym);
  }

  std::shared_ptr<RecordType> queryRecord(const FragP& f) {
    auto rec = std::make_shared<RecordType>();
    if (!f) return rec;
    for (size_t i = 0; i < f->types.size(); ++i) {
      rec->names.push_back(f->names[i]);
      VarInfo vi;
      vi.ti = f->types[i];
      vi.ti.nullable = true;
      rec->types.push_back(vi);
    }
    return rec;
  }

  void declarations(std::vector<Decl>& decls, CBlock& b) {
    for (auto& d : decls) {
      int line = 0, col = 0;
      lineColumn(src(), posOf(d.tok), &line, &col);
      switch (d.kind) {
        case Decl::Var: {
          VarInfo vi = typeOf(d.type);
          vi.constant = d.constant;
          vi.notNull = d.notNull;
          if (d.notNull && d.init.empty())
            error(d.tok, 218, "a variable declared NOT NULL must have an initialization assignment");
          Symbol sym;
          if (vi.rec) {
            sym.k = Symbol::Record;
            sym.rec = vi.rec;
            sym.slot = recordSlots(vi.rec);
            for (size_t i = 0; i < vi.rec->types.size(); ++i) {
              Init in;
              in.slot = sym.slot + static_cast<int>(i);
              in.vi = vi.rec->types[i];
              b.inits.push_back(in);
            }
          } else {
            sym.k = Symbol::Var;
            sym.vi = vi;
            Init in;
            in.vi = vi;
            in.line = line;
            if (!d.init.empty()) in.value = expr(d.init, vi.boolean, &vi);
            sym.slot = newSlot(vi);
            in.slot = sym.slot;
            b.inits.push_back(std::move(in));
          }
          declare(d.name, d.tok, sym);
          break;
        }
        case Decl::Exception: {
          Symbol sym;
          sym.k = Symbol::Exception;
          sym.excId = ++g_excCounter;
          declare(d.name, d.tok, sym);
          break;
        }
        case Decl::Pragma: {
          if (d.name.empty()) break;
          auto it = scope->names.find(d.name);
          if (it == scope->names.end() || it->second.k != Symbol::Exception) {
            error(d.tok, 109, "unknown exception name '" + d.name + "' in PRAGMA EXCEPTION_INIT");
            break;
          }
          if (d.errorCode > 0 && d.errorCode != 100) {
            error(d.tok, 701, "illegal ORACLE error number " + std::to_string(d.errorCode) + " for PRAGMA EXCEPTION_INIT");
            break;
          }
          it->second.excCode = d.errorCode == 100 ? 1403 : -d.errorCode;
          break;
        }
        case Decl::Cursor: {
          CursorInfo ci;
          ci.name = d.name;
          push();
          for (auto& p : d.params) {
            VarInfo vi = typeOf(p.type, true);
            Symbol s;
            s.k = Symbol::Var;
            s.vi = vi;
            s.slot = newSlot(vi);
            ci.paramSlots.push_back(s.slot);
            ci.paramTypes.push_back(vi);
            ci.paramDefaults.push_back(p.deflt.empty() ? std::nullopt : std::optional<CExpr>(expr(p.deflt, false, &vi)));
            scope->names[p.name] = s;
          }
          ci.query = sqlStatement(d.query, d.query.tb);
          pop();
          ci.rec = queryRecord(ci.query);
          u.cursors.push_back(std::move(ci));
          Symbol sym;
          sym.k = Symbol::Cursor;
          sym.cursor = static_cast<int>(u.cursors.size()) - 1;
          declare(d.name, d.tok, sym);
          break;
        }
        case Decl::RecordType: {
          auto rec = std::make_shared<RecordType>();
          for (auto& f : d.fields) {
            rec->names.push_back(f.name);
            rec->types.push_back(typeOf(f.type));
          }
          Symbol sym;
          sym.k = Symbol::RecType;
          sym.rec = rec;
          declare(d.name, d.tok, sym);
          break;
        }
        case Decl::Proc: {
          SubInfo* sub = nullptr;
          if (auto it = scope->names.find(d.name); it != scope->names.end() && it->second.k == Symbol::Sub &&
                                                   !it->second.sub->defined) {
            sub = it->second.sub;
          } else {
            u.subs.push_back(std::make_unique<SubInfo>());
            sub = u.subs.back().get();
            sub->unit = &u;
            Symbol sym;
            sym.k = Symbol::Sub;
            sym.sub = sub;
            declare(d.name, d.tok, sym);
          }
          if (d.proc->body) {
            subprogram(*d.proc, *sub);
          } else {
            header(*d.proc, *sub);
          }
          break;
        }
      }
    }
  }

  void header(Subprogram& sp, SubInfo& sub) {
    sub.name = sp.name;
    sub.function = sp.function;
    sub.params.clear();
    for (auto& p : sp.params) {
      ParamInfo pi;
      pi.name = p.name;
      pi.mode = p.mode;
      pi.vi = typeOf(p.type, true);
      pi.hasDefault = !p.deflt.empty();
      sub.params.push_back(pi);
    }
    if (sp.function) sub.ret = typeOf(sp.ret, true);
  }

  // A subprogram: its parameters and body in a scope of their own, its slots a range.
  void subprogram(Subprogram& sp, SubInfo& sub) {
    header(sp, sub);
    sub.defined = true;
    sub.slotBegin = static_cast<int>(u.slotTypes.size());
    push();
    for (size_t i = 0; i < sp.params.size(); ++i) {
      auto& p = sp.params[i];
      ParamInfo& pi = sub.params[i];
      Symbol s;
      s.vi = pi.vi;
      if (pi.mode == Param::In) s.vi.constant = true;
      if (pi.vi.rec) {
        s.k = Symbol::Record;
        s.rec = pi.vi.rec;
        s.slot = recordSlots(pi.vi.rec);
      } else {
        s.k = Symbol::Var;
        s.slot = newSlot(pi.vi);
      }
      pi.slot = s.slot;
      if (!p.deflt.empty()) pi.deflt = expr(p.deflt, pi.vi.boolean, &pi.vi);
      declare(p.name, p.tok, s);
    }
    sub.body = std::make_shared<CBlock>();
    SubInfo* savedF = currentFunction;
    bool savedH = inHandler;
    currentFunction = sp.function ? &sub : nullptr;
    inHandler = false;
    if (sp.body) block(*sp.body, *sub.body);
    currentFunction = savedF;
    inHandler = savedH;
    pop();
    sub.slotEnd = static_cast<int>(u.slotTypes.size());
  }

  void block(Block& b, CBlock& cb) {
    push();
    declarations(b.decls, cb);
    for (auto& s : scope->names)
      if (s.second.k == Symbol::Sub && !s.second.sub->defined)
        error(b.beginTok, 328, "A subprogram body must be defined for the forward declaration of " + s.first + ".");
    statements(b.body, cb.body);
    for (auto& h : b.handlers) {
      CHandler ch;
      for (size_t i = 0; i < h.names.size(); ++i) {
        const std::string& n = h.names[i];
        if (n == "OTHERS") {
          ch.others = true;
          continue;
        }
        const Symbol* sym = scope->find(n);
        if (sym && sym->k == Symbol::Exception) {
          ch.excIds.push_back(sym->excId);
          if (sym->excCode) ch.codes.push_back(sym->excCode);
          continue;
        }
        auto it = predefinedExceptions().find(n.rfind("STANDARD.", 0) == 0 ? n.substr(9) : n);
        if (it != predefinedExceptions().end()) {
          ch.codes.push_back(it->second);
          continue;
        }
        error(h.toks[i], 201, "identifier '" + n + "' must be declared");
      }
      bool savedH = inHandler;
      inHandler = true;
      statements(h.body, ch.body);
      inHandler = savedH;
      cb.handlers.push_back(std::move(ch));
    }
    int col;
    lineColumn(src(), posOf(b.endTok), &cb.endLine, &col);
    pop();
  }

  // ---- statements -------------------------------------------------------------------------
  void statements(std::vector<StmtP>& in, std::vector<Node>& out) {
    for (auto& s : in) out.push_back(statement(*s));
  }

  void exceptionRef(const std::string& n, size_t tok, Node& node) {
    const Symbol* sym = scope->find(n);
    if (sym && sym->k == Symbol::Exception) {
      node.excId = sym->excId;
      node.excCode = sym->excCode;
      return;
    }
    auto it = predefinedExceptions().find(n.rfind("STANDARD.", 0) == 0 ? n.substr(9) : n);
    if (it != predefinedExceptions().end()) {
      node.excCode = it->second;
      return;
    }
    error(tok, 201, "identifier '" + n + "' must be declared");
  }

  Node statement(Stmt& s) {
    size_t before = errors.size();
    Node n = statementBody(s);
    if (errors.size() > before && errors.back().text.rfind("PL/SQL:", 0) != 0 &&
        s.kind != Stmt::Block && s.kind != Stmt::If && s.kind != Stmt::Loop && s.kind != Stmt::While &&
        s.kind != Stmt::ForNum && s.kind != Stmt::ForCursor && s.kind != Stmt::Case) {
      CompileError e;
      lineColumn(src(), posOf(s.tok), &e.line, &e.position);
      e.text = "PL/SQL: Statement ignored";
      errors.push_back(e);
    }
    return n;
  }

  Node statementBody(Stmt& s) {
    Node n;
    n.kind = s.kind;
    n.label = s.label;
    lineColumn(src(), posOf(s.tok), &n.line, &n.col);
    switch (s.kind) {
      case Stmt::Null:
      case Stmt::Commit:
      case Stmt::Rollback:
        break;
      case Stmt::Assign: {
        auto t = target(s.target);
        if (t && t->fields > 0) {
          error(s.target.tb, 382, "expression is of wrong type");
          break;
        }
        if (t) n.target = *t;
        n.value = expr(s.value, t && t->vi.boolean, t ? &t->vi : nullptr);
        break;
      }
      case Stmt::If:
        for (auto& b : s.branches) {
          n.conds.push_back(expr(b.cond, true));
          n.bodies.emplace_back();
          statements(b.body, n.bodies.back());
        }
        n.hasElse = s.hasElse;
        statements(s.elseBody, n.elseBody);
        break;
      case Stmt::Case: {
        std::string selector = s.value.empty() ? std::string() : sqlText(s.value);
        for (auto& b : s.branches) {
          if (selector.empty()) {
            n.conds.push_back(expr(b.cond, true));
          } else {
            // CASE x WHEN v: the comparison x = v
            n.conds.push_back(caseCompare(s.value, b.cond));
          }
          n.bodies.emplace_back();
          statements(b.body, n.bodies.back());
        }
        n.hasElse = s.hasElse;
        statements(s.elseBody, n.elseBody);
        break;
      }
      case Stmt::Loop:
        statements(s.body, n.body);
        break;
      case Stmt::While:
        n.value = expr(s.lo, true);
        statements(s.body, n.body);
        break;
      case Stmt::ForNum: {
        n.lo = expr(s.lo, false);
        n.hi = expr(s.hi, false);
        n.reverse = s.reverse;
        push();
        VarInfo vi;
        vi.ti = numType();
        vi.integer = true;
        vi.ti.oracleType = "PLS_INTEGER";
        vi.constant = true;
        Symbol sym;
        sym.k = Symbol::Var;
        sym.vi = vi;
        sym.slot = newSlot(vi);
        n.slot = sym.slot;
        scope->names[s.var] = sym;
        statements(s.body, n.body);
        pop();
        break;
      }
      case Stmt::ForCursor: {
        std::shared_ptr<RecordType> rec;
        if (!s.cursor.empty()) {
          const Symbol* c = scope->find(s.cursor);
          if (!c || c->k != Symbol::Cursor) {
            error(s.cursorTok, 201, "identifier '" + s.cursor + "' must be declared");
            break;
          }
          n.cursor = c->cursor;
          rec = u.cursors[static_cast<size_t>(c->cursor)].rec;
          cursorArgs(s, n, c->cursor);
        } else {
          n.sql = sqlStatement(s.query, s.query.tb);
          rec = queryRecord(n.sql);
        }
        push();
        Symbol sym;
        sym.k = Symbol::Record;
        sym.rec = rec;
        sym.slot = recordSlots(rec);
        n.slot = sym.slot;
        n.fields = static_cast<int>(rec->names.size());
        n.fieldTypes = rec->types;
        scope->names[s.var] = sym;
        statements(s.body, n.body);
        pop();
        break;
      }
      case Stmt::Exit:
      case Stmt::Continue:
        if (!s.value.empty()) n.value = expr(s.value, true);
        break;
      case Stmt::Return:
        if (!s.value.empty()) {
          if (!currentFunction) {
            error(s.tok, 372, "In a procedure, RETURN statement cannot contain an expression");
            break;
          }
          n.value = expr(s.value, currentFunction->ret.boolean, &currentFunction->ret);
        } else if (currentFunction) {
          error(s.tok, 503, "RETURN <expression> required in this context");
        }
        break;
      case Stmt::Sql:
        sqlNode(s, n);
        break;
      case Stmt::Open: {
        const Symbol* c = scope->find(s.cursor);
        if (!c || c->k != Symbol::Cursor) {
          error(s.cursorTok, 201, "identifier '" + s.cursor + "' must be declared");
          break;
        }
        n.cursor = c->cursor;
        cursorArgs(s, n, c->cursor);
        break;
      }
      case Stmt::Fetch:
      case Stmt::Close: {
        const Symbol* c = scope->find(s.cursor);
        if (!c || c->k != Symbol::Cursor) {
          error(s.cursorTok, 201, "identifier '" + s.cursor + "' must be declared");
          break;
        }
        n.cursor = c->cursor;
        if (s.kind == Stmt::Fetch) {
          n.into = targets(s.into);
          size_t cols = u.cursors[static_cast<size_t>(c->cursor)].rec->names.size();
          if (n.into.size() != cols) {
            error(s.tok, 394, "wrong number of values in the INTO list of a FETCH statement");
          }
        }
        break;
      }
      case Stmt::Call:
        callNode(s, n);
        break;
      case Stmt::Raise:
        if (s.exc.empty()) {
          n.reraise = true;
          if (!inHandler) error(s.tok, 367, "a RAISE statement with no exception name must be inside an exception handler");
        } else {
          exceptionRef(s.exc, s.tok + 1, n);
        }
        break;
      case Stmt::Block: {
        n.block = std::make_shared<CBlock>();
        block(*s.block, *n.block);
        break;
      }
      case Stmt::ExecImmediate:
        n.value = expr(s.value, false);
        n.into = targets(s.into);
        for (auto& a : s.usingArgs) n.usingArgs.push_back(expr(a, false));
        for (size_t i = 0; i < s.usingModes.size(); ++i)
          if (s.usingModes[i] != 0) {
            auto t = target(s.usingArgs[i]);
            n.outs.push_back(t);
          } else {
            n.outs.push_back(std::nullopt);
          }
        break;
    }
    return n;
  }

  CExpr caseCompare(Span selector, Span value) {
    // translated as ((selector) = (value)) through a text of both
    std::string a = sqlText(selector), b = sqlText(value);
    auto f = std::make_shared<Frag>();
    CExpr ce;
    ce.boolean = true;
    Frag* saved = frag;
    frag = f.get();
    try {
      translateQueryInto("SELECT CASE WHEN (" + a + ") = (" + b + ") THEN 1 ELSE 0 END FROM DUAL", *f);
      ce.frag = f;
    } catch (const OraError& e) {
      sqlError(value.tb, e, false);
    }
    frag = saved;
    return ce;
  }

  void cursorArgs(Stmt& s, Node& n, int cursor) {
    auto& ci = u.cursors[static_cast<size_t>(cursor)];
    if (s.args.size() > ci.paramSlots.size()) {
      error(s.cursorTok, 306, "wrong number or types of arguments in call to '" + ci.name + "'");
      return;
    }
    n.cursorArgs.resize(ci.paramSlots.size());
    for (size_t i = 0; i < s.args.size(); ++i)
      n.cursorArgs[i] = expr(s.args[i], false, &ci.paramTypes[i]);
    for (size_t i = s.args.size(); i < ci.paramSlots.size(); ++i)
      if (!ci.paramDefaults[i]) {
        error(s.cursorTok, 306, "wrong number or types of arguments in call to '" + ci.name + "'");
        return;
      }
  }

  void sqlNode(Stmt& s, Node& n) {
    const auto& t = toks();
    // SELECT ... INTO targets FROM: the INTO list leaves the statement
    std::vector<std::pair<size_t, size_t>> cut;
    Span body = s.sql;
    bool query = t[s.sql.tb].is("SELECT") || t[s.sql.tb].is("WITH");
    std::vector<Span> intoSpans, retSpans;
    int depth = 0;
    size_t retAt = 0;
    for (size_t k = s.sql.tb; k < s.sql.te; ++k) {
      if (t[k].isOp("(")) ++depth;
      if (t[k].isOp(")")) --depth;
      if (depth != 0) continue;
      if (query && t[k].is("INTO") && intoSpans.empty()) {
        size_t b = k + 1, e = b;
        while (e < s.sql.te && !t[e].is("FROM")) ++e;
        // split the list at commas
        size_t start = b;
        int d2 = 0;
        for (size_t j = b; j < e; ++j) {
          if (t[j].isOp("(")) ++d2;
          if (t[j].isOp(")")) --d2;
          if (d2 == 0 && t[j].isOp(",")) {
            intoSpans.push_back({start, j});
            start = j + 1;
          }
        }
        intoSpans.push_back({start, e});
        cut.push_back({k, e});
      }
      if (!query && (t[k].is("RETURNING") || t[k].is("RETURN")) && !retAt) retAt = k;
    }
    if (query && intoSpans.empty()) {
      error(s.sql.tb, 428, "an INTO clause is expected in this SELECT statement");
      return;
    }
    if (retAt) {
      size_t k = retAt + 1, into = k;
      while (into < s.sql.te && !t[into].is("INTO")) ++into;
      size_t start = into + 1;
      int d2 = 0;
      for (size_t j = start; j < s.sql.te; ++j) {
        if (t[j].isOp("(")) ++d2;
        if (t[j].isOp(")")) --d2;
        if (d2 == 0 && t[j].isOp(",")) {
          intoSpans.push_back({start, j});
          start = j + 1;
        }
      }
      intoSpans.push_back({start, s.sql.te});
      body.te = retAt;
      bool insert = t[s.sql.tb].is("INSERT");
      if (!insert && !t[s.sql.tb].is("UPDATE") && !t[s.sql.tb].is("DELETE")) {
        error(retAt, 103, "Encountered the symbol \"RETURNING\" when expecting one of the following:\n\n   ;\n");
        return;
      }
      // the values read back: SELECT exprs FROM table WHERE ROWID = the row's
      size_t tb = s.sql.tb + (insert || t[s.sql.tb + 1].is("FROM") ? 2 : 1), te = tb;  // INSERT INTO name
      while (te < body.te && (t[te].isName() || t[te].isOp("."))) {
        if (t[te].isName() && te > tb && t[te - 1].isName()) break;
        ++te;
      }
      // UPDATE / DELETE: the table's alias too, and the ROWIDs of the rows its WHERE takes
      size_t aliasEnd = te;
      if (!insert && aliasEnd < body.te && t[aliasEnd].isName() && !t[aliasEnd].is("SET") && !t[aliasEnd].is("WHERE"))
        ++aliasEnd;
      std::string table = sqlText({tb, aliasEnd});
      if (!insert) {
        size_t where = 0;
        int d3 = 0;
        for (size_t j = aliasEnd; j < body.te; ++j) {
          if (t[j].isOp("(")) ++d3;
          if (t[j].isOp(")")) --d3;
          if (d3 == 0 && t[j].is("WHERE")) {
            where = j;
            break;
          }
        }
        std::string sql = "SELECT ROWID FROM " + table + (where ? " WHERE " + sqlText({where + 1, body.te}) : "");
        n.returnRows = std::make_shared<Frag>();
        Frag* saved = frag;
        frag = n.returnRows.get();
        try {
          translateQueryInto(sql, *n.returnRows);
        } catch (const OraError& e) {
          sqlError(s.sql.tb, e, true);
          n.returnRows.reset();
        }
        frag = saved;
      }
      std::string exprs = sqlText({k, into});
      n.returning = std::make_shared<Frag>();
      auto f = n.returning;
      Frag* saved = frag;
      frag = f.get();
      try {
        rowidBind = true;
        translateQueryInto("SELECT " + exprs + " FROM " + table + " WHERE ROWID = Q$ROWID", *f);
        rowidBind = false;
      } catch (const OraError& e) {
        rowidBind = false;
        sqlError(s.sql.tb, e, true);
        n.returning.reset();
      }
      frag = saved;
    }
    n.sql = sqlStatement(body, s.sql.tb, cut);
    n.into = targets(intoSpans);
    size_t have = n.returning ? n.returning->types.size() : n.sql ? n.sql->types.size() : n.into.size();
    if (n.sql && !n.into.empty() && have != n.into.size()) {
      CompileError e;
      lineColumn(src(), posOf(s.sql.tb), &e.line, &e.position);
      e.text = have > n.into.size() ? "PL/SQL: ORA-00913: too many values" : "PL/SQL: ORA-00947: not enough values";
      errors.push_back(e);
      e.text = "PL/SQL: SQL Statement ignored";
      errors.push_back(e);
    }
  }
  bool rowidBind = false;

  // ---- calls ------------------------------------------------------------------------------
  void callNode(Stmt& s, Node& n) {
    std::string full = join(s.name);
    static const std::set<std::string> builtins = {
        "DBMS_OUTPUT.PUT_LINE", "DBMS_OUTPUT.PUT", "DBMS_OUTPUT.NEW_LINE", "DBMS_OUTPUT.ENABLE",
        "DBMS_OUTPUT.DISABLE", "DBMS_OUTPUT.GET_LINE", "RAISE_APPLICATION_ERROR",
        "DBMS_STANDARD.RAISE_APPLICATION_ERROR"};
    if (builtins.count(full)) {
      n.builtin = full == "DBMS_STANDARD.RAISE_APPLICATION_ERROR" ? "RAISE_APPLICATION_ERROR" : full;
      for (size_t i = 0; i < s.args.size(); ++i) {
        if (n.builtin == "DBMS_OUTPUT.GET_LINE") {
          n.outs.push_back(target(s.args[i]));
          n.args.push_back(std::nullopt);
        } else {
          n.args.push_back(expr(s.args[i], false));
        }
      }
      size_t want = n.builtin == "DBMS_OUTPUT.PUT_LINE" || n.builtin == "DBMS_OUTPUT.PUT" ? 1
                    : n.builtin == "DBMS_OUTPUT.GET_LINE" ? 2
                    : n.builtin == "RAISE_APPLICATION_ERROR" ? 2 : 0;
      bool ok = s.args.size() == want || (n.builtin == "DBMS_OUTPUT.ENABLE" && s.args.size() <= 1) ||
                (n.builtin == "RAISE_APPLICATION_ERROR" && s.args.size() == 3);
      if (!ok) error(s.tok, 306, "wrong number or types of arguments in call to '" + s.name.back() + "'");
      return;
    }
    std::vector<ParamInfo> params;
    std::string shown = s.name.back();
    if (s.name.size() == 1) {
      if (const Symbol* sym = scope->find(s.name[0])) {
        if (sym->k != Symbol::Sub) {
          error(s.tok, 221, "'" + s.name[0] + "' is not a procedure or is undefined");
          return;
        }
        n.sub = sym->sub;
        params = sym->sub->params;
        if (sym->sub->function) {
          error(s.tok, 221, "'" + s.name[0] + "' is not a procedure or is undefined");
          return;
        }
      }
    }
    if (!n.sub) {
      std::string owner = s.name.size() == 2 ? s.name[0] : user;
      if (s.name.size() > 2 || (s.name.size() == 2 && owner != user)) {
        error(s.tok, 201, "identifier '" + full + "' must be declared");
        return;
      }
      auto hd = readHeader(db, user, s.name.back());
      if (!hd) {
        error(s.tok, 201, "identifier '" + full + "' must be declared");
        return;
      }
      if (hd->function) {
        error(s.tok, 221, "'" + s.name.back() + "' is not a procedure or is undefined");
        return;
      }
      if (!hd->valid) {
        // compiled again now; a unit that still does not compile makes this call an error
        bool ok = false;
        if (rt) {
          try {
            rt->storedUnit(hd->objId);
            ok = true;
          } catch (const PlErr&) {
          }
        }
        if (!ok) {
          error(s.tok, 905, "object " + user + "." + hd->name + " is invalid");
          return;
        }
      }
      n.storedId = hd->objId;
      u.deps.insert(hd->objId);
      params = hd->params;
    }
    matchArgs(s, n, params, shown);
  }

  void matchArgs(Stmt& s, Node& n, const std::vector<ParamInfo>& params, const std::string& shown) {
    n.args.assign(params.size(), std::nullopt);
    n.outs.assign(params.size(), std::nullopt);
    std::vector<bool> given(params.size(), false);
    auto bad = [&] { error(s.tok, 306, "wrong number or types of arguments in call to '" + shown + "'"); };
    for (size_t i = 0; i < s.args.size(); ++i) {
      size_t pi = i;
      if (!s.argNames[i].empty()) {
        pi = params.size();
        for (size_t k = 0; k < params.size(); ++k)
          if (params[k].name == s.argNames[i]) pi = k;
      }
      if (pi >= params.size() || given[pi]) return bad();
      given[pi] = true;
      const ParamInfo& p = params[pi];
      if (p.mode != Param::Out) n.args[pi] = expr(s.args[i], p.vi.boolean, &p.vi);
      if (p.mode != Param::In) {
        auto t = target(s.args[i]);
        if (!t) {
          error(s.args[i].tb, 363, "expression '" + text(s.args[i]) + "' cannot be used as an assignment target");
          return;
        }
        n.outs[pi] = t;
      }
    }
    for (size_t k = 0; k < params.size(); ++k)
      if (!given[k] && !params[k].hasDefault) return bad();
  }

  SubInfo* currentFunction = nullptr;
  bool inHandler = false;

  // ---- a whole unit -----------------------------------------------------------------------
  // A bind name in a trigger: its :NEW / :OLD record (REFERENCING may rename them).
  std::string correlation(const std::string& bind) const {
    if (!u.trigger) return "Q$" + bind;
    if (bind == u.newName) return "Q$NEW";
    if (bind == u.oldName) return "Q$OLD";
    return "Q$B_" + bind;
  }

  void compile() {
    push();
    u.triggerGen = triggerGeneration(db);
    if (u.trigger) u.deps.insert(u.tableObj);
    if (u.trigger && u.eachRow) {
      auto rec = std::make_shared<RecordType>();
      for (const auto& c : columnsOf(db, u.tableObj)) {
        rec->names.push_back(c.name);
        VarInfo vi;
        vi.ti = c.type();
        vi.ti.nullable = true;
        rec->types.push_back(vi);
        u.columnTypes.push_back(vi.ti);
      }
      for (const char* n : {"Q$OLD", "Q$NEW"}) {
        Symbol sym;
        sym.k = Symbol::Record;
        sym.rec = rec;
        sym.slot = recordSlots(rec);
        scope->names[n] = sym;
        (n[2] == 'O' ? u.oldSlot : u.newSlot) = sym.slot;
      }
    }
    if (u.ast->anonymous) {
      u.body = std::make_shared<CBlock>();
      block(*u.ast->block, *u.body);
    } else {
      u.subs.push_back(std::make_unique<SubInfo>());
      SubInfo* sub = u.subs.back().get();
      sub->unit = &u;
      u.self = sub;
      // the unit may call itself
      Symbol sym;
      sym.k = Symbol::Sub;
      sym.sub = sub;
      scope->names[u.ast->sub->name] = sym;
      if (sub->function) currentFunction = sub;
      subprogram(*u.ast->sub, *sub);
      u.body = sub->body;
    }
    pop();
  }

  static std::optional<Header> readHeader(sqlite3* db, const std::string& user, const std::string& name);
};

// RAISE without a name inside handlers and RETURN inside functions are checked with the
// compiler's context; these small overrides keep that context right for nested subprograms.

std::optional<Header> Runtime::Impl::Compiler::readHeader(sqlite3* db, const std::string& user,
                                                          const std::string& name) {
  auto obj = findObject(db, user, name);
  if (!obj || (obj->type != "PROCEDURE" && obj->type != "FUNCTION")) return std::nullopt;
  std::string src;
  {
    detail::Stmt st(db, "SELECT text FROM q_source WHERE obj_id = ?1 ORDER BY line");
    st.bind(1, obj->id);
    while (st.step()) src += st.text(0);
  }
  Header h;
  h.objId = obj->id;
  h.name = obj->name;
  h.valid = obj->status == "VALID";
  CUnit cu;
  try {
    cu.ast = parseUnit(src, true);
  } catch (const CompileFailure&) {
    h.valid = false;
    h.function = obj->type == "FUNCTION";
    return h;
  }
  Compiler c(nullptr, db, user, cu);
  c.push();
  SubInfo sub;
  c.header(*cu.ast->sub, sub);
  h.function = sub.function;
  h.params = sub.params;
  h.ret = sub.ret;
  return h;
}

// ---------------------------------------------------------------------------------------------
// running

Runtime::Impl::Flow Runtime::Impl::run(Frame& fr, Node& n) {
  fr.line = n.line;
  switch (n.kind) {
    case Stmt::Null:
      return Flow::Normal;
    case Stmt::Assign:
      if (n.target.slot < 0) return Flow::Normal;
      assign(fr, n.target, eval(fr, n.value));
      return Flow::Normal;
    case Stmt::If:
      for (size_t i = 0; i < n.conds.size(); ++i)
        if (evalCond(fr, n.conds[i]) == 1) return runList(fr, n.bodies[i]);
      return runList(fr, n.elseBody);
    case Stmt::Case:
      for (size_t i = 0; i < n.conds.size(); ++i)
        if (evalCond(fr, n.conds[i]) == 1) return runList(fr, n.bodies[i]);
      if (!n.hasElse) throw plErr(6592);
      return runList(fr, n.elseBody);
    case Stmt::Loop:
      for (;;) {
        checkCancel();
        Flow f = runList(fr, n.body);
        if (loopControl(f, n.label)) return f == Flow::Exit && flowLabel.empty() ? Flow::Normal : f;
      }
    case Stmt::While:
      for (;;) {
        checkCancel();
        fr.line = n.line;
        if (evalCond(fr, n.value) != 1) return Flow::Normal;
        Flow f = runList(fr, n.body);
        if (loopControl(f, n.label)) return f == Flow::Exit && flowLabel.empty() ? Flow::Normal : f;
      }
    case Stmt::ForNum: {
      Value lo = eval(fr, n.lo), hi = eval(fr, n.hi);
      if (isNullValue(lo) || isNullValue(hi)) throw valueError("");
      VarInfo iv;
      iv.ti = numType();
      iv.integer = true;
      auto a = fastInt(convert(fr, lo, iv)), b = fastInt(convert(fr, hi, iv));
      if (!a || !b) throw valueError("");
      int64_t from = n.reverse ? *b : *a, to = n.reverse ? *a : *b, step = n.reverse ? -1 : 1;
      if (n.reverse ? from < to : from > to) return Flow::Normal;
      for (int64_t i = from;; i += step) {
        checkCancel();
        fr.slots[static_cast<size_t>(n.slot)] = Value::number(std::to_string(i));
        Flow f = runList(fr, n.body);
        if (loopControl(f, n.label)) return f == Flow::Exit && flowLabel.empty() ? Flow::Normal : f;
        if (i == to) break;
      }
      return Flow::Normal;
    }
    case Stmt::ForCursor: {
      if (n.cursor >= 0) {
        openCursor(fr, n.cursor, n.cursorArgs);
        try {
          for (;;) {
            checkCancel();
            if (!fetchInto(fr, n.cursor, {}, n.slot, n.fields, n.fieldTypes)) break;
            Flow f = runList(fr, n.body);
            if (loopControl(f, n.label)) {
              closeCursor(fr, n.cursor);
              return f == Flow::Exit && flowLabel.empty() ? Flow::Normal : f;
            }
          }
        } catch (...) {
          if (fr.cursors[static_cast<size_t>(n.cursor)].open) closeCursor(fr, n.cursor);
          throw;
        }
        closeCursor(fr, n.cursor);
        return Flow::Normal;
      }
      if (!n.sql) return Flow::Normal;
      Frag& f = *n.sql;
      sqlite3_stmt* st = acquire(f);
      try {
        bindAll(fr, f, st);
        while (step(st)) {
          checkCancel();
          for (int i = 0; i < n.fields; ++i)
            fr.slots[static_cast<size_t>(n.slot + i)] = column(st, i, f.types[static_cast<size_t>(i)]);
          Flow fl = runList(fr, n.body);
          if (loopControl(fl, n.label)) {
            release(f, st);
            return fl == Flow::Exit && flowLabel.empty() ? Flow::Normal : fl;
          }
        }
      } catch (...) {
        release(f, st);
        throw;
      }
      release(f, st);
      return Flow::Normal;
    }
    case Stmt::Exit:
    case Stmt::Continue:
      if (n.value.valid() && evalCond(fr, n.value) != 1) return Flow::Normal;
      flowLabel = n.label;
      return n.kind == Stmt::Exit ? Flow::Exit : Flow::Continue;
    case Stmt::Return:
      if (n.value.valid()) {
        Value v = eval(fr, n.value);
        fr.slots.push_back(v);  // the return value travels on top of the frame
      }
      return Flow::Return;
    case Stmt::Sql:
      runSql(fr, n);
      return Flow::Normal;
    case Stmt::Open:
      openCursor(fr, n.cursor, n.cursorArgs);
      return Flow::Normal;
    case Stmt::Fetch: {
      auto& c = fr.cursors[static_cast<size_t>(n.cursor)];
      if (!c.open) throw plErr(1001);
      fetchInto(fr, n.cursor, n.into, -1, 0, {});
      return Flow::Normal;
    }
    case Stmt::Close:
      if (!fr.cursors[static_cast<size_t>(n.cursor)].open) throw plErr(1001);
      closeCursor(fr, n.cursor);
      return Flow::Normal;
    case Stmt::Call:
      if (!n.builtin.empty()) builtinCall(fr, n);
      else call(fr, n);
      return Flow::Normal;
    case Stmt::Raise: {
      if (n.reraise) {
        if (!fr.handling) throw plErr(6510);
        PlErr e = *fr.handling;
        e.stack.clear();
        throw e;
      }
      PlErr e;
      e.excId = n.excId;
      e.code = n.excCode;
      if (e.code) e.message = oraMessage(e.code == 1403 ? 1403 : e.code);
      if (e.code && !predefinedCode(e.code) && e.excId) e.message = oraMessage(e.code);
      if (!e.code) e.message = oraMessage(6510);
      throw e;
    }
    case Stmt::Block:
      return runBlockNode(fr, *n.block);
    case Stmt::ExecImmediate:
      execImmediate(fr, n);
      return Flow::Normal;
    case Stmt::Commit:
      if (h.commit) h.commit();
      return Flow::Normal;
    case Stmt::Rollback:
      if (h.rollback) h.rollback();
      return Flow::Normal;
  }
  return Flow::Normal;
}

namespace {
bool predefinedCodeImpl(int code) {
  for (auto& [n, c] : predefinedExceptions())
    if (c == code) return true;
  return false;
}
}  // namespace

Runtime::Impl::Flow Runtime::Impl::runBlockNode(Frame& fr, CBlock& b) {
  try {
    for (auto& in : b.inits) {
      if (in.value) {
        fr.line = in.line;
        fr.slots[static_cast<size_t>(in.slot)] = convert(fr, eval(fr, *in.value), in.vi);
      } else {
        fr.slots[static_cast<size_t>(in.slot)] = Value::null();
      }
    }
    return runList(fr, b.body);
  } catch (PlErr& e) {
    if (e.code == 1013 && !e.excId) throw;  // a cancel is never handled
    for (auto& hd : b.handlers) {
      bool match = hd.others;
      for (int c : hd.codes) match |= c == e.code && e.code != 0;
      for (int64_t id : hd.excIds) match |= id == e.excId && e.excId != 0;
      if (!match) continue;
      const PlErr* saved = fr.handling;
      PlErr current = e;
      if (current.stack.empty() || true) {
        // the backtrace names where the error was raised in this frame
        std::vector<std::string> st = current.stack;
        st.push_back("at " + (fr.unit->name.empty() ? std::string() : fr.unit->where()) +
                     "line " + std::to_string(fr.line));
        current.stack = st;
      }
      fr.handling = &current;
      try {
        Flow f = runList(fr, hd.body);
        fr.handling = saved;
        return f;
      } catch (...) {
        fr.handling = saved;
        throw;
      }
    }
    throw;
  }
}

// The values of RETURNING for the row with the given ROWID.
std::vector<Value> Runtime::Impl::readRow(Frame& fr, Frag& r, const Value& rowid) {
  extraBinds = {rowid};
  std::vector<Value> out;
  sqlite3_stmt* rs = acquire(r);
  try {
    bindAll(fr, r, rs);
    if (step(rs))
      for (size_t i = 0; i < r.types.size(); ++i) out.push_back(column(rs, static_cast<int>(i), r.types[i]));
  } catch (...) {
    release(r, rs);
    throw;
  }
  release(r, rs);
  return out;
}

void Runtime::Impl::readReturning(Frame& fr, Node& n, const Value& rowid) {
  std::vector<Value> row = readRow(fr, *n.returning, rowid);
  for (size_t i = 0; i < n.into.size() && i < row.size(); ++i) assign(fr, n.into[i], row[i]);
}

// RETURNING INTO when the statement changed no row: the targets become NULL.
void Runtime::Impl::assignNulls(Frame& fr, Node& n) {
  for (auto& tg : n.into) assign(fr, tg, Value::null());
}

void Runtime::Impl::runSql(Frame& fr, Node& n) {
  if (!n.sql) return;
  Frag& f = *n.sql;
  if (f.kind == Frag::Other) {
    // SAVEPOINT and the like, without PL/SQL values
    h.other(f.sql);
    return;
  }
  sqlite3_stmt* st = acquire(f);
  try {
    bindAll(fr, f, st);
    if (f.kind == Frag::Query) {
      if (!step(st)) {
        sqlFound = 0;
        sqlRowcount = 0;
        throw plErr(1403);
      }
      std::vector<Value> row;
      for (size_t i = 0; i < f.types.size(); ++i) row.push_back(column(st, static_cast<int>(i), f.types[i]));
      if (step(st)) {
        sqlFound = 1;
        sqlRowcount = 2;
        throw plErr(1422);
      }
      sqlFound = 1;
      sqlRowcount = 1;
      for (size_t i = 0; i < n.into.size() && i < row.size(); ++i) assign(fr, n.into[i], row[i]);
    } else {
      // UPDATE / DELETE ... RETURNING INTO: the one row it changes (ORA-01422 for more), and for
      // DELETE its values before it goes
      Value returnRowid;
      std::vector<Value> deleted;
      if (n.returning && n.returnRows) {
        Frag& rr = *n.returnRows;
        sqlite3_stmt* rs = acquire(rr);
        try {
          bindAll(fr, rr, rs);
          if (step(rs)) {
            returnRowid = column(rs, 0, rr.types[0]);
            if (step(rs)) throw plErr(1422);
          }
        } catch (...) {
          release(rr, rs);
          throw;
        }
        release(rr, rs);
        if (f.kind == Frag::Delete && !returnRowid.isNull()) deleted = readRow(fr, *n.returning, returnRowid);
      }
      // the table's statement triggers around the statement
      if (f.dmlTable) beginDml(f.dmlTable, f.dmlEvents, f.dmlColumns);
      int64_t changed = 0, lastRowid = 0;
      try {
        while (step(st)) {
        }
        changed = sqlite3_changes64(h.db);
        lastRowid = sqlite3_last_insert_rowid(h.db);
      } catch (...) {
        if (f.dmlTable) endDml(false);
        throw;
      }
      if (f.dmlTable) endDml(true);
      sqlRowcount = changed;
      sqlFound = sqlRowcount > 0 ? 1 : 0;
      if (n.returning && f.kind == Frag::Insert && sqlRowcount == 1)
        readReturning(fr, n, Value::text(encodeRowid(f.rowidObj, lastRowid)));
      if (n.returning && f.kind == Frag::Update) {
        if (returnRowid.isNull()) assignNulls(fr, n);
        else readReturning(fr, n, returnRowid);
      }
      if (n.returning && f.kind == Frag::Delete) {
        if (returnRowid.isNull()) assignNulls(fr, n);
        else
          for (size_t i = 0; i < n.into.size() && i < deleted.size(); ++i) assign(fr, n.into[i], deleted[i]);
      }
    }
  } catch (...) {
    release(f, st);
    throw;
  }
  release(f, st);
}

void Runtime::Impl::openCursor(Frame& fr, int c, std::vector<std::optional<CExpr>>& args) {
  auto& cur = fr.cursors[static_cast<size_t>(c)];
  if (cur.open) throw plErr(6511);
  CursorInfo& ci = fr.unit->cursors[static_cast<size_t>(c)];
  for (size_t i = 0; i < ci.paramSlots.size(); ++i) {
    Value v;
    if (i < args.size() && args[i]) v = eval(fr, *args[i]);
    else if (ci.paramDefaults[i]) v = eval(fr, *ci.paramDefaults[i]);
    fr.slots[static_cast<size_t>(ci.paramSlots[i])] = convert(fr, v, ci.paramTypes[i]);
  }
  if (!ci.query) throw plErr(1001);
  cur.frag = ci.query.get();
  cur.st = acquire(*ci.query);
  try {
    bindAll(fr, *ci.query, cur.st);
  } catch (...) {
    release(*ci.query, cur.st);
    cur.st = nullptr;
    throw;
  }
  cur.open = true;
  cur.found = -1;
  cur.rowcount = 0;
}

bool Runtime::Impl::fetchInto(Frame& fr, int c, const std::vector<Target>& into, int recSlot,
                              int fields, const std::vector<VarInfo>& ft) {
  auto& cur = fr.cursors[static_cast<size_t>(c)];
  if (!cur.open) throw plErr(1001);
  if (cur.found == 0) return false;
  bool row;
  try {
    row = step(cur.st);
  } catch (...) {
    closeCursor(fr, c);
    throw;
  }
  if (!row) {
    cur.found = 0;
    return false;
  }
  cur.found = 1;
  ++cur.rowcount;
  Frag& f = *cur.frag;
  if (recSlot >= 0) {
    for (int i = 0; i < fields; ++i)
      fr.slots[static_cast<size_t>(recSlot + i)] =
          convert(fr, column(cur.st, i, f.types[static_cast<size_t>(i)]), ft[static_cast<size_t>(i)]);
  } else {
    for (size_t i = 0; i < into.size() && i < f.types.size(); ++i)
      assign(fr, into[i], column(cur.st, static_cast<int>(i), f.types[i]));
  }
  return true;
}

void Runtime::Impl::closeCursor(Frame& fr, int c) {
  auto& cur = fr.cursors[static_cast<size_t>(c)];
  if (cur.st && cur.frag) release(*cur.frag, cur.st);
  cur.st = nullptr;
  cur.open = false;
  cur.found = -1;
}

void Runtime::Impl::builtinCall(Frame& fr, Node& n) {
  const std::string& b = n.builtin;
  auto arg = [&](size_t i) { return n.args[i] ? eval(fr, *n.args[i]) : Value::null(); };
  auto asText = [&](const Value& v) {
    if (isNullValue(v)) return std::string();
    if (v.kind == Value::Kind::Date) return sqlFunction(fr, "TO_CHAR", v, txtType()).data;
    return v.data;
  };
  if (b == "DBMS_OUTPUT.PUT_LINE") {
    put(asText(arg(0)));
    newLine();
  } else if (b == "DBMS_OUTPUT.PUT") {
    put(asText(arg(0)));
  } else if (b == "DBMS_OUTPUT.NEW_LINE") {
    newLine();
  } else if (b == "DBMS_OUTPUT.ENABLE") {
    outputOn = true;
  } else if (b == "DBMS_OUTPUT.DISABLE") {
    outputOn = false;
    lines.clear();
    partial.clear();
  } else if (b == "DBMS_OUTPUT.GET_LINE") {
    Value line, status = Value::number("1");
    if (!lines.empty()) {
      line = Value::text(lines.front());
      lines.erase(lines.begin());
      status = Value::number("0");
    }
    if (n.outs[0]) assign(fr, *n.outs[0], line);
    if (n.outs.size() > 1 && n.outs[1]) assign(fr, *n.outs[1], status);
  } else if (b == "RAISE_APPLICATION_ERROR") {
    Value c = arg(0), m = arg(1);
    auto code = fastInt(isNullValue(c) ? Value::null() : convert(fr, c, [] {
      VarInfo v;
      v.ti = numType();
      v.integer = true;
      return v;
    }()));
    if (!code || *code > -20000 || *code < -20999) {
      PlErr e = plErr(21000, {"ORA-21000: error number argument to raise_application_error of " +
                              (code ? std::to_string(*code) : std::string("NULL")) +
                              " is out of range"});
      e.message = "ORA-21000: error number argument to raise_application_error of " +
                  (code ? std::to_string(*code) : std::string("NULL")) + " is out of range";
      throw e;
    }
    std::string text = asText(m);
    if (text.size() > 2048) text.resize(2048);
    PlErr e;
    e.code = static_cast<int>(-*code);
    e.message = "ORA-" + std::to_string(-*code) + ": " + text;
    throw e;
  }
}

std::shared_ptr<CUnit> Runtime::Impl::storedUnit(int64_t objId) {
  if (verified.count(objId))
    if (auto it = units.find(objId); it != units.end()) return it->second;
  auto obj = objectById(h.db, objId);
  if (!obj) throw plErr(6550, {"line 1, column 7:\nPLS-00201: identifier must be declared"});
  std::string lastDdl;
  {
    detail::Stmt st(h.db, "SELECT last_ddl FROM q_objects WHERE obj_id = ?1");
    st.bind(1, objId);
    if (st.step()) lastDdl = st.text(0);
  }
  auto it = units.find(objId);
  if (it != units.end() && it->second->lastDdl == lastDdl && obj->status == "VALID" &&
      it->second->triggerGen == triggerGeneration(h.db)) {
    verified.insert(objId);
    return it->second;
  }
  std::string src;
  {
    detail::Stmt st(h.db, "SELECT text FROM q_source WHERE obj_id = ?1 ORDER BY line");
    st.bind(1, objId);
    while (st.step()) src += st.text(0);
  }
  auto cu = std::make_shared<CUnit>();
  cu->owner = obj->owner;
  cu->name = obj->name;
  cu->objId = objId;
  cu->lastDdl = lastDdl;
  std::vector<CompileError> errs;
  try {
    cu->ast = parseUnit(src, true);
    Compiler c(this, h.db, h.user, *cu);
    c.compile();
    errs = c.errors;
  } catch (const CompileFailure& f) {
    errs = f.errors;
  }
  // a unit made invalid by a change it depends on compiles again on its next use
  if (obj->status != "VALID" || errs.size()) {
    storeCompileResult(h.db, objId, obj->type, errs, cu->deps);
  }
  if (!errs.empty()) {
    units.erase(objId);
    PlErr e;
    e.code = 6550;
    e.message = oraMessage(6550, {"line 1, column 7", ""});
    e.message = "ORA-06550: line 1, column 7:\nPLS-00905: object " + obj->owner + "." + obj->name + " is invalid";
    e.extra.push_back("ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored");
    e.compile = true;
    throw e;
  }
  units[objId] = cu;
  verified.insert(objId);
  return cu;
}

Value Runtime::Impl::invoke(SubInfo& sub, std::vector<std::optional<Value>>& args,
                            std::vector<Value>* outs) {
  if (depth >= kMaxCallDepth) throw plErr(36, {std::to_string(kMaxCallDepth)});
  CUnit& u = *sub.unit;
  Frame* fr = nullptr;
  std::unique_ptr<Frame> own;
  std::vector<Value> saved;
  std::vector<Frame::Cur> savedCursors;
  bool stored = &sub == u.self;
  if (stored) {
    own = std::make_unique<Frame>();
    own->unit = &u;
    own->slots.resize(u.slotTypes.size());
    own->cursors.resize(u.cursors.size());
    fr = own.get();
  } else {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if ((*it)->unit == &u) {
        fr = *it;
        break;
      }
    if (!fr) throw plErr(6501);
    saved.assign(fr->slots.begin() + sub.slotBegin, fr->slots.begin() + sub.slotEnd);
  }
  ++depth;
  stack.push_back(fr);
  int savedLine = fr->line;
  const PlErr* savedHandling = fr->handling;
  fr->handling = nullptr;
  auto restore = [&] {
    --depth;
    stack.pop_back();
    fr->line = savedLine;
    fr->handling = savedHandling;
    if (!stored) std::copy(saved.begin(), saved.end(), fr->slots.begin() + sub.slotBegin);
  };
  Value ret;
  try {
    size_t base = fr->slots.size();
    for (size_t i = 0; i < sub.params.size(); ++i) {
      auto& p = sub.params[i];
      Value v;
      if (i < args.size() && args[i]) v = *args[i];
      else if (p.deflt && p.mode != Param::Out) v = eval(*fr, *p.deflt);
      if (p.mode == Param::Out && !(i < args.size() && args[i])) v = Value::null();
      fr->slots[static_cast<size_t>(p.slot)] = p.mode == Param::Out ? Value::null() : convert(*fr, v, p.vi);
    }
    Flow f = runBlockNode(*fr, *sub.body);
    if (sub.function) {
      if (f != Flow::Return || fr->slots.size() <= base) {
        fr->line = sub.body->endLine;
        throw plErr(6503);
      }
      ret = convert(*fr, fr->slots.back(), sub.ret);
    }
    fr->slots.resize(std::max(base, static_cast<size_t>(u.slotTypes.size())));
    if (outs) {
      outs->clear();
      for (auto& p : sub.params) outs->push_back(fr->slots[static_cast<size_t>(p.slot)]);
    }
    for (auto& c : fr->cursors)
      if (stored && c.open && c.st && c.frag) release(*c.frag, c.st);
  } catch (PlErr& e) {
    e.stack.push_back("at " + u.where() + "line " + std::to_string(fr->line));
    if (stored)
      for (auto& c : fr->cursors)
        if (c.open && c.st && c.frag) release(*c.frag, c.st);
    restore();
    throw;
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return ret;
}

Value Runtime::Impl::call(Frame& fr, Node& n) {
  SubInfo* sub = n.sub;
  std::shared_ptr<CUnit> keep;
  if (n.storedId) {
    keep = storedUnit(n.storedId);
    sub = keep->self;
  }
  if (!sub) return Value::null();
  std::vector<std::optional<Value>> args(sub->params.size());
  for (size_t i = 0; i < n.args.size() && i < args.size(); ++i)
    if (n.args[i]) args[i] = eval(fr, *n.args[i]);
  // an OUT parameter starts NULL; IN OUT takes the variable's value
  std::vector<Value> outs;
  Value r = invoke(*sub, args, &outs);
  for (size_t i = 0; i < n.outs.size() && i < outs.size(); ++i)
    if (n.outs[i]) assign(fr, *n.outs[i], outs[i]);
  return r;
}

void Runtime::Impl::execImmediate(Frame& fr, Node& n) {
  Value sv = eval(fr, n.value);
  std::string sql = isNullValue(sv) ? std::string() : sv.data;
  // a trailing ';' belongs to a block only
  while (!sql.empty() && (sql.back() == ' ' || sql.back() == '\n' || sql.back() == '\t')) sql.pop_back();
  std::vector<Value> vals;
  for (auto& a : n.usingArgs) vals.push_back(eval(fr, a));
  auto toks = tokenize(sql, false);
  if (toks.empty() || toks[0].kind == Tok::End) throw plErr(900);
  if (isAnonymousBlock(toks)) {
    Runtime::Impl& self = *this;
    auto cu = std::make_shared<CUnit>();
    try {
      cu->ast = parseUnit(sql, false);
    } catch (const CompileFailure& f) {
      PlErr e;
      e.code = 6550;
      e.message = "ORA-06550: line " + std::to_string(f.errors[0].line) + ", column " +
                  std::to_string(f.errors[0].position) + ":\n" + f.errors[0].text;
      throw e;
    }
    Compiler c(&self, h.db, h.user, *cu);
    c.compile();
    if (!c.errors.empty()) {
      PlErr e;
      e.code = 6550;
      e.message = "ORA-06550: line " + std::to_string(c.errors[0].line) + ", column " +
                  std::to_string(c.errors[0].position) + ":\n" + c.errors[0].text;
      throw e;
    }
    Frame f2;
    f2.unit = cu.get();
    f2.slots.resize(cu->slotTypes.size());
    f2.cursors.resize(cu->cursors.size());
    stack.push_back(&f2);
    try {
      runBlockNode(f2, *cu->body);
    } catch (PlErr& e) {
      e.stack.push_back("at line " + std::to_string(f2.line));
      stack.pop_back();
      throw;
    } catch (...) {
      stack.pop_back();
      throw;
    }
    stack.pop_back();
    return;
  }
  if (sql.size() && sql.back() == ';') throw plErr(911);
  toks = tokenize(sql);
  Parser p(sql, toks);
  bool query = p.isKw("SELECT") || p.isKw("WITH");
  bool dml = p.isKw("INSERT") || p.isKw("UPDATE") || p.isKw("DELETE");
  if (!query && !dml) {
    if (!vals.empty()) throw plErr(1006);
    h.other(sql);
    return;
  }
  auto& f = dynamic["X" + sql];
  // a statement translated before a trigger of its table came or went is translated again
  if (f && dml && f->triggerGen != triggerGeneration(h.db)) f.reset();
  if (!f) {
    auto nf = std::make_shared<Frag>();
    Translator tr(h.db, h.user);
    Translated tx;
    nf->triggerGen = triggerGeneration(h.db);
    nf->kind = translateSql(p, tr, tx);  // a query or DML, as checked above
    nf->sql = tx.sql;
    nf->rowidObj = tx.rowidObj;
    nf->dmlTable = tx.dmlTable;
    nf->dmlEvents = tx.dmlEvents;
    nf->dmlColumns = tx.dmlColumns;
    for (const auto& c : tx.cols) nf->types.push_back(c.type);
    for (size_t i = 0; i < vals.size(); ++i) nf->binds.push_back({BindSrc::Extra, static_cast<int>(i)});
    if (p.maxBind() > static_cast<int>(vals.size())) throw plErr(1008);
    f = nf;
  }
  FragP keep = f;
  extraBinds = vals;
  sqlite3_stmt* st = acquire(*keep);
  try {
    int np = sqlite3_bind_parameter_count(st);
    if (np > static_cast<int>(vals.size())) throw plErr(1008);
    for (int i = 1; i <= np; ++i) detail::bindValue(h.db, st, i, vals[static_cast<size_t>(i - 1)]);
    if (keep->kind == Frag::Query) {
      if (n.into.empty()) {
        while (step(st)) {
        }
      } else {
        if (!step(st)) throw plErr(1403);
        std::vector<Value> row;
        for (size_t i = 0; i < keep->types.size(); ++i)
          row.push_back(column(st, static_cast<int>(i), keep->types[i]));
        if (step(st)) throw plErr(1422);
        for (size_t i = 0; i < n.into.size() && i < row.size(); ++i) assign(fr, n.into[i], row[i]);
      }
    } else {
      while (step(st)) {
      }
      sqlRowcount = sqlite3_changes64(h.db);
      sqlFound = sqlRowcount > 0 ? 1 : 0;
    }
  } catch (...) {
    release(*keep, st);
    throw;
  }
  release(*keep, st);
}

// ---------------------------------------------------------------------------------------------
// entry points

namespace {

// Oracle's text of an error leaving the outermost call.
OraError finalError(const PlErr& e) {
  std::string msg = e.message;
  for (const auto& x : e.extra) msg += "\n" + x;
  if (!e.compile)
    for (const auto& l : e.stack) msg += "\nORA-06512: " + l;
  return OraError(e.code ? e.code : 6510, msg);
}

OraError compileError(const std::vector<CompileError>& errs) {
  std::string msg;
  for (size_t i = 0; i < errs.size(); ++i) {
    if (i) msg += "\n";
    msg += "ORA-06550: line " + std::to_string(errs[i].line) + ", column " +
           std::to_string(errs[i].position) + ":\n" + errs[i].text;
  }
  bool statementIgnored = !errs.empty() && errs.back().text.rfind("PL/SQL:", 0) != 0;
  if (statementIgnored && errs.back().messageNumber != 103)
    msg += "\nORA-06550: line " + std::to_string(errs[0].line) + ", column " +
           std::to_string(errs[0].position) + ":\nPL/SQL: Statement ignored";
  return OraError(6550, msg);
}

void plsqlErrm(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  int64_t code = sqlite3_value_int64(argv[0]);
  std::string m;
  if (code == 0) m = "ORA-0000: normal, successful completion";
  else if (code == 100) m = oraMessage(1403);
  else if (code > 0) m = "User-Defined Exception";
  else m = oraMessage(static_cast<int>(-code), {""});
  sqlite3_result_text(ctx, m.data(), static_cast<int>(m.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool isAnonymousBlock(const std::vector<Token>& toks) {
  if (toks.empty()) return false;
  return toks[0].is("DECLARE") || toks[0].is("BEGIN") ||
         (toks[0].isOp("<") && toks.size() > 1 && toks[1].isOp("<"));
}

namespace {
void plcall(sqlite3_context* ctx, int argc, sqlite3_value** argv);
}
void pltrig(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void plbefore(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void plnew(sqlite3_context* ctx, int argc, sqlite3_value** argv);

Runtime::Runtime(Host host) : d_(std::make_unique<Impl>(std::move(host))) {
  // a statement run again to name the foreign key it violates writes no DBMS_OUTPUT lines
  keepAcrossRerun(d_->h.db, [impl = d_.get()] {
    const size_t lines = impl->lines.size();
    std::string partial = impl->partial;
    return std::function<void()>([impl, lines, partial] {
      if (impl->lines.size() > lines) impl->lines.resize(lines);
      impl->partial = partial;
    });
  });
  sqlite3_create_function_v2(d_->h.db, "q_plcall", -1, SQLITE_UTF8, d_.get(), plcall, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(d_->h.db, "q_pltrig", -1, SQLITE_UTF8, d_.get(), pltrig, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(d_->h.db, "q_plbefore", -1, SQLITE_UTF8, d_.get(), plbefore, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(d_->h.db, "q_plnew", 3, SQLITE_UTF8, d_.get(), plnew, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(d_->h.db, "q_plsqlerrm", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             plsqlErrm, nullptr, nullptr, nullptr);
}

Runtime::~Runtime() { forgetAcrossRerun(d_->h.db); }

void Runtime::newStatement() {
  d_->verified.clear();
  d_->tableTriggers.clear();
  if (d_->dmls.empty()) d_->newRows.clear();
}

void Runtime::forgetUnits() {
  d_->verified.clear();
  d_->units.clear();
  d_->dynamic.clear();
  d_->tableTriggers.clear();
}

void Runtime::beginDml(int64_t table, const std::string& events, const std::string& columns) {
  if (!table) return;
  try {
    d_->beginDml(table, events, columns);
  } catch (const PlErr& e) {
    throw finalError(e);
  }
}

void Runtime::endDml(bool ok) {
  try {
    d_->endDml(ok);
  } catch (const PlErr& e) {
    throw finalError(e);
  }
}

std::vector<std::string> Runtime::takeOutput() {
  std::vector<std::string> out;
  out.swap(d_->lines);
  return out;
}

void Runtime::enableOutput(bool on) {
  d_->outputOn = on;
  if (!on) {
    d_->lines.clear();
    d_->partial.clear();
  }
}

void Runtime::runBlock(const std::string& source) {
  auto cu = std::make_shared<CUnit>();
  try {
    cu->ast = parseUnit(source, false);
  } catch (const CompileFailure& f) {
    throw compileError(f.errors);
  }
  Impl::Compiler c(d_.get(), d_->h.db, d_->h.user, *cu);
  c.compile();
  if (!c.errors.empty()) throw compileError(c.errors);
  Frame fr;
  fr.unit = cu.get();
  fr.slots.resize(cu->slotTypes.size());
  fr.cursors.resize(cu->cursors.size());
  d_->stack.push_back(&fr);
  d_->sqlFound = -1;
  d_->sqlRowcount = 0;
  try {
    d_->runBlockNode(fr, *cu->body);
  } catch (PlErr& e) {
    for (auto& cur : fr.cursors)
      if (cur.open && cur.st && cur.frag) d_->release(*cur.frag, cur.st);
    d_->stack.pop_back();
    if (e.code == 1013 && !e.excId) throw oraError(1013);
    e.stack.push_back("at line " + std::to_string(fr.line));
    throw finalError(e);
  } catch (...) {
    for (auto& cur : fr.cursors)
      if (cur.open && cur.st && cur.frag) d_->release(*cur.frag, cur.st);
    d_->stack.pop_back();
    throw;
  }
  for (auto& cur : fr.cursors)
    if (cur.open && cur.st && cur.frag) d_->release(*cur.frag, cur.st);
  d_->stack.pop_back();
}

void Runtime::runCall(const std::string& source) {
  // CALL name(args): run as the block BEGIN name(args); END;
  auto toks = tokenize(source, false);
  size_t b = toks.size() > 1 ? toks[1].begin : source.size();
  std::string rest = source.substr(b);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\n' || rest.back() == ';')) rest.pop_back();
  try {
    runBlock("BEGIN " + rest + "; END;");
  } catch (const OraError& e) {
    std::string m = e.what();
    size_t cut = m.find("\nORA-06512: at line 1");
    if (cut != std::string::npos) m = m.substr(0, cut);
    throw OraError(e.code(), m);
  }
}

namespace {

// A PL/SQL value as the result of a function SQL calls.
void resultValue(sqlite3_context* ctx, const Value& r) {
  switch (r.kind) {
    case Value::Kind::Null:
      sqlite3_result_null(ctx);
      break;
    case Value::Kind::Number: {
      auto d = parseDecimal(r.data);
      if (d) {
        if (auto i = toInt64(*d)) {
          sqlite3_result_int64(ctx, *i);
          break;
        }
        if (d->digits.size() <= 15) {
          sqlite3_result_double(ctx, toDouble(*d));
          break;
        }
      }
      sqlite3_result_text(ctx, r.data.data(), static_cast<int>(r.data.size()), SQLITE_TRANSIENT);
      break;
    }
    case Value::Kind::Binary:
      sqlite3_result_blob(ctx, r.data.data(), static_cast<int>(r.data.size()), SQLITE_TRANSIENT);
      break;
    default:
      if (r.data.empty()) sqlite3_result_null(ctx);
      else sqlite3_result_text(ctx, r.data.data(), static_cast<int>(r.data.size()), SQLITE_TRANSIENT);
  }
}

void plcall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* rt = static_cast<Runtime::Impl*>(sqlite3_user_data(ctx));
  if (argc < 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    raiseInStatement(ctx, oraError(6576));
    return;
  }
  std::string key(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
  try {
    SubInfo* sub = nullptr;
    std::shared_ptr<CUnit> keep;
    if (key.size() > 1 && key[0] == 'L') {
      auto it = rt->locals.find(std::atoll(key.c_str() + 1));
      if (it == rt->locals.end()) throw plErr(6576);
      sub = it->second;
    } else if (key.size() > 1 && key[0] == 'S') {
      int64_t id = std::atoll(key.c_str() + 1);
      auto obj = objectById(rt->h.db, id);
      if (!obj || obj->owner != rt->h.user || obj->type != "FUNCTION") throw plErr(6576);
      keep = rt->storedUnit(id);
      sub = keep->self;
    } else {
      throw plErr(6576);
    }
    std::vector<std::optional<Value>> args(sub->params.size());
    for (int i = 1; i < argc && static_cast<size_t>(i - 1) < args.size(); ++i) {
      sqlite3_value* v = argv[i];
      Value x;
      switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
          break;
        case SQLITE_INTEGER:
          x = Value::number(std::to_string(sqlite3_value_int64(v)));
          break;
        case SQLITE_FLOAT:
          x = Value::number(numberText(sqlite3_value_double(v)));
          break;
        case SQLITE_BLOB:
          x = Value::binary(std::string(static_cast<const char*>(sqlite3_value_blob(v)),
                                        static_cast<size_t>(sqlite3_value_bytes(v))));
          break;
        default: {
          std::string s(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                        static_cast<size_t>(sqlite3_value_bytes(v)));
          const VarInfo& pv = sub->params[static_cast<size_t>(i - 1)].vi;
          if (pv.ti.ft == FieldType::Number) {
            if (auto n = numberText(std::string_view(s))) x = Value::number(*n);
            else x = Value::text(s);
          } else if (pv.ti.ft == FieldType::Date && isoDate(s)) {
            x = Value::date(s.size() == 10 ? s + " 00:00:00" : s);
          } else {
            x = Value::text(s);
          }
        }
      }
      args[static_cast<size_t>(i - 1)] = x;
    }
    for (size_t i = 0; i < sub->params.size(); ++i)
      if (sub->params[i].mode != Param::In) throw plErr(6572, {sub->name});
    Value r = rt->invoke(*sub, args, nullptr);
    resultValue(ctx, r);
  } catch (PlErr& e) {
    rt->pending = e;
    raiseInStatement(ctx, finalError(e));
  } catch (const OraError& e) {
    rt->pending = fromOra(e);
    raiseInStatement(ctx, e);
  }
}

}  // namespace

bool Runtime::Impl::predefinedCode(int code) { return predefinedCodeImpl(code); }

// ---------------------------------------------------------------------------------------------
// triggers

namespace {

// WHEN (new.x > 0): NEW and OLD (or their REFERENCING names) name the trigger's records there
std::string whenSql(const std::string& when, const TriggerDef& def) {
  auto toks = tokenize(when, false);
  std::string out;
  size_t pos = 0;
  for (size_t i = 0; i + 1 < toks.size(); ++i) {
    if (toks[i].isName() && (toks[i].text == def.newName || toks[i].text == def.oldName) && toks[i + 1].isOp(".")) {
      out += when.substr(pos, toks[i].begin - pos) + (toks[i].text == def.newName ? "Q$NEW" : "Q$OLD");
      pos = toks[i].end;
    }
  }
  return out + when.substr(pos);
}

void compileTrigger(Runtime::Impl* rt, sqlite3* db, const std::string& user, CUnit& cu,
                    const TriggerDef& def, std::vector<CompileError>& errs) {
  cu.trigger = true;
  cu.before = def.before;
  cu.eachRow = def.eachRow;
  cu.events = def.events;
  cu.columns = def.columns.empty() ? std::string() : "," + def.columns + ",";
  cu.newName = def.newName;
  cu.oldName = def.oldName;
  cu.tableObj = def.tableObj;
  cu.triggerGen = triggerGeneration(db);
  cu.owner = user;
  cu.name = def.name;
  try {
    cu.ast = parseUnit(def.body, false);
  } catch (const CompileFailure& f) {
    errs = f.errors;
    return;
  }
  Runtime::Impl::Compiler c(rt, db, user, cu);
  c.compile();
  if (!def.when.empty()) {
    // the records are in the unit's outermost scope, gone after compile(): declare again
    c.push();
    for (const char* n : {"Q$OLD", "Q$NEW"}) {
      auto rec = std::make_shared<RecordType>();
      for (size_t i = 0; i < cu.columnTypes.size(); ++i) {
        VarInfo vi;
        vi.ti = cu.columnTypes[i];
        rec->types.push_back(vi);
      }
      auto cols = columnsOf(db, def.tableObj);
      for (const auto& col : cols) rec->names.push_back(col.name);
      Symbol sym;
      sym.k = Symbol::Record;
      sym.rec = rec;
      sym.slot = n[2] == 'O' ? cu.oldSlot : cu.newSlot;
      c.scope->names[n] = sym;
    }
    cu.when = c.exprText(whenSql(def.when, def), 0, true);
    c.pop();
  }
  errs = c.errors;
}

}  // namespace

std::vector<CompileError> compileTriggerBody(sqlite3* db, const std::string& user,
                                             const TriggerDef& def, std::set<int64_t>* deps) {
  CUnit cu;
  std::vector<CompileError> errs;
  compileTrigger(nullptr, db, user, cu, def, errs);
  if (deps) *deps = cu.deps;
  return errs;
}

std::shared_ptr<CUnit> Runtime::Impl::triggerUnit(int64_t objId) {
  if (verified.count(objId))
    if (auto it = units.find(objId); it != units.end()) return it->second;
  std::string lastDdl;
  TriggerDef def;
  if (!readTrigger(h.db, objId, &def, &lastDdl)) throw plErr(4098, {def.name});
  auto it = units.find(objId);
  if (it != units.end() && it->second->lastDdl == lastDdl && it->second->triggerGen == triggerGeneration(h.db)) {
    verified.insert(objId);
    return it->second;
  }
  auto cu = std::make_shared<CUnit>();
  cu->objId = objId;
  cu->lastDdl = lastDdl;
  std::vector<CompileError> errs;
  compileTrigger(this, h.db, h.user, *cu, def, errs);
  if (!errs.empty()) {
    PlErr e;
    e.code = 4098;
    e.message = oraMessage(4098, {h.user + "." + def.name});
    e.compile = true;
    throw e;
  }
  units[objId] = cu;
  verified.insert(objId);
  return cu;
}

namespace {

// A column's value as SQLite hands it to a trigger.
Value columnValue(sqlite3_value* v, const TypeInfo& t) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return Value::number(std::to_string(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return Value::number(numberText(sqlite3_value_double(v)));
    case SQLITE_BLOB:
      return Value::binary(std::string(static_cast<const char*>(sqlite3_value_blob(v)),
                                       static_cast<size_t>(sqlite3_value_bytes(v))));
    case SQLITE_TEXT: {
      std::string str(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                      static_cast<size_t>(sqlite3_value_bytes(v)));
      if (t.ft == FieldType::Number) {
        auto num = numberText(std::string_view(str));
        return num ? Value::number(*num) : Value::text(str);
      }
      if (t.ft == FieldType::Date) return Value::date(str.size() == 10 ? str + " 00:00:00" : str);
      return Value::text(str);
    }
    default:
      return Value();
  }
}

// Whether an UPDATE OF trigger's columns (",A,B,") meet the columns the UPDATE sets.
bool columnsMeet(const std::string& of, const std::string& set) {
  size_t pos = 1;
  while (pos < of.size()) {
    size_t comma = of.find(',', pos);
    if (comma == std::string::npos) break;
    if (set.find(of.substr(pos - 1, comma - pos + 2)) != std::string::npos) return true;
    pos = comma + 1;
  }
  return false;
}

bool hasEvent(const std::string& events, char ev) {
  return events.find(ev == 'I' ? "INSERT" : ev == 'U' ? "UPDATE" : "DELETE") != std::string::npos;
}

}  // namespace

const Runtime::Impl::TableTriggers& Runtime::Impl::triggersOf(int64_t table) {
  auto it = tableTriggers.find(table);
  if (it != tableTriggers.end()) return it->second;
  TableTriggers& t = tableTriggers[table];
  detail::Stmt st(h.db,
                  "SELECT obj_id, before, each_row, events FROM q_user_triggers WHERE table_obj = ?1 "
                  "AND enabled = 1 ORDER BY obj_id");
  st.bind(1, table);
  while (st.step()) t.triggers.push_back(TableTrigger{st.i64(0), st.i64(1) != 0, st.i64(2) != 0, st.text(3)});
  if (!t.triggers.empty())
    for (const auto& c : columnsOf(h.db, table)) t.types.push_back(c.type());
  return t;
}

// Runs a trigger's body in its frame (records and event filled in): the error of a trigger
// names its line and the trigger (ORA-04088).
void Runtime::Impl::fireTrigger(CUnit& cu, Frame& fr) {
  if (depth >= kMaxCallDepth) throw plErr(36, {std::to_string(kMaxCallDepth)});
  auto releaseCursors = [&] {
    for (auto& c : fr.cursors)
      if (c.open && c.st && c.frag) release(*c.frag, c.st);
  };
  ++depth;
  stack.push_back(&fr);
  try {
    bool run = true;
    if (cu.when) run = evalCond(fr, *cu.when) == 1;
    if (run) runBlockNode(fr, *cu.body);
  } catch (PlErr& e) {
    --depth;
    stack.pop_back();
    releaseCursors();
    if (!e.compile) {
      e.stack.push_back("at " + cu.where() + "line " + std::to_string(fr.line));
      for (const auto& l : e.stack) e.message += "\nORA-06512: " + l;
      e.stack.clear();
    }
    e.message += "\n" + oraMessage(4088, {cu.owner + "." + cu.name});
    throw;
  } catch (...) {
    --depth;
    stack.pop_back();
    throw;
  }
  --depth;
  stack.pop_back();
  releaseCursors();
}

// The statement triggers of a DML statement's table, BEFORE or AFTER it, for each of its events.
void Runtime::Impl::statementTriggers(const Dml& d, bool before) {
  const TableTriggers& tt = triggersOf(d.table);
  if (tt.triggers.empty()) return;
  std::vector<TableTrigger> list = tt.triggers;  // a trigger's DDL may read the table's again
  for (char ev : d.events) {
    for (const auto& t : list) {
      if (t.eachRow || t.before != before || !hasEvent(t.events, ev)) continue;
      std::shared_ptr<CUnit> cu = triggerUnit(t.id);
      if (ev == 'U' && !cu->columns.empty() && !columnsMeet(cu->columns, d.columns)) continue;
      Frame fr;
      fr.unit = cu.get();
      fr.slots.resize(cu->slotTypes.size());
      fr.cursors.resize(cu->cursors.size());
      fr.event = ev;
      fr.updated = d.columns;
      fireTrigger(*cu, fr);
    }
  }
}

void Runtime::Impl::beginDml(int64_t table, const std::string& events, const std::string& columns) {
  dmls.push_back(Dml{table, events, columns});
  try {
    statementTriggers(dmls.back(), true);
  } catch (...) {
    dmls.pop_back();
    throw;
  }
}

void Runtime::Impl::endDml(bool ok) {
  if (dmls.empty()) return;
  Dml d = dmls.back();
  dmls.pop_back();
  if (ok) statementTriggers(d, false);
}

// q_pltrig(trigger, event, old values..., new values...): a row trigger's body for one row, from
// the SQLite trigger that runs it (AFTER row triggers, BEFORE DELETE).
void pltrig(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* rt = static_cast<Runtime::Impl*>(sqlite3_user_data(ctx));
  int64_t id = sqlite3_value_int64(argv[0]);
  const char* ev = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  try {
    std::shared_ptr<CUnit> cu = rt->triggerUnit(id);
    size_t n = cu->columnTypes.size();
    if (static_cast<size_t>(argc) != 2 + 2 * n) throw plErr(4098, {cu->owner + "." + cu->name});
    Frame fr;
    fr.unit = cu.get();
    fr.event = ev ? ev[0] : 'I';
    // the columns the running UPDATE sets: UPDATE OF and UPDATING('column') look at them
    for (auto it = rt->dmls.rbegin(); it != rt->dmls.rend(); ++it)
      if (it->table == cu->tableObj) {
        fr.updated = it->columns;
        break;
      }
    if (fr.event == 'U' && !cu->columns.empty() && !fr.updated.empty() && !columnsMeet(cu->columns, fr.updated)) {
      sqlite3_result_null(ctx);
      return;
    }
    fr.slots.resize(cu->slotTypes.size());
    fr.cursors.resize(cu->cursors.size());
    for (size_t i = 0; i < 2 * n; ++i)
      fr.slots[static_cast<size_t>((i < n ? cu->oldSlot : cu->newSlot) + static_cast<int>(i % n))] =
          columnValue(argv[2 + i], cu->columnTypes[i % n]);
    rt->fireTrigger(*cu, fr);
    sqlite3_result_null(ctx);
  } catch (PlErr& e) {
    rt->pending = e;
    raiseInStatement(ctx, finalError(e));
  } catch (const OraError& e) {
    rt->pending = fromOra(e);
    raiseInStatement(ctx, e);
  }
}

// q_plbefore(table, event, columns set, [old values...,] new values...): the table's BEFORE row
// triggers for one row of an INSERT ('I', new values) or UPDATE ('U', old and new values), in
// the order they were made, each seeing the :NEW the one before left. Returns the number under
// which the row they leave is kept for q_plnew.
void plbefore(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* rt = static_cast<Runtime::Impl*>(sqlite3_user_data(ctx));
  int64_t table = sqlite3_value_int64(argv[0]);
  const char* evText = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  char ev = evText ? evText[0] : 'I';
  const char* colsText = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
  std::string cols = colsText ? colsText : "";
  try {
    const auto& tt = rt->triggersOf(table);
    size_t n = tt.types.size();
    size_t withOld = ev == 'U' ? n : 0;
    std::vector<Value> row;
    bool written = false;
    if (n == 0 || static_cast<size_t>(argc) != 3 + withOld + n) {
      // no trigger left (dropped since the statement was translated): the row as it is
      for (int i = 3 + static_cast<int>(withOld); i < argc; ++i)
        row.push_back(columnValue(argv[i], TypeInfo{}));
      if (n != 0) {
        auto o = objectById(rt->h.db, tt.triggers[0].id);
        throw oraError(4098, o ? o->owner + "." + o->name : std::string());
      }
    } else {
      std::vector<Value> old(withOld);
      for (size_t i = 0; i < withOld; ++i) old[i] = columnValue(argv[3 + i], tt.types[i]);
      for (size_t i = 0; i < n; ++i) row.push_back(columnValue(argv[3 + withOld + i], tt.types[i]));
      std::vector<Runtime::Impl::TableTrigger> list = tt.triggers;
      for (const auto& t : list) {
        if (!t.before || !t.eachRow || !hasEvent(t.events, ev)) continue;
        std::shared_ptr<CUnit> cu = rt->triggerUnit(t.id);
        if (ev == 'U' && !cu->columns.empty() && !columnsMeet(cu->columns, cols)) continue;
        if (cu->columnTypes.size() != n) throw plErr(4098, {cu->owner + "." + cu->name});
        Frame fr;
        fr.unit = cu.get();
        fr.event = ev;
        fr.updated = cols;
        fr.slots.resize(cu->slotTypes.size());
        fr.cursors.resize(cu->cursors.size());
        for (size_t i = 0; i < n; ++i) {
          if (ev == 'U') fr.slots[static_cast<size_t>(cu->oldSlot) + i] = old[i];
          fr.slots[static_cast<size_t>(cu->newSlot) + i] = row[i];
        }
        rt->fireTrigger(*cu, fr);
        if (!cu->writesNew) continue;
        written = true;
        for (size_t i = 0; i < n; ++i) row[i] = fr.slots[static_cast<size_t>(cu->newSlot) + i];
      }
    }
    int64_t key = ++rt->newRowSeq;
    Runtime::Impl::NewRow kept;
    if (written || n == 0) {
      kept.values = std::move(row);
    } else {
      for (size_t i = 0; i < n; ++i) kept.raw.push_back(sqlite3_value_dup(argv[3 + withOld + i]));
    }
    rt->newRows[key] = std::move(kept);
    sqlite3_result_int64(ctx, key);
  } catch (PlErr& e) {
    rt->pending = e;
    raiseInStatement(ctx, finalError(e));
  } catch (const OraError& e) {
    rt->pending = fromOra(e);
    raiseInStatement(ctx, e);
  }
}

// q_plnew(row, column, last): a column of the row the BEFORE row triggers left; the row is
// forgotten after its last column is read.
void plnew(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* rt = static_cast<Runtime::Impl*>(sqlite3_user_data(ctx));
  auto it = rt->newRows.find(sqlite3_value_int64(argv[0]));
  size_t col = static_cast<size_t>(sqlite3_value_int64(argv[1]));
  if (it == rt->newRows.end() || col >= std::max(it->second.values.size(), it->second.raw.size())) {
    raiseInStatement(ctx, oraError(600, "q_plnew"));
    return;
  }
  if (!it->second.raw.empty()) sqlite3_result_value(ctx, it->second.raw[col]);
  else resultValue(ctx, it->second.values[col]);
  if (sqlite3_value_int64(argv[2])) rt->newRows.erase(it);
}

// ---------------------------------------------------------------------------------------------
// stored units

std::vector<CompileError> compileStoredUnit(sqlite3* db, const std::string& user,
                                            const std::string& source, std::set<int64_t>* deps) {
  CUnit cu;
  try {
    cu.ast = parseUnit(source, true);
  } catch (const CompileFailure& f) {
    return f.errors;
  }
  Runtime::Impl::Compiler c(nullptr, db, user, cu);
  c.compile();
  if (deps) *deps = cu.deps;
  return c.errors;
}

void storeCompileResult(sqlite3* db, int64_t objId, const std::string& type,
                        const std::vector<CompileError>& errors, const std::set<int64_t>& deps) {
  detail::Stmt st(db, "UPDATE q_objects SET status = ?1 WHERE obj_id = ?2");
  st.bind(1, errors.empty() ? "VALID" : "INVALID").bind(2, objId).run();
  exec(db, "DELETE FROM q_errors WHERE obj_id = " + std::to_string(objId));
  int seq = 0;
  for (const auto& e : errors) {
    detail::Stmt ins(db,
             "INSERT INTO q_errors (obj_id, type, sequence, line, position, text, attribute, "
             "message_number) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    ins.bind(1, objId).bind(2, type).bind(3, ++seq).bind(4, e.line).bind(5, e.position);
    ins.bind(6, e.text).bind(7, e.warning ? "WARNING" : "ERROR").bind(8, e.messageNumber).run();
  }
  exec(db, "DELETE FROM q_dependencies WHERE obj_id = " + std::to_string(objId));
  for (int64_t d : deps) {
    if (d == objId) continue;
    // DUAL and the dictionary are no dependencies of the user's own
    detail::Stmt dep(db,
                     "INSERT OR IGNORE INTO q_dependencies (obj_id, ref_obj_id) SELECT ?1, obj_id "
                     "FROM q_objects WHERE obj_id = ?2 AND owner <> 'SYS'");
    dep.bind(1, objId).bind(2, d).run();
  }
}

}  // namespace engine::detail::plsql

namespace engine::detail {

std::optional<std::string> storedFunctionSql(sqlite3* db, const std::string& user,
                                             const std::string& name,
                                             const std::vector<std::string>& args, TypeInfo* ti) {
  auto h = plsql::Runtime::Impl::Compiler::readHeader(db, user, name);
  if (!h || !h->function) return std::nullopt;
  if (args.size() > h->params.size()) throw oraError(6553, {"PLS-306: wrong number or types of arguments in call to '" + name + "'"});
  std::string sql = "q_plcall('S" + std::to_string(h->objId) + "'";
  for (const auto& a : args) sql += ", " + a;
  sql += ")";
  if (ti) *ti = h->ret.ti;
  return sql;
}

}  // namespace engine::detail
