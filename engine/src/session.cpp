#include "session.h"

#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "dateformat.h"
#include "ddlparser.h"
#include "errors.h"
#include "invariants.h"
#include "oraclefunctions.h"
#include "plsql/plsql.h"
#include "lexer.h"
#include "oranumber.h"
#include "sqlerrors.h"
#include "sqlite_util.h"
#include "translate.h"

namespace engine {

using namespace detail;

namespace detail {

namespace {
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Prepares a first statement, which makes SQLite read the whole schema.
void readSchema(sqlite3* db) { exec(db, "SELECT count(*) FROM sqlite_schema"); }

// True while the file at `path` is the one `id` was taken from (the same device and inode).
bool sameFile(const std::string& path, const struct stat& id) {
  struct stat now {};
  return ::stat(path.c_str(), &now) == 0 && now.st_dev == id.st_dev && now.st_ino == id.st_ino;
}

void initSodium() {
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw oraError(600, "libsodium");
}
}  // namespace

sqlite3* openConnection(const std::string& path, bool create, SessionState* state) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    throw oraError(12154);
  }
  sqlite3_busy_timeout(db, 3000);
  sqlite3_extended_result_codes(db, 1);
  try {
    exec(db,
         // foreign keys are SQLite's own (constraintddl.cpp)
         "PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON; "
         "PRAGMA case_sensitive_like = ON; PRAGMA synchronous = NORMAL; "
         // a schema of thousands of tables is read whole by each DDL statement: keep it in memory
         "PRAGMA cache_size = -65536;");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  registerOracleFunctions(db);
  registerEngineFunctions(db, state);
  keepStatements(db);
  return db;
}

std::string affinityOf(const std::string& t) {
  // Numbers keep the storage class they are given: a 64-bit integer, a double (at most 15
  // significant digits) or, beyond those, the exact decimal text, which NUMERIC affinity would
  // round to a double.
  if (t == "NUMBER" || t == "FLOAT" || t == "BINARY_FLOAT" || t == "BINARY_DOUBLE")
    return "BLOB";
  if (t == "RAW" || t == "BLOB" || t == "LONG RAW" || t == "BFILE") return "BLOB";
  return "TEXT";
}

std::string hashPassword(const std::string& password) {
  initSodium();
  char out[crypto_pwhash_STRBYTES];
  // argon2id with 2 passes over 19 MiB: the OWASP baseline, fast enough for sign-on
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        19u * 1024 * 1024) != 0)
    throw oraError(600, "password hashing failed");
  return out;
}

bool checkPassword(const std::string& hash, const std::string& password) {
  initSodium();
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

ReadPool::~ReadPool() {
  if (opener_.joinable()) opener_.join();
  for (sqlite3* db : free_) closeConnection(db);
}

sqlite3* ReadPool::open() {
  sqlite3* db = openConnection(path_, false, nullptr);
  // A read connection streams rows and reads no schema for DDL: a page cache of 8 MB (which
  // also bounds the memory a sort holds before it goes to temporary files) instead of the
  // session connection's 64 MB.
  try {
    exec(db, "PRAGMA query_only = ON; PRAGMA cache_size = -8192");
  } catch (...) {
    closeConnection(db);
    throw;
  }
  return db;
}

sqlite3* ReadPool::take() {
  {
    std::unique_lock<std::mutex> lock(mu_);
    opened_.wait(lock, [&] { return !opening_ || !free_.empty(); });
    if (!free_.empty()) {
      sqlite3* db = free_.back();
      free_.pop_back();
      return db;
    }
  }
  return open();
}

void ReadPool::prepare() {
  std::lock_guard<std::mutex> lock(mu_);
  if (opening_ || !free_.empty()) return;
  if (opener_.joinable()) opener_.join();  // an earlier opening, long done
  opening_ = true;
  opener_ = std::thread([this] {
    sqlite3* db = nullptr;
    try {
      db = open();
      readSchema(db);
    } catch (...) {
      closeConnection(db);
      db = nullptr;
    }
    std::lock_guard<std::mutex> lock(mu_);
    if (db) free_.push_back(db);
    opening_ = false;
    opened_.notify_all();
  });
}

void ReadPool::give(sqlite3* db) {
  // The pages a finished query read are not kept while the connection waits for the next.
  sqlite3_db_release_memory(db);
  std::lock_guard<std::mutex> lock(mu_);
  if (free_.size() >= 4) {
    closeConnection(db);
    return;
  }
  free_.push_back(db);
}

}  // namespace detail

namespace {

ColumnInfo columnInfo(const ColDef& c) {
  ColumnInfo ci;
  ci.name = c.name;
  ci.type = c.type.ft;
  ci.oracleType = c.type.known ? c.type.oracleType : "";
  if (!c.type.known) {
    ci.type = FieldType::Text;
    ci.oracleType = "VARCHAR2";
  }
  ci.length = c.type.length;
  if (ci.type == FieldType::Number && ci.length == 0) ci.length = 22;
  ci.precision = c.type.precision;
  ci.scale = c.type.scale;
  ci.nullable = c.type.nullable;
  ci.baseTable = c.baseTable;
  ci.baseColumn = c.baseColumn;
  return ci;
}

}  // namespace

namespace detail {
void bindValue(sqlite3* db, sqlite3_stmt* st, int i, const Value& v) {
  int rc = SQLITE_OK;
  switch (v.kind) {
    case Value::Kind::Null:
      rc = sqlite3_bind_null(st, i);
      break;
    case Value::Kind::Number: {
      const std::string& s = v.data;
      // plain integers directly
      bool simple = !s.empty() && s.size() < 18;
      for (size_t k = 0; k < s.size() && simple; ++k)
        simple = (s[k] >= '0' && s[k] <= '9') || (k == 0 && s[k] == '-' && s.size() > 1);
      if (simple) {
        rc = sqlite3_bind_int64(st, i, std::stoll(s));
        break;
      }
      auto d = parseDecimal(s);
      if (!d) throw oraError(1722);
      if (auto x = toInt64(*d)) rc = sqlite3_bind_int64(st, i, *x);
      else if (d->digits.size() <= 15) rc = sqlite3_bind_double(st, i, toDouble(*d));
      else {
        std::string c = canonicalText(*d);
        rc = sqlite3_bind_text(st, i, c.data(), static_cast<int>(c.size()), SQLITE_TRANSIENT);
      }
      break;
    }
    case Value::Kind::Text:
    case Value::Kind::Date:
      if (v.data.empty()) rc = sqlite3_bind_null(st, i);
      else rc = sqlite3_bind_text(st, i, v.data.data(), static_cast<int>(v.data.size()), SQLITE_TRANSIENT);
      break;
    case Value::Kind::Binary:
      if (v.data.empty()) rc = sqlite3_bind_null(st, i);
      else rc = sqlite3_bind_blob(st, i, v.data.data(), static_cast<int>(v.data.size()), SQLITE_TRANSIENT);
      break;
  }
  if (rc != SQLITE_OK) throwSqlite(db, rc);
}

Value columnValue(sqlite3_stmt* st, int i, const TypeInfo& t) {
  int vt = sqlite3_column_type(st, i);
  if (vt == SQLITE_NULL) return Value::null();
  auto text = [&]() {
    const unsigned char* p = sqlite3_column_text(st, i);
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, i)));
  };
  auto blob = [&]() {
    const void* p = sqlite3_column_blob(st, i);
    return std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, i)));
  };
  if (vt == SQLITE_BLOB) return Value::binary(blob());
  FieldType ft = t.known ? t.ft : FieldType::Text;
  if (!t.known || ft == FieldType::Number) {
    if (vt == SQLITE_INTEGER) return Value::number(std::to_string(sqlite3_column_int64(st, i)));
    if (vt == SQLITE_FLOAT) return Value::number(numberText(sqlite3_column_double(st, i)));
    std::string s = text();
    if (ft == FieldType::Number)
      if (auto n = numberText(std::string_view(s))) return Value::number(*n);
    return Value::text(s);
  }
  if (vt == SQLITE_INTEGER) return Value::text(std::to_string(sqlite3_column_int64(st, i)));
  if (vt == SQLITE_FLOAT) return Value::text(numberText(sqlite3_column_double(st, i)));
  std::string s = text();
  if (ft == FieldType::Date) {
    if (s.size() == 10) s += " 00:00:00";
    return Value::date(s);
  }
  if (ft == FieldType::Binary || ft == FieldType::LargeBinary) return Value::binary(s);
  return Value::text(s);
}
}  // namespace detail

namespace {
Value toValue(sqlite3_stmt* st, int i, const TypeInfo& t) { return columnValue(st, i, t); }

void bindValues(sqlite3* db, sqlite3_stmt* st, const std::vector<Value>& binds) {
  int n = sqlite3_bind_parameter_count(st);
  if (n > static_cast<int>(binds.size())) throw oraError(1008);
  for (int i = 1; i <= n; ++i) bindValue(db, st, i, binds[static_cast<size_t>(i - 1)]);
}

// Rows already read (queries with side effects and dictionary queries, run on the session's own
// connection), kept packed: each row one string of [kind][length][bytes] per value.
class BufferedCursor : public Cursor {
 public:
  std::vector<ColumnInfo> cols;
  // The columns each row holds, in order, and those whose value is the same in every row
  // (constant columns of the dictionary): kept once in fixedValues, not in the rows.
  std::vector<size_t> packed, constant;
  std::vector<Value> fixedValues;
  std::vector<std::string> rows;
  std::vector<std::string> rowids;
  size_t at = 0;
  CancelWatch cancel;

  static void pack(std::string& out, Value::Kind kind, const char* data, size_t size) {
    out += static_cast<char>(kind);
    uint32_t n = static_cast<uint32_t>(size);
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(data, size);
  }
  static void pack(std::string& out, const Value& v) { pack(out, v.kind, v.data.data(), v.data.size()); }
  // Column i of the current row of `st`, as toValue gives it: NULLs, texts and whole numbers
  // (most of a dictionary's values) straight from SQLite's buffer.
  static void pack(std::string& out, sqlite3_stmt* st, int i, const TypeInfo& t) {
    // the column's value read directly: one call that takes the connection's mutex instead of
    // three (the session's connection is used by one thread at a time)
    sqlite3_value* v = sqlite3_column_value(st, i);
    const int vt = sqlite3_value_type(v);
    if (vt == SQLITE_NULL) return pack(out, Value::Kind::Null, "", 0);
    const FieldType ft = t.known ? t.ft : FieldType::Text;
    if (vt == SQLITE_TEXT && t.known &&
        (ft == FieldType::Text || ft == FieldType::WideText || ft == FieldType::LargeText)) {
      const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return pack(out, Value::Kind::Text, p, static_cast<size_t>(sqlite3_value_bytes(v)));
    }
    if (vt == SQLITE_TEXT && t.known && ft == FieldType::Date) {
      // a date's text as columnValue gives it: a day alone gets its midnight
      const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      const size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
      if (n != 10) return pack(out, Value::Kind::Date, p, n);
      char b[19];
      std::memcpy(b, p, 10);
      std::memcpy(b + 10, " 00:00:00", 9);
      return pack(out, Value::Kind::Date, b, sizeof b);
    }
    if (vt == SQLITE_INTEGER && (!t.known || ft == FieldType::Number)) {
      char b[24];
      auto r = std::to_chars(b, b + sizeof b, sqlite3_value_int64(v));
      return pack(out, Value::Kind::Number, b, static_cast<size_t>(r.ptr - b));
    }
    pack(out, toValue(st, i, t));
  }
  const std::vector<ColumnInfo>& columns() const override { return cols; }
  bool next(Row& row, std::string* rowid) override {
    if (at >= rows.size()) return false;
    if (cancel.fired()) {
      at = rows.size();
      throw oraError(1013);
    }
    const std::string& p = rows[at];
    row.resize(cols.size());
    size_t pos = 0;
    for (size_t i : packed) {
      row[i].kind = static_cast<Value::Kind>(p[pos]);
      uint32_t n;
      std::memcpy(&n, p.data() + pos + 1, sizeof n);
      row[i].data.assign(p.data() + pos + 1 + sizeof n, n);
      pos += 1 + sizeof n + n;
    }
    for (size_t i : constant) {
      row[i].kind = fixedValues[i].kind;
      row[i].data = fixedValues[i].data;
    }
    std::string().swap(rows[at]);
    if (rowid) *rowid = at < rowids.size() ? rowids[at] : std::string();
    ++at;
    return true;
  }
};

// Rows read as they are asked for, from a read connection of the cursor's own.
class StreamCursor : public Cursor {
 public:
  StreamCursor(std::shared_ptr<ReadPool> pool, sqlite3* db, sqlite3_stmt* st,
               std::vector<ColumnInfo> cols, std::vector<TypeInfo> types, int64_t rowidObj,
               const CancelWatch& cancel)
      : pool_(std::move(pool)), db_(db), st_(st), cols_(std::move(cols)),
        types_(std::move(types)), rowidObj_(rowidObj), cancel_(cancel) {
    cancel_.armed = true;
    watchForCancel(db_, &cancel_);
  }
  ~StreamCursor() override { close(); }
  const std::vector<ColumnInfo>& columns() const override { return cols_; }
  bool next(Row& row, std::string* rowid) override {
    if (!st_) return false;
    if (cancel_.fired()) {
      close();
      throw oraError(1013);
    }
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_DONE) {
      close();
      return false;
    }
    if (rc != SQLITE_ROW) {
      OraError e = errorFromSqlite(db_, rc);
      close();
      throw e;
    }
    row.resize(cols_.size());
    for (size_t i = 0; i < cols_.size(); ++i) row[i] = toValue(st_, static_cast<int>(i), types_[i]);
    if (rowid)
      *rowid = rowidObj_ ? encodeRowid(rowidObj_, sqlite3_column_int64(st_, static_cast<int>(cols_.size())))
                         : std::string();
    return true;
  }

 private:
  void close() {
    if (!st_) return;
    sqlite3_finalize(st_);
    st_ = nullptr;
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    pool_->give(db_);
    db_ = nullptr;
  }
  std::shared_ptr<ReadPool> pool_;
  sqlite3* db_;
  sqlite3_stmt* st_;
  std::vector<ColumnInfo> cols_;
  std::vector<TypeInfo> types_;
  int64_t rowidObj_;
  CancelWatch cancel_;
};

class EmptyCursor : public Cursor {
 public:
  const std::vector<ColumnInfo>& columns() const override { return cols_; }
  bool next(Row&, std::string*) override { return false; }

 private:
  std::vector<ColumnInfo> cols_;
};

class SessionImpl : public Session {
 public:
  SessionImpl(std::string path, std::string user, sqlite3* db)
      : path_(std::move(path)), user_(std::move(user)), db_(db),
        pool_(std::make_shared<ReadPool>(path_)) {
    // the functions registered by openConnection point at state_ only once it exists
    registerEngineFunctions(db_, &state_);
    state_.cancel.generation = std::make_shared<std::atomic<uint64_t>>(0);
    watchForCancel(db_, &state_.cancel);
    // the PL/SQL functions SQL calls (triggers among them) exist from the start
    plsql();
  }
  ~SessionImpl() override {
    // work not committed is lost with the session
    if (txnOpen_) rollbackAll();
    pl_.reset();
    dropStatements(db_);
    sqlite3_close_v2(db_);
  }

  void setAutocommit(bool on) override {
    if (on && txnOpen_) commitAll();
    autocommit_ = on;
  }
  bool autocommit() const override { return autocommit_; }
  bool inTransaction() const override { return txnOpen_; }
  void commit() override { commitAll(); }
  void rollback() override { rollbackAll(); }

  const std::string& user() const override { return user_; }

  void prepareReads() override { pool_->prepare(); }

  void interrupt() override { state_.cancel.generation->fetch_add(1); }

  ExecResult execute(const std::string& sql, const std::vector<Value>& binds) override {
    beginCall();
    ++namesGeneration_;
    ExecResult res;
    // PL/SQL source is read with the lenient rules (":=", "..", "=>" belong to it)
    auto toks = tokenize(sql, false);
    if (plsql::isAnonymousBlock(toks)) {
      inWriteTxn([&] { plsql().runBlock(sql); }, true, true);
      return res;
    }
    if (!toks.empty() && toks[0].is("CALL")) {
      inWriteTxn([&] { plsql().runCall(sql); }, true, true);
      return res;
    }
    if (plsql::isTriggerStatement(toks)) {
      if (txnOpen_) commitAll();
      if (pl_) pl_->forgetUnits();
      inWriteTxn([&] {
        plsql::runTriggerDdl(db_, user_, sql, res);
        assertCatalogConsistent(db_);
      });
      return res;
    }
    if (!isPlsqlUnit(toks)) toks = tokenize(sql);
    Parser p(sql, toks);
    if (p.atEnd()) throw oraError(900);
    if (isQuery(p)) {
      auto c = runSelect(p, binds, true);
      return res;
    }
    if (p.isKw("INSERT") || p.isKw("UPDATE") || p.isKw("DELETE") || p.isKw("MERGE"))
      return runDml(p, binds);
    if (p.acceptKw("COMMIT")) {
      p.acceptKw("WORK");
      p.expectEnd();
      commitAll();
      return res;
    }
    if (p.acceptKw("ROLLBACK")) {
      p.acceptKw("WORK");
      if (p.acceptKw("TO")) {
        p.acceptKw("SAVEPOINT");
        std::string name = p.name().v;
        p.expectEnd();
        rollbackTo(name);
        return res;
      }
      p.expectEnd();
      rollbackAll();
      return res;
    }
    if (p.acceptKw("SAVEPOINT")) {
      std::string name = p.name().v;
      p.expectEnd();
      savepoint(name);
      return res;
    }
    // ALTER SESSION changes the session only: no commit, no transaction
    if (p.isKw("ALTER") && p.isKw("SESSION", 1)) {
      alterSession(std::get<SessionDesc>(parseDdl(p)));
      return res;
    }
    // DDL commits the work pending before it, whether it then succeeds or not
    if (txnOpen_) commitAll();
    if (pl_) pl_->forgetUnits();
    inWriteTxn([&] {
      DdlContext ctx{db_, user_, res};
      runDdl(p, ctx);
      assertCatalogConsistent(db_);
    });
    return res;
  }

  std::vector<std::string> takeServerOutput() override {
    if (!pl_) return {};
    return pl_->takeOutput();
  }
  void setServerOutput(bool on) override { plsql().enableOutput(on); }

  std::unique_ptr<Cursor> query(const std::string& sql, const std::vector<Value>& binds) override {
    beginCall();
    if (auto out = rememberedSelect(sql, binds)) return out;
    auto toks = tokenize(sql);
    if (auto out = rememberedShapeSelect(sql, toks)) return out;
    Parser p(sql, toks);
    if (p.atEnd()) throw oraError(900);
    if (!isQuery(p)) {
      execute(sql, binds);
      return std::make_unique<EmptyCursor>();
    }
    return runSelect(p, binds, false, &sql);
  }

 private:
  // The PL/SQL runtime, made on first use.
  plsql::Runtime& plsql() {
    if (!pl_) {
      plsql::Host h;
      h.db = db_;
      h.user = user_;
      h.state = &state_;
      h.other = [this](const std::string& sql) { return otherInBlock(sql); };
      h.commit = [this] { endInBlock(false); };
      h.rollback = [this] { endInBlock(true); };
      pl_ = std::make_unique<plsql::Runtime>(h);
    }
    return *pl_;
  }

  // A statement other than a query or DML run from PL/SQL (EXECUTE IMMEDIATE of DDL,
  // SAVEPOINT): inside the running block's transaction.
  ExecResult otherInBlock(const std::string& sql) {
    ExecResult res;
    auto toks = tokenize(sql, false);
    if (plsql::isTriggerStatement(toks)) {
      plsql::runTriggerDdl(db_, user_, sql, res);
      assertCatalogConsistent(db_);
      if (pl_) pl_->newStatement();
      return res;
    }
    if (!isPlsqlUnit(toks)) toks = tokenize(sql);
    Parser p(sql, toks);
    if (p.atEnd()) throw oraError(900);
    if (p.isKw("COMMIT") || p.isKw("ROLLBACK") || p.isKw("SAVEPOINT")) throw oraError(900);
    DdlContext ctx{db_, user_, res};
    runDdl(p, ctx);
    assertCatalogConsistent(db_);
    if (pl_) pl_->newStatement();
    return res;
  }

  // COMMIT / ROLLBACK inside a block: the work so far is committed (or undone) and the block
  // goes on in a new transaction.
  void endInBlock(bool undo) {
    if (sqlite3_get_autocommit(db_)) return;
    bool inSavepoint = txnOpen_;
    if (inSavepoint && !undo) execOrThrow("RELEASE q_stmt");
    if (undo) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      noteMovedSequences();
      auto moved = std::move(txnMoved_);
      txnMoved_.clear();
      keepMovedSequences(std::move(moved));
    } else {
      execOrThrow("COMMIT");
      noteMovedSequences();
      txnMoved_.clear();
    }
    savepoints_.clear();
    execOrThrow("BEGIN IMMEDIATE");
    if (inSavepoint) execOrThrow("SAVEPOINT q_stmt");
    // the write lock was given up for a moment: other sessions may have changed the catalog
    if (pl_) pl_->newStatement();
  }

  // Work of this call is cancelled by an interrupt() that comes after this point.
  void beginCall() {
    state_.cancel.since = state_.cancel.generation->load();
    if (pl_) pl_->newStatement();
  }

  static bool isPlsqlUnit(const std::vector<Token>& t) {
    size_t i = 0;
    if (!t[i].is("CREATE")) return false;
    ++i;
    if (t[i].is("OR") && t[i + 1].is("REPLACE")) i += 2;
    if (t[i].is("EDITIONABLE") || t[i].is("NONEDITIONABLE")) ++i;
    return t[i].is("PROCEDURE") || t[i].is("FUNCTION");
  }
  static bool isQuery(Parser& p) { return p.isKw("SELECT") || p.isKw("WITH") || (p.isOp("(") && p.isKw("SELECT", 1)); }

  // Runs one statement's work f. Outside a transaction, in a transaction of its own: IMMEDIATE
  // (the write lock taken at once) for statements that write, DEFERRED for queries, which then
  // read while another process writes; it commits at once, or with autocommit off a statement
  // that changes data (`dml`) leaves its transaction open for COMMIT or ROLLBACK. Inside an open
  // transaction, under a savepoint, so that a failing statement undoes only itself.
  template <class F>
  void inWriteTxn(F f, bool immediate = true, bool dml = false) {
    bool keepOpen = !autocommit_ && dml;
    if (txnOpen_ || keepOpen) {
      bool began = !txnOpen_;
      if (began) beginTxn();
      execOrThrow("SAVEPOINT q_stmt");
      state_.moved.clear();
      try {
        state_.cancel.armed = true;
        f();
        state_.cancel.armed = false;
        noteMovedSequences();
        execOrThrow("RELEASE q_stmt");
      } catch (...) {
        state_.cancel.armed = false;
        noteMovedSequences();
        undoStatement(began);
        throw;
      }
      return;
    }
    int rc = runKept(db_, immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    if (rc != SQLITE_OK) throwSqlite(db_, rc);
    state_.moved.clear();
    try {
      state_.cancel.armed = true;
      f();
      state_.cancel.armed = false;
      rc = runKept(db_, "COMMIT");
      if (rc != SQLITE_OK) throwSqlite(db_, rc);
    } catch (...) {
      state_.cancel.armed = false;
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      keepMovedSequences(std::move(state_.moved));
      throw;
    }
  }

  void execOrThrow(const std::string& sql) {
    int rc = runKept(db_, sql);
    if (rc != SQLITE_OK) throwSqlite(db_, rc);
  }

  void beginTxn() {
    execOrThrow("BEGIN IMMEDIATE");
    txnOpen_ = true;
    txnMoved_.clear();
    savepoints_.clear();
  }

  // The failed statement is undone; the transaction's earlier work stays.
  void undoStatement(bool began) {
    if (sqlite3_get_autocommit(db_)) {
      // SQLite gave the whole transaction up (I/O failure, full disk)
      txnOpen_ = false;
      savepoints_.clear();
      keepMovedSequences(std::move(txnMoved_));
      return;
    }
    if (began) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      txnOpen_ = false;
      keepMovedSequences(std::move(txnMoved_));
      return;
    }
    sqlite3_exec(db_, "ROLLBACK TO q_stmt", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "RELEASE q_stmt", nullptr, nullptr, nullptr);
    resaveSequences();
  }

  void noteMovedSequences() {
    for (auto& [id, st] : state_.moved) txnMoved_[id] = st;
    state_.moved.clear();
  }

  // Sequences drawn inside the open transaction keep their draws through a rollback.
  void resaveSequences() {
    try {
      for (auto& [id, st] : txnMoved_) saveSequence(db_, id, st);
    } catch (...) {
    }
  }

  void commitAll() {
    if (!txnOpen_) return;
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throwSqlite(db_, rc);
    txnOpen_ = false;
    txnMoved_.clear();
    savepoints_.clear();
  }

  void rollbackAll() {
    if (!txnOpen_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    txnOpen_ = false;
    savepoints_.clear();
    keepMovedSequences(std::move(txnMoved_));
    txnMoved_.clear();
  }

  void savepoint(const std::string& name) {
    // with autocommit on, the savepoint is committed with its statement at once
    if (autocommit_) return;
    if (!txnOpen_) beginTxn();
    execOrThrow("SAVEPOINT " + sqlIdent("s_" + name));
    std::erase(savepoints_, name);
    savepoints_.push_back(name);
  }

  void rollbackTo(const std::string& name) {
    auto it = std::find(savepoints_.begin(), savepoints_.end(), name);
    if (!txnOpen_ || it == savepoints_.end()) throw oraError(1086, name);
    execOrThrow("ROLLBACK TO " + sqlIdent("s_" + name));
    // the savepoints set after it are gone; it stays
    savepoints_.erase(it + 1, savepoints_.end());
    resaveSequences();
  }

  // Sequences drawn by work that was then undone stay drawn, as in Oracle.
  void keepMovedSequences(std::map<int64_t, SeqState> moved) {
    state_.moved.clear();
    if (moved.empty()) return;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    try {
      for (auto& [id, s] : moved) saveSequence(db_, id, s);
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }

  // ALTER SESSION SET: NLS_DATE_FORMAT is used by TO_CHAR and TO_DATE without a format and
  // where text meets a date; NLS_LANGUAGE / NLS_DATE_LANGUAGE take the languages whose names
  // the engine writes (AMERICAN, ENGLISH); the other NLS_ parameters, TIME_ZONE and
  // CURRENT_SCHEMA (the user's own) are accepted.
  void alterSession(const SessionDesc& d) {
    std::string dateFormat = nlsDateFormat_;
    for (const auto& [name, value] : d.params) {
      if (name == "NLS_DATE_FORMAT") {
        try {
          formatDate(DateTime{2000, 1, 1, 0, 0, 0, 0}, value);
        } catch (const OraError&) {
          throw oraError(1821);
        }
        dateFormat = value;
      } else if (name == "NLS_LANGUAGE" || name == "NLS_DATE_LANGUAGE") {
        std::string v = upperAscii(value);
        if (v != "AMERICAN" && v != "ENGLISH") throw oraError(12705);
      } else if (name == "CURRENT_SCHEMA") {
        if (upperAscii(value) != user_) throw oraError(1031);
      } else if (name.rfind("NLS_", 0) != 0 && name != "TIME_ZONE") {
        throw oraError(2248);
      }
    }
    nlsDateFormat_ = dateFormat;
  }

  // The statement triggers of a DML statement's table: BEFORE ones when it is made, AFTER ones
  // at done(); a statement that fails before done() runs none.
  struct DmlTriggers {
    plsql::Runtime& rt;
    bool open = false;
    DmlTriggers(plsql::Runtime& r, int64_t table, const std::string& events, const std::string& columns) : rt(r) {
      if (!table) return;
      rt.beginDml(table, events, columns);
      open = true;
    }
    void done() {
      if (!open) return;
      open = false;
      rt.endDml(true);
    }
    ~DmlTriggers() {
      if (open) rt.endDml(false);
    }
    DmlTriggers(const DmlTriggers&) = delete;
    DmlTriggers& operator=(const DmlTriggers&) = delete;
  };

  ExecResult runDml(Parser& p, const std::vector<Value>& binds) {
    ExecResult res;
    inWriteTxn([&] {
      Translator tr(db_, user_);
      tr.setDateFormat(nlsDateFormat_);
      Translated t;
      if (p.acceptKw("INSERT")) {
        auto s = p.insert();
        p.expectEnd();
        t = tr.insert(s);
        Stmt st(db_, t.sql);
        bindValues(db_, st.get(), binds);
        DmlTriggers trig(plsql(), t.dmlTable, t.dmlEvents, t.dmlColumns);
        st.run();
        res.rowsAffected = sqlite3_changes64(db_);
        if (res.rowsAffected == 1) res.lastRowId = encodeRowid(t.rowidObj, sqlite3_last_insert_rowid(db_));
        trig.done();
        return;
      }
      if (p.acceptKw("MERGE")) {
        auto s = p.merge();
        p.expectEnd();
        MergePlan plan = tr.merge(s);
        DmlTriggers trig(plsql(), plan.dmlTable, plan.dmlEvents, plan.dmlColumns);
        for (const auto& stepSql : plan.steps) {
          Stmt st(db_, stepSql.sql);
          bindValues(db_, st.get(), binds);
          while (st.step()) {
          }
          if (stepSql.counts) res.rowsAffected += sqlite3_changes64(db_);
        }
        trig.done();
        return;
      }
      if (p.acceptKw("UPDATE")) {
        auto s = p.update();
        p.expectEnd();
        t = tr.update(s);
      } else {
        p.next();
        auto s = p.del();
        p.expectEnd();
        t = tr.del(s);
      }
      Stmt st(db_, t.sql);
      bindValues(db_, st.get(), binds);
      DmlTriggers trig(plsql(), t.dmlTable, t.dmlEvents, t.dmlColumns);
      try {
        st.run();
      } catch (const OraError& e) {
        // a NOT NULL column's check reports ORA-01400; what sets a value to NULL (this UPDATE, or
        // ON DELETE SET NULL) is ORA-01407 in Oracle
        if (e.code() == 1400) throw oraError(1407, e.args());
        throw;
      }
      res.rowsAffected = sqlite3_changes64(db_);
      trig.done();
    }, true, true);
    return res;
  }

  // The translation of a query of the dictionary alone, kept by its text: the same list
  // statements come again and again. A name means what it did while no statement other than a
  // query ran in this session (namesGeneration_) and no other connection changed the database
  // (PRAGMA data_version).
  struct RememberedQuery {
    std::string sql, dateFormat;
    uint64_t generation = 0;
    int64_t dataVersion = 0;
    Translated t;
  };
  static constexpr size_t kRememberedQueries = 16;

  int64_t dataVersion() {
    Stmt st(db_, "PRAGMA data_version");
    return st.step() ? st.i64(0) : 0;
  }

  std::unique_ptr<Cursor> rememberedSelect(const std::string& sql, const std::vector<Value>& binds) {
    auto it = std::find_if(remembered_.begin(), remembered_.end(), [&](const RememberedQuery& r) {
      return r.sql == sql && r.dateFormat == nlsDateFormat_ && r.generation == namesGeneration_;
    });
    if (it == remembered_.end()) return nullptr;
    return openKept(remembered_, it, binds);
  }

  // Opens a kept translation, unless another connection has written to the file since it was
  // kept: then it is forgotten and nullptr returned.
  template <typename Kept>
  std::unique_ptr<Cursor> openKept(std::vector<Kept>& list, typename std::vector<Kept>::iterator it,
                                   const std::vector<Value>& binds) {
    std::unique_ptr<Cursor> out;
    inWriteTxn([&] {
      if (it->dataVersion != dataVersion()) return;
      out = openSelect(it->t, binds, false);
    }, false);
    if (!out) list.erase(it);
    return out;
  }

  void remember(const std::string& sql, const Translated& t, int64_t version) {
    remembered_.erase(std::remove_if(remembered_.begin(), remembered_.end(),
                                     [&](const RememberedQuery& r) {
                                       return r.generation != namesGeneration_ || r.sql == sql;
                                     }),
                      remembered_.end());
    if (remembered_.size() >= kRememberedQueries) remembered_.erase(remembered_.begin());
    remembered_.push_back(RememberedQuery{sql, nlsDateFormat_, namesGeneration_, version, t});
  }

  // A dictionary query that differs from one translated before only in the values of its text
  // literals (the column listing of one table, then of another) is translated once: in the kept
  // translation literal i is SQLite's parameter ?i. A translation is kept that way only when it
  // holds each literal as a whole SQLite literal and nowhere else, and translating the statement
  // again with other values of another length gives the same translation but for them. It is
  // reused only for values of the same kind: upper-case names (neither empty nor a number, no
  // quote, as the dictionary's names are) that are equal where the first statement's were.
  struct RememberedShape {
    std::string key, dateFormat;
    uint64_t generation = 0;
    int64_t dataVersion = 0;
    std::vector<size_t> same;  // for each literal, which of the distinct values it holds
    Translated t;
  };
  struct Shape {
    std::string key;
    std::vector<std::string> values;  // the distinct values, in order of first use
    std::vector<size_t> same;         // as in RememberedShape
    std::vector<size_t> at;           // each literal's token
  };

  static bool plainName(const std::string& v) {
    if (v.empty() || v.size() > 128 || v[0] < 'A' || v[0] > 'Z') return false;
    for (char c : v)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#'))
        return false;
    return true;
  }

  // The statement's text with each text literal marked, and the literals; false for a statement
  // with bind variables, without text literals, or with a literal that is no plain name.
  static bool shapeOf(const std::string& sql, const std::vector<Token>& toks, Shape& out) {
    size_t last = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
      const Token& tk = toks[i];
      if (tk.kind == Tok::Bind) return false;
      if (tk.kind != Tok::String) continue;
      if (!plainName(tk.text)) return false;
      out.key.append(sql, last, tk.begin - last);
      out.key += '\x01';
      last = tk.end;
      size_t j = std::find(out.values.begin(), out.values.end(), tk.text) - out.values.begin();
      if (j == out.values.size()) out.values.push_back(tk.text);
      out.same.push_back(j);
      out.at.push_back(i);
    }
    out.key.append(sql, last, std::string::npos);
    return !out.values.empty();
  }

  std::unique_ptr<Cursor> rememberedShapeSelect(const std::string& sql, const std::vector<Token>& toks) {
    if (shapes_.empty()) return nullptr;
    Shape sh;
    if (!shapeOf(sql, toks, sh)) return nullptr;
    auto it = std::find_if(shapes_.begin(), shapes_.end(), [&](const RememberedShape& r) {
      return r.key == sh.key && r.same == sh.same && r.dateFormat == nlsDateFormat_ &&
             r.generation == namesGeneration_;
    });
    if (it == shapes_.end()) return nullptr;
    std::vector<Value> values;
    for (const auto& v : sh.values) values.push_back(Value::text(v));
    return openKept(shapes_, it, values);
  }

  // Keeps the translation `t` of the statement `p` with its literals as parameters, when it is
  // found to depend on their values only where they stand (above).
  void rememberShape(const std::string& sql, Parser& p, const Translated& t, int64_t version) {
    Shape sh;
    if (!shapeOf(sql, p.tokens(), sh)) return;
    if (t.sql.find('?') != std::string::npos) return;
    // other values: each of another length than the value it stands for, found nowhere else
    std::vector<std::string> others;
    for (size_t j = 0; j < sh.values.size(); ++j) {
      std::string o = "QZJ";
      for (size_t k = j + 1; k; k /= 26) o += static_cast<char>('A' + k % 26);
      o += 'Q';
      while (o.size() <= sh.values[j].size() || o.size() < 8) o += 'X';
      if (sql.find(o) != std::string::npos || t.sql.find(o) != std::string::npos) return;
      others.push_back(o);
    }
    std::string text;
    size_t last = 0;
    const auto& toks = p.tokens();
    for (size_t i = 0; i < sh.at.size(); ++i) {
      const Token& tk = toks[sh.at[i]];
      text.append(sql, last, tk.begin - last);
      text += sqlQuote(others[sh.same[i]]);
      last = tk.end;
    }
    text.append(sql, last, std::string::npos);
    Translated u;
    try {
      auto toks2 = tokenize(text);
      Parser p2(text, toks2);
      Translator tr(db_, user_);
      tr.setDateFormat(nlsDateFormat_);
      tr.setConstantsApart(true);
      auto sel = p2.select();
      p2.expectEnd();
      u = tr.query(*sel);
    } catch (const OraError&) {
      return;
    }
    if (!sameApartFromText(t, u)) return;
    // u's text with the other values put back must be t's; with parameters, the kept one
    std::string back, kept;
    for (size_t at = 0; at < u.sql.size();) {
      size_t found = std::string::npos, which = 0;
      for (size_t j = 0; j < others.size(); ++j) {
        size_t f = u.sql.find(sqlQuote(others[j]), at);
        if (f < found) found = f, which = j;
      }
      if (found == std::string::npos) {
        back.append(u.sql, at, std::string::npos);
        kept.append(u.sql, at, std::string::npos);
        break;
      }
      const size_t len = others[which].size() + 2;
      // a whole literal of SQLite's, not a piece of a longer one
      if ((found > 0 && u.sql[found - 1] == '\'') ||
          (found + len < u.sql.size() && u.sql[found + len] == '\''))
        return;
      back.append(u.sql, at, found - at);
      kept.append(u.sql, at, found - at);
      back += sqlQuote(sh.values[which]);
      kept += "?" + std::to_string(which + 1);
      at = found + len;
    }
    if (back != t.sql) return;
    for (size_t j = 0; j < others.size(); ++j) {
      if (kept.find(others[j]) != std::string::npos) return;
      if (kept.find("?" + std::to_string(j + 1)) == std::string::npos) return;
    }
    shapes_.erase(std::remove_if(shapes_.begin(), shapes_.end(),
                                 [&](const RememberedShape& r) {
                                   return r.generation != namesGeneration_ ||
                                          (r.key == sh.key && r.same == sh.same);
                                 }),
                  shapes_.end());
    if (shapes_.size() >= kRememberedQueries) shapes_.erase(shapes_.begin());
    u.sql = std::move(kept);
    shapes_.push_back(RememberedShape{sh.key, nlsDateFormat_, namesGeneration_, version,
                                      sh.same, std::move(u)});
  }

  static bool sameApartFromText(const Translated& a, const Translated& b) {
    if (a.cols.size() != b.cols.size() || a.rowidObj != b.rowidObj || a.sideEffects != b.sideEffects ||
        a.readsUserObjects != b.readsUserObjects || a.maxBind != b.maxBind || a.dmlTable != b.dmlTable ||
        a.dmlEvents != b.dmlEvents || a.dmlColumns != b.dmlColumns || a.constants != b.constants ||
        a.omitted != b.omitted)
      return false;
    for (size_t i = 0; i < a.cols.size(); ++i) {
      const ColDef &x = a.cols[i], &y = b.cols[i];
      if (x.name != y.name || x.sql != y.sql || x.baseTable != y.baseTable ||
          x.baseColumn != y.baseColumn || x.hiddenUnqualified != y.hiddenUnqualified ||
          x.whole != y.whole || x.dict != y.dict || x.type.ft != y.type.ft ||
          x.type.oracleType != y.type.oracleType || x.type.length != y.type.length ||
          x.type.precision != y.type.precision || x.type.scale != y.type.scale ||
          x.type.nullable != y.type.nullable || x.type.known != y.type.known)
        return false;
    }
    return true;
  }

  std::unique_ptr<Cursor> runSelect(Parser& p, const std::vector<Value>& binds, bool discard,
                                    const std::string* text = nullptr) {
    std::unique_ptr<Cursor> out;
    bool draws = false;  // a NEXTVAL writes the sequence
    for (const auto& t : p.tokens()) draws |= t.is("NEXTVAL");
    inWriteTxn([&] {
      Translator tr(db_, user_);
      tr.setDateFormat(nlsDateFormat_);
      tr.setConstantsApart(true);
      auto sel = p.select();
      p.expectEnd();
      Translated t = tr.query(*sel);
      // a query that calls PL/SQL may run any statement
      if (t.sideEffects) ++namesGeneration_;
      else if (text && !draws && !t.readsUserObjects) {
        const int64_t version = dataVersion();
        remember(*text, t, version);
        rememberShape(*text, p, t, version);
      }
      out = openSelect(t, binds, discard);
    }, draws);
    return out;
  }

  // Opens the cursor of a translated query, inside the statement's transaction.
  std::unique_ptr<Cursor> openSelect(const Translated& t, const std::vector<Value>& binds, bool discard) {
    std::vector<ColumnInfo> cols;
    std::vector<TypeInfo> types;
    for (const auto& c : t.cols) {
      cols.push_back(columnInfo(c));
      types.push_back(c.type);
    }
    // Queries with side effects, and dictionary queries (whose rows are few and which a read
    // connection would have to load the whole schema for), are read at once here.
    // Inside an open transaction a query reads on the session's connection, which alone sees
    // the uncommitted work.
    if (t.sideEffects || discard || !t.readsUserObjects || txnOpen_) {
      auto bc = std::make_unique<BufferedCursor>();
      bc->cols = cols;
      bc->cancel = state_.cancel;
      bc->cancel.db = nullptr;
      Stmt st(db_, t.sql);
      bindValues(db_, st.get(), binds);
      // the columns every row holds the same constant in (most of a dictionary view's): their
      // values kept once, not read from SQLite row by row; of the others, SQLite's column
      // (constants left out of its result take none), and the hidden rowid after them all
      bc->fixedValues.resize(cols.size());
      std::vector<int> from;
      int k = 0;
      for (size_t i = 0; i < cols.size(); ++i) {
        const DictColumn* d = i < t.constants.size() ? t.constants[i] : nullptr;
        if (d) {
          bc->constant.push_back(i);
          bc->fixedValues[i] = d->constant == DictColumn::Constant::Null     ? Value::null()
                               : d->constant == DictColumn::Constant::Number ? Value::number(d->constantText)
                                                                             : Value::text(d->valueFor(user_));
        } else {
          bc->packed.push_back(i);
          from.push_back(k);
        }
        if (i >= t.omitted.size() || !t.omitted[i]) ++k;
      }
      const int rowidColumn = k;
      size_t rowSize = 0;
      while (st.step()) {
        if (discard) continue;
        std::string& r = bc->rows.emplace_back();
        r.reserve(rowSize);
        for (size_t j = 0; j < from.size(); ++j)
          BufferedCursor::pack(r, st.get(), from[j], types[bc->packed[j]]);
        rowSize = r.size();
        if (t.rowidObj) bc->rowids.push_back(encodeRowid(t.rowidObj, st.i64(rowidColumn)));
      }
      return bc;
    }
    // (a query of user objects leaves no column out of SQLite's result)
    assert(std::find(t.omitted.begin(), t.omitted.end(), true) == t.omitted.end());
    sqlite3* rdb = pool_->take();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(rdb, t.sql.c_str(), static_cast<int>(t.sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
      OraError e = errorFromSqlite(rdb, rc);
      pool_->give(rdb);
      throw e;
    }
    try {
      bindValues(rdb, st, binds);
    } catch (...) {
      sqlite3_finalize(st);
      pool_->give(rdb);
      throw;
    }
    return std::make_unique<StreamCursor>(pool_, rdb, st, cols, types, t.rowidObj, state_.cancel);
  }

  std::string path_;
  std::string user_;
  sqlite3* db_;
  bool autocommit_ = true;
  bool txnOpen_ = false;
  std::vector<std::string> savepoints_;     // the open transaction's, oldest first
  std::map<int64_t, SeqState> txnMoved_;    // sequences drawn in the open transaction
  SessionState state_;
  std::shared_ptr<ReadPool> pool_;
  std::string nlsDateFormat_;  // ALTER SESSION SET NLS_DATE_FORMAT; empty: the engine's default
  std::unique_ptr<plsql::Runtime> pl_;
  uint64_t namesGeneration_ = 0;  // statements other than queries run so far
  std::vector<RememberedQuery> remembered_;
  std::vector<RememberedShape> shapes_;
};

// Brings a database made by an earlier version up to date (upgradeCatalog, upgradeTriggers,
// upgradeNumberColumns, upgradeChecks, upgradeForeignKeys, upgradeBeforeTriggers); when another
// connection holds the write lock, the next sign-on tries again.
void upgradeOnce(sqlite3* db) {
  {
    Stmt done(db, "SELECT count(*) FROM q_meta WHERE key IN ('raise', 'triggers', 'ddl2', 'numbers', "
                  "'plsql', 'checks', 'fks', 'before_rows')");
    if (done.step() && done.i64(0) == 8) return;
  }
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
  try {
    upgradeCatalog(db);
    upgradeTriggers(db);
    upgradeNumberColumns(db);
    upgradeChecks(db);
    upgradeForeignKeys(db);
    plsql::upgradeBeforeTriggers(db);
    exec(db, "COMMIT");
  } catch (const OraError&) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

std::string normalizeUser(const std::string& u) {
  if (u.size() >= 2 && u.front() == '"' && u.back() == '"') return u.substr(1, u.size() - 2);
  return upperAscii(u);
}

// Connections opened ahead of a sign-on (Session::openAhead): each opened on a thread of its own,
// which also reads SQLite's schema, the longest part of a connect on a large database. The
// connect for the same path takes the connection, once the file at the path is still the one
// that was opened; the others are closed. Nothing is written and nothing but the schema is read
// before the connect checks the password.
class OpenedAhead {
 public:
  static OpenedAhead& instance() {
    static OpenedAhead a;
    return a;
  }

  ~OpenedAhead() {
    std::list<std::shared_ptr<Open>> all;
    {
      std::lock_guard<std::mutex> lock(m_);
      for (auto& o : opens_) o->wanted = false;
      all.swap(opens_);
    }
    for (auto& o : all) finish(*o);
  }

  void start(const std::string& path) {
    std::list<std::shared_ptr<Open>> done;
    {
      std::lock_guard<std::mutex> lock(m_);
      bool have = false;
      for (auto& o : opens_) {
        if (o->wanted && o->path == path) have = true;
        else o->wanted = false;
      }
      sweep(done);
      if (!have && !path.empty()) {
        auto o = std::make_shared<Open>();
        o->path = path;
        opens_.push_back(o);
        o->worker = std::thread([this, o] { run(*o); });
      }
    }
    for (auto& o : done) finish(*o);
  }

  // The connection opened ahead for `path`, waited for; nullptr when there is none, it could not
  // be opened, or another file has taken the path since. Every other one is dropped.
  sqlite3* take(const std::string& path) {
    std::shared_ptr<Open> mine;
    sqlite3* db = nullptr;
    std::list<std::shared_ptr<Open>> done;
    {
      std::unique_lock<std::mutex> lock(m_);
      for (auto& o : opens_) {
        if (o->wanted && o->path == path && !mine) mine = o;
        else o->wanted = false;
      }
      if (mine) {
        cv_.wait(lock, [&] { return mine->finished; });
        mine->wanted = false;
        db = mine->db;
        mine->db = nullptr;
      }
      sweep(done);
    }
    for (auto& o : done) finish(*o);
    if (db && !sameFile(path, mine->id)) {
      closeConnection(db);
      db = nullptr;
    }
    return db;
  }

  bool waiting(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    for (auto& o : opens_)
      if (o->wanted && o->path == path) return true;
    return false;
  }

 private:
  struct Open {
    std::string path;
    std::thread worker;
    bool finished = false;  // the worker has done (under m_)
    bool wanted = true;     // false: whoever sees it finished closes it
    sqlite3* db = nullptr;
    struct stat id {};      // the file opened
  };

  void run(Open& o) {
    sqlite3* db = nullptr;
    struct stat before {};
    try {
      if (::stat(o.path.c_str(), &before) == 0) {
        db = openConnection(o.path, false, nullptr);
        readSchema(db);
        if (!sameFile(o.path, before)) {
          closeConnection(db);
          db = nullptr;
        }
      }
    } catch (...) {
      closeConnection(db);
      db = nullptr;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      o.id = before;
      o.finished = true;
      if (o.wanted) o.db = db, db = nullptr;
      cv_.notify_all();
    }
    // dropped while it was opening
    if (db) closeConnection(db);
  }

  // Moves the opens that are finished and no longer wanted to `done` (under m_).
  void sweep(std::list<std::shared_ptr<Open>>& done) {
    for (auto it = opens_.begin(); it != opens_.end();) {
      if ((*it)->finished && !(*it)->wanted) {
        done.push_back(*it);
        it = opens_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Joins the worker of an open taken out of the list and closes what it left (outside m_).
  static void finish(Open& o) {
    if (o.worker.joinable()) o.worker.join();
    if (o.db) closeConnection(o.db);
    o.db = nullptr;
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::list<std::shared_ptr<Open>> opens_;
};

}  // namespace

void Session::openAhead(const std::string& path) {
  OpenedAhead::instance().start(path.empty() || !fileExists(path) ? std::string() : path);
}

bool Session::openedAhead(const std::string& path) { return OpenedAhead::instance().waiting(path); }

std::unique_ptr<Session> Session::connect(const std::string& path, const std::string& user,
                                          const std::string& password) {
  sqlite3* db = OpenedAhead::instance().take(path);
  if (!db) {
    if (path.empty() || !fileExists(path)) throw oraError(12154);
    db = openConnection(path, false, nullptr);
  }
  if (!hasCatalog(db)) {
    closeConnection(db);
    throw oraError(12154);
  }
  std::string name = normalizeUser(user);
  std::string hash;
  bool canLogin = false;
  try {
    Stmt st(db, "SELECT hash, can_login FROM q_users WHERE name = ?1");
    st.bind(1, name);
    if (st.step()) {
      hash = st.text(0);
      canLogin = st.i64(1) != 0;
    }
  } catch (...) {
    closeConnection(db);
    throw;
  }
  // an unknown user is checked against a hash of the same cost, so that both take equal time
  static const std::string dummy =
      "$argon2id$v=19$m=19456,t=2,p=1$Xu3qtnHxPRmfjnRSlmoQcQ$0cTyAjUx6hR1vXVF9XhJfdXz6Z5XpeGgTcyLmhEr+lM";
  bool ok = checkPassword(canLogin ? hash : dummy, password) && canLogin;
  if (!ok || password.empty()) {
    closeConnection(db);
    throw oraError(1017);
  }
  upgradeOnce(db);
  return std::make_unique<SessionImpl>(path, name, db);
}

void createDatabase(const std::string& path, const std::string& systemPassword) {
  if (path.empty()) throw oraError(1501);
  if (fileExists(path))
    throw oraError(1501, ": the file " + path + " already exists");
  std::string hash = hashPassword(systemPassword);
  // The file holds password hashes: owner-only from the first byte, whatever the umask.
  // SQLite gives the -wal and -shm files the main file's mode.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) throw oraError(1501, ": the file " + path + " already exists");
    throw oraError(12154);
  }
  ::close(fd);
  sqlite3* db = nullptr;
  try {
    db = openConnection(path, true, nullptr);
  } catch (...) {
    std::remove(path.c_str());
    throw;
  }
  try {
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "BEGIN IMMEDIATE");
    createCatalog(db);
    std::string now = nowText();
    {
      Stmt u(db, "INSERT INTO q_users (name, user_id, hash, created, can_login) VALUES (?1, ?2, ?3, ?4, ?5)");
      u.bind(1, "SYS").bind(2, 0).bind(3, "-").bind(4, now).bind(5, 0).run();
      u.reset();
      u.bind(1, "SYSTEM").bind(2, 5).bind(3, hash).bind(4, now).bind(5, 1).run();
    }
    // SYS.DUAL, reachable by every user as DUAL
    Stmt o(db,
           "INSERT INTO q_objects (owner, name, type, namespace, data_obj_id, created, last_ddl, "
           "spec_ts) VALUES ('SYS', 'DUAL', 'TABLE', 1, NULL, ?1, ?1, ?2)");
    std::string ts = now;
    ts[10] = ':';
    o.bind(1, now).bind(2, ts).run();
    int64_t id = sqlite3_last_insert_rowid(db);
    exec(db, "UPDATE q_objects SET data_obj_id = obj_id WHERE obj_id = " + std::to_string(id));
    exec(db,
         "INSERT INTO q_columns (obj_id, column_id, name, sqlname, data_type, data_length, "
         "nullable, char_length, char_used, charset) VALUES (" +
             std::to_string(id) + ", 1, 'DUMMY', 'c1', 'VARCHAR2', 1, 'Y', 1, 'B', 'CHAR_CS')");
    exec(db, "CREATE TABLE " + tableSqlName(id) + " (c1 TEXT)");
    exec(db, "INSERT INTO " + tableSqlName(id) + " VALUES ('X')");
    exec(db, "COMMIT");
  } catch (...) {
    closeConnection(db);
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    throw;
  }
  closeConnection(db);
}

}  // namespace engine
