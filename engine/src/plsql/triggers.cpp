// The user's triggers: CREATE [OR REPLACE] TRIGGER, ALTER TRIGGER ... ENABLE | DISABLE |
// COMPILE, DROP TRIGGER. A row trigger runs as a SQLite trigger on the table that calls
// q_pltrig with the row's old and new values; those SQLite triggers are listed in q_triggers
// with the engine's constraint triggers and rebuilt with them whenever the table changes.
#include <sqlite3.h>

#include "catalog.h"
#include "ddlapply.h"
#include "errors.h"
#include "plsql/plsql.h"
#include "sqlite_util.h"

namespace engine::detail::plsql {

bool readTrigger(sqlite3* db, int64_t objId, TriggerDef* def, std::string* lastDdl) {
  detail::Stmt st(db,
                  "SELECT o.name, g.table_obj, g.before, g.each_row, g.events, g.columns, "
                  "g.when_text, g.body, g.referencing, g.enabled, o.last_ddl FROM q_user_triggers g "
                  "JOIN q_objects o ON o.obj_id = g.obj_id WHERE g.obj_id = ?1");
  st.bind(1, objId);
  if (!st.step()) return false;
  def->name = st.text(0);
  def->tableObj = st.i64(1);
  def->before = st.i64(2) != 0;
  def->eachRow = st.i64(3) != 0;
  def->events = st.text(4);
  def->columns = st.optText(5).value_or("");
  def->when = st.optText(6).value_or("");
  def->body = st.text(7);
  def->referencing = st.optText(8).value_or("");
  def->enabled = st.i64(9) != 0;
  if (lastDdl) *lastDdl = st.text(10);
  // "REFERENCING NEW AS n OLD AS o"
  auto toks = tokenize(def->referencing, false);
  for (size_t i = 0; i + 2 < toks.size(); ++i)
    if ((toks[i].is("NEW") || toks[i].is("OLD")) && toks[i + 1].is("AS") && toks[i + 2].isName())
      (toks[i].is("NEW") ? def->newName : def->oldName) = toks[i + 2].text;
  return true;
}

int64_t triggerGeneration(sqlite3* db) {
  detail::Stmt st(db, "SELECT value FROM q_meta WHERE key = 'trigger_gen'");
  return st.step() ? st.i64(0) : 0;
}

DmlTriggers dmlTriggers(sqlite3* db, int64_t tableObj, char event) {
  DmlTriggers out;
  detail::Stmt st(db,
                  "SELECT events, body, referencing FROM q_user_triggers WHERE table_obj = ?1 AND enabled = 1 "
                  "AND before = 1 AND each_row = 1");
  st.bind(1, tableObj);
  const char* ev = event == 'I' ? "INSERT" : event == 'U' ? "UPDATE" : "DELETE";
  while (st.step()) {
    if (st.text(0).find(ev) == std::string::npos) continue;
    out.beforeRow = true;
    TriggerDef def;
    def.referencing = st.optText(2).value_or("");
    auto ref = tokenize(def.referencing, false);
    for (size_t i = 0; i + 2 < ref.size(); ++i)
      if (ref[i].is("NEW") && ref[i + 1].is("AS") && ref[i + 2].isName()) def.newName = ref[i + 2].text;
    // :NEW.column anywhere in the body
    std::string body = st.text(1);
    auto toks = tokenize(body, false);
    for (size_t i = 0; i + 2 < toks.size(); ++i)
      if (toks[i].kind == Tok::Bind && toks[i].text == def.newName && toks[i + 1].isOp(".") && toks[i + 2].isName())
        out.newColumns.insert(toks[i + 2].text);
  }
  return out;
}

void upgradeBeforeTriggers(sqlite3* db) {
  {
    detail::Stmt done(db, "SELECT 1 FROM q_meta WHERE key = 'before_rows'");
    if (done.step()) return;
  }
  std::vector<std::pair<int64_t, std::string>> tables;
  {
    detail::Stmt st(db,
                    "SELECT DISTINCT g.table_obj, o.owner FROM q_user_triggers g JOIN q_objects o ON o.obj_id = "
                    "g.table_obj WHERE g.before = 1 ORDER BY g.table_obj");
    while (st.step()) tables.emplace_back(st.i64(0), st.text(1));
  }
  SchemaRewriteBatch rewrite(db);
  for (const auto& [id, owner] : tables) rebuildTriggers(db, owner, id);
  rewrite.finish();
  exec(db, "INSERT INTO q_meta (key, value) VALUES ('before_rows', 'in statement')");
}

namespace {
void bumpGeneration(sqlite3* db) {
  exec(db, "INSERT OR IGNORE INTO q_meta (key, value) VALUES ('trigger_gen', 0); "
           "UPDATE q_meta SET value = value + 1 WHERE key = 'trigger_gen'");
}
}  // namespace

bool isTriggerStatement(const std::vector<Token>& t) {
  size_t i = 0;
  auto at = [&](size_t k) -> const Token& { return k < t.size() ? t[k] : t.back(); };
  if (at(i).is("CREATE")) {
    ++i;
    if (at(i).is("OR") && at(i + 1).is("REPLACE")) i += 2;
    if (at(i).is("EDITIONABLE") || at(i).is("NONEDITIONABLE")) ++i;
    return at(i).is("TRIGGER");
  }
  return (at(0).is("ALTER") || at(0).is("DROP")) && at(1).is("TRIGGER");
}

namespace {

struct Reader {
  const std::string& sql;
  const std::vector<Token>& t;
  size_t i = 0;
  const Token& peek(size_t k = 0) const { return i + k < t.size() ? t[i + k] : t.back(); }
  bool is(const char* w) const { return peek().is(w); }
  bool accept(const char* w) {
    if (!is(w)) return false;
    ++i;
    return true;
  }
  bool acceptOp(const char* o) {
    if (!peek().isOp(o)) return false;
    ++i;
    return true;
  }
  void expect(const char* w, int code) {
    if (!accept(w)) throw oraError(code);
  }
  std::string name(int code) {
    if (!peek().isName()) throw oraError(code);
    return t[i++].text;
  }
};

void writeSource(sqlite3* db, int64_t id, const std::string& src) {
  exec(db, "DELETE FROM q_source WHERE obj_id = " + std::to_string(id));
  int line = 0;
  size_t pos = 0;
  while (pos < src.size()) {
    size_t nl = src.find('\n', pos);
    size_t end = nl == std::string::npos ? src.size() : nl + 1;
    detail::Stmt ins(db, "INSERT INTO q_source (obj_id, line, text) VALUES (?1, ?2, ?3)");
    ins.bind(1, id).bind(2, ++line).bind(3, src.substr(pos, end - pos)).run();
    pos = end;
  }
}

// Compiles the trigger, writes its status and errors; true when it compiles.
bool compileAndStore(sqlite3* db, const std::string& user, int64_t id, const TriggerDef& def) {
  std::set<int64_t> deps;
  auto errors = compileTriggerBody(db, user, def, &deps);
  storeCompileResult(db, id, "TRIGGER", errors, deps);
  return errors.empty();
}

void createTrigger(Reader& r, sqlite3* db, const std::string& user, bool orReplace,
                   ExecResult& result) {
  size_t srcBegin = r.peek().begin;  // the word TRIGGER
  r.expect("TRIGGER", 901);
  std::string name = r.name(4070);
  if (r.acceptOp(".")) {
    if (name != user) throw oraError(1031);
    name = r.name(4070);
  }
  TriggerDef def;
  def.name = name;
  if (r.accept("BEFORE")) def.before = true;
  else if (r.accept("AFTER")) def.before = false;
  else if (r.is("INSTEAD")) throw oraError(600, "INSTEAD OF triggers are not supported");
  else throw oraError(969);
  std::set<std::string> seen;
  do {
    std::string ev;
    if (r.accept("INSERT")) ev = "INSERT";
    else if (r.accept("DELETE")) ev = "DELETE";
    else if (r.accept("UPDATE")) {
      ev = "UPDATE";
      if (r.accept("OF")) {
        do {
          std::string c = r.name(904);
          def.columns += (def.columns.empty() ? "" : ",") + c;
        } while (r.acceptOp(","));
      }
    } else {
      throw oraError(969);
    }
    if (!seen.insert(ev).second) throw oraError(969);
    def.events += (def.events.empty() ? "" : " OR ") + ev;
  } while (r.accept("OR"));
  r.expect("ON", 969);
  std::string owner = user, table = r.name(903);
  if (r.acceptOp(".")) {
    owner = table;
    table = r.name(903);
  }
  if (owner != user) throw oraError(1031);
  auto tab = findObject(db, user, table);
  if (!tab || tab->type != "TABLE") throw oraError(942);
  def.tableObj = tab->id;
  bool referencing = false;
  if (r.accept("REFERENCING")) {
    referencing = true;
    bool any = false;
    while (r.is("OLD") || r.is("NEW") || r.is("PARENT")) {
      std::string which = r.t[r.i++].text;
      r.accept("AS");
      std::string alias = r.name(4074);
      if (which == "NEW") def.newName = alias;
      else if (which == "OLD") def.oldName = alias;
      any = true;
    }
    if (!any) throw oraError(4074);
    if (def.newName == def.oldName) throw oraError(4078);
    def.referencing = "REFERENCING NEW AS " + def.newName + " OLD AS " + def.oldName;
  }
  def.eachRow = false;
  if (r.accept("FOR")) {
    r.expect("EACH", 905);
    r.expect("ROW", 905);
    def.eachRow = true;
  }
  if (!def.eachRow && referencing) throw oraError(4082);
  if (r.accept("DISABLE")) def.enabled = false;
  else r.accept("ENABLE");
  if (r.accept("WHEN")) {
    if (!def.eachRow) throw oraError(4077);
    if (!r.peek().isOp("(")) throw oraError(906);
    size_t b = r.peek().end;
    int depth = 0;
    size_t e = b;
    while (r.peek().kind != Tok::End) {
      if (r.peek().isOp("(")) ++depth;
      if (r.peek().isOp(")") && --depth == 0) {
        e = r.peek().begin;
        ++r.i;
        break;
      }
      ++r.i;
    }
    def.when = r.sql.substr(b, e - b);
  }
  if (!r.is("BEGIN") && !r.is("DECLARE")) throw oraError(600, "a trigger body must be a PL/SQL block");
  def.body = r.sql.substr(r.peek().begin);
  std::string source = r.sql.substr(srcBegin);
  // a statement trigger has no rows to name
  if (!def.eachRow)
    for (const auto& k : tokenize(def.body, false))
      if (k.kind == Tok::Bind && (k.text == "NEW" || k.text == "OLD")) throw oraError(4082);
  // changing :OLD, or :NEW where it cannot take effect, fails the statement itself
  std::set<int64_t> deps;
  auto errors = compileTriggerBody(db, user, def, &deps);
  for (const auto& e : errors)
    if (e.messageNumber == 4084 || e.messageNumber == 4085) throw oraError(e.messageNumber);

  auto existing = findObject(db, user, name);
  int64_t id;
  int64_t oldTable = 0;
  if (existing) {
    if (!orReplace || existing->type != "TRIGGER") throw oraError(955);
    id = existing->id;
    TriggerDef old;
    if (readTrigger(db, id, &old, nullptr)) oldTable = old.tableObj;
    touchObject(db, id);
  } else {
    id = newObject(db, user, name, "TRIGGER", false, false);
  }
  detail::Stmt st(db,
                  "INSERT OR REPLACE INTO q_user_triggers (obj_id, table_obj, before, each_row, events, "
                  "columns, when_text, body, referencing, enabled) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                  "?8, ?9, ?10)");
  st.bind(1, id).bind(2, def.tableObj).bind(3, def.before ? 1 : 0).bind(4, def.eachRow ? 1 : 0).bind(5, def.events);
  st.bind(6, def.columns.empty() ? std::optional<std::string>() : std::optional<std::string>(def.columns));
  st.bind(7, def.when.empty() ? std::optional<std::string>() : std::optional<std::string>(def.when));
  st.bind(8, def.body);
  st.bind(9, def.referencing.empty() ? std::optional<std::string>() : std::optional<std::string>(def.referencing));
  st.bind(10, def.enabled ? 1 : 0).run();
  writeSource(db, id, source);
  storeCompileResult(db, id, "TRIGGER", errors, deps);
  if (!errors.empty()) {
    result.warningCode = 24344;
    result.warning = oraMessage(24344);
  }
  bumpGeneration(db);
  if (oldTable && oldTable != def.tableObj) rebuildTriggers(db, user, oldTable);
  rebuildTriggers(db, user, def.tableObj);
}

ObjectMeta requireTrigger(Reader& r, sqlite3* db, const std::string& user) {
  std::string name = r.name(4080);
  if (r.acceptOp(".")) {
    if (name != user) throw oraError(1031);
    name = r.name(4080);
  }
  auto o = findObject(db, user, name);
  if (!o || o->type != "TRIGGER") throw oraError(4080, name);
  return *o;
}

}  // namespace

void runTriggerDdl(sqlite3* db, const std::string& user, const std::string& sql,
                   ExecResult& result) {
  auto toks = tokenize(sql, false);
  Reader r{sql, toks};
  if (r.accept("CREATE")) {
    bool orReplace = false;
    if (r.accept("OR")) {
      r.expect("REPLACE", 922);
      orReplace = true;
    }
    if (!r.accept("EDITIONABLE")) r.accept("NONEDITIONABLE");
    createTrigger(r, db, user, orReplace, result);
    return;
  }
  if (r.accept("DROP")) {
    r.expect("TRIGGER", 950);
    ObjectMeta o = requireTrigger(r, db, user);
    if (r.peek().kind != Tok::End && !r.peek().isOp(";")) throw oraError(933);
    TriggerDef def;
    readTrigger(db, o.id, &def, nullptr);
    exec(db, "DELETE FROM q_user_triggers WHERE obj_id = " + std::to_string(o.id));
    dropObjectRows(db, o.id);
    bumpGeneration(db);
    rebuildTriggers(db, user, def.tableObj);
    return;
  }
  r.expect("ALTER", 940);
  r.expect("TRIGGER", 940);
  ObjectMeta o = requireTrigger(r, db, user);
  TriggerDef def;
  readTrigger(db, o.id, &def, nullptr);
  if (r.accept("ENABLE") || r.accept("DISABLE")) {
    bool on = r.t[r.i - 1].is("ENABLE");
    detail::Stmt st(db, "UPDATE q_user_triggers SET enabled = ?1 WHERE obj_id = ?2");
    st.bind(1, on ? 1 : 0).bind(2, o.id).run();
    touchObject(db, o.id);
    bumpGeneration(db);
    rebuildTriggers(db, user, def.tableObj);
    return;
  }
  if (r.accept("COMPILE")) {
    if (!compileAndStore(db, user, o.id, def)) {
      result.warningCode = 24344;
      result.warning = oraMessage(24344);
    }
    touchObject(db, o.id);
    return;
  }
  throw oraError(922);
}

void userTriggerSql(sqlite3* db, int64_t tableObj, std::map<std::string, std::string>& wanted) {
  std::vector<std::pair<int64_t, TriggerDef>> defs;
  {
    detail::Stmt st(db, "SELECT obj_id FROM q_user_triggers WHERE table_obj = ?1 AND enabled = 1 ORDER BY obj_id");
    st.bind(1, tableObj);
    while (st.step()) defs.emplace_back(st.i64(0), TriggerDef{});
  }
  if (defs.empty()) return;
  auto cols = columnsOf(db, tableObj);
  std::string table = sqlIdent(tableSqlName(tableObj));
  for (auto& [id, def] : defs) {
    readTrigger(db, id, &def, nullptr);
    if (!def.eachRow) continue;
    for (const char* ev : {"INSERT", "UPDATE", "DELETE"}) {
      if (def.events.find(ev) == std::string::npos) continue;
      if (def.before && ev[0] != 'D') continue;
      char e = ev[0];
      std::string args = std::to_string(id) + ", '" + std::string(1, e) + "'";
      for (const char* side : {"OLD", "NEW"})
        for (const auto& c : cols) {
          bool none = (e == 'I' && side[0] == 'O') || (e == 'D' && side[0] == 'N');
          args += ", " + (none ? std::string("NULL") : std::string(side) + "." + sqlIdent(c.sqlName));
        }
      std::string of;
      if (e == 'U' && !def.columns.empty()) {
        size_t pos = 0;
        while (pos <= def.columns.size()) {
          size_t comma = def.columns.find(',', pos);
          std::string n = def.columns.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
          for (const auto& c : cols)
            if (c.name == n) of += (of.empty() ? " OF " : ", ") + sqlIdent(c.sqlName);
          if (comma == std::string::npos) break;
          pos = comma + 1;
        }
      }
      std::string name = "u" + std::to_string(id) + "_" + static_cast<char>(e + 32);
      wanted[name] = "CREATE TRIGGER " + sqlIdent(name) + " " + (def.before ? "BEFORE " : "AFTER ") +
                     ev + of + " ON " + table + " FOR EACH ROW BEGIN SELECT q_pltrig(" + args + "); END";
    }
  }
}

}  // namespace engine::detail::plsql
