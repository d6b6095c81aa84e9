// The engine's own SQLite functions that translated statements call: value conversion on the way
// into a column (q_store), decimal division, ROWIDs, and NEXTVAL / CURRVAL.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "sequences.h"

namespace engine::detail {

// Cancellation of a session's work: Session::interrupt() raises `generation`; work that began
// before that (since < generation) and is armed stops at its next row.
struct CancelWatch {
  std::shared_ptr<std::atomic<uint64_t>> generation;
  uint64_t since = 0;
  bool armed = false;
  sqlite3* db = nullptr;
  bool fired() const {
    return armed && generation && generation->load(std::memory_order_relaxed) != since;
  }
};

// Watches `watch` on `db` through SQLite's progress handler: a read-only statement is stopped
// (SQLITE_INTERRUPT, ORA-01013). A statement that writes is never interrupted by SQLite itself,
// which would roll back the whole transaction; q_store stops it instead with an ordinary error,
// so that only the statement is undone. `watch` must outlive the connection or the call
// sqlite3_progress_handler(db, 0, nullptr, nullptr).
void watchForCancel(sqlite3* db, CancelWatch* watch);

// What a session keeps between statements: CURRVAL of each sequence used, and the sequences a
// running statement has moved (kept even when the statement fails, as Oracle keeps them).
struct SessionState {
  std::map<int64_t, i128> currval;
  std::map<int64_t, SeqState> moved;
  CancelWatch cancel;
};

// Registers the functions; `state` may be null on read-only connections (no sequences there).
void registerEngineFunctions(sqlite3* db, SessionState* state);

std::string encodeRowid(int64_t objId, int64_t rowid);
// The SQLite rowid of an Oracle ROWID text of object `objId`; nullopt when it names a row of
// another object; ORA-01410 when the text is no ROWID.
std::optional<int64_t> decodeRowid(int64_t objId, const std::string& text);

// Checks UTF-8 text: number of characters and the largest code point; false when malformed.
bool scanUtf8(const std::string& s, size_t* chars, uint32_t* maxCode);

}  // namespace engine::detail
