// Every input that once crashed or hung a fuzz target is kept in fuzz/regressions and run here
// against the fuzz schema: it must end with a result or an ORA- error.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/fuzz_schema.h"
#include "reliability_support.h"

namespace {

TEST(FuzzRegressions, EveryKeptInputEndsWithAResultOrAnOracleError) {
  reliability::TempDb db;
  db.addUser("FUZZ", "fuzz-pw");
  auto s = db.connect("FUZZ", "fuzz-pw");
  for (const auto& st : fuzzschema::statements()) s->execute(st);
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QUANDREL_FUZZ_REGRESSIONS)) {
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    try {
      auto c = s->query(sql);
      engine::Row r;
      for (int i = 0; i < 1000 && c->next(r); ++i) {
      }
    } catch (const engine::OraError&) {
    }
    ++n;
  }
  EXPECT_EQ(reliability::integrityCheck(db.path()), "ok");
  RecordProperty("inputs", n);
}

}  // namespace
