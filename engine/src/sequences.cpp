#include "sequences.h"

#include "errors.h"
#include "sqlite_util.h"

namespace engine::detail {

std::string i128Text(i128 v) {
  if (v == 0) return "0";
  bool neg = v < 0;
  unsigned __int128 u = neg ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  std::string s;
  while (u) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  return neg ? "-" + s : s;
}

std::optional<i128> parseI128(const std::string& in) {
  size_t i = 0;
  bool neg = false;
  if (i < in.size() && (in[i] == '+' || in[i] == '-')) neg = in[i++] == '-';
  if (i >= in.size()) return std::nullopt;
  i128 v = 0;
  int digits = 0;
  for (; i < in.size(); ++i) {
    if (in[i] < '0' || in[i] > '9') return std::nullopt;
    if (v != 0 || in[i] != '0') ++digits;
    if (digits > 38) return std::nullopt;
    v = v * 10 + (in[i] - '0');
  }
  return neg ? -v : v;
}

i128 seqMaxDefault() {
  i128 v = 1;
  for (int i = 0; i < 28; ++i) v *= 10;
  return v - 1;
}

i128 seqMinDefault() {
  i128 v = 1;
  for (int i = 0; i < 27; ++i) v *= 10;
  return -(v - 1);
}

SeqState loadSequence(sqlite3* db, int64_t objId) {
  Stmt st(db,
          "SELECT min_value, max_value, increment_by, cycle_flag, order_flag, cache_size, "
          "last_number, next_value, last_value, start_value, max_given, min_given "
          "FROM q_sequences WHERE obj_id = ?1");
  st.bind(1, objId);
  if (!st.step()) throw oraError(2289);
  SeqState s;
  s.min = *parseI128(st.text(0));
  s.max = *parseI128(st.text(1));
  s.inc = *parseI128(st.text(2));
  s.cycle = st.text(3) == "Y";
  s.order = st.text(4) == "Y";
  s.cache = st.i64(5);
  s.lastNumber = *parseI128(st.text(6));
  s.next = *parseI128(st.text(7));
  if (!st.isNull(8)) s.last = *parseI128(st.text(8));
  s.start = *parseI128(st.text(9));
  s.maxGiven = st.i64(10) != 0;
  s.minGiven = st.i64(11) != 0;
  return s;
}

void saveSequence(sqlite3* db, int64_t objId, const SeqState& s, bool insert) {
  std::string sql = insert
      ? "INSERT INTO q_sequences (min_value, max_value, increment_by, cycle_flag, order_flag, "
        "cache_size, last_number, next_value, last_value, start_value, max_given, min_given, "
        "obj_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"
      : "UPDATE q_sequences SET min_value = ?1, max_value = ?2, increment_by = ?3, "
        "cycle_flag = ?4, order_flag = ?5, cache_size = ?6, last_number = ?7, next_value = ?8, "
        "last_value = ?9, start_value = ?10, max_given = ?11, min_given = ?12 WHERE obj_id = ?13";
  Stmt st(db, sql);
  st.bind(1, i128Text(s.min)).bind(2, i128Text(s.max)).bind(3, i128Text(s.inc));
  st.bind(4, s.cycle ? "Y" : "N").bind(5, s.order ? "Y" : "N").bind(6, s.cache);
  st.bind(7, i128Text(s.lastNumber)).bind(8, i128Text(s.next));
  if (s.last) st.bind(9, i128Text(*s.last));
  else st.bindNull(9);
  st.bind(10, i128Text(s.start)).bind(11, s.maxGiven ? 1 : 0).bind(12, s.minGiven ? 1 : 0);
  st.bind(13, objId);
  st.run();
}

i128 drawNext(SeqState& s, const std::string& name) {
  bool asc = s.inc > 0;
  i128 v = s.next;
  bool wrapped = false;
  if (asc ? v > s.max : v < s.min) {
    if (!s.cycle)
      throw oraError(8004, std::vector<std::string>{name, asc ? "exceeds" : "goes below",
                                                    asc ? "MAX" : "MIN"});
    v = asc ? s.min : s.max;
    wrapped = true;
  }
  s.last = v;
  s.next = v + s.inc;
  if (s.cache > 0) {
    if (wrapped || (asc ? v >= s.lastNumber : v <= s.lastNumber))
      s.lastNumber = v + s.inc * s.cache;
  } else {
    s.lastNumber = s.next;
  }
  return v;
}

}  // namespace engine::detail
