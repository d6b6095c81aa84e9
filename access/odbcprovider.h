// The ODBC provider: a connection through the unixODBC driver manager to any ODBC data source,
// above all a real Oracle server through Oracle's ODBC driver (installed by the user beside
// Oracle Instant Client and registered in odbcinst.ini).
//
// Rows are read lazily, one at a time from the driver, so opening a large table costs what the
// first screen of rows costs; text comes as UTF-16, numbers as the driver's decimal text (no digit
// lost to a double), dates and timestamps as wall-clock values, large values in pieces. A failure
// carries the driver's diagnostic: an Oracle driver's "ORA-NNNNN: text" unchanged, any other as its
// message with SQLSTATE and native code.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "access/access.h"

namespace dbaccess {

class OdbcProvider : public Provider {
 public:
  // Connects with the ODBC connection string `text`, adding UID and PWD when given (braced as
  // ODBC's rules want). Neither is kept. Throws DbError with the driver's diagnostic.
  OdbcProvider(const QString& text, const QString& user, const QString& password);
  ~OdbcProvider() override;

  ProviderResult execute(const QString& sql, const QVector<QVariant>& binds = {},
                         const QVector<FieldType>& types = {}) override;
  std::unique_ptr<ProviderCursor> query(const QString& sql, const QVector<QVariant>& binds = {},
                                        const QVector<FieldType>& types = {}) override;
  QString quoteIdentifier(const QString& name) const override;
  QString parameterMarker(int n) const override;  // "?"
  QString rowLocator() const override;            // "ROWID" for Oracle, else none
  QStringList primaryKey(const QString& table) override;
  QString databaseCharacterSet() override;
  void setAutocommit(bool on) override;
  bool autocommit() const override;
  bool inTransaction() const override;  // a statement has run since the last commit / rollback
  void commit() override;
  void rollback() override;
  void interrupt() override;  // SQLCancel

  // The database product the driver reports ("Oracle", "PostgreSQL", ...).
  QString dbmsName() const;

  // An attribute value as ODBC wants it: as it stands, or in braces ("}" doubled) when it holds
  // ';', '{' or '}' or begins or ends with a blank.
  static QString quoteValue(const QString& value);
  // The drivers registered with the driver manager (odbcinst.ini).
  static QStringList drivers();

  struct Handles;

 private:
  std::unique_ptr<Handles> h_;
};

}  // namespace dbaccess
