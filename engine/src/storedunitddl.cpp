// Stored units and views: CREATE [OR REPLACE] PROCEDURE / FUNCTION (kept with their source and
// compiled by the PL/SQL compiler, errors in USER_ERRORS), CREATE [OR REPLACE] [FORCE] VIEW (compiled from its query), their
// DROP and ALTER ... COMPILE.
#include <algorithm>
#include <set>

#include "ddlapply.h"
#include "errors.h"
#include "lexer.h"
#include "plsql/plsql.h"
#include "sqlite_util.h"

namespace engine::detail {

void createStoredUnit(const StoredUnitDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  const std::string& type = d.type;
  requireOwnSchema(d.name, ctx.user);
  const std::string& src = d.source;
  auto existing = findObject(db, ctx.user, d.name.name.v);
  int64_t id;
  if (existing) {
    if (!d.orReplace || existing->type != type) throw oraError(955);
    id = existing->id;
    exec(db, "DELETE FROM q_source WHERE obj_id = " + std::to_string(id));
    touchObject(db, id);
  } else {
    id = newObject(db, ctx.user, d.name.name.v, type, false, false);
  }
  // what used the unit before must be checked again
  if (existing) invalidateDependents(db, id);
  int line = 0;
  size_t pos = 0;
  while (pos < src.size()) {
    size_t nl = src.find('\n', pos);
    size_t end = nl == std::string::npos ? src.size() : nl + 1;
    Stmt ins(db, "INSERT INTO q_source (obj_id, line, text) VALUES (?1, ?2, ?3)");
    ins.bind(1, id).bind(2, ++line).bind(3, src.substr(pos, end - pos)).run();
    pos = end;
  }
  // compiled once the source is stored (a unit may call itself)
  std::set<int64_t> deps;
  auto errors = plsql::compileStoredUnit(db, ctx.user, src, &deps);
  plsql::storeCompileResult(db, id, type, errors, deps);
  if (!errors.empty()) {
    ctx.result.warningCode = 24344;
    ctx.result.warning = oraMessage(24344);
  }
}

void createView(const ViewDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  requireOwnSchema(d.name, ctx.user);
  const std::string& sql = d.statement;
  Select* sel = d.query.get();
  const std::vector<std::string>& colNames = d.colNames;
  bool force = d.force;
  size_t textBegin = d.textBegin, textEnd = d.textEnd;
  std::string readOnly = d.readOnly ? "Y" : "N";
  std::optional<OraError> compileError;
  std::string text = sql.substr(textBegin, textEnd - textBegin);
  std::vector<ColDef> out;
  std::set<int64_t> deps;
  Translator tr(db, ctx.user);
  try {
    tr.selectSql(*sel, nullptr, out, false);
    deps = tr.dependencies();
    if (tr.sideEffects()) throw oraError(2287);
    if (!colNames.empty()) {
      if (colNames.size() != out.size()) throw oraError(1730);
      for (size_t i = 0; i < out.size(); ++i) out[i].name = colNames[i];
    } else {
      std::set<std::string> seen;
      for (auto& core : sel->cores) {
        for (auto& it : core.items)
          if (!it.star && !it.alias && it.e->k != Expr::Ref) throw oraError(998);
        break;
      }
      for (auto& c : out)
        if (!seen.insert(c.name).second) throw oraError(957);
    }
    // SELECT * is kept as the explicit list of the columns it stood for
    struct Edit {
      size_t b, e;
      std::string list;
    };
    std::vector<Edit> edits;
    for (auto& core : sel->cores)
      for (auto& it : core.items)
        if (it.star && !it.expanded.empty()) {
          std::string q;
          if (!it.qual.empty()) q = sql.substr(it.b, sql.find('*', it.b) - it.b);
          std::string list;
          for (size_t i = 0; i < it.expanded.size(); ++i)
            list += std::string(i ? "," : "") + q + dq(it.expanded[i]);
          edits.push_back(Edit{it.b, it.e_, list});
        }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.b > b.b; });
    for (auto& ed : edits)
      if (ed.b >= textBegin && ed.e <= textEnd) text.replace(ed.b - textBegin, ed.e - ed.b, ed.list);
  } catch (const OraError& e) {
    if (!force || e.code() == 1730 || e.code() == 957 || e.code() == 998) throw;
    compileError = e;
  }
  auto existing = findObject(db, ctx.user, d.name.name.v);
  int64_t id;
  if (existing) {
    if (!d.orReplace || existing->type != "VIEW") throw oraError(955);
    id = existing->id;
    touchObject(db, id);
    exec(db, "DELETE FROM q_views WHERE obj_id = " + std::to_string(id) +
                 "; DELETE FROM q_dependencies WHERE obj_id = " + std::to_string(id));
  } else {
    id = newObject(db, ctx.user, d.name.name.v, "VIEW", false, false);
  }
  if (deps.count(id)) {
    compileError = oraError(1731);
    if (!force) throw *compileError;
  }
  Stmt v(db, "INSERT INTO q_views (obj_id, text, col_list, read_only) VALUES (?1, ?2, ?3, ?4)");
  v.bind(1, id).bind(2, text).bind(3, d.colListText).bind(4, readOnly).run();
  Stmt st(db, "UPDATE q_objects SET status = ?1 WHERE obj_id = ?2");
  st.bind(1, compileError ? "INVALID" : "VALID").bind(2, id).run();
  if (compileError) {
    exec(db, "DELETE FROM q_columns WHERE obj_id = " + std::to_string(id));
    ctx.result.warningCode = 24344;
    ctx.result.warning = oraMessage(24344);
    return;
  }
  storeViewColumns(db, id, out);
  for (int64_t ref : deps) {
    Stmt dep(db, "INSERT OR IGNORE INTO q_dependencies (obj_id, ref_obj_id) VALUES (?1, ?2)");
    dep.bind(1, id).bind(2, ref).run();
  }
}

void dropStoredUnitOrView(const DropDesc& d, DdlContext& ctx) {
  ObjectMeta o = requireOwn(ctx.db, d.name, ctx.user, d.type == "VIEW" ? 942 : 4043, {d.type});
  if (d.type == "VIEW") invalidateDependents(ctx.db, o.id);
  dropObjectRows(ctx.db, o.id);
}

// ALTER VIEW / PROCEDURE / FUNCTION ... COMPILE: checks the stored unit again and sets its
// status; a unit that still does not compile gets ORA-24344 as a warning.
void recompile(const CompileDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  ObjectMeta o = requireOwn(db, d.name, ctx.user, d.type == "VIEW" ? 942 : 4043, {d.type});
  bool valid = false;
  if (o.type == "VIEW") {
    std::string text;
    std::optional<std::string> colList;
    {
      Stmt st(db, "SELECT text, col_list FROM q_views WHERE obj_id = ?1");
      st.bind(1, o.id);
      if (st.step()) {
        text = st.text(0);
        colList = st.optText(1);
      }
    }
    try {
      Parser vp(text, tokenize(text));
      auto sel = vp.select();
      vp.expectEnd();
      Translator tr(db, ctx.user);
      std::vector<ColDef> out;
      tr.selectSql(*sel, nullptr, out, false);
      if (colList) {
        std::vector<std::string> names;
        for (const auto& t : tokenize(*colList))
          if (t.isName()) names.push_back(t.text);
        if (names.size() != out.size()) throw oraError(1730);
        for (size_t i = 0; i < out.size(); ++i) out[i].name = names[i];
      }
      storeViewColumns(db, o.id, out);
      exec(db, "DELETE FROM q_dependencies WHERE obj_id = " + std::to_string(o.id));
      for (int64_t d : tr.dependencies()) {
        if (d == o.id) continue;
        Stmt dep(db, "INSERT OR IGNORE INTO q_dependencies (obj_id, ref_obj_id) VALUES (?1, ?2)");
        dep.bind(1, o.id).bind(2, d).run();
      }
      valid = true;
    } catch (const OraError&) {
      valid = false;
    }
  } else {
    std::string src;
    {
      Stmt st(db, "SELECT text FROM q_source WHERE obj_id = ?1 ORDER BY line");
      st.bind(1, o.id);
      while (st.step()) src += st.text(0);
    }
    std::set<int64_t> deps;
    auto errors = plsql::compileStoredUnit(db, ctx.user, src, &deps);
    plsql::storeCompileResult(db, o.id, o.type, errors, deps);
    valid = errors.empty();
  }
  if (o.type == "VIEW") {
    Stmt st(db, "UPDATE q_objects SET status = ?1 WHERE obj_id = ?2");
    st.bind(1, valid ? "VALID" : "INVALID").bind(2, o.id).run();
  }
  touchObject(db, o.id);
  if (!valid) {
    ctx.result.warningCode = 24344;
    ctx.result.warning = oraMessage(24344);
  }
}

}  // namespace engine::detail
