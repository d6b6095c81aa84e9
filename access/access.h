// The database access layer: a connection, a command object and data sets over a provider.
// The provider is chosen from the connection string's Data Source (see providers.h): the
// embedded engine for a database file, ODBC for a data source or a real Oracle server.
//
// Errors are exceptions: every failing operation throws dbaccess::DbError carrying the provider's
// message (for the embedded engine, the whole "ORA-NNNNN: ..." text).
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <stdexcept>

namespace dbaccess {

class DbError : public std::runtime_error {
 public:
  explicit DbError(const QString& message, int code = 0)
      : std::runtime_error(message.toStdString()), message_(message), code_(code) {}
  QString message() const { return message_; }
  int code() const { return code_; }

 private:
  QString message_;
  int code_;
};

// Field data types as the tool tells them apart.
enum class FieldType { Text, WideText, LargeText, LargeBinary, Binary, Number, Date, RowId, Other };

// A result column.
struct FieldDef {
  QString name;
  FieldType type = FieldType::Other;
  int size = 0;          // declared length
  QString baseTable;     // the table/view column a plain column reference comes from ...
  QString baseColumn;    // ... empty for expressions
  bool calculated = false;  // kind: false = a result column, true = a computed field
};

// What a provider hands back for a query: a cursor read row by row.
class ProviderCursor {
 public:
  virtual ~ProviderCursor() = default;
  virtual const QVector<FieldDef>& fields() const = 0;
  // Reads the next row; false at the end. `rowId` receives the row's locator when the query reads
  // one table (empty otherwise). NULL is an invalid (null) QVariant. Text is QString,
  // numbers are QString decimal text (exact), dates QDateTime, binary QByteArray.
  virtual bool next(QVector<QVariant>& row, QString* rowId) = 0;
};

struct ProviderResult {
  qint64 rowsAffected = 0;
  QString lastRowId;
  QString warning;  // e.g. "ORA-24344: success with compilation error"; empty when none
};

// One open session with a database. Values always travel as bind parameters; the statement text
// holds markers (parameterMarker) where they go. A bind given as a decimal text for a number
// column is announced through `types` (FieldType::Number) so a provider can send it as a number.
class Provider {
 public:
  virtual ~Provider() = default;
  virtual ProviderResult execute(const QString& sql, const QVector<QVariant>& binds = {},
                                 const QVector<FieldType>& types = {}) = 0;
  virtual std::unique_ptr<ProviderCursor> query(const QString& sql,
                                                const QVector<QVariant>& binds = {},
                                                const QVector<FieldType>& types = {}) = 0;

  // What DataSet needs to write rows back on any provider:
  // a quoted table or column name in the provider's SQL;
  virtual QString quoteIdentifier(const QString& name) const = 0;
  // the marker of the n-th bind parameter (1-based): ":1" or "?";
  virtual QString parameterMarker(int n) const = 0;
  // the pseudo-column that locates a row (Oracle's ROWID), read beside the rows of a one-table
  // query; empty when the provider has none, and rows are then found by their primary key, or
  // by all their original values when the table has no primary key;
  virtual QString rowLocator() const = 0;
  // the primary key columns of a table (as its base table name reads), in key order;
  virtual QStringList primaryKey(const QString& table) = 0;
  // the database character set, in Oracle's name for it ("WE8ISO8859P1", "AL32UTF8").
  virtual QString databaseCharacterSet() = 0;

  // Transactions of the session. With autocommit on (the default) every statement commits on its
  // own; with it off, changes stay pending until commit() or rollback() (or the statements COMMIT
  // and ROLLBACK); turning it on again commits what is pending.
  virtual void setAutocommit(bool on) = 0;
  virtual bool autocommit() const = 0;
  // True while changes are pending (neither committed nor rolled back).
  virtual bool inTransaction() const = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  // Stops the statement or fetch running now on this session; callable from any thread. What
  // was stopped fails with the provider's cancel error and is undone; with nothing running the
  // call does nothing.
  virtual void interrupt() = 0;
  // Prepares, in the background, what reading rows of user tables will need (the embedded
  // engine: its read connection with the schema read); nothing for a provider without such.
  virtual void prepareReads() {}
};

// Connection string attributes: "Provider=...;Password=...;User ID=...;Data Source=...".
// Values holding ';', '=', quotes or leading/trailing blanks are quoted ("..." with "" doubled,
// or '...'), and parseConnectionString reads them back the same way.
QString connectionStringValue(const QString& value);
QMap<QString, QString> parseConnectionString(const QString& text);  // keys upper-cased

// The database file a Data Source names: a path (anything holding a '/') as it stands, or a bare
// name resolved in the data folder ($XDG_DATA_HOME/quandrel, by default ~/.local/share/quandrel)
// as NAME.qdb.
QString databasePath(const QString& dataSource);

// A value as the tool shows it as text: NULL as "", numbers as decimal text (".5" as "0.5"),
// dates as yyyy-MM-dd (with HH:mm:ss when the time is not midnight), binary data as hex digits.
QString fieldText(const QVariant& value, FieldType type);

class Connection : public QObject {
  Q_OBJECT
 public:
  explicit Connection(QObject* parent = nullptr);
  ~Connection() override;
  void setConnectionString(const QString& text);
  // The string as set, with the password's value replaced once the connection has opened
  // (the password is not kept after opening).
  QString connectionString() const;
  void open();   // throws DbError when the sign-on fails
  void close();
  bool isOpen() const;
  Provider& provider();  // throws DbError when not open
  // Stops what the provider runs now (Provider::interrupt); nothing when closed. Callable from
  // any thread while another one runs a statement on this connection.
  void interrupt();
  // Provider::prepareReads of the open connection; nothing when closed.
  void prepareReads();

 signals:
  // The open connection is about to close: cursors taken from its provider must go now.
  void closing();

 private:
  friend class DataSet;  // data sets register so that closing the connection closes them
  struct Impl;
  std::unique_ptr<Impl> d;
};

// After a statement of the windows (the command object, a data set's row written back): commits
// it, and whatever is pending with it, when the session runs with autocommit off (the SQL
// worksheet's setting): the windows' statements always commit at once.
void commitAtOnce(Provider& provider);

// Sends statements that return no rows; each commits at once (commitAtOnce).
class Command {
 public:
  explicit Command(Connection& connection);
  void setCommandText(const QString& sql);
  QString commandText() const;
  // Runs the text once; throws DbError with the server's message. A success with a warning
  // leaves the warning in lastWarning().
  void execute();
  QString lastWarning() const;

 private:
  Connection& connection_;
  QString text_;
  QString warning_;
};

class DataSet;

// A field of the current row of a data set.
class Field {
 public:
  Field(const DataSet* ds, int index) : ds_(ds), index_(index) {}
  QString fieldName() const;
  FieldType dataType() const;
  int size() const;
  bool isCalculated() const;
  bool isNull() const;
  QString asString() const;    // NULL reads as ""
  QString editText() const;    // the text used for editing (the same text, without a format)
  int asInteger() const;       // signed 32-bit; throws DbError when the text is no such number
  qint64 asLargeInt() const;
  QVariant asVariant() const;  // null QVariant for NULL
  bool asBoolean() const;      // true when the text begins with T, t, Y or y
  int index() const { return index_; }

 private:
  const DataSet* ds_;
  int index_;
};

// A client-side static cursor over the rows of one statement. Rows are fetched from the provider
// as needed (fetchMore) or all at once (fetchAll, and whenever an operation needs them all:
// recordCount, last, locate, sort, filter).
class DataSet : public QObject {
  Q_OBJECT
 public:
  enum class State { Inactive, Browse, Edit, Insert };

  explicit DataSet(Connection& connection, QObject* parent = nullptr);
  ~DataSet() override;

  void setCommandText(const QString& sql);  // while closed
  QString commandText() const;
  // Values for the statement's bind markers, in order (while closed); kept over reopenings.
  void setParameters(const QVector<QVariant>& values);
  QVector<QVariant> parameters() const;
  void open();   // after open the first row is current; throws DbError
  void close();
  bool isOpen() const;
  State state() const;

  // Fields.
  int fieldCount() const;
  const FieldDef& fieldDef(int index) const;
  Field field(int index) const;
  Field fieldByName(const QString& name) const;  // case-insensitive; throws DbError if none
  int fieldIndex(const QString& name) const;     // -1 when none

  // Navigation over the visible rows (filter and sort applied).
  void first();
  void last();
  void next();
  void prior();
  bool eof() const;
  bool bof() const;
  bool isEmpty() const;
  int moveBy(int n);             // stops at the first / last row; returns rows moved
  int recNo() const;             // 1-based; below 1 when empty
  void setRecNo(int recNo);
  int recordCount() const;       // fetches all rows
  bool locate(const QString& fieldName, const QString& text, bool partialKey);

  // Rows as fetched so far, for grid models.
  int fetchedCount() const;
  bool canFetchMore() const;
  int fetchMore(int rows);       // returns how many were added
  void fetchAll();
  QVariant value(int row, int column) const;  // 0-based visible row
  int currentRow() const;        // 0-based visible row, -1 when empty
  void setCurrentRow(int row);

  // Filter: the one form used is  TABLE_NAME = 'name'  (a doubled quote inside).
  void setFilter(const QString& expression);
  QString filter() const;
  void setFiltered(bool on);
  bool filtered() const;

  // Sort by a field, ascending: NULL first, texts by their characters (case-sensitive), numbers
  // by value, dates by time, bytes by bytes; rows of equal values in the statement's order.
  // Empty name: statement order. A plain read of one table (Select * from NAME) whose rows
  // carry the provider's row locator is read again ordered by the database (an unposted row is
  // posted first, the current row stays current); any other statement's rows are all read and
  // sorted in memory.
  void setSort(const QString& fieldName);
  QString sort() const;
  // True when sorting by the field is done by the database (see setSort).
  bool sortsInDatabase(const QString& fieldName) const;

  // Rows of a plain table read carrying the provider's row locator are held packed, and only
  // the values of the rows read or shown last (about `bytes` of them, 16 MB unless set, in
  // blocks of 1 MB); the others are read again by locator when they are shown or written.
  // Other statements' rows are all held. Takes effect at the next open.
  void setHeldBytes(qint64 bytes);
  // The bytes of row values held now (blocks of 1 MB).
  qint64 heldBytes() const;

  // Editing, written to the table at once. A row is addressed by the provider's row locator
  // (ROWID), else by the table's primary key, else by all the values it was read with.
  void edit();
  void append();   // a new row at the end, in Insert state
  void insert();   // a new row before the current one, in Insert state
  void setFieldValue(int index, const QVariant& value);
  void setFieldValue(const QString& name, const QVariant& value);
  void post();     // writes the edited / inserted row; throws DbError and stays in Edit/Insert
  void cancel();   // drops the unposted change
  void deleteRecord();
  bool canModify() const;  // the statement reads one table, and its rows can be found again

 signals:
  void opened();
  void closed();
  void rowsReset();                  // filter, sort, refresh: rebuild views
  void rowsFetched(int first, int last);
  void currentRowChanged(int row);
  void rowChanged(int row);
  void rowInserted(int row);
  void rowRemoved(int row);
  void stateChanged();

 private:
  friend class Field;
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace dbaccess
