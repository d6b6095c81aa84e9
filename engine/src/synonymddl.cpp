// Synonyms: CREATE [OR REPLACE] SYNONYM for the user's own objects, DROP SYNONYM. Names are
// followed through synonyms where statements name tables, views and sequences
// (followSynonym in catalog.cpp).
#include "ddlapply.h"
#include "errors.h"
#include "sqlite_util.h"

namespace engine::detail {

void createSynonym(const SynonymDesc& d, DdlContext& ctx) {
  sqlite3* db = ctx.db;
  if (d.isPublic) throw oraError(1031);
  requireOwnSchema(d.name, ctx.user);
  std::string owner = d.target.schema ? d.target.schema->v : ctx.user;
  const std::string& name = d.name.name.v;
  if (owner == ctx.user && d.target.name.v == name) throw oraError(1471);
  auto existing = findObject(db, ctx.user, name);
  int64_t id;
  if (existing) {
    if (!d.orReplace || existing->type != "SYNONYM") throw oraError(955);
    id = existing->id;
    touchObject(db, id);
    Stmt del(db, "DELETE FROM q_synonyms WHERE obj_id = ?1");
    del.bind(1, id).run();
    invalidateDependents(db, id);
  } else {
    id = newObject(db, ctx.user, name, "SYNONYM", false, false);
  }
  Stmt st(db, "INSERT INTO q_synonyms (obj_id, table_owner, table_name) VALUES (?1, ?2, ?3)");
  st.bind(1, id).bind(2, owner).bind(3, d.target.name.v).run();
}

void dropSynonym(const DropDesc& d, DdlContext& ctx) {
  if (d.type == "PUBLIC SYNONYM") throw oraError(1432);
  ObjectMeta o = requireOwn(ctx.db, d.name, ctx.user, 1434, {"SYNONYM"});
  invalidateDependents(ctx.db, o.id);
  dropObjectRows(ctx.db, o.id);
}

}  // namespace engine::detail
