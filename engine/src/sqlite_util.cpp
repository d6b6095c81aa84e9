#include "sqlite_util.h"

#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "sqlerrors.h"

namespace engine::detail {

namespace {

// The statements one connection keeps: the texts used last (front of `order` the newest), each
// with the prepared handles not in use at the moment.
struct StatementCache {
  struct Entry {
    std::vector<sqlite3_stmt*> idle;
    std::list<std::string>::iterator at;
  };
  std::unordered_map<std::string, Entry> texts;
  std::list<std::string> order;

  static constexpr size_t kTexts = 256;  // texts kept per connection
  static constexpr size_t kIdle = 4;     // idle handles kept per text (statements nest)

  ~StatementCache() {
    for (auto& [sql, e] : texts)
      for (sqlite3_stmt* st : e.idle) sqlite3_finalize(st);
  }
};

// Connections are used by one thread at a time, but different connections by different threads.
std::mutex cacheMutex;
std::unordered_map<sqlite3*, StatementCache>& caches() {
  static auto* m = new std::unordered_map<sqlite3*, StatementCache>();
  return *m;
}

}  // namespace

void keepStatements(sqlite3* db) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  caches().try_emplace(db);
}

void dropStatements(sqlite3* db) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  caches().erase(db);
}

void closeConnection(sqlite3* db) {
  if (!db) return;
  dropStatements(db);
  sqlite3_close(db);
}

sqlite3_stmt* takeStatement(sqlite3* db, const std::string& sql, bool* kept) {
  *kept = false;
  {
    std::lock_guard<std::mutex> lock(cacheMutex);
    auto c = caches().find(db);
    if (c != caches().end()) {
      StatementCache& cache = c->second;
      *kept = true;
      auto e = cache.texts.find(sql);
      if (e != cache.texts.end()) {
        cache.order.splice(cache.order.begin(), cache.order, e->second.at);
        if (!e->second.idle.empty()) {
          sqlite3_stmt* st = e->second.idle.back();
          e->second.idle.pop_back();
          return st;
        }
      }
    }
  }
  sqlite3_stmt* st = nullptr;
  const unsigned flags = *kept ? SQLITE_PREPARE_PERSISTENT : 0;
  int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), flags, &st, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    throwSqlite(db, rc);
  }
  return st;
}

void giveStatement(sqlite3* db, const std::string& sql, sqlite3_stmt* st, bool kept) {
  if (!st) return;
  if (kept) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    std::lock_guard<std::mutex> lock(cacheMutex);
    auto c = caches().find(db);
    if (c != caches().end()) {
      StatementCache& cache = c->second;
      auto e = cache.texts.find(sql);
      if (e == cache.texts.end()) {
        cache.order.push_front(sql);
        e = cache.texts.emplace(sql, StatementCache::Entry{{}, cache.order.begin()}).first;
        while (cache.texts.size() > StatementCache::kTexts) {
          auto old = cache.texts.find(cache.order.back());
          for (sqlite3_stmt* s : old->second.idle) sqlite3_finalize(s);
          cache.texts.erase(old);
          cache.order.pop_back();
        }
      }
      if (e->second.idle.size() < StatementCache::kIdle) {
        e->second.idle.push_back(st);
        return;
      }
    }
  }
  sqlite3_finalize(st);
}

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  if (rc != SQLITE_OK) throwSqlite(db, rc);
}

int runKept(sqlite3* db, const std::string& sql) {
  bool kept = false;
  sqlite3_stmt* st = nullptr;
  try {
    st = takeStatement(db, sql, &kept);
  } catch (const OraError&) {
    return sqlite3_errcode(db);
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  giveStatement(db, sql, st, kept);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string sqlQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string sqlIdent(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace engine::detail
