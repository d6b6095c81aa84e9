// Sequences: exact integer values up to 28 digits in 128-bit arithmetic, Oracle's defaults and
// checks, and NEXTVAL with LAST_NUMBER moving as Oracle moves it under CACHE.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace engine::detail {

using i128 = __int128;

std::string i128Text(i128 v);
// Parses an integer text (optional sign); nullopt when it is not an integer or has more than
// 38 digits.
std::optional<i128> parseI128(const std::string& s);

struct SeqState {
  i128 min = 1, max = 0, inc = 1, lastNumber = 1, next = 1, start = 1;
  std::optional<i128> last;  // the last value handed out
  bool cycle = false, order = false;
  int64_t cache = 20;
  bool maxGiven = false, minGiven = false;
};

SeqState loadSequence(sqlite3* db, int64_t objId);
void saveSequence(sqlite3* db, int64_t objId, const SeqState& s, bool insert = false);
// Draws the next value (ORA-08004 past the limit without CYCLE).
i128 drawNext(SeqState& s, const std::string& name);

// 10^28 - 1 and -(10^27 - 1): the NOMAXVALUE / NOMINVALUE limits.
i128 seqMaxDefault();
i128 seqMinDefault();

}  // namespace engine::detail
