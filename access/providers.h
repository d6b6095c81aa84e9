// The providers a connection can open, asked in order with the database name typed at sign-on
// (the connection string's Data Source):
//   1. a path to an existing database file, or a bare name of one in the data folder: the
//      embedded engine;
//   2. "odbc:NAME": the ODBC data source NAME; a text that starts with "DSN=" or "Driver=": that
//      ODBC connection string;
//   3. any other name (an Oracle net service name, or an Easy Connect string host[:port]/service),
//      when an Oracle ODBC driver is registered with the driver manager: that driver, with the
//      name as DBQ;
//   4. the embedded engine, which answers ORA-12154 for a name it cannot resolve.
#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "access/access.h"

namespace dbaccess {

// What the sign-on hands to a provider. The password is the caller's to wipe.
struct SignOn {
  QString dataSource;  // the database name as typed
  QString user;
  QString password;
};

struct ProviderEntry {
  QString name;
  std::function<bool(const QString& dataSource)> accepts;
  std::function<std::unique_ptr<Provider>(const SignOn&)> open;
};

// The registry, in the order above. A new provider is inserted at the place where it is to be
// asked.
QVector<ProviderEntry>& providerRegistry();

// The first provider that accepts the data source, opened; throws DbError with its message.
std::unique_ptr<Provider> openProvider(const SignOn& signOn);

// When signing on with this data source would open an embedded database file, starts opening
// it on a thread of its own (engine::Session::openAhead), so that the sign-on that follows finds
// SQLite's schema already read; otherwise drops what was opened ahead. Asks no provider that
// comes after the engine's.
void openAhead(const QString& dataSource);

// The ODBC connection string a database name stands for ("odbc:NAME" becomes "DSN=NAME"), or an
// empty text when the name is none of the ODBC forms.
QString odbcConnectionText(const QString& dataSource);

// The name of the Oracle ODBC driver registered in odbcinst.ini, empty when there is none.
QString oracleOdbcDriver();

}  // namespace dbaccess
