// Users: CREATE / ALTER / DROP USER (argon2id password hashes), GRANT and REVOKE.
#include "ddlapply.h"
#include "errors.h"
#include "sqlite_util.h"

namespace engine::detail {

namespace {

void requireSystem(const DdlContext& ctx) {
  if (ctx.user != "SYSTEM") throw oraError(1031);
}

void createUser(const UserDesc& d, DdlContext& ctx) {
  requireSystem(ctx);
  const Name& n = d.name;
  Stmt st(ctx.db, "SELECT 1 FROM q_users WHERE name = ?1");
  st.bind(1, n.v);
  if (st.step()) throw oraError(1920, n.v);
  Stmt idq(ctx.db, "SELECT max(100, max(user_id) + 1) FROM q_users");
  idq.step();
  Stmt ins(ctx.db, "INSERT INTO q_users (name, user_id, hash, created) VALUES (?1, ?2, ?3, ?4)");
  ins.bind(1, n.v).bind(2, idq.i64(0)).bind(3, hashPassword(*d.password)).bind(4, nowText()).run();
}

void alterUser(const UserDesc& d, DdlContext& ctx) {
  const Name& n = d.name;
  if (ctx.user != "SYSTEM" && ctx.user != n.v) throw oraError(1031);
  Stmt st(ctx.db, "SELECT can_login FROM q_users WHERE name = ?1");
  st.bind(1, n.v);
  if (!st.step() || st.i64(0) == 0) throw oraError(1918, n.v);
  if (d.password) {
    Stmt up(ctx.db, "UPDATE q_users SET hash = ?1 WHERE name = ?2");
    up.bind(1, hashPassword(*d.password)).bind(2, n.v).run();
  }
}

void dropUser(const UserDesc& d, DdlContext& ctx) {
  requireSystem(ctx);
  const Name& n = d.name;
  bool cascade = d.cascade;
  {
    Stmt st(ctx.db, "SELECT can_login FROM q_users WHERE name = ?1");
    st.bind(1, n.v);
    if (!st.step()) throw oraError(1918, n.v);
  }
  if (n.v == "SYS" || n.v == "SYSTEM") throw oraError(1031);
  if (n.v == ctx.user) throw oraError(1940);
  std::vector<std::pair<int64_t, std::string>> list;
  {
    Stmt objs(ctx.db, "SELECT obj_id, type FROM q_objects WHERE owner = ?1 ORDER BY obj_id");
    objs.bind(1, n.v);
    while (objs.step()) list.emplace_back(objs.i64(0), objs.text(1));
  }
  if (!list.empty() && !cascade) throw oraError(1922, n.v);
  // the newest first: a child before the parent it references, whose definition then need not
  // be written again without its foreign key
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->second != "TABLE") continue;
    if (objectById(ctx.db, it->first)) dropTableById(ctx.db, n.v, it->first, true);
  }
  std::vector<int64_t> ids;
  {
    Stmt rest(ctx.db, "SELECT obj_id FROM q_objects WHERE owner = ?1");
    rest.bind(1, n.v);
    while (rest.step()) ids.push_back(rest.i64(0));
  }
  for (int64_t id : ids) {
    exec(ctx.db, "DROP INDEX IF EXISTS " + sqlIdent(indexSqlName(id)));
    exec(ctx.db, "DELETE FROM q_ind_columns WHERE obj_id = " + std::to_string(id) +
                     "; DELETE FROM q_indexes WHERE obj_id = " + std::to_string(id));
    dropObjectRows(ctx.db, id);
  }
  Stmt del(ctx.db, "DELETE FROM q_users WHERE name = ?1");
  del.bind(1, n.v).run();
}

}  // namespace

void applyUser(const UserDesc& d, DdlContext& ctx) {
  switch (d.action) {
    case UserDesc::Action::Create: return createUser(d, ctx);
    case UserDesc::Action::Alter: return alterUser(d, ctx);
    case UserDesc::Action::Drop: return dropUser(d, ctx);
  }
}

// Privileges are not kept: every user may create and use his own objects. The statement is
// accepted when it names existing users, so that scripts written for Oracle run.
void grantOrRevoke(const GrantDesc& d, DdlContext& ctx) {
  for (const Name& u : d.grantees) {
    if (u.v == "PUBLIC") continue;
    Stmt st(ctx.db, "SELECT 1 FROM q_users WHERE name = ?1");
    st.bind(1, u.v);
    if (!st.step()) throw oraError(1917, u.v);
  }
}

}  // namespace engine::detail
