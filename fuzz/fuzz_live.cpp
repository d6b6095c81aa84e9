// Runs each input as one statement against a small live database of the fuzz schema. Every input
// must end with a result or an ORA- error: no crash, hang, leak or sanitizer report.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "fuzz_schema.h"

namespace {

std::string makeDatabase() {
  std::string dir = std::filesystem::temp_directory_path() / ("quandrel-fuzz-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string path = dir + "/fuzz.qdb";
  engine::createDatabase(path, "fuzz-system");
  auto sys = engine::Session::connect(path, "SYSTEM", "fuzz-system");
  sys->execute("CREATE USER FUZZ IDENTIFIED BY \"fuzz-pw\"");
  sys->execute("CREATE USER OTHER IDENTIFIED BY \"other-pw\"");
  auto s = engine::Session::connect(path, "FUZZ", "fuzz-pw");
  for (const auto& st : fuzzschema::statements()) s->execute(st);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = makeDatabase();
  static std::unique_ptr<engine::Session> session = engine::Session::connect(path, "FUZZ", "fuzz-pw");
  if (size > 4096) return 0;
  std::string sql(reinterpret_cast<const char*>(data), size);
  try {
    auto c = session->query(sql);
    engine::Row row;
    for (int i = 0; i < 200 && c->next(row); ++i) {
    }
  } catch (const engine::OraError&) {
  }
  return 0;
}
