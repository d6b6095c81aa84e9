#include "tables/scriptgeneration.h"

#include <QProgressDialog>

#include <memory>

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

}  // namespace

bool generateTableScript(widgets::MainWindowApi& main, const QString& tableName,
                         int progressDelayMs) {
  QString script;
  if (main.objectKind() == statements::ObjectKind::Tables) {
    dbaccess::DataSet& list = main.objectList();
    FilterGuard filter(list);
    {
      dbaccess::DataSet primaryKeys(main.connection());
      dbaccess::DataSet foreignKeys(main.connection());
      dbaccess::DataSet columns(main.connection());

      list.first();
      if (!tableName.isEmpty()) {
        filter.set(tableFilter(tableName));
        list.first();
      }

      std::unique_ptr<QProgressDialog> progress;
      int done = 0;
      if (tableName.isEmpty()) {
        const int count = list.recordCount();
        progress = std::make_unique<QProgressDialog>(
            QStringLiteral("Writing the definition of %1 tables...").arg(count),
            QStringLiteral("Cancel"), 0, count, main.window());
        progress->setWindowTitle(QStringLiteral("Create Sql for all tables"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(progressDelayMs);
        progress->setAutoReset(false);
        progress->setValue(0);
      }

      const QString owner = main.signedOnUser();
      for (; !list.eof(); list.next()) {
        if (progress) {
          progress->setValue(done);
          if (progress->wasCanceled()) return false;
        }
        const QString table = list.fieldByName(QStringLiteral("TABLE_NAME")).asString();
        script += scriptOneTable(main.connection(), owner, table, primaryKeys, foreignKeys,
                                 columns);
        ++done;
      }
      if (progress) {
        progress->setValue(done);
        if (progress->wasCanceled()) return false;
      }
    }
  }
  main.clearTextBuffer();
  main.addToTextBuffer(script);
  main.saveScript();
  return true;
}

}  // namespace tables
