// Resolves Oracle queries and DML against the catalog and writes the SQLite statements that run
// them: table references become internal names, columns internal column names, and Oracle's
// semantics that SQLite lacks (|| with NULL, decimal division, NULLS LAST, sequences, ROWID,
// the empty string as NULL) become calls of the engine's functions.
#pragma once

#include <sqlite3.h>

#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ast.h"
#include "catalog.h"

namespace engine::detail {

struct ColDef {
  std::string name;  // Oracle name
  std::string sql;   // SQLite column name within its source
  TypeInfo type;
  std::string baseTable, baseColumn;
  bool hiddenUnqualified = false;  // a USING column of the right-hand side
  bool whole = false;  // a dictionary column of SQLite integers: sorted without q_ord
  const DictColumn* dict = nullptr;  // the dictionary view column it is read from, as it is
};

struct Source {
  std::string alias;     // the name the query uses for it
  std::string sqlAlias;  // the SQLite alias ("s1", or "NEW" inside a trigger)
  std::vector<ColDef> cols;
  int64_t objId = 0;     // base table: its object id (for ROWID)
  bool baseTable = false;
};

struct Scope {
  std::vector<Source> sources;
  Scope* outer = nullptr;
  bool allowSequence = false;
  // ORDER BY of a single query block: the output names, tried first for unqualified names
  const std::vector<ColDef>* outputs = nullptr;
};

struct Translated {
  std::string sql;
  std::vector<ColDef> cols;
  int64_t rowidObj = 0;  // when set, the last result column is the hidden SQLite rowid
  bool sideEffects = false;
  bool readsUserObjects = false;  // false: only the dictionary and DUAL
  int maxBind = 0;
  // DML: the table written and its events ('I', 'U', 'D'), the columns an UPDATE sets
  // (comma-separated), for the table's statement triggers
  int64_t dmlTable = 0;
  std::string dmlEvents, dmlColumns;
  // For each result column read as it is from a constant column of a dictionary view (and no
  // outer join that could give it a NULL instead): that column, whose value every row holds.
  std::vector<const DictColumn*> constants;
  // The constant columns left out of SQLite's result altogether (its columns are the others, in
  // order); only a query that reads no user object, with constants apart, leaves any out.
  std::vector<bool> omitted;
};

// A hierarchical query (START WITH / CONNECT BY) reads a recursive query over its FROM rows
// (q_base): q_h holds each row reached with its LEVEL (q_lvl), the keys of its ancestors (q_anc,
// for loops), and the SYS_CONNECT_BY_PATH (q_p<n>) and CONNECT_BY_ROOT (q_r<n>) values the query
// asks for; its rows come out depth first and are numbered in that order (q_seq).
struct Hier {
  std::string alias;              // the hierarchy's alias in the query block
  std::vector<Source> sources;    // the FROM items, their columns named b1, b2, ... in q_base
  std::string level;              // LEVEL where an expression is being translated
  Scope* prior = nullptr;         // where PRIOR x reads x (the CONNECT BY condition only)
  bool final = false;             // translating the query block that reads the hierarchy
  bool noCycle = false;
  bool oneRow = false;            // FROM DUAL alone: ROWNUM in CONNECT BY counts as LEVEL does
  std::vector<std::pair<const Expr*, const Expr*>> paths;  // SYS_CONNECT_BY_PATH(x, separator)
  std::vector<const Expr*> roots;                           // CONNECT_BY_ROOT x
  bool leaf = false, cycle = false;  // CONNECT_BY_ISLEAF / CONNECT_BY_ISCYCLE used
  std::string base, startWith, cond, keyRoot, keyChild;
  Scope* outer = nullptr;
};

// A MERGE runs as several SQLite statements over temporary tables of the session's connection:
// the source rows (q_msrc), the pairs of matching target and source rows (q_mmatch), the pairs
// the update takes (q_mupd).
struct MergePlan {
  struct Step {
    std::string sql;
    bool counts = false;  // its changed rows are rows merged
  };
  std::vector<Step> steps;
  int maxBind = 0;
  int64_t dmlTable = 0;  // as Translated's
  std::string dmlEvents, dmlColumns;
};
// Names a statement inside PL/SQL does not find among its tables and columns: the PL/SQL
// variables, parameters, cursor attributes and subprograms in scope. Each answer is SQLite text
// (a placeholder bound when the statement runs, or a call).
class NameResolver {
 public:
  virtual ~NameResolver() = default;
  virtual std::optional<std::string> name(const std::vector<Name>& parts, TypeInfo* ti) = 0;
  virtual std::optional<std::string> function(const std::string& name,
                                              const std::vector<std::string>& args,
                                              TypeInfo* ti) = 0;
};

// A call of the signed-on user's stored function `name` with the translated arguments, as
// the PL/SQL runtime dispatches it (q_plcall); nullopt when the user has no such function.
std::optional<std::string> storedFunctionSql(sqlite3* db, const std::string& user,
                                             const std::string& name,
                                             const std::vector<std::string>& args, TypeInfo* ti);

class Translator {
 public:
  Translator(sqlite3* db, std::string user) : db_(db), user_(std::move(user)) {}
  // The session's NLS_DATE_FORMAT (ALTER SESSION): TO_CHAR of a date and TO_DATE without a
  // format of their own, and text compared with a date, use it. Empty: the engine's default.
  void setDateFormat(std::string fmt) { dateFormat_ = std::move(fmt); }

  // The caller fills in the constant columns of dictionary views itself (Translated::constants):
  // a query of the dictionary alone then leaves them out of SQLite's rows (NULL in their place).
  void setConstantsApart(bool on) { constantsApart_ = on; }

  Translated query(Select& s);
  Translated insert(InsertStmt& s);
  Translated update(UpdateStmt& s);
  Translated del(DeleteStmt& s);
  MergePlan merge(MergeStmt& s);

  // A query block and its output columns (views, CREATE VIEW, subqueries).
  std::string selectSql(Select& s, Scope* outer, std::vector<ColDef>& out, bool top,
                        int64_t* rowidObj = nullptr);
  // An expression in a given scope (CHECK conditions and DEFAULT values use this).
  std::string defaultSql(const ColumnMeta& c);
  std::string analyticSql(const Expr& e, Scope& sc, TypeInfo* ti);
  void convertForComparison(std::string& l, TypeInfo& lt, std::string& r, TypeInfo& rt);
  std::string expr(const Expr& e, Scope& sc, TypeInfo* ti = nullptr);

  // The objects a translated query read (tables and views), for view dependencies.
  const std::set<int64_t>& dependencies() const { return deps_; }
  bool sideEffects() const { return sideEffects_; }
  bool readsUserObjects() const { return userObjects_; }

  // Looks a table or view up as the session user sees it; ORA-00942 when there is none.
  struct Target {
    ObjectMeta obj;
    std::vector<ColumnMeta> cols;
  };
  Target dmlTarget(const std::vector<Name>& name);

  // A view that INSERT, UPDATE and DELETE reach through: one table, no DISTINCT, grouping,
  // aggregates, analytic functions, ROWNUM, set operators or hierarchy (else ORA-01732, and for
  // a join ORA-01779 / ORA-01752). Each view column is a column of the table or virtual.
  struct ViewTarget {
    ObjectMeta view;
    std::shared_ptr<Select> query;
    std::string text;
    std::vector<std::string> names;  // the view's column names
    Target base;
    std::vector<const ColumnMeta*> columns;  // per view column: the table's column, or null
  };
  // The view a DML statement names, if it names one.
  std::optional<ViewTarget> dmlView(const std::vector<Name>& name, bool forDelete);

  // The q_store(...) call that converts a value for a column on its way into the table.
  static std::string storeCall(const std::string& value, const ColumnMeta& c,
                               const std::string& owner, const std::string& table);

  const std::string& user() const { return user_; }
  sqlite3* db() const { return db_; }
  void setResolver(NameResolver* r) { resolver_ = r; }

 private:
  std::string sessionDate(const std::string& v, const TypeInfo& vt, const ColumnMeta& c) const;
  Source tableSource(const TableRef& r);
  // The rows of a view for DML on it: its query with the table's rowid ("q_rowid") as a source
  // "q_v" named `alias`.
  std::string viewRows(ViewTarget& vt, const std::string& alias, Source& src);
  Translated updateView(UpdateStmt& s, ViewTarget& vt);
  Translated deleteView(DeleteStmt& s, ViewTarget& vt);
  Translated insertView(InsertStmt& s, ViewTarget& vt);
  // An INSERT whose rows go through the table's BEFORE row triggers first: `values` holds the
  // stored value of every column of the table ("NULL" for one the statement gives none), `from`
  // the FROM clause the rows come from (empty for one row of VALUES).
  std::string insertThroughTriggers(const ObjectMeta& obj, const std::vector<ColumnMeta>& cols,
                                    const std::vector<std::string>& values, const std::string& from);
  // The SET clause of an UPDATE whose rows go through the table's BEFORE row triggers: `alias`
  // names the table's row, `values` the stored new value of each column the statement sets
  // (empty for the others), `setNames` those columns' names (",A,B,").
  std::string setThroughTriggers(const ObjectMeta& obj, const std::vector<ColumnMeta>& cols,
                                 const std::string& alias, const std::vector<std::string>& values,
                                 const std::string& setNames);
  std::string coreSql(SelectCore& c, Scope* outer, std::vector<ColDef>& out, bool top,
                      std::vector<OrderItem>* order, int64_t* rowidObj,
                      std::vector<std::string>* keys = nullptr);
  std::string coreBody(SelectCore& c, Scope* outer, std::vector<ColDef>& out, bool top,
                       std::vector<OrderItem>* order, int64_t* rowidObj,
                       std::vector<std::string>* keys, std::unique_ptr<Hier>& hier);
  void startHierarchy(SelectCore& c, Scope& sc, Scope* outer, std::string& from, ExprP& where,
                      std::unique_ptr<Hier>& hier);
  std::string hierarchySql(Hier& h);
  Scope hierScope(const Hier& h, const std::string& alias);
  std::string limitedSql(Select& s, Scope* outer, std::vector<ColDef>& out, bool top,
                         int64_t* rowidObj);
  // " ORDER BY ..." of a query; with `keys`, also each key as a query around this one sees it
  // (order expressions that are no output column then go into `hidden`)
  std::string orderSql(std::vector<OrderItem>& order, Scope* sc, const std::vector<ColDef>& out,
                       std::vector<std::string>* keys = nullptr,
                       std::vector<std::string>* hidden = nullptr);
  std::string refSql(const Expr& e, Scope& sc, TypeInfo* ti, std::string* heading = nullptr);
  std::string funcSql(const Expr& e, Scope& sc, TypeInfo* ti);
  std::string sequenceSql(const ObjectMeta& seq, const std::string& which, Scope& sc,
                          TypeInfo* ti);
  const ColDef* findColumn(Scope& sc, const std::vector<Name>& parts, Source** src, int* depth);
  void checkGrouping(const SelectCore& c, Scope& sc);
  std::string rangeSql(const std::string& l, const Expr& le, const std::string& op,
                       const std::string& r, const Expr& re);
  std::string newAlias() { return "s" + std::to_string(++aliasCounter_); }

  std::optional<std::string> userFunctionSql(const Expr& e, Scope& sc, TypeInfo* ti);

  sqlite3* db_;
  std::string dateFormat_;
  std::string user_;
  NameResolver* resolver_ = nullptr;
  int aliasCounter_ = 0;
  int viewDepth_ = 0;
  bool aggSeen_ = false;
  int aggDepth_ = 0;  // aggregates being translated around the current expression
  bool sideEffects_ = false;
  bool callsPlsql_ = false;
  bool userObjects_ = false;
  std::set<int64_t> deps_;
  std::set<int64_t> nextvalSeen_;
  std::vector<std::map<std::string, const Select::Named*>> named_;  // WITH queries in scope
  std::vector<std::string>* orderKeys_ = nullptr;  // see limitedSql
  Hier* hier_ = nullptr;  // the hierarchical query block being translated
  // The dictionary views the statement reads, by SQLite alias: a query's text asks each for
  // the columns the statement reads only (dictionaryColumnsRead).
  // Each dictionary view the query reads: its alias, and its whole text as the query holds it.
  struct DictSource {
    std::string alias;
    const DictView* view;
    std::string whole;  // "(SELECT ...) AS alias"
  };
  std::vector<DictSource> dictViews_;
  std::vector<std::string> topItems_;  // the SQL of the outermost query block's columns
  bool constantsApart_ = false;
  std::string dictionaryColumnsRead(std::string sql) const;
  static std::string withoutConstantOrder(std::string sql, const std::vector<const DictColumn*>& constants);
};

}  // namespace engine::detail
