// Quandrel's embedded Oracle-compatible engine: the public interface.
//
// A database is one SQLite file holding any number of users (schemas). A Session is one signed-on
// user working in that file; one statement per call. By default every statement commits on its
// own (autocommit); with autocommit off the session has Oracle's transactions (see Session). Errors are Oracle's: an OraError carries the code and the whole message
// text "ORA-NNNNN: ...".
//
// Text crosses this interface as UTF-8. A CHAR/VARCHAR2/CLOB value is a string of single bytes in
// the database character set (ISO-8859-1): byte b reaches the caller as the character U+00bb,
// encoded in UTF-8, and comes back the same way. NCHAR/NVARCHAR2/NCLOB values are any Unicode text.
// No Qt here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// An Oracle error: its code and the arguments of its message. what() is the whole message, e.g.
// "ORA-00942: table or view does not exist".
class OraError : public std::runtime_error {
 public:
  OraError(int code, const std::string& message, std::vector<std::string> args = {})
      : std::runtime_error(message), code_(code), args_(std::move(args)) {}
  int code() const { return code_; }
  // What fills the message's places, e.g. {"SCOTT.PK_EMP"} for ORA-00001.
  const std::vector<std::string>& args() const { return args_; }

 private:
  int code_;
  std::vector<std::string> args_;
};

// How a result column is told apart by the layers above.
enum class FieldType {
  Text,         // CHAR, VARCHAR2, VARCHAR (single-byte database character set)
  WideText,     // NCHAR, NVARCHAR2
  LargeText,    // CLOB, NCLOB, LONG
  LargeBinary,  // BLOB, LONG RAW, BFILE
  Binary,       // RAW
  Number,       // NUMBER, FLOAT, INTEGER, BINARY_FLOAT, BINARY_DOUBLE
  Date,         // DATE, TIMESTAMP[(n)] ...
  RowId,        // ROWID, UROWID
};

struct ColumnInfo {
  std::string name;        // as Oracle names the result column (unquoted aliases upper-cased)
  FieldType type = FieldType::Text;
  std::string oracleType;  // "VARCHAR2", "NUMBER", "DATE", ... ; empty when unknown
  int length = 0;          // declared length (bytes for CHAR/VARCHAR2/RAW, characters for
                           // NCHAR/NVARCHAR2), 22 for NUMBER, 7 for DATE; 0 when none
  int precision = -1;      // NUMBER precision; -1 when none
  int scale = -1;          // NUMBER scale; -1 when none
  bool nullable = true;
  // For a column read straight from one table or view column: that object's name and the
  // column's name as the dictionary holds them. Empty for expressions.
  std::string baseTable;
  std::string baseColumn;
};

// One value of a row.
struct Value {
  enum class Kind { Null, Number, Text, Date, Binary };
  Kind kind = Kind::Null;
  // Number: the decimal text as TO_CHAR without a format gives it (".5", "-70", "12").
  // Text: UTF-8 text (see the character-set note above).
  // Date: "YYYY-MM-DD HH24:MI:SS" (TIMESTAMP adds ".FFFFFF" when it has fractional seconds).
  // Binary: the raw bytes.
  std::string data;

  static Value null() { return {}; }
  static Value number(std::string decimalText) { return {Kind::Number, std::move(decimalText)}; }
  static Value text(std::string utf8) { return {Kind::Text, std::move(utf8)}; }
  static Value date(std::string isoText) { return {Kind::Date, std::move(isoText)}; }
  static Value binary(std::string bytes) { return {Kind::Binary, std::move(bytes)}; }
  bool isNull() const { return kind == Kind::Null; }
  bool operator==(const Value& o) const { return kind == o.kind && data == o.data; }
};

using Row = std::vector<Value>;

// The rows of a query, read one at a time. A cursor may stay open while the same session runs
// other statements (a grid reads rows as they are needed while the user edits).
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual const std::vector<ColumnInfo>& columns() const = 0;
  // Reads the next row into `row`; false at the end. When the query reads a single table,
  // `rowid` (if given) receives the row's ROWID, which stays valid for that row.
  virtual bool next(Row& row, std::string* rowid = nullptr) = 0;
};

struct ExecResult {
  int64_t rowsAffected = 0;
  // ROWID of the last row an INSERT added (empty otherwise).
  std::string lastRowId;
  // A statement that succeeded with a warning, e.g. a procedure stored with compilation errors:
  // code 24344, "ORA-24344: success with compilation error". 0 / empty when none.
  int warningCode = 0;
  std::string warning;
};

class Session {
 public:
  // Signs user on to the database at `path`. ORA-12154 when no database is there (and no file is
  // created); ORA-01017 when the user or password is wrong. Passwords are case-sensitive.
  static std::unique_ptr<Session> connect(const std::string& path, const std::string& user,
                                          const std::string& password);
  // Starts opening the database at `path` on a thread of its own, SQLite's schema read, for a
  // sign-on that may follow (the login dialog calls it once the database is named): the next
  // connect to the same path takes that connection instead of opening one. Nothing is written,
  // and nothing but the schema is read, before the connect checks the password; an error is left
  // for the connect to meet. Opening another path, or a connect, drops the others; a path where
  // no file is (an empty one too) drops them all.
  static void openAhead(const std::string& path);
  // True while a connection opened ahead for `path` waits for its connect.
  static bool openedAhead(const std::string& path);
  virtual ~Session() = default;

  // The signed-on user's name as the dictionary holds it (e.g. "DEMO").
  virtual const std::string& user() const = 0;

  // Opens, on a thread of its own, the connection that the first query of user tables will
  // stream from, with SQLite's schema read (on a large schema, most of that query's time). For
  // a program that will read rows soon and can spare the memory (the desktop tool calls it once
  // signed on); a query that comes first waits for it.
  virtual void prepareReads() {}

  // Runs one statement of any kind. A query's rows are read and dropped (so side effects such as
  // NEXTVAL happen). Binds fill the placeholders :1, :2, ... (or :name, in order of appearance).
  virtual ExecResult execute(const std::string& sql, const std::vector<Value>& binds = {}) = 0;

  // Runs a query and returns its cursor. A statement that is not a query runs as by execute()
  // and gives a cursor without columns or rows.
  virtual std::unique_ptr<Cursor> query(const std::string& sql,
                                        const std::vector<Value>& binds = {}) = 0;

  // Transactions. With autocommit on (the default, what the access layer relies on) every
  // statement commits on its own; COMMIT and ROLLBACK find nothing pending and SAVEPOINT is kept
  // only until its statement commits (a later ROLLBACK TO it is ORA-01086).
  // With autocommit off, as in Oracle: the first statement that changes data (INSERT, UPDATE,
  // DELETE, SAVEPOINT) opens a transaction, which the statements COMMIT, ROLLBACK and
  // ROLLBACK TO [SAVEPOINT] name (or commit() / rollback()) end or undo in part; a DDL statement
  // commits the pending work first; a statement that fails undoes only itself; queries see the
  // session's own uncommitted changes, other sessions only committed data. Sequences are not
  // transactional: numbers drawn stay drawn through a rollback.
  // Locking: the database has one write lock. An open transaction holds it until it ends;
  // another session that wants to write meanwhile waits up to 3 seconds and then gets ORA-00054
  // (its statement undone, its own transaction intact); reading is never blocked.
  // A session destroyed with a transaction open rolls it back (a caller that wants Oracle's
  // commit-on-exit calls commit() first); a process that dies leaves only committed work.
  // Turning autocommit on commits the pending work.
  virtual void setAutocommit(bool on) = 0;
  virtual bool autocommit() const = 0;
  // True while uncommitted work is pending.
  virtual bool inTransaction() const = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;

  // Cancels what the session is doing, from any thread: the statement running now stops at its
  // next row with ORA-01013 "user requested cancel of current operation" and is undone (as a
  // failed statement is), and every cursor of the session that is open at that moment gives
  // ORA-01013 on its next fetch. Statements and cursors begun afterwards run normally; with
  // nothing running the call does nothing.
  virtual void interrupt() = 0;

  // DBMS_OUTPUT. Off when the session begins (as in Oracle, until DBMS_OUTPUT.ENABLE or
  // setServerOutput(true)); turning it off drops the lines not yet taken. takeServerOutput()
  // returns the lines PL/SQL has written since the last call (a PUT without NEW_LINE stays
  // pending) and empties the buffer.
  virtual void setServerOutput(bool on) = 0;
  virtual std::vector<std::string> takeServerOutput() = 0;
};

// Creates a new database file at `path` with the administrator SYSTEM and the given password.
// Refuses (OraError) when the file exists.
void createDatabase(const std::string& path, const std::string& systemPassword);

}  // namespace engine
