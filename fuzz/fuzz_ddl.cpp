// The DDL parser alone: every input must end with a description or an ORA- error, and a
// description must be whole (its names and texts readable).
#include <cstdint>
#include <string>
#include <type_traits>

#include "ddlparser.h"
#include "engine/engine.h"
#include "lexer.h"

using namespace engine::detail;

namespace {

size_t touch(const DdlStatement& st) {
  return std::visit(
      [](const auto& d) -> size_t {
        using D = std::decay_t<decltype(d)>;
        size_t n = 0;
        if constexpr (std::is_same_v<D, CreateTableDesc>) {
          n += d.table.name.v.size();
          for (auto& c : d.columns) n += c.name.v.size() + c.dataType.size() + (c.defaultText ? c.defaultText->size() : 0);
          for (auto& k : d.constraints) n += k.name.size() + k.condition.size() + k.cols.size();
        } else if constexpr (std::is_same_v<D, ViewDesc>) {
          n += d.statement.substr(d.textBegin, d.textEnd - d.textBegin).size();
        } else if constexpr (std::is_same_v<D, StoredUnitDesc>) {
          n += d.source.size();
        } else if constexpr (std::is_same_v<D, AlterTableDesc>) {
          for (auto& m : d.changes) n += m.name.v.size() + (m.defaultText ? m.defaultText->size() : 0);
          for (auto& c : d.columns) n += c.name.v.size();
        }
        return n;
      },
      st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string sql(reinterpret_cast<const char*>(data), size);
  try {
    Parser p(sql, tokenize(sql, true));
    volatile size_t n = touch(parseDdl(p));
    (void)n;
  } catch (const engine::OraError&) {
  }
  return 0;
}
