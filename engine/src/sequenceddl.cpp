// Sequences: CREATE / ALTER / DROP SEQUENCE with Oracle's defaults and checks.
#include "ddlapply.h"
#include "errors.h"
#include "sequences.h"
#include "sqlite_util.h"

namespace engine::detail {

namespace {

i128 absI(i128 v) { return v < 0 ? -v : v; }

void checkSequence(const SeqState& s) {
  if (s.min >= s.max) throw oraError(4004);
  if (absI(s.inc) >= s.max - s.min) throw oraError(4005);
  if (s.cycle && s.inc > 0 && !s.maxGiven) throw oraError(4015);
  if (s.cycle && s.inc < 0 && !s.minGiven) throw oraError(4014);
  if (s.cycle && s.cache > 0) {
    i128 values = (s.max - s.min) / absI(s.inc) + 1;
    if (static_cast<i128>(s.cache) >= values) throw oraError(4013);
  }
}

// A new sequence of `owner` with the options given and Oracle's defaults for the others.
int64_t makeSequence(sqlite3* db, const std::string& owner, const std::string& name,
                     const SequenceOptions& o, bool generated) {
  SeqState s;
  s.inc = o.inc.value_or(1);
  if (s.inc == 0) throw oraError(4002);
  bool asc = s.inc > 0;
  s.minGiven = o.min.has_value();
  s.maxGiven = o.max.has_value();
  s.min = o.min.value_or(asc ? 1 : seqMinDefault());
  s.max = o.max.value_or(asc ? seqMaxDefault() : -1);
  if (s.min >= s.max) throw oraError(4004);
  s.start = o.start.value_or(asc ? s.min : s.max);
  if (s.start < s.min) throw oraError(4006);
  if (s.start > s.max) throw oraError(4008);
  s.cycle = o.cycle.value_or(false);
  s.order = o.order.value_or(false);
  s.cache = o.cache.value_or(20);
  checkSequence(s);
  s.next = s.start;
  s.lastNumber = s.start;
  int64_t id = newObject(db, owner, name, "SEQUENCE", generated, false);
  saveSequence(db, id, s, true);
  return id;
}

void createSequence(const SequenceDesc& d, DdlContext& ctx) {
  requireOwnSchema(d.name, ctx.user);
  makeSequence(ctx.db, ctx.user, d.name.name.v, d.options, false);
}

void alterSequence(const SequenceDesc& d, DdlContext& ctx) {
  const SequenceOptions& o = d.options;
  ObjectMeta obj = requireOwn(ctx.db, d.name, ctx.user, 2289, {"SEQUENCE"});
  {
    Stmt identity(ctx.db, "SELECT 1 FROM q_identity WHERE seq_obj = ?1");
    identity.bind(1, obj.id);
    if (identity.step()) throw oraError(32793);
  }
  if (!o.any) throw oraError(2286);
  if (o.start && !o.restart) throw oraError(2283);
  SeqState s = loadSequence(ctx.db, obj.id);
  if (o.inc) {
    if (*o.inc == 0) throw oraError(4002);
    s.inc = *o.inc;
  }
  if (o.max) {
    s.max = *o.max;
    s.maxGiven = true;
  } else if (o.noMax) {
    s.max = s.inc > 0 ? seqMaxDefault() : -1;
    s.maxGiven = false;
  }
  if (o.min) {
    s.min = *o.min;
    s.minGiven = true;
  } else if (o.noMin) {
    s.min = s.inc > 0 ? 1 : seqMinDefault();
    s.minGiven = false;
  }
  if (o.cycle) s.cycle = *o.cycle;
  if (o.order) s.order = *o.order;
  if (o.cache) s.cache = *o.cache;
  if (s.min >= s.max) throw oraError(4004);
  if (!o.restart) {
    i128 current = s.last ? *s.last : s.next;
    if (o.max && s.max < current) throw oraError(4009);
    if (o.min && s.min > current) throw oraError(4007);
  }
  checkSequence(s);
  if (o.restart) {
    s.next = o.start.value_or(s.inc > 0 ? s.min : s.max);
    s.last.reset();
  } else if (s.last) {
    s.next = *s.last + s.inc;
  }
  s.lastNumber = s.next;
  saveSequence(ctx.db, obj.id, s);
  touchObject(ctx.db, obj.id);
}

}  // namespace

void applySequence(const SequenceDesc& d, DdlContext& ctx) {
  if (d.alter) alterSequence(d, ctx);
  else createSequence(d, ctx);
}

void dropSequence(const DropDesc& d, DdlContext& ctx) {
  ObjectMeta o = requireOwn(ctx.db, d.name, ctx.user, 2289, {"SEQUENCE"});
  Stmt identity(ctx.db, "SELECT 1 FROM q_identity WHERE seq_obj = ?1");
  identity.bind(1, o.id);
  if (identity.step()) throw oraError(32794);
  dropObjectRows(ctx.db, o.id);
}

int64_t createIdentitySequence(sqlite3* db, const std::string& user, int64_t tableId,
                               const SequenceOptions& options) {
  return makeSequence(db, user, "ISEQ$$_" + std::to_string(tableId), options, false);
}

}  // namespace engine::detail
