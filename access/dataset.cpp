// DataSet and Field: a client-side static cursor over the rows of one statement, with filter,
// sort, locate and rows written back to their table.
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

#include "access/access.h"
#include "access/connectionimpl.h"
#include "access/rowcells.h"
#include "access/rowstore.h"
#include "access/values.h"

namespace dbaccess {

using detail::compareValues;
using detail::valueForField;
using detail::valueText;

// ---------------------------------------------------------------------------------------------
// DataSet

namespace detail {
// A statement's bind values with their field types, numbered as they are added.
struct Binds {
  QVector<QVariant> values;
  QVector<FieldType> types;
  QString add(Provider& p, const QVariant& v, FieldType t) {
    values << v;
    types << t;
    return p.parameterMarker(int(values.size()));
  }
};
}  // namespace detail

using detail::Binds;

struct DataSet::Impl {
  QPointer<Connection> conn;  // null once the connection has been destroyed
  QString sql;
  QString reading;  // the statement the rows come from: sql, or its sorted form
  QVector<FieldDef> fields;
  std::unique_ptr<ProviderCursor> cursor;
  // Every row read, in the order read (plus rows added here). For a plain table read whose rows
  // carry locators only the values of the rows read or shown last are held (kHeldBytes); the
  // others are read again by locator when they are needed.
  detail::RowStore rows;
  QVector<int> visible;    // indices into rows: the rows seen, filter and sort applied
  qint64 heldBytes;        // the budget of the rows' values held
  int cur = -1;            // index into visible
  bool eof = true, bof = true;
  bool open = false;
  State state = State::Inactive;
  QVector<QVariant> buffer;  // the row being edited or inserted
  QVector<bool> changed;
  QString filterText;
  bool filtered = false;
  QString filterField, filterValue;
  QString sortField;
  // The rows come from the statement ordered by sortField (the database sorted them), and no
  // row has been written or added since.
  bool sortedByDatabase = false;
  bool inSortOrder = false;
  QVector<QVariant> params;  // values for the statement's bind markers
  // How rows are found again when the provider has no row locator: the primary key's fields
  // (indices), or none, and then all the values a row was read with. Read at the first write.
  bool keyRead = false;
  QVector<int> keyFields;

  explicit Impl(Connection& c);

  Connection& connection() const {
    if (!conn) throw DbError(QStringLiteral("Operation is not allowed when the object is closed"));
    return *conn;
  }

  bool quiet = false;  // no row signals while opening

  bool ordered() const { return (filtered && !filterText.isEmpty()) || !sortField.isEmpty(); }
  void rebuild(DataSet& ds, bool keepCurrent);
  // The statement that reads the rows ordered by `field` in the database, the order of an
  // in-memory sort; empty when the database cannot give that order.
  QString sortedStatement(int field) const;
  // The rows of `sql` (the statement itself or its sorted form) in place of those read, the
  // current row kept when it is still there. Returns false, the rows as before, when the
  // database refuses the statement or gives other columns; throws DbError when reading fails.
  bool requery(DataSet& ds, const QString& sql, bool sorted);
  // The values of the store's row `row`, read again by locator (with the rows around the
  // visible row `near`) when they are no longer held.
  void load(int row, int near);
  // Every row's values held from now on (what is no longer held is read again first): for
  // operations over all rows in memory.
  void holdAll(DataSet& ds);
  // Gives up old rows' values beyond the budget (never the current row's).
  void trim();
  QString rowCondition(Provider& p, const QString& rowId, const QVector<QVariant>& values,
                       detail::Binds& binds);
};

namespace {
constexpr int kCacheRows = 512;
// The values held of a plain table read; about 1 MB holds 10,000 rows of six short columns.
constexpr qint64 kHeldBytes = qint64(16) << 20;
// Rows read again around a row shown whose values are no longer held.
constexpr int kReloadRows = 128;
bool isPlainTableRead(const QString& sql);
}  // namespace

DataSet::Impl::Impl(Connection& c) : conn(&c), heldBytes(kHeldBytes) {}

void DataSet::setHeldBytes(qint64 bytes) { d->heldBytes = std::max<qint64>(1, bytes); }

qint64 DataSet::heldBytes() const { return d->rows.heldBytes(); }

DataSet::DataSet(Connection& connection, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(connection)) {
  connection.d->dataSets.append(QPointer<DataSet>(this));
}

DataSet::~DataSet() {
  d->cursor.reset();
  if (d->conn) {
    d->conn->d->dataSets.removeAll(QPointer<DataSet>(this));
    d->conn->d->dataSets.removeAll(QPointer<DataSet>());
  }
}

void DataSet::setCommandText(const QString& sql) {
  if (d->open)
    throw DbError(QStringLiteral("Cannot perform this operation on an open dataset"));
  d->sql = sql;
}

QString DataSet::commandText() const { return d->sql; }

void DataSet::setParameters(const QVector<QVariant>& values) {
  if (d->open)
    throw DbError(QStringLiteral("Cannot perform this operation on an open dataset"));
  d->params = values;
}

QVector<QVariant> DataSet::parameters() const { return d->params; }

void DataSet::open() {
  if (d->open) return;
  std::unique_ptr<ProviderCursor> c = d->connection().provider().query(d->sql, d->params);
  d->fields = c->fields();
  d->cursor = std::move(c);
  d->rows.clear();
  d->visible.clear();
  d->keyRead = false;
  d->keyFields.clear();
  d->sortedByDatabase = d->inSortOrder = false;
  d->reading = d->sql;
  // Rows of a plain table read carrying locators can be read again: their values are held
  // within a budget.
  d->rows.setBudget(isPlainTableRead(d->sql) && !d->connection().provider().rowLocator().isEmpty()
                        ? d->heldBytes
                        : 0);
  d->open = true;
  d->state = State::Browse;
  try {
    d->quiet = true;
    fetchMore(kCacheRows);
    d->quiet = false;
  } catch (...) {
    d->quiet = false;
    d->cursor.reset();
    d->open = false;
    d->state = State::Inactive;
    d->fields.clear();
    d->rows.clear();
    d->visible.clear();
    throw;
  }
  if (d->ordered()) {
    // Filter and sort stay in force over a reopening.
    d->quiet = true;
    try {
      const int si = d->sortField.isEmpty() ? -1 : fieldIndex(d->sortField);
      const QString sorted = si >= 0 ? d->sortedStatement(si) : QString();
      if (sorted.isEmpty() || !d->requery(*this, sorted, true)) d->rebuild(*this, false);
    } catch (...) {
      d->quiet = false;
      throw;
    }
    d->quiet = false;
  }
  d->cur = d->visible.isEmpty() ? -1 : 0;
  d->bof = true;
  d->eof = d->visible.isEmpty();
  emit opened();
  emit rowsReset();
  emit stateChanged();
  emit currentRowChanged(d->cur);
}

void DataSet::close() {
  if (!d->open) return;
  d->cursor.reset();
  d->open = false;
  d->state = State::Inactive;
  d->fields.clear();
  d->rows.clear();
  d->visible.clear();
  d->buffer.clear();
  d->changed.clear();
  d->cur = -1;
  d->eof = d->bof = true;
  emit closed();
  emit rowsReset();
  emit stateChanged();
}

bool DataSet::isOpen() const { return d->open; }

DataSet::State DataSet::state() const { return d->state; }

int DataSet::fieldCount() const { return int(d->fields.size()); }

const FieldDef& DataSet::fieldDef(int index) const {
  if (index < 0 || index >= d->fields.size())
    throw DbError(QStringLiteral("Field index out of range"));
  return d->fields[index];
}

Field DataSet::field(int index) const {
  fieldDef(index);
  return Field(this, index);
}

Field DataSet::fieldByName(const QString& name) const {
  int i = fieldIndex(name);
  if (i < 0) throw DbError(QStringLiteral("Field '%1' not found").arg(name));
  return Field(this, i);
}

int DataSet::fieldIndex(const QString& name) const {
  for (int i = 0; i < d->fields.size(); ++i)
    if (d->fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Navigation. Leaving a row being edited posts it (when something was changed) or drops it.
namespace {
void checkBrowse(DataSet& ds) {
  if (ds.state() == DataSet::State::Edit || ds.state() == DataSet::State::Insert) ds.post();
}
}  // namespace

void DataSet::first() {
  checkBrowse(*this);
  int old = d->cur;
  d->cur = d->visible.isEmpty() ? -1 : 0;
  d->bof = true;
  d->eof = d->visible.isEmpty();
  if (old != d->cur) emit currentRowChanged(d->cur);
}

void DataSet::last() {
  checkBrowse(*this);
  fetchAll();
  int old = d->cur;
  d->cur = int(d->visible.size()) - 1;
  d->eof = true;
  d->bof = d->visible.isEmpty();
  if (old != d->cur) emit currentRowChanged(d->cur);
}

void DataSet::next() { moveBy(1); }

void DataSet::prior() { moveBy(-1); }

bool DataSet::eof() const { return d->eof; }

bool DataSet::bof() const { return d->bof; }

bool DataSet::isEmpty() const { return d->visible.isEmpty(); }

int DataSet::moveBy(int n) {
  if (!d->open) throw DbError(QStringLiteral("Operation is not allowed when the object is closed"));
  checkBrowse(*this);
  if (d->visible.isEmpty()) {
    d->eof = d->bof = true;
    return 0;
  }
  const int old = d->cur;
  if (n > 0) {
    int target = d->cur + n;
    while (target >= d->visible.size() && canFetchMore()) fetchMore(kCacheRows);
    if (target >= d->visible.size()) {
      d->cur = int(d->visible.size()) - 1;
      d->eof = true;
    } else {
      d->cur = target;
      d->eof = false;
    }
    d->bof = false;
  } else if (n < 0) {
    int target = d->cur + n;
    if (target < 0) {
      d->cur = 0;
      d->bof = true;
    } else {
      d->cur = target;
      d->bof = false;
    }
    d->eof = false;
  }
  if (old != d->cur) emit currentRowChanged(d->cur);
  return d->cur - old;
}

int DataSet::recNo() const { return d->cur < 0 ? -1 : d->cur + 1; }

void DataSet::setRecNo(int recNo) { setCurrentRow(recNo - 1); }

int DataSet::recordCount() const {
  const_cast<DataSet*>(this)->fetchAll();
  return int(d->visible.size());
}

bool DataSet::locate(const QString& fieldName, const QString& text, bool partialKey) {
  const int fi = fieldByName(fieldName).index();
  checkBrowse(*this);
  d->holdAll(*this);
  fetchAll();
  const FieldType t = d->fields[fi].type;
  for (int r = 0; r < d->visible.size(); ++r) {
    const QString v = valueText(d->rows.value(d->visible[r], fi), t);
    if (partialKey ? v.startsWith(text, Qt::CaseSensitive) : v == text) {
      const int old = d->cur;
      d->cur = r;
      d->eof = d->bof = false;
      if (old != r) emit currentRowChanged(r);
      return true;
    }
  }
  return false;
}

int DataSet::fetchedCount() const { return int(d->visible.size()); }

bool DataSet::canFetchMore() const { return d->open && d->cursor != nullptr; }

int DataSet::fetchMore(int rows) {
  if (!d->cursor) return 0;
  const int firstNew = int(d->visible.size());
  int added = 0;
  if (RowCells* cells = rowCellsOf(d->cursor.get())) {
    // The values packed as the provider gives them.
    std::vector<RowCells::Cell> row;
    std::string id;
    while (added < rows) {
      id.clear();
      if (!cells->nextCells(row, &id)) {
        d->cursor.reset();
        break;
      }
      // While a filter or an in-memory sort is in force every row has been read already.
      d->visible.append(d->rows.append(row, id));
      ++added;
    }
  } else {
    QVector<QVariant> values;
    QString rowId;
    while (added < rows) {
      values.clear();
      rowId.clear();
      if (!d->cursor->next(values, &rowId)) {
        d->cursor.reset();
        break;
      }
      d->visible.append(d->rows.append(values, rowId));
      ++added;
    }
  }
  d->trim();
  if (added > 0 && !d->quiet) emit rowsFetched(firstNew, firstNew + added - 1);
  if (added > 0 && d->eof && d->cur == firstNew - 1 && d->cur >= 0) d->eof = false;
  return added;
}

void DataSet::fetchAll() {
  while (canFetchMore()) fetchMore(4096);
}

QVariant DataSet::value(int row, int column) const {
  if (row < 0 || row >= d->visible.size() || column < 0 || column >= d->fields.size())
    return QVariant();
  if ((d->state == State::Edit || d->state == State::Insert) && row == d->cur)
    return d->buffer.value(column);
  const int at = d->visible[row];
  if (!d->rows.loaded(at)) {
    try {
      d->load(at, row);
    } catch (const DbError&) {
      return QVariant();
    }
  }
  return d->rows.value(at, column);
}

int DataSet::currentRow() const { return d->cur; }

void DataSet::setCurrentRow(int row) {
  if (d->visible.isEmpty()) return;
  if (row == d->cur) return;
  checkBrowse(*this);
  while (row >= d->visible.size() && canFetchMore()) fetchMore(kCacheRows);
  row = std::clamp(row, 0, int(d->visible.size()) - 1);
  d->cur = row;
  d->eof = d->bof = false;
  emit currentRowChanged(row);
}

void DataSet::Impl::trim() {
  const int pinned = cur >= 0 && cur < visible.size() ? visible[cur] : -1;
  rows.trim([pinned](int r) { return r == pinned; });
}

void DataSet::Impl::load(int row, int near) {
  if (rows.loaded(row)) return;
  Provider& p = connection().provider();
  const QString locator = p.rowLocator();
  // The rows to read: this one, and those around the visible row near it whose values are gone.
  QVector<int> want{row};
  if (near >= 0) {
    const int from = std::max(0, near - kReloadRows / 2);
    const int to = std::min(int(visible.size()), near + kReloadRows / 2);
    for (int v = from; v < to; ++v) {
      const int r = visible[v];
      if (r != row && !rows.loaded(r) && !rows.deleted(r) && rows.hasRowId(r)) want << r;
    }
  }
  // A few rows per statement, each found by its locator.
  constexpr int kPerStatement = 32;
  for (int first = 0; first < want.size(); first += kPerStatement) {
    QHash<QString, int> byId;
    Binds binds;
    QStringList terms;
    for (int k = first; k < want.size() && k < first + kPerStatement; ++k) {
      const QString id = rows.rowId(want[k]);
      if (id.isEmpty()) continue;
      byId.insert(id, want[k]);
      terms << locator + QStringLiteral(" = ") + binds.add(p, id, FieldType::RowId);
    }
    if (terms.isEmpty()) continue;
    auto c = p.query(sql.trimmed() + QStringLiteral(" Where ") + terms.join(QStringLiteral(" Or ")),
                     binds.values, binds.types);
    QVector<QVariant> values;
    QString id;
    while (c->next(values, &id)) {
      auto it = byId.find(id);
      if (it != byId.end()) {
        rows.setValues(it.value(), values);
        byId.erase(it);
      }
      values.clear();
      id.clear();
    }
    // A row no longer in the table shows no values.
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
      rows.setValues(it.value(), QVector<QVariant>(fields.size()));
  }
  if (!rows.loaded(row)) rows.setValues(row, QVector<QVariant>(fields.size()));
  trim();
}

void DataSet::Impl::holdAll(DataSet& ds) {
  const bool gone = rows.anyGivenUp();
  rows.setBudget(0);
  if (!gone) return;
  // Read again from the start, every row held.
  if (!requery(ds, reading, sortedByDatabase))
    throw DbError(QStringLiteral("Cannot perform this operation on an open dataset"));
  ds.fetchAll();
}

// Filter and sort.
namespace {
// The one form:  NAME = 'value'  with a doubled quote inside the value.
bool parseFilter(const QString& expr, QString& field, QString& value) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_$#]*)\\s*=\\s*'((?:[^']|'')*)'\\s*$"));
  QRegularExpressionMatch m = re.match(expr);
  if (!m.hasMatch()) return false;
  field = m.captured(1);
  value = m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
  return true;
}
}  // namespace

void DataSet::setFilter(const QString& expression) {
  QString f, v;
  if (!expression.trimmed().isEmpty() && !parseFilter(expression, f, v))
    throw DbError(QStringLiteral("Filter cannot be opened: %1").arg(expression));
  if (d->open) checkBrowse(*this);
  d->filterText = expression;
  d->filterField = f;
  d->filterValue = v;
  if (d->open && d->filtered) d->rebuild(*this, false);
}

QString DataSet::filter() const { return d->filterText; }

void DataSet::setFiltered(bool on) {
  if (on == d->filtered) return;
  if (d->open) checkBrowse(*this);
  d->filtered = on;
  if (d->open) d->rebuild(*this, false);
}

bool DataSet::filtered() const { return d->filtered; }

void DataSet::setSort(const QString& fieldName) {
  if (d->open && !fieldName.isEmpty()) fieldByName(fieldName);
  if (d->open) checkBrowse(*this);
  if (!d->open) {
    d->sortField = fieldName;
    return;
  }
  const int si = fieldName.isEmpty() ? -1 : fieldIndex(fieldName);
  const QString sorted = si >= 0 ? d->sortedStatement(si) : QString();
  if (!sorted.isEmpty()) {
    // Rows read in this order already, none changed since: nothing to do.
    if (d->inSortOrder && fieldName.compare(d->sortField, Qt::CaseInsensitive) == 0) return;
    d->sortField = fieldName;
    if (d->requery(*this, sorted, true)) return;
    // The database refused the ordered statement: the rows are sorted here, as for any other
    // statement.
  }
  d->sortField = fieldName;
  // Rows the database sorted by another field: the statement's own order comes first.
  if (d->sortedByDatabase && !d->requery(*this, d->sql, false))
    throw DbError(QStringLiteral("Cannot perform this operation on an open dataset"));
  d->rebuild(*this, true);
}

QString DataSet::sort() const { return d->sortField; }

bool DataSet::sortsInDatabase(const QString& fieldName) const {
  const int si = d->open ? fieldIndex(fieldName) : -1;
  return si >= 0 && !d->sortedStatement(si).isEmpty();
}

namespace {
// A plain read of one table or view:  Select * from NAME  (NAME quoted or not, with or
// without its owner).
bool isPlainTableRead(const QString& sql) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+"
                     "(?:\"(?:[^\"]|\"\")+\"|[A-Za-z][A-Za-z0-9_$#]*)"
                     "(?:\\s*\\.\\s*(?:\"(?:[^\"]|\"\")+\"|[A-Za-z][A-Za-z0-9_$#]*))?\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(sql).hasMatch();
}
}  // namespace

QString DataSet::Impl::sortedStatement(int field) const {
  if (!conn || !conn->isOpen() || field < 0 || field >= fields.size()) return QString();
  if (filtered && !filterText.isEmpty()) return QString();
  if (!isPlainTableRead(sql)) return QString();
  const FieldDef& f = fields[field];
  if (f.calculated || f.baseColumn.isEmpty()) return QString();
  // The types whose order in the database is the order compareValues gives: texts by their
  // characters (binary, case-sensitive), numbers by value, DATE by time (a TIMESTAMP's
  // fraction goes finer than the milliseconds a value here keeps), bytes by bytes.
  switch (f.type) {
    case FieldType::Text:
    case FieldType::WideText:
    case FieldType::Number:
    case FieldType::Binary:
      break;
    case FieldType::Date:
      if (f.size != 7) return QString();
      break;
    default:
      return QString();
  }
  Provider& p = conn->provider();
  const QString locator = p.rowLocator();
  if (locator.isEmpty()) return QString();
  // Rows must carry their locator: it orders rows of equal values as the statement reads them.
  for (int r = 0; r < rows.size(); ++r)
    if (!rows.deleted(r) && rows.hasRowId(r)) {
      // NULL first, as here; rows of equal values in the order of their locators, which is the
      // order a plain read of a table gives them.
      return sql.trimmed() + QStringLiteral(" Order By ") + p.quoteIdentifier(f.name) +
             QStringLiteral(" NULLS FIRST, ") + locator;
    }
  return QString();
}

bool DataSet::Impl::requery(DataSet& ds, const QString& statement, bool sorted) {
  Impl& d = *this;
  std::unique_ptr<ProviderCursor> c;
  try {
    c = d.connection().provider().query(statement, d.params);
  } catch (const DbError&) {
    return false;
  }
  if (c->fields().size() != d.fields.size()) return false;
  for (int i = 0; i < d.fields.size(); ++i)
    if (c->fields()[i].name != d.fields[i].name || c->fields()[i].type != d.fields[i].type)
      return false;
  const QString keepId =
      d.cur >= 0 && d.cur < d.visible.size() ? d.rows.rowId(d.visible[d.cur]) : QString();
  d.cursor = std::move(c);
  d.reading = statement;
  d.rows.clear();
  d.visible.clear();
  d.cur = -1;
  d.sortedByDatabase = sorted;
  d.inSortOrder = sorted;
  const bool wasQuiet = d.quiet;
  d.quiet = true;
  try {
    ds.fetchMore(kCacheRows);
    // The current row stays current: read on until it comes.
    int at = -1;
    int from = 0;
    while (!keepId.isEmpty()) {
      for (int i = from; i < d.visible.size() && at < 0; ++i)
        if (d.rows.rowId(d.visible[i]) == keepId) at = i;
      from = int(d.visible.size());
      if (at >= 0 || !ds.canFetchMore() || ds.fetchMore(kCacheRows) == 0) break;
    }
    d.cur = at >= 0 ? at : (d.visible.isEmpty() ? -1 : 0);
  } catch (...) {
    d.quiet = wasQuiet;
    d.cur = d.visible.isEmpty() ? -1 : 0;
    d.bof = d.cur <= 0;
    d.eof = d.visible.isEmpty();
    if (!wasQuiet) {
      emit ds.rowsReset();
      emit ds.currentRowChanged(d.cur);
    }
    throw;
  }
  d.quiet = wasQuiet;
  d.bof = d.cur <= 0;
  d.eof = d.visible.isEmpty();
  if (d.quiet) return true;
  emit ds.rowsReset();
  emit ds.currentRowChanged(d.cur);
  return true;
}

void DataSet::Impl::rebuild(DataSet& ds, bool keepCurrent) {
  Impl& d = *this;
  holdAll(ds);
  ds.fetchAll();
  const int keepRow = d.cur >= 0 && d.cur < d.visible.size() ? d.visible[d.cur] : -1;
  QVector<int> vis;
  const bool filtering = d.filtered && !d.filterText.isEmpty();
  const int fi = filtering ? ds.fieldIndex(d.filterField) : -1;
  if (filtering && fi < 0) throw DbError(QStringLiteral("Field '%1' not found").arg(d.filterField));
  for (int i = 0; i < d.rows.size(); ++i) {
    if (d.rows.deleted(i)) continue;
    if (filtering && valueText(d.rows.value(i, fi), d.fields[fi].type) != d.filterValue) continue;
    vis.append(i);
  }
  const int si = d.sortField.isEmpty() ? -1 : ds.fieldIndex(d.sortField);
  if (si >= 0) {
    const FieldType t = d.fields[si].type;
    // The sort field's values, unpacked once.
    QVector<QVariant> keys(d.rows.size());
    for (int i : vis) keys[i] = d.rows.value(i, si);
    std::stable_sort(vis.begin(), vis.end(), [&](int x, int y) {
      return compareValues(keys[x], keys[y], t) < 0;
    });
  }
  d.visible = vis;
  d.cur = vis.isEmpty() ? -1 : 0;
  if (keepCurrent && keepRow >= 0) {
    int at = int(vis.indexOf(keepRow));
    if (at >= 0) d.cur = at;
  }
  d.bof = d.cur <= 0;
  d.eof = vis.isEmpty();
  if (quiet) return;
  emit ds.rowsReset();
  emit ds.currentRowChanged(d.cur);
}

// Editing.
namespace {
QString baseTableOf(const QVector<FieldDef>& fields) {
  for (const FieldDef& f : fields)
    if (!f.calculated && !f.baseColumn.isEmpty()) return f.baseTable;
  return QString();
}
[[noreturn]] void readOnly() { throw DbError(QStringLiteral("Cannot modify a read-only dataset")); }
[[noreturn]] void rowNotFound() {
  throw DbError(QStringLiteral(
      "Row cannot be located for updating. Some values may have been changed since it was last "
      "read"));
}
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }
// Large values are never compared in a search condition.
bool comparable(const FieldDef& f) {
  return !f.calculated && !f.baseColumn.isEmpty() && f.type != FieldType::LargeText &&
         f.type != FieldType::LargeBinary;
}

}  // namespace

bool DataSet::canModify() const {
  if (!d->open || d->fields.isEmpty()) return false;
  QString table;
  for (const FieldDef& f : d->fields) {
    if (f.calculated || f.baseColumn.isEmpty()) continue;
    if (table.isEmpty()) table = f.baseTable;
    else if (f.baseTable != table) return false;
  }
  if (table.isEmpty()) return false;
  // A provider with row locators must have read one for the rows; any other finds rows by key.
  if (!d->conn || !d->conn->isOpen() || d->conn->provider().rowLocator().isEmpty()) return true;
  // The rows read tell whether the statement's rows can be found again; a new row not yet
  // written has nothing to tell.
  const int pending = d->state == State::Insert ? d->visible[d->cur] : -1;
  for (int i = 0; i < d->rows.size(); ++i)
    if (!d->rows.deleted(i) && i != pending) return d->rows.hasRowId(i);
  return true;
}

// The search condition that finds a row again: " WHERE ROWID = :1" by its locator, else by the
// values of its primary key, else by all the (comparable) values it holds in `values`.
QString DataSet::Impl::rowCondition(Provider& p, const QString& rowId,
                                    const QVector<QVariant>& values, Binds& binds) {
  const QString locator = p.rowLocator();
  if (!locator.isEmpty() && !rowId.isEmpty())
    return QStringLiteral(" WHERE ") + locator + QStringLiteral(" = ") +
           binds.add(p, rowId, FieldType::RowId);
  if (!keyRead) {
    keyRead = true;
    keyFields.clear();
    const QStringList key = p.primaryKey(baseTableOf(fields));
    for (const QString& column : key) {
      int at = -1;
      for (int i = 0; i < fields.size(); ++i)
        if (!fields[i].calculated && fields[i].baseColumn == column) at = i;
      if (at < 0) {  // a key column the statement does not read: all values it is
        keyFields.clear();
        break;
      }
      keyFields << at;
    }
  }
  QVector<int> use = keyFields;
  if (use.isEmpty())
    for (int i = 0; i < fields.size(); ++i)
      if (comparable(fields[i])) use << i;
  QStringList terms;
  for (int i : use) {
    const QString column = p.quoteIdentifier(fields[i].baseColumn);
    const QVariant v = values.value(i);
    if (isNullValue(v))
      terms << column + QStringLiteral(" IS NULL");
    else
      terms << column + QStringLiteral(" = ") + binds.add(p, v, fields[i].type);
  }
  if (terms.isEmpty()) return QString();
  return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void DataSet::edit() {
  if (d->state == State::Edit || d->state == State::Insert) return;
  if (!d->open) throw DbError(QStringLiteral("Operation is not allowed when the object is closed"));
  if (!canModify()) readOnly();
  if (d->visible.isEmpty()) {
    append();
    return;
  }
  d->load(d->visible[d->cur], d->cur);
  d->buffer = d->rows.values(d->visible[d->cur]);
  d->changed = QVector<bool>(d->fields.size(), false);
  d->state = State::Edit;
  emit stateChanged();
}

void DataSet::append() {
  if (!d->open) throw DbError(QStringLiteral("Operation is not allowed when the object is closed"));
  checkBrowse(*this);
  if (!canModify()) readOnly();
  fetchAll();
  const QVector<QVariant> empty(d->fields.size());
  d->visible.append(d->rows.append(empty, QString()));
  d->cur = int(d->visible.size()) - 1;
  d->buffer = empty;
  d->changed = QVector<bool>(d->fields.size(), false);
  d->state = State::Insert;
  d->eof = d->bof = false;
  emit rowInserted(d->cur);
  emit currentRowChanged(d->cur);
  emit stateChanged();
}

void DataSet::insert() {
  if (!d->open) throw DbError(QStringLiteral("Operation is not allowed when the object is closed"));
  checkBrowse(*this);
  if (!canModify()) readOnly();
  const QVector<QVariant> empty(d->fields.size());
  const int at = d->cur < 0 ? 0 : d->cur;
  d->visible.insert(at, d->rows.append(empty, QString()));
  d->cur = at;
  d->buffer = empty;
  d->changed = QVector<bool>(d->fields.size(), false);
  d->state = State::Insert;
  d->eof = d->bof = false;
  emit rowInserted(d->cur);
  emit currentRowChanged(d->cur);
  emit stateChanged();
}

void DataSet::setFieldValue(int index, const QVariant& value) {
  fieldDef(index);
  if (d->state != State::Edit && d->state != State::Insert)
    throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
  if (d->fields[index].calculated || d->fields[index].baseColumn.isEmpty())
    throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(d->fields[index].name));
  d->buffer[index] = value;
  d->changed[index] = true;
  emit rowChanged(d->cur);
}

void DataSet::setFieldValue(const QString& name, const QVariant& value) {
  setFieldValue(fieldByName(name).index(), value);
}

void DataSet::post() {
  if (d->state != State::Edit && d->state != State::Insert) return;
  Provider& p = d->connection().provider();
  const QString table = p.quoteIdentifier(baseTableOf(d->fields));
  const int at = d->visible[d->cur];
  d->load(at, d->cur);
  const QVector<QVariant> read = d->rows.values(at);
  QStringList cols;
  QVector<int> changedFields;
  for (int i = 0; i < d->fields.size(); ++i) {
    if (!d->changed.value(i)) continue;
    cols << p.quoteIdentifier(d->fields[i].baseColumn);
    changedFields << i;
  }
  // The values as they will be stored, for finding the row again afterwards.
  QVector<QVariant> written = d->state == State::Edit ? read : QVector<QVariant>(d->fields.size());
  for (int i : changedFields) written[i] = valueForField(d->buffer[i], d->fields[i].type);
  QString rowId = d->rows.rowId(at);
  if (d->state == State::Edit) {
    if (!cols.isEmpty()) {
      Binds binds;
      QStringList sets;
      for (int k = 0; k < cols.size(); ++k) {
        const int i = changedFields[k];
        sets << cols[k] + QStringLiteral(" = ") + binds.add(p, written[i], d->fields[i].type);
      }
      const QString where = d->rowCondition(p, rowId, read, binds);
      if (where.isEmpty()) readOnly();
      const QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                          sets.join(QStringLiteral(", ")) + where;
      ProviderResult r = p.execute(sql, binds.values, binds.types);
      commitAtOnce(p);
      if (r.rowsAffected == 0) rowNotFound();
    }
  } else {
    if (cols.isEmpty()) {  // nothing was entered: no row is written
      cancel();
      return;
    }
    Binds binds;
    QStringList marks;
    for (int k = 0; k < cols.size(); ++k) {
      const int i = changedFields[k];
      marks << binds.add(p, written[i], d->fields[i].type);
    }
    const QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                        cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    ProviderResult r = p.execute(sql, binds.values, binds.types);
    commitAtOnce(p);
    rowId = r.lastRowId;
    d->rows.setRowId(at, rowId);
  }
  // Read the row back as the database holds it now (defaults, number forms, padding).
  QVector<QVariant> stored = d->buffer;
  if (!rowId.isEmpty() || p.rowLocator().isEmpty()) {
    QStringList names;
    QVector<int> idx;
    for (int i = 0; i < d->fields.size(); ++i) {
      if (d->fields[i].calculated || d->fields[i].baseColumn.isEmpty()) continue;
      names << p.quoteIdentifier(d->fields[i].baseColumn);
      idx << i;
    }
    try {
      Binds binds;
      const QString where = d->rowCondition(p, rowId, written, binds);
      if (!where.isEmpty()) {
        auto c = p.query(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM ") + table + where,
                         binds.values, binds.types);
        QVector<QVariant> back;
        QString ignored;
        if (c->next(back, &ignored))
          for (int k = 0; k < idx.size() && k < back.size(); ++k) stored[idx[k]] = back[k];
      }
    } catch (const DbError&) {
      // The row was written; it keeps the values as set.
    }
  }
  d->rows.setValues(at, stored);
  d->inSortOrder = false;
  d->buffer.clear();
  d->changed.clear();
  d->state = State::Browse;
  emit rowChanged(d->cur);
  emit stateChanged();
}

void DataSet::cancel() {
  if (d->state == State::Insert) {
    const int at = d->cur;
    d->rows.setDeleted(d->visible[at]);
    d->visible.remove(at);
    d->state = State::Browse;
    d->buffer.clear();
    d->changed.clear();
    emit rowRemoved(at);
    d->cur = d->visible.isEmpty() ? -1 : std::min(at, int(d->visible.size()) - 1);
    d->eof = d->bof = d->visible.isEmpty();
    emit currentRowChanged(d->cur);
    emit stateChanged();
  } else if (d->state == State::Edit) {
    d->state = State::Browse;
    d->buffer.clear();
    d->changed.clear();
    emit rowChanged(d->cur);
    emit stateChanged();
  }
}

void DataSet::deleteRecord() {
  if (!d->open) throw DbError(QStringLiteral("Operation is not allowed when the object is closed"));
  if (d->state == State::Insert) {
    cancel();
    return;
  }
  if (d->visible.isEmpty()) throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
  if (!canModify()) readOnly();
  if (d->state == State::Edit) cancel();
  Provider& p = d->connection().provider();
  const int at = d->cur;
  const int stored = d->visible[at];
  d->load(stored, at);
  Binds binds;
  const QString where = d->rowCondition(p, d->rows.rowId(stored), d->rows.values(stored), binds);
  if (where.isEmpty()) readOnly();
  ProviderResult r = p.execute(
      QStringLiteral("DELETE FROM ") + p.quoteIdentifier(baseTableOf(d->fields)) + where,
      binds.values, binds.types);
  commitAtOnce(p);
  if (r.rowsAffected == 0) rowNotFound();
  d->rows.setDeleted(stored);
  d->visible.remove(at);
  emit rowRemoved(at);
  if (d->visible.isEmpty()) {
    d->cur = -1;
    d->eof = d->bof = true;
  } else {
    d->cur = std::min(at, int(d->visible.size()) - 1);
  }
  emit currentRowChanged(d->cur);
}

// ---------------------------------------------------------------------------------------------
// Field

namespace {
const QVariant& nullVariant() {
  static const QVariant v;
  return v;
}
}  // namespace

QString Field::fieldName() const { return ds_->fieldDef(index_).name; }
FieldType Field::dataType() const { return ds_->fieldDef(index_).type; }
int Field::size() const { return ds_->fieldDef(index_).size; }
bool Field::isCalculated() const { return ds_->fieldDef(index_).calculated; }

QVariant Field::asVariant() const {
  const int row = ds_->currentRow();
  if (row < 0) return nullVariant();
  return ds_->value(row, index_);
}

bool Field::isNull() const {
  const QVariant v = asVariant();
  return !v.isValid() || v.isNull();
}

QString Field::asString() const { return valueText(asVariant(), dataType()); }

QString Field::editText() const { return asString(); }

qint64 Field::asLargeInt() const {
  const QString s = asString().trimmed();
  if (s.isEmpty()) return 0;
  bool ok = false;
  qint64 v = s.toLongLong(&ok);
  if (ok) return v;
  static const QRegularExpression dec(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
  if (dec.match(s).hasMatch()) {
    const long double x = s.toDouble();
    if (x >= -9.2e18L && x <= 9.2e18L) return qint64(x < 0 ? x - 0.5L : x + 0.5L);
  }
  throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(s));
}

int Field::asInteger() const {
  const qint64 v = asLargeInt();
  if (v < INT_MIN || v > INT_MAX)
    throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(asString()));
  return int(v);
}

bool Field::asBoolean() const {
  const QString s = asString();
  if (s.isEmpty()) return false;
  const QChar c = s.front();
  return c == QLatin1Char('T') || c == QLatin1Char('t') || c == QLatin1Char('Y') ||
         c == QLatin1Char('y');
}

}  // namespace dbaccess
