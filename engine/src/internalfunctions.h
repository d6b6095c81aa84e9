// The engine's own SQLite functions that translated statements call: value conversion on the way
// into a column (q_store), decimal division, ROWIDs, and NEXTVAL / CURRVAL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>

#include "sequences.h"

namespace engine::detail {

// What a session keeps between statements: CURRVAL of each sequence used, and the sequences a
// running statement has moved (kept even when the statement fails, as Oracle keeps them).
struct SessionState {
  std::map<int64_t, i128> currval;
  std::map<int64_t, SeqState> moved;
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
