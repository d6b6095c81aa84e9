#include "access/embeddedprovider.h"

#include <QDateTime>

#include <algorithm>
#include <string_view>
#include <QRegularExpression>

#include "access/rowcells.h"
#include "access/rowtext.h"
#include "engine/engine.h"

namespace dbaccess {

namespace {

FieldType fieldTypeOf(engine::FieldType t) {
  switch (t) {
    case engine::FieldType::Text: return FieldType::Text;
    case engine::FieldType::WideText: return FieldType::WideText;
    case engine::FieldType::LargeText: return FieldType::LargeText;
    case engine::FieldType::LargeBinary: return FieldType::LargeBinary;
    case engine::FieldType::Binary: return FieldType::Binary;
    case engine::FieldType::Number: return FieldType::Number;
    case engine::FieldType::Date: return FieldType::Date;
    case engine::FieldType::RowId: return FieldType::RowId;
  }
  return FieldType::Other;
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

std::string toStd(const QString& s) { return s.toUtf8().toStdString(); }

RowCells::Kind cellKind(engine::Value::Kind k) {
  switch (k) {
    case engine::Value::Kind::Null: return RowCells::Kind::Null;
    case engine::Value::Kind::Number: return RowCells::Kind::Number;
    case engine::Value::Kind::Text: return RowCells::Kind::Text;
    case engine::Value::Kind::Date: return RowCells::Kind::Date;
    case engine::Value::Kind::Binary: return RowCells::Kind::Binary;
  }
  return RowCells::Kind::Null;
}

QVariant toVariant(const engine::Value& v) {
  return cellValue(cellKind(v.kind), v.data.data(), v.data.size());
}

}  // namespace

bool utcMilliseconds(const char* data, size_t size, qint64& ms) {
  // "YYYY-MM-DD HH24:MI:SS[.FFFFFF]", read digit by digit: a wall-clock value with no time
  // zone (kept as UTC, so no zone rules are consulted and no local-time gap moves it).
  const std::string_view t(data, size);
  auto digits = [&t](size_t at, size_t n, int& out) {
    if (at + n > t.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, mo, d, h = 0, mi = 0, se = 0, frac3 = 0;
  if (!(digits(0, 4, y) && t.size() >= 10 && t[4] == '-' && digits(5, 2, mo) && t[7] == '-' &&
        digits(8, 2, d) &&
        (t.size() == 10 || (t.size() >= 19 && t[10] == ' ' && digits(11, 2, h) &&
                            digits(14, 2, mi) && digits(17, 2, se)))))
    return false;
  if (t.size() > 20 && t[19] == '.') {
    int frac = 0;
    const size_t n = std::min<size_t>(3, t.size() - 20);
    if (digits(20, n, frac)) frac3 = n == 3 ? frac : (n == 2 ? frac * 10 : frac * 100);
  }
  // A day of the (proleptic) Gregorian calendar, year 1 to 9999, and a time of the day.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && leap ? 1 : 0) ||
      h > 23 || mi > 59 || se > 59)
    return false;
  // Days since 1970-01-01.
  const int yy = mo <= 2 ? y - 1 : y;
  const int era = yy / 400;  // yy >= 0
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo > 2 ? mo - 3 : mo + 9) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const qint64 days = qint64(era) * 146097 + doe - 719468;
  ms = ((days * 24 + h) * 60 + mi) * 60000 + qint64(se) * 1000 + frac3;
  return true;
}

QVariant cellValue(RowCells::Kind kind, const char* data, size_t size) {
  switch (kind) {
    case RowCells::Kind::Null: return QVariant();
    case RowCells::Kind::Number:
    case RowCells::Kind::Text: return QVariant(QString::fromUtf8(data, qsizetype(size)));
    case RowCells::Kind::Date: {
      qint64 ms;
      if (utcMilliseconds(data, size, ms))
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
      return QVariant(QString::fromUtf8(data, qsizetype(size)));
    }
    case RowCells::Kind::Binary: return QVariant(QByteArray(data, qsizetype(size)));
  }
  return QVariant();
}

namespace {

engine::Value toValue(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return engine::Value::null();
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return engine::Value::number(toStd(v.toString()));
    case QMetaType::Double:
    case QMetaType::Float:
      return engine::Value::number(toStd(QString::number(v.toDouble(), 'g', 17)));
    case QMetaType::Bool:
      return engine::Value::number(v.toBool() ? "1" : "0");
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      if (dt.time().msec() != 0)
        text += QStringLiteral(".%1").arg(dt.time().msec() * 1000, 6, 10, QLatin1Char('0'));
      return engine::Value::date(toStd(text));
    }
    case QMetaType::QDate:
      return engine::Value::date(toStd(v.toDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                       QStringLiteral(" 00:00:00")));
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      return engine::Value::binary(std::string(b.constData(), size_t(b.size())));
    }
    default:
      break;
  }
  const QString text = v.toString();
  // Oracle reads the empty text as NULL.
  if (text.isEmpty()) return engine::Value::null();
  return engine::Value::text(toStd(text));
}

std::vector<engine::Value> toValues(const QVector<QVariant>& binds) {
  std::vector<engine::Value> out;
  out.reserve(size_t(binds.size()));
  for (const QVariant& v : binds) out.push_back(toValue(v));
  return out;
}

[[noreturn]] void rethrow() {
  try {
    throw;
  } catch (const engine::OraError& e) {
    throw DbError(QString::fromUtf8(e.what()), e.code());
  } catch (const DbError&) {
    throw;
  } catch (const std::exception& e) {
    throw DbError(QString::fromUtf8(e.what()));
  }
}

class EmbeddedCursor : public ProviderCursor, public RowText, public RowCells {
 public:
  explicit EmbeddedCursor(std::unique_ptr<engine::Cursor> c) : cursor_(std::move(c)) {
    for (const engine::ColumnInfo& col : cursor_->columns()) {
      FieldDef f;
      f.name = fromStd(col.name);
      f.type = fieldTypeOf(col.type);
      f.size = col.length;
      f.baseTable = fromStd(col.baseTable);
      f.baseColumn = fromStd(col.baseColumn);
      f.calculated = false;
      fields_.append(f);
    }
  }
  const QVector<FieldDef>& fields() const override { return fields_; }
  bool next(QVector<QVariant>& row, QString* rowId) override {
    try {
      engine::Row r;
      std::string rid;
      if (!cursor_->next(r, &rid)) return false;
      row.resize(qsizetype(r.size()));
      for (size_t i = 0; i < r.size(); ++i) row[qsizetype(i)] = toVariant(r[i]);
      if (rowId) *rowId = fromStd(rid);
      return true;
    } catch (...) {
      rethrow();
    }
  }

  bool nextCells(std::vector<Cell>& row, std::string* rowId) override {
    try {
      if (!cursor_->next(row_, rowId)) return false;
      row.resize(row_.size());
      for (size_t i = 0; i < row_.size(); ++i) {
        row[i].kind = cellKind(row_[i].kind);
        row[i].data.swap(row_[i].data);
      }
      return true;
    } catch (...) {
      rethrow();
    }
  }

  bool nextTexts(std::vector<std::string>& row) override {
    try {
      engine::Row r;
      if (!cursor_->next(r, nullptr)) return false;
      row.resize(r.size());
      for (size_t i = 0; i < r.size(); ++i) {
        switch (r[i].kind) {
          case engine::Value::Kind::Null: row[i].clear(); break;
          case engine::Value::Kind::Binary:
            row[i] = QByteArray(r[i].data.data(), qsizetype(r[i].data.size()))
                         .toHex()
                         .toUpper()
                         .toStdString();
            break;
          default: row[i] = std::move(r[i].data); break;
        }
      }
      return true;
    } catch (...) {
      rethrow();
    }
  }

 private:
  std::unique_ptr<engine::Cursor> cursor_;
  QVector<FieldDef> fields_;
  engine::Row row_;  // reused between rows
};

}  // namespace

EmbeddedProvider::EmbeddedProvider(const QString& path, const QString& user,
                                   const QString& password) {
  try {
    session_ = engine::Session::connect(toStd(path), toStd(user), toStd(password));
  } catch (...) {
    rethrow();
  }
}

EmbeddedProvider::~EmbeddedProvider() = default;

void EmbeddedProvider::prepareReads() { session_->prepareReads(); }

ProviderResult EmbeddedProvider::execute(const QString& sql, const QVector<QVariant>& binds,
                                         const QVector<FieldType>&) {
  try {
    engine::ExecResult r = session_->execute(toStd(sql), toValues(binds));
    ProviderResult out;
    out.rowsAffected = r.rowsAffected;
    out.lastRowId = fromStd(r.lastRowId);
    out.warning = fromStd(r.warning);
    return out;
  } catch (...) {
    rethrow();
  }
}

std::unique_ptr<ProviderCursor> EmbeddedProvider::query(const QString& sql,
                                                        const QVector<QVariant>& binds,
                                                        const QVector<FieldType>&) {
  try {
    return std::make_unique<EmbeddedCursor>(session_->query(toStd(sql), toValues(binds)));
  } catch (...) {
    rethrow();
  }
}

void EmbeddedProvider::setAutocommit(bool on) {
  try {
    session_->setAutocommit(on);
  } catch (...) {
    rethrow();
  }
}

bool EmbeddedProvider::autocommit() const { return session_->autocommit(); }

bool EmbeddedProvider::inTransaction() const { return session_->inTransaction(); }

void EmbeddedProvider::commit() {
  try {
    session_->commit();
  } catch (...) {
    rethrow();
  }
}

void EmbeddedProvider::rollback() {
  try {
    session_->rollback();
  } catch (...) {
    rethrow();
  }
}

void EmbeddedProvider::interrupt() { session_->interrupt(); }

QStringList EmbeddedProvider::takeServerOutput() {
  QStringList out;
  for (const auto& line : session_->takeServerOutput()) out << fromStd(line);
  return out;
}

void EmbeddedProvider::setServerOutput(bool on) { session_->setServerOutput(on); }

QString EmbeddedProvider::quoteIdentifier(const QString& name) const {
  QString n = name;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

QString EmbeddedProvider::parameterMarker(int n) const {
  return QLatin1Char(':') + QString::number(n);
}

QString EmbeddedProvider::rowLocator() const { return QStringLiteral("ROWID"); }

QStringList EmbeddedProvider::primaryKey(const QString& table) {
  QStringList out;
  auto c = query(QStringLiteral(
                     "SELECT CC.COLUMN_NAME FROM USER_CONSTRAINTS C, USER_CONS_COLUMNS CC "
                     "WHERE C.CONSTRAINT_NAME = CC.CONSTRAINT_NAME AND C.CONSTRAINT_TYPE = 'P' "
                     "AND C.TABLE_NAME = :1 ORDER BY CC.POSITION"),
                 {table});
  QVector<QVariant> row;
  while (c->next(row, nullptr)) out << row.value(0).toString();
  return out;
}

// The embedded database's one single-byte character set.
QString EmbeddedProvider::databaseCharacterSet() { return QStringLiteral("WE8ISO8859P1"); }

}  // namespace dbaccess
