#include "tables/scriptgeneration.h"

#include <QElapsedTimer>
#include <QProgressDialog>

#include <QHash>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "access/access.h"
#include "tables/tablescript.h"
#include "widgets/mainwindowapi.h"

namespace tables {

namespace {

// Removes the object list's one-table filter when the run ends, however it ends.
class FilterGuard {
 public:
  explicit FilterGuard(dbaccess::DataSet& list) : list_(list) {}
  ~FilterGuard() {
    if (!set_) return;
    try {
      list_.setFiltered(false);
      list_.setFilter(QString());
    } catch (...) {
      // The list's own error, if any, comes with the next use of it; the run's error goes on.
    }
  }
  void set(const QString& expression) {
    list_.setFilter(expression);
    list_.setFiltered(true);
    set_ = true;
  }

 private:
  dbaccess::DataSet& list_;
  bool set_ = false;
};

void reopen(dbaccess::DataSet& ds, const QString& sql) {
  ds.close();
  ds.setCommandText(sql);
  ds.open();
}

QString text(const dbaccess::DataSet& ds, const char* field) {
  return ds.fieldByName(QLatin1String(field)).asString();
}

// The referenced column lookup: a data set of its own for each call.
void lookUpReferencedKey(dbaccess::Connection& connection, const QString& constraintName,
                         ScriptForeignKey& key) {
  dbaccess::DataSet lookup(connection);
  lookup.setCommandText(referencedColumnQuery(constraintName));
  lookup.open();
  for (lookup.first(); !lookup.eof(); lookup.next()) {
    if (key.referencedTable.isEmpty()) key.referencedTable = text(lookup, "TABLE_NAME");
    key.referencedColumns << text(lookup, "COLUMN_NAME");
  }
  lookup.close();
}

// The script of table `table`, read through the three working data sets.
QString scriptOneTable(dbaccess::Connection& connection, const QString& owner, const QString& table,
                       dbaccess::DataSet& primaryKeys, dbaccess::DataSet& foreignKeys,
                       dbaccess::DataSet& columns) {
  reopen(primaryKeys, primaryKeyColumnQuery(table));
  reopen(foreignKeys, foreignKeyColumnQuery(table));

  QList<ScriptColumn> columnRows;
  reopen(columns, scriptColumnQuery(table, owner));
  for (columns.first(); !columns.eof(); columns.next()) {
    ScriptColumn c;
    c.name = text(columns, "COLUMN_NAME");
    c.dataType = text(columns, "DATA_TYPE");
    c.length = text(columns, "LENGTH");
    c.scale = text(columns, "DATA_SCALE");
    c.precision = text(columns, "DATA_PRECISION");
    c.charLength = text(columns, "CHAR_LENGTH");
    c.nullable = columns.fieldByName(QStringLiteral("NULLABLE")).asBoolean();
    columnRows << c;
  }
  columns.close();

  QList<ScriptForeignKey> keys;
  QStringList referenced;  // R_CONSTRAINT_NAME of each key
  for (foreignKeys.first(); !foreignKeys.eof(); foreignKeys.next()) {
    const QString name = text(foreignKeys, "CONSTRAINT_NAME");
    if (keys.isEmpty() || keys.last().name != name) {
      keys.append(ScriptForeignKey{name, {}, {}, {}});
      referenced << text(foreignKeys, "R_CONSTRAINT_NAME");
    }
    keys.last().columns << text(foreignKeys, "COLUMN_NAME");
  }
  for (qsizetype i = 0; i < keys.size(); ++i) lookUpReferencedKey(connection, referenced[i], keys[i]);

  ScriptPrimaryKey primaryKey;
  for (primaryKeys.first(); !primaryKeys.eof(); primaryKeys.next()) {
    if (primaryKey.columns.isEmpty()) primaryKey.name = text(primaryKeys, "CONSTRAINT_NAME");
    primaryKey.columns << text(primaryKeys, "COLUMN_NAME");
  }
  return tableScript(table, columnRows, keys, primaryKey);
}

// The rows of every table of the signed-on user, read with one statement per query over the
// three working data sets and a fourth for the index and the referenced key columns, then taken
// table by table. Scripting all tables this way sends five statements in all instead of four a
// table, and gives each table the same rows, in the same order, as the per-table queries do.
class AllTablesRows {
 public:
  AllTablesRows(dbaccess::Connection& connection, const QString& owner,
                dbaccess::DataSet& primaryKeys, dbaccess::DataSet& foreignKeys,
                dbaccess::DataSet& columns) {
    readColumns(columns, owner);
    readForeignKeys(foreignKeys);
    readReferencedKeys(connection);
    readPrimaryKeys(connection, primaryKeys);
  }

  QString script(const QString& table) const {
    return tableScript(table, columns_.value(table), foreignKeys_.value(table),
                       primaryKeys_.value(table));
  }

 private:
  // The rows of `ds` reopened on `sql`, handed to `row` with the field indexes of `names`.
  template <typename Row>
  static void forEachRow(dbaccess::DataSet& ds, const QString& sql,
                         std::initializer_list<const char*> names, Row row) {
    reopen(ds, sql);
    std::vector<int> index;
    for (const char* name : names) index.push_back(ds.fieldByName(QLatin1String(name)).index());
    const auto cell = [&](std::size_t i) { return ds.field(index[i]).asString(); };
    for (ds.first(); !ds.eof(); ds.next()) row(cell);
    ds.close();
  }

  void readColumns(dbaccess::DataSet& columns, const QString& owner) {
    forEachRow(columns, allScriptColumnsQuery(owner),
               {"TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "LENGTH", "DATA_SCALE",
                "DATA_PRECISION", "CHAR_LENGTH", "NULLABLE"},
               [&](const auto& cell) {
                 ScriptColumn c;
                 c.name = cell(1);
                 c.dataType = cell(2);
                 c.length = cell(3);
                 c.scale = cell(4);
                 c.precision = cell(5);
                 c.charLength = cell(6);
                 c.nullable = isTrue(cell(7));
                 columns_[cell(0)] << c;
               });
  }

  void readForeignKeys(dbaccess::DataSet& foreignKeys) {
    forEachRow(foreignKeys, allForeignKeyColumnsQuery(),
               {"TABLE_NAME", "COLUMN_NAME", "R_CONSTRAINT_NAME", "CONSTRAINT_NAME"},
               [&](const auto& cell) {
                 QList<ScriptForeignKey>& keys = foreignKeys_[cell(0)];
                 const QString name = cell(3);
                 if (keys.isEmpty() || keys.last().name != name) {
                   keys.append(ScriptForeignKey{name, {}, {}, {}});
                   referencedBy_[cell(0)] << cell(2);
                 }
                 keys.last().columns << cell(1);
               });
  }

  // Fills in each foreign key's referenced table and columns, as the referenced column lookup
  // finds them: the rows of USER_CONS_COLUMNS of the referenced constraint, in key order.
  void readReferencedKeys(dbaccess::Connection& connection) {
    if (foreignKeys_.isEmpty()) return;
    QHash<QString, ScriptForeignKey> referenced;  // by constraint name: table and columns
    dbaccess::DataSet lookup(connection);
    forEachRow(lookup, allConstraintColumnsQuery(), {"CONSTRAINT_NAME", "TABLE_NAME", "COLUMN_NAME"},
               [&](const auto& cell) {
                 ScriptForeignKey& key = referenced[cell(0)];
                 if (key.referencedTable.isEmpty()) key.referencedTable = cell(1);
                 key.referencedColumns << cell(2);
               });
    for (auto keys = foreignKeys_.begin(); keys != foreignKeys_.end(); ++keys) {
      const QStringList names = referencedBy_.value(keys.key());
      for (qsizetype i = 0; i < keys->size(); ++i) {
        const ScriptForeignKey found = referenced.value(names[i]);
        (*keys)[i].referencedTable = found.referencedTable;
        (*keys)[i].referencedColumns = found.referencedColumns;
      }
    }
  }

  // The primary keys and the columns of their indexes, joined on the index name.
  void readPrimaryKeys(dbaccess::Connection& connection, dbaccess::DataSet& primaryKeys) {
    struct Key {
      QString table, name, index;
    };
    QList<Key> keys;
    forEachRow(primaryKeys, allPrimaryKeysQuery(), {"TABLE_NAME", "CONSTRAINT_NAME", "INDEX_NAME"},
               [&](const auto& cell) { keys.append(Key{cell(0), cell(1), cell(2)}); });
    if (keys.isEmpty()) return;
    QHash<QString, QStringList> indexColumns;
    dbaccess::DataSet lookup(connection);
    forEachRow(lookup, allIndexColumnsQuery(), {"INDEX_NAME", "COLUMN_NAME"},
               [&](const auto& cell) { indexColumns[cell(0)] << cell(1); });
    for (const Key& k : keys) {
      const QStringList columns = indexColumns.value(k.index);
      if (columns.isEmpty()) continue;
      ScriptPrimaryKey& key = primaryKeys_[k.table];
      if (key.columns.isEmpty()) key.name = k.name;
      key.columns << columns;
    }
  }

  // A field's text read as a truth value, as Field::asBoolean reads it.
  static bool isTrue(const QString& s) {
    if (s.isEmpty()) return false;
    const QChar c = s.front();
    return c == QLatin1Char('T') || c == QLatin1Char('t') || c == QLatin1Char('Y') ||
           c == QLatin1Char('y');
  }

  QHash<QString, QList<ScriptColumn>> columns_;
  QHash<QString, QList<ScriptForeignKey>> foreignKeys_;
  QHash<QString, QStringList> referencedBy_;  // the R_CONSTRAINT_NAME of each key of a table
  QHash<QString, ScriptPrimaryKey> primaryKeys_;
};

// The script of every table of the object list, in the list's order. The table names are read
// from the list's rows without moving its current row table by table (a moved row repaints the
// main window's grid each time); the list ends where stepping through it would leave it: on its
// last row when the run completes, on the row being scripted when it is cancelled.
bool scriptAllTables(widgets::MainWindowApi& main, int progressDelayMs, QString& script) {
  dbaccess::DataSet& list = main.objectList();
  list.first();
  const int count = list.recordCount();
  const int nameField = list.fieldByName(QStringLiteral("TABLE_NAME")).index();
  const dbaccess::FieldType nameType = list.fieldDef(nameField).type;

  QProgressDialog progress(QStringLiteral("Writing the definition of %1 tables...").arg(count),
                           QStringLiteral("Cancel"), 0, count, main.window());
  progress.setWindowTitle(QStringLiteral("Create Sql for all tables"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(progressDelayMs);
  progress.setAutoReset(false);
  progress.setValue(0);

  if (count > 0) {
    dbaccess::DataSet primaryKeys(main.connection());
    dbaccess::DataSet foreignKeys(main.connection());
    dbaccess::DataSet columns(main.connection());
    const AllTablesRows rows(main.connection(), main.signedOnUser(), primaryKeys, foreignKeys,
                             columns);
    // Each move of the dialog repaints it and handles the events waiting, which costs more than
    // scripting a table: it moves by hundredths, at most every 50 ms.
    const int step = std::max(1, count / 100);
    QElapsedTimer sinceMove;
    sinceMove.start();
    for (int done = 0; done < count; ++done) {
      // The first step is the one the dialog started counting at; from the second on it shows
      // once the run has taken longer than its delay, the reading of the rows included.
      if (done == 1 || (done > 1 && done % step == 0 && sinceMove.elapsed() >= 50)) {
        progress.setValue(done);
        sinceMove.restart();
      }
      if (progress.wasCanceled()) {
        list.setCurrentRow(done);
        return false;
      }
      script += rows.script(dbaccess::fieldText(list.value(done, nameField), nameType));
    }
    list.setCurrentRow(count - 1);
    list.next();
  }
  progress.setValue(count);
  return !progress.wasCanceled();
}

}  // namespace

bool generateTableScript(widgets::MainWindowApi& main, const QString& tableName,
                         int progressDelayMs) {
  QString script;
  if (main.objectKind() == statements::ObjectKind::Tables) {
    if (tableName.isEmpty()) {
      if (!scriptAllTables(main, progressDelayMs, script)) return false;
    } else {
      dbaccess::DataSet& list = main.objectList();
      FilterGuard filter(list);
      dbaccess::DataSet primaryKeys(main.connection());
      dbaccess::DataSet foreignKeys(main.connection());
      dbaccess::DataSet columns(main.connection());
      list.first();
      filter.set(tableFilter(tableName));
      const QString owner = main.signedOnUser();
      for (list.first(); !list.eof(); list.next()) {
        const QString table = list.fieldByName(QStringLiteral("TABLE_NAME")).asString();
        script += scriptOneTable(main.connection(), owner, table, primaryKeys, foreignKeys,
                                 columns);
      }
    }
  }
  main.clearTextBuffer();
  main.addToTextBuffer(script);
  main.saveScript();
  return true;
}

}  // namespace tables
