// The ODBC provider over the unixODBC driver manager, calling the ODBC 3 API directly.
#include "access/odbcprovider.h"

#include <QDateTime>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace dbaccess {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with 2-byte SQLWCHAR");

namespace {

const SQLWCHAR* wide(const QString& s) { return reinterpret_cast<const SQLWCHAR*>(s.utf16()); }
SQLWCHAR* wideMutable(QString& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }
QString fromWide(const SQLWCHAR* s, qsizetype n) {
  return QString(reinterpret_cast<const QChar*>(s), n);
}
QString fromWide(const SQLWCHAR* s) {
  qsizetype n = 0;
  while (s[n]) ++n;
  return fromWide(s, n);
}

void wipe(QString& s) {
  s.fill(QLatin1Char(' '));
  s.clear();
}

struct Diagnostic {
  QString state;
  qint32 native = 0;
  QString message;
};

std::vector<Diagnostic> diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<Diagnostic> out;
  for (SQLSMALLINT i = 1; i < 20; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[2048];
    SQLSMALLINT len = 0;
    const SQLRETURN r = SQLGetDiagRecW(type, handle, i, state, &native, text,
                                       SQLSMALLINT(sizeof text / sizeof text[0]), &len);
    if (!SQL_SUCCEEDED(r)) break;
    Diagnostic d;
    d.state = fromWide(state, 5);
    d.native = native;
    d.message = fromWide(text, std::min<qsizetype>(len, qsizetype(sizeof text / sizeof text[0]) - 1));
    out.push_back(d);
  }
  return out;
}

// The driver's message as the error text. Oracle's own "ORA-NNNNN: text" is passed on unchanged
// (without the driver's bracketed prefixes); any other message keeps its prefixes and gains its
// SQLSTATE and native code.
QString diagnosticText(const std::vector<Diagnostic>& diags, int* code) {
  QStringList parts;
  for (const Diagnostic& d : diags) {
    if (d.state == QLatin1String("01004")) continue;  // truncation: read in pieces
    const qsizetype ora = d.message.indexOf(QLatin1String("ORA-"));
    if (ora >= 0) {
      parts << d.message.mid(ora).trimmed();
    } else {
      parts << QStringLiteral("%1 (SQLSTATE %2, native code %3)")
                   .arg(d.message.trimmed(), d.state)
                   .arg(d.native);
    }
    if (code && *code == 0) *code = d.native;
  }
  return parts.join(QLatin1Char('\n'));
}

bool isConnectionLoss(const std::vector<Diagnostic>& diags) {
  for (const Diagnostic& d : diags)
    if (d.state == QLatin1String("08S01") || d.state == QLatin1String("08003") ||
        d.state == QLatin1String("08007") || d.message.contains(QLatin1String("ORA-03113")) ||
        d.message.contains(QLatin1String("ORA-03114")) ||
        d.message.contains(QLatin1String("ORA-03135")))
      return true;
  return false;
}

QString lostText() {
  return QStringLiteral("The connection to the database has been lost. Sign on again to go on");
}

FieldType fieldTypeOf(SQLSMALLINT t) {
  switch (t) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_GUID:
      return FieldType::Text;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      return FieldType::WideText;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return FieldType::LargeText;
    case SQL_BINARY:
    case SQL_VARBINARY:
      return FieldType::Binary;
    case SQL_LONGVARBINARY:
      return FieldType::LargeBinary;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_TINYINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_BIT:
      return FieldType::Number;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
      return FieldType::Date;
    default:
      return FieldType::Other;
  }
}

}  // namespace

struct OdbcProvider::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  bool lost = false;
  bool autocommit = true;
  // With autocommit off: a statement has run since the last commit or rollback (ODBC has no way
  // to ask the driver whether work is pending).
  bool pending = false;
  // The statement handles alive now, for interrupt() from another thread.
  std::mutex statementsMutex;
  std::set<SQLHSTMT> statements;
  QString dbms;
  QString charset;

  ~Handles() {
    if (dbc != SQL_NULL_HDBC) {
      if (connected) SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }

  bool oracle() const { return dbms.contains(QLatin1String("Oracle"), Qt::CaseInsensitive); }

  [[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle, const QString& fallback) {
    const std::vector<Diagnostic> diags = diagnostics(type, handle);
    int code = 0;
    QString text = diagnosticText(diags, &code);
    if (connected && (isConnectionLoss(diags) || dead())) {
      lost = true;
      throw DbError(lostText() + (text.isEmpty() ? QString() : QStringLiteral(":\n") + text), code);
    }
    throw DbError(text.isEmpty() ? fallback : text, code);
  }

  // The driver's own word on whether the connection is gone (ODBC 3.5).
  bool dead() const {
    SQLUINTEGER value = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &value, 0, nullptr)) &&
           value == SQL_CD_TRUE;
  }

  void checkAlive() const {
    if (lost) throw DbError(lostText());
  }
};

namespace {

// A statement handle freed with its owner.
class Statement {
 public:
  explicit Statement(OdbcProvider::Handles& h) : h_(h) {
    h_.checkAlive();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h_.dbc, &st_)))
      h_.fail(SQL_HANDLE_DBC, h_.dbc, QStringLiteral("Cannot allocate an ODBC statement"));
    std::lock_guard<std::mutex> lock(h_.statementsMutex);
    h_.statements.insert(st_);
  }
  ~Statement() {
    if (st_ == SQL_NULL_HSTMT) return;
    {
      std::lock_guard<std::mutex> lock(h_.statementsMutex);
      h_.statements.erase(st_);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return st_; }
  [[noreturn]] void fail(const QString& fallback) { h_.fail(SQL_HANDLE_STMT, st_, fallback); }
  void check(SQLRETURN r, const QString& what) {
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) fail(what);
  }

 private:
  OdbcProvider::Handles& h_;
  SQLHSTMT st_ = SQL_NULL_HSTMT;
};

// Bind values with the buffers the driver reads when the statement runs.
class Parameters {
 public:
  void bind(Statement& st, const QVector<QVariant>& values, const QVector<FieldType>& types) {
    buffers_.clear();
    indicators_.assign(size_t(values.size()), 0);
    for (int i = 0; i < values.size(); ++i) {
      const QVariant& v = values[i];
      const FieldType hint = types.value(i, FieldType::Other);
      SQLLEN& ind = indicators_[size_t(i)];
      SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
      SQLULEN columnSize = 1;
      void* data = nullptr;
      SQLLEN capacity = 0;
      auto store = [&](const void* p, size_t n) {
        buffers_.emplace_back(static_cast<const char*>(p), static_cast<const char*>(p) + n);
        buffers_.back().push_back('\0');
        buffers_.back().push_back('\0');
        data = buffers_.back().data();
        capacity = SQLLEN(n);
      };
      if (!v.isValid() || v.isNull()) {
        ind = SQL_NULL_DATA;
        switch (hint) {
          case FieldType::Number: cType = SQL_C_CHAR; sqlType = SQL_DECIMAL; break;
          case FieldType::Date: cType = SQL_C_TYPE_TIMESTAMP; sqlType = SQL_TYPE_TIMESTAMP; columnSize = 19; break;
          case FieldType::Binary:
          case FieldType::LargeBinary: cType = SQL_C_BINARY; sqlType = SQL_VARBINARY; break;
          default: break;
        }
      } else {
        switch (v.typeId()) {
          case QMetaType::Int:
          case QMetaType::UInt:
          case QMetaType::LongLong:
          case QMetaType::Short:
          case QMetaType::UShort:
          case QMetaType::Bool: {
            const qint64 n = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
            store(&n, sizeof n);
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            columnSize = 19;
            ind = 0;
            break;
          }
          case QMetaType::Double:
          case QMetaType::Float: {
            const double x = v.toDouble();
            store(&x, sizeof x);
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            columnSize = 15;
            ind = 0;
            break;
          }
          case QMetaType::QDateTime:
          case QMetaType::QDate: {
            const QDateTime dt = v.typeId() == QMetaType::QDate
                                     ? QDateTime(v.toDate(), QTime(0, 0), Qt::UTC)
                                     : v.toDateTime();
            SQL_TIMESTAMP_STRUCT ts{};
            ts.year = SQLSMALLINT(dt.date().year());
            ts.month = SQLUSMALLINT(dt.date().month());
            ts.day = SQLUSMALLINT(dt.date().day());
            ts.hour = SQLUSMALLINT(dt.time().hour());
            ts.minute = SQLUSMALLINT(dt.time().minute());
            ts.second = SQLUSMALLINT(dt.time().second());
            ts.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
            store(&ts, sizeof ts);
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            columnSize = ts.fraction ? 23 : 19;
            digits = ts.fraction ? 3 : 0;
            ind = 0;
            break;
          }
          case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            store(b.constData(), size_t(b.size()));
            cType = SQL_C_BINARY;
            sqlType = b.size() > 2000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            columnSize = SQLULEN(std::max<qsizetype>(1, b.size()));
            ind = SQLLEN(b.size());
            break;
          }
          default: {
            const QString text = v.toString();
            static const QRegularExpression decimal(
                QStringLiteral("^[-+]?(\\d*)\\.?(\\d*)$"));
            const QRegularExpressionMatch m = decimal.match(text);
            if (hint == FieldType::Number && m.hasMatch() && text.size() <= 40) {
              // A decimal text for a number column: sent as a number with all its digits.
              const QByteArray a = text.toLatin1();
              store(a.constData(), size_t(a.size()));
              cType = SQL_C_CHAR;
              sqlType = SQL_DECIMAL;
              digits = SQLSMALLINT(m.capturedLength(2));
              columnSize = SQLULEN(std::max<qsizetype>(1, m.capturedLength(1) + digits));
              ind = SQLLEN(a.size());
            } else {
              store(text.utf16(), size_t(text.size()) * sizeof(char16_t));
              cType = SQL_C_WCHAR;
              sqlType = text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
              columnSize = SQLULEN(std::max<qsizetype>(1, text.size()));
              ind = SQLLEN(text.size()) * SQLLEN(sizeof(char16_t));
            }
            break;
          }
        }
      }
      const SQLRETURN r = SQLBindParameter(st.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType,
                                           sqlType, columnSize, digits, data, capacity, &ind);
      st.check(r, QStringLiteral("Cannot bind a parameter"));
    }
  }

 private:
  std::deque<std::vector<char>> buffers_;  // a deque: the buffers never move
  std::vector<SQLLEN> indicators_;
};

// One value of the current row, read in pieces as the driver hands it.
QVariant readValue(Statement& st, SQLUSMALLINT col, FieldType type) {
  const SQLHSTMT h = st.get();
  SQLLEN ind = 0;
  if (type == FieldType::Date) {
    SQL_TIMESTAMP_STRUCT ts{};
    const SQLRETURN r = SQLGetData(h, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
    st.check(r, QStringLiteral("Cannot read a value"));
    if (ind == SQL_NULL_DATA) return QVariant();
    // A wall-clock value without a time zone, as the embedded provider reads dates.
    return QDateTime(QDate(ts.year, ts.month, ts.day),
                     QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u)), Qt::UTC);
  }
  const bool binary = type == FieldType::Binary || type == FieldType::LargeBinary;
  const bool narrow = type == FieldType::Number;
  const SQLSMALLINT cType = binary ? SQL_C_BINARY : (narrow ? SQL_C_CHAR : SQL_C_WCHAR);
  const size_t terminator = binary ? 0 : (narrow ? 1 : sizeof(SQLWCHAR));
  char buf[8192];
  QByteArray bytes;
  for (;;) {
    const SQLRETURN r = SQLGetData(h, col, cType, buf, sizeof buf, &ind);
    if (r == SQL_NO_DATA) break;
    st.check(r, QStringLiteral("Cannot read a value"));
    if (ind == SQL_NULL_DATA) return QVariant();
    const size_t room = sizeof buf - terminator;
    const bool whole = ind != SQL_NO_TOTAL && size_t(ind) <= room;
    bytes.append(buf, qsizetype(whole ? size_t(ind) : room));
    if (whole || r == SQL_SUCCESS) break;
  }
  if (binary) return bytes;
  if (narrow) return QString::fromLatin1(bytes);
  return fromWide(reinterpret_cast<const SQLWCHAR*>(bytes.constData()),
                  bytes.size() / qsizetype(sizeof(SQLWCHAR)));
}

QString columnAttribute(Statement& st, SQLUSMALLINT col, SQLUSMALLINT field) {
  SQLWCHAR buf[512] = {};
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLColAttributeW(st.get(), col, field, buf, sizeof buf, &len, nullptr)))
    return QString();
  return fromWide(buf);
}

// A plain one-table query: SELECT list FROM name [WHERE ... | ORDER BY ...].
struct OneTable {
  QString list;
  QString table;
  QString rest;
};
bool oneTableQuery(const QString& sql, OneTable& out) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*SELECT\\s+(\\*|[A-Za-z_\"][A-Za-z0-9_$#\"\\s,]*?)\\s+FROM\\s+"
                     "([A-Za-z][A-Za-z0-9_$#]*|\"[^\"]+\")\\s*((?:WHERE|ORDER\\s+BY)\\s.*)?$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = re.match(sql);
  if (!m.hasMatch()) return false;
  out.list = m.captured(1).trimmed();
  out.table = m.captured(2);
  out.rest = m.captured(3);
  return true;
}

class OdbcCursor : public ProviderCursor {
 public:
  OdbcCursor(OdbcProvider::Handles& h, const QString& sql, const QVector<QVariant>& binds,
             const QVector<FieldType>& types, bool locatorFirst, const QString& oneTable)
      : h_(h), st_(std::make_unique<Statement>(h)), locatorFirst_(locatorFirst) {
    params_.bind(*st_, binds, types);
    st_->check(SQLExecDirectW(st_->get(), const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS),
               QStringLiteral("The statement failed"));
    SQLSMALLINT n = 0;
    st_->check(SQLNumResultCols(st_->get(), &n), QStringLiteral("Cannot read the result"));
    if (n == 0) throw DbError(QStringLiteral("The statement returns no rows"));
    bool anyBase = false;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(n); ++c) {
      SQLWCHAR name[512] = {};
      SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      st_->check(SQLDescribeColW(st_->get(), c, name, SQLSMALLINT(sizeof name / sizeof name[0]),
                                 &nameLen, &sqlType, &size, &digits, &nullable),
                 QStringLiteral("Cannot read the result's columns"));
      if (locatorFirst_ && c == 1) continue;
      FieldDef f;
      f.name = fromWide(name);
      f.type = fieldTypeOf(sqlType);
      if (f.type == FieldType::Other || f.type == FieldType::Text) {
        if (f.name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
          f.type = FieldType::RowId;
      }
      f.size = int(std::min<SQLULEN>(size, SQLULEN(INT32_MAX)));
      f.baseTable = columnAttribute(*st_, c, SQL_DESC_BASE_TABLE_NAME);
      f.baseColumn = columnAttribute(*st_, c, SQL_DESC_BASE_COLUMN_NAME);
      if (f.baseTable.isEmpty()) f.baseColumn.clear();
      anyBase = anyBase || !f.baseTable.isEmpty();
      fields_.append(f);
    }
    // A driver that does not tell a column's table: "SELECT * FROM name" reads its columns.
    if (!anyBase && !oneTable.isEmpty()) {
      for (FieldDef& f : fields_) {
        f.baseTable = oneTable;
        f.baseColumn = f.name;
      }
    }
  }

  const QVector<FieldDef>& fields() const override { return fields_; }

  bool next(QVector<QVariant>& row, QString* rowId) override {
    if (!st_) return false;
    h_.checkAlive();
    const SQLRETURN r = SQLFetch(st_->get());
    if (r == SQL_NO_DATA) {
      st_.reset();  // the statement's resources go back at once
      return false;
    }
    st_->check(r, QStringLiteral("Cannot read a row"));
    row.resize(fields_.size());
    SQLUSMALLINT col = 1;
    if (locatorFirst_) {
      const QVariant id = readValue(*st_, col++, FieldType::Text);
      if (rowId) *rowId = id.toString();
    }
    for (int i = 0; i < fields_.size(); ++i, ++col) {
      const FieldType t = fields_[i].type;
      row[i] = readValue(*st_, col, t == FieldType::Other || t == FieldType::RowId ? FieldType::Text : t);
    }
    return true;
  }

 private:
  OdbcProvider::Handles& h_;
  std::unique_ptr<Statement> st_;
  Parameters params_;
  bool locatorFirst_;
  QVector<FieldDef> fields_;
};

}  // namespace

QString OdbcProvider::quoteValue(const QString& value) {
  const bool brace = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                     value.contains(QLatin1Char('}')) ||
                     (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
  if (!brace) return value;
  QString v = value;
  v.replace(QLatin1Char('}'), QStringLiteral("}}"));
  return QLatin1Char('{') + v + QLatin1Char('}');
}

QStringList OdbcProvider::drivers() {
  QStringList out;
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return out;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(std::intptr_t(SQL_OV_ODBC3)), 0);
  SQLWCHAR name[512], attrs[2048];
  SQLSMALLINT nameLen = 0, attrsLen = 0;
  SQLUSMALLINT dir = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDriversW(env, dir, name, SQLSMALLINT(sizeof name / sizeof name[0]), &nameLen,
                                   attrs, SQLSMALLINT(sizeof attrs / sizeof attrs[0]), &attrsLen))) {
    out << fromWide(name);
    dir = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

OdbcProvider::OdbcProvider(const QString& text, const QString& user, const QString& password)
    : h_(std::make_unique<Handles>()) {
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env)))
    throw DbError(QStringLiteral("The ODBC driver manager cannot be started"));
  SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(std::intptr_t(SQL_OV_ODBC3)), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc)))
    h_->fail(SQL_HANDLE_ENV, h_->env, QStringLiteral("The ODBC driver manager cannot be started"));
  SQLSetConnectAttr(h_->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(std::intptr_t(20)), 0);
  QString full = text.trimmed();
  while (full.endsWith(QLatin1Char(';'))) full.chop(1);
  if (!user.isEmpty()) full += QStringLiteral(";UID=") + quoteValue(user);
  if (!password.isEmpty()) full += QStringLiteral(";PWD=") + quoteValue(password);
  SQLWCHAR out[1024];
  SQLSMALLINT outLen = 0;
  const SQLRETURN r = SQLDriverConnectW(h_->dbc, nullptr, wideMutable(full), SQL_NTS, out,
                                        SQLSMALLINT(sizeof out / sizeof out[0]), &outLen,
                                        SQL_DRIVER_NOPROMPT);
  wipe(full);
  std::memset(out, 0, sizeof out);  // the completed string may repeat the password
  if (!SQL_SUCCEEDED(r))
    h_->fail(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("The ODBC connection cannot be opened"));
  h_->connected = true;
  SQLWCHAR name[256] = {};
  SQLSMALLINT len = 0;
  if (SQL_SUCCEEDED(SQLGetInfoW(h_->dbc, SQL_DBMS_NAME, name, sizeof name, &len)))
    h_->dbms = fromWide(name);
}

OdbcProvider::~OdbcProvider() = default;

QString OdbcProvider::dbmsName() const { return h_->dbms; }

void OdbcProvider::setAutocommit(bool on) {
  h_->checkAlive();
  const SQLRETURN r = SQLSetConnectAttr(
      h_->dbc, SQL_ATTR_AUTOCOMMIT,
      reinterpret_cast<SQLPOINTER>(std::intptr_t(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
  if (!SQL_SUCCEEDED(r)) h_->fail(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("Autocommit cannot be set"));
  h_->autocommit = on;
  if (on) h_->pending = false;  // turning it on commits
}

bool OdbcProvider::autocommit() const { return h_->autocommit; }

bool OdbcProvider::inTransaction() const { return !h_->autocommit && h_->pending; }

void OdbcProvider::commit() {
  h_->checkAlive();
  if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_COMMIT)))
    h_->fail(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("The transaction cannot be committed"));
  h_->pending = false;
}

void OdbcProvider::rollback() {
  h_->checkAlive();
  if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK)))
    h_->fail(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("The transaction cannot be rolled back"));
  h_->pending = false;
}

void OdbcProvider::interrupt() {
  // SQLCancel on every statement of the connection: the one executing stops with the driver's
  // cancel error; the others have nothing to stop.
  std::lock_guard<std::mutex> lock(h_->statementsMutex);
  for (SQLHSTMT st : h_->statements) SQLCancel(st);
}

ProviderResult OdbcProvider::execute(const QString& sql, const QVector<QVariant>& binds,
                                     const QVector<FieldType>& types) {
  Statement st(*h_);
  Parameters params;
  params.bind(st, binds, types);
  const SQLRETURN r = SQLExecDirectW(st.get(), const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
  ProviderResult out;
  if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) {
    // COMMIT and ROLLBACK (not ROLLBACK TO a savepoint) end what is pending; anything else may
    // have begun it.
    const QString t = sql.trimmed().toUpper();
    const bool ends = t == QLatin1String("COMMIT") || t.startsWith(QLatin1String("COMMIT ")) ||
                      t == QLatin1String("ROLLBACK") || t == QLatin1String("ROLLBACK WORK");
    if (!h_->autocommit) h_->pending = !ends;
  }
  if (r == SQL_NO_DATA) return out;  // a search condition that found no row
  st.check(r, QStringLiteral("The statement failed"));
  if (r == SQL_SUCCESS_WITH_INFO)
    out.warning = diagnosticText(diagnostics(SQL_HANDLE_STMT, st.get()), nullptr);
  SQLLEN count = 0;
  if (SQL_SUCCEEDED(SQLRowCount(st.get(), &count)) && count > 0) out.rowsAffected = count;
  return out;
}

std::unique_ptr<ProviderCursor> OdbcProvider::query(const QString& sql,
                                                    const QVector<QVariant>& binds,
                                                    const QVector<FieldType>& types) {
  h_->checkAlive();
  OneTable one;
  const bool plain = oneTableQuery(sql, one);
  const QString table = plain && one.list == QLatin1String("*")
                            ? (one.table.startsWith(QLatin1Char('"')) ? one.table.mid(1, one.table.size() - 2)
                                                                      : one.table)
                            : QString();
  if (h_->oracle() && plain) {
    // Oracle's ROWID is read beside the rows, in front of the statement's own columns.
    const QString list = one.list == QLatin1String("*") ? one.table + QStringLiteral(".*") : one.list;
    const QString withRowId = QStringLiteral("SELECT ") + one.table + QStringLiteral(".ROWID, ") +
                              list + QStringLiteral(" FROM ") + one.table +
                              (one.rest.isEmpty() ? QString() : QStringLiteral(" ") + one.rest);
    try {
      return std::make_unique<OdbcCursor>(*h_, withRowId, binds, types, true, table.toUpper());
    } catch (const DbError&) {
      if (h_->lost) throw;
      // The statement as written, without locators: its rows are found by key.
    }
  }
  // A name the driver does not report is the unquoted name as the database folds it.
  return std::make_unique<OdbcCursor>(*h_, sql, binds, types, false,
                                      h_->oracle() ? table.toUpper() : table);
}

QString OdbcProvider::quoteIdentifier(const QString& name) const {
  QString n = name;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

QString OdbcProvider::parameterMarker(int) const { return QStringLiteral("?"); }

QString OdbcProvider::rowLocator() const {
  return h_->oracle() ? QStringLiteral("ROWID") : QString();
}

QStringList OdbcProvider::primaryKey(const QString& table) {
  Statement st(*h_);
  QString t = table;
  st.check(SQLPrimaryKeysW(st.get(), nullptr, 0, nullptr, 0, wideMutable(t), SQL_NTS),
           QStringLiteral("Cannot read the primary key"));
  QVector<QPair<int, QString>> cols;
  for (;;) {
    const SQLRETURN r = SQLFetch(st.get());
    if (r == SQL_NO_DATA) break;
    st.check(r, QStringLiteral("Cannot read the primary key"));
    const QString column = readValue(st, 4, FieldType::Text).toString();
    const int seq = readValue(st, 5, FieldType::Number).toString().toInt();
    cols.append({seq, column});
  }
  std::sort(cols.begin(), cols.end());
  QStringList out;
  for (const auto& c : cols) out << c.second;
  return out;
}

QString OdbcProvider::databaseCharacterSet() {
  if (!h_->charset.isEmpty()) return h_->charset;
  h_->charset = QStringLiteral("AL32UTF8");  // the driver hands text over as Unicode
  if (h_->oracle()) {
    try {
      auto c = query(QStringLiteral("SELECT VALUE FROM NLS_DATABASE_PARAMETERS WHERE PARAMETER = "
                                    "'NLS_CHARACTERSET'"));
      QVector<QVariant> row;
      if (c->next(row, nullptr) && !row.value(0).toString().isEmpty())
        h_->charset = row.value(0).toString();
    } catch (const DbError&) {
    }
  }
  return h_->charset;
}

}  // namespace dbaccess
