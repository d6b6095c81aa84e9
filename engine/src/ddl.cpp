// A DDL or user administration statement: read into its description (ddlparser.cpp), then
// applied by the file of its object kind (ddlapply.h).
#include <type_traits>

#include "ddlapply.h"
#include "errors.h"

namespace engine::detail {

void runDdl(Parser& p, DdlContext& ctx) {
  DdlStatement st = parseDdl(p);
  std::visit(
      [&](auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, CreateTableDesc>) createTable(d, ctx);
        else if constexpr (std::is_same_v<D, AlterTableDesc>) alterTable(d, ctx);
        else if constexpr (std::is_same_v<D, CreateIndexDesc>) createIndex(d, ctx);
        else if constexpr (std::is_same_v<D, AlterIndexDesc>) alterIndex(d, ctx);
        else if constexpr (std::is_same_v<D, SequenceDesc>) applySequence(d, ctx);
        else if constexpr (std::is_same_v<D, StoredUnitDesc>) createStoredUnit(d, ctx);
        else if constexpr (std::is_same_v<D, ViewDesc>) createView(d, ctx);
        else if constexpr (std::is_same_v<D, UserDesc>) applyUser(d, ctx);
        else if constexpr (std::is_same_v<D, GrantDesc>) grantOrRevoke(d, ctx);
        else if constexpr (std::is_same_v<D, RenameDesc>) renameObject(d, ctx);
        else if constexpr (std::is_same_v<D, TruncateDesc>) truncateTable(d, ctx);
        else if constexpr (std::is_same_v<D, CompileDesc>) recompile(d, ctx);
        else if constexpr (std::is_same_v<D, CommentDesc>) comment(d, ctx);
        else if constexpr (std::is_same_v<D, SynonymDesc>) createSynonym(d, ctx);
        // ALTER SESSION changes the session, which applies it itself (session.cpp)
        else if constexpr (std::is_same_v<D, SessionDesc>) throw oraError(2248);
        else if constexpr (std::is_same_v<D, DropDesc>) {
          if (d.type == "TABLE") dropTable(d, ctx);
          else if (d.type == "INDEX") dropIndex(d, ctx);
          else if (d.type == "SEQUENCE") dropSequence(d, ctx);
          else if (d.type == "SYNONYM" || d.type == "PUBLIC SYNONYM") dropSynonym(d, ctx);
          else dropStoredUnitOrView(d, ctx);
        }
      },
      st);
}

}  // namespace engine::detail
