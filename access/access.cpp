// Connection and Command.
#include "access/access.h"

#include <QMap>

#include "access/connectionimpl.h"
#include "access/connectionstring.h"
#include "access/embeddedprovider.h"

namespace dbaccess {

using detail::Attribute;
using detail::parseAttributes;

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

Connection::~Connection() { close(); }

void Connection::setConnectionString(const QString& text) { d->text = text; }

QString Connection::connectionString() const { return d->text; }

void Connection::open() {
  if (d->provider) return;
  const QVector<Attribute> attrs = parseAttributes(d->text);
  QMap<QString, QString> map;
  for (const Attribute& a : attrs) map.insert(a.key, a.value);
  const QString providerName = map.value(QStringLiteral("PROVIDER"));
  if (providerName.compare(QLatin1String("MSDAORA.1"), Qt::CaseInsensitive) != 0 &&
      providerName.compare(QLatin1String("MSDAORA"), Qt::CaseInsensitive) != 0 &&
      providerName.compare(QLatin1String("Quandrel.Embedded"), Qt::CaseInsensitive) != 0)
    throw DbError(QStringLiteral("Provider cannot be found. It may not be properly installed"));
  d->provider = std::make_unique<EmbeddedProvider>(
      databasePath(map.value(QStringLiteral("DATA SOURCE"))), map.value(QStringLiteral("USER ID")),
      map.value(QStringLiteral("PASSWORD")));
  // The password is not kept once the connection has opened: its value leaves the string.
  QString scrubbed = d->text;
  for (int k = int(attrs.size()) - 1; k >= 0; --k) {
    if (attrs[k].key == QLatin1String("PASSWORD") || attrs[k].key == QLatin1String("PWD"))
      scrubbed.remove(attrs[k].valueStart, attrs[k].valueEnd - attrs[k].valueStart);
  }
  d->text = scrubbed;
}

void Connection::close() {
  // Data sets reading over this connection are closed first, as their cursors belong to it.
  const auto sets = d->dataSets;
  for (const QPointer<DataSet>& ds : sets)
    if (ds) ds->close();
  d->provider.reset();
}

bool Connection::isOpen() const { return d->provider != nullptr; }

Provider& Connection::provider() {
  if (!d->provider)
    throw DbError(QStringLiteral("Operation is not allowed when the object is closed"));
  return *d->provider;
}

// ---------------------------------------------------------------------------------------------
// Command

Command::Command(Connection& connection) : connection_(connection) {}

void Command::setCommandText(const QString& sql) { text_ = sql; }

QString Command::commandText() const { return text_; }

void Command::execute() {
  warning_.clear();
  ProviderResult r = connection_.provider().execute(text_);
  warning_ = r.warning;
}

QString Command::lastWarning() const { return warning_; }

}  // namespace dbaccess
