// The provider registry.
#include "access/providers.h"
#include "access/rowcells.h"
#include "access/rowtext.h"
#include "access/serveroutput.h"

#include <QFileInfo>

#include "access/embeddedprovider.h"
#include "access/odbcprovider.h"
#include "engine/engine.h"

namespace dbaccess {

namespace {

bool isEmbeddedFile(const QString& dataSource) {
  return !dataSource.isEmpty() && QFileInfo(databasePath(dataSource)).isFile();
}

std::unique_ptr<Provider> openEmbedded(const SignOn& s) {
  return std::make_unique<EmbeddedProvider>(databasePath(s.dataSource), s.user, s.password);
}

}  // namespace

QString odbcConnectionText(const QString& dataSource) {
  const QString t = dataSource.trimmed();
  if (t.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive))
    return QStringLiteral("DSN=") + OdbcProvider::quoteValue(t.mid(5));
  if (t.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive) ||
      t.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive))
    return t;
  return QString();
}

QString oracleOdbcDriver() {
  for (const QString& d : OdbcProvider::drivers())
    if (d.contains(QLatin1String("Oracle"), Qt::CaseInsensitive)) return d;
  return QString();
}

QVector<ProviderEntry>& providerRegistry() {
  static QVector<ProviderEntry> registry{
      {QStringLiteral("embedded"), isEmbeddedFile, openEmbedded},
      {QStringLiteral("odbc"),
       [](const QString& ds) { return !odbcConnectionText(ds).isEmpty(); },
       [](const SignOn& s) {
         return std::make_unique<OdbcProvider>(odbcConnectionText(s.dataSource), s.user,
                                               s.password);
       }},
      {QStringLiteral("oracle-odbc"),
       [](const QString& ds) { return !ds.trimmed().isEmpty() && !oracleOdbcDriver().isEmpty(); },
       [](const SignOn& s) {
         const QString text = QStringLiteral("Driver=") +
                              OdbcProvider::quoteValue(oracleOdbcDriver()) +
                              QStringLiteral(";DBQ=") + OdbcProvider::quoteValue(s.dataSource.trimmed());
         return std::make_unique<OdbcProvider>(text, s.user, s.password);
       }},
      {QStringLiteral("embedded-default"), [](const QString&) { return true; }, openEmbedded},
  };
  return registry;
}

std::unique_ptr<Provider> openProvider(const SignOn& signOn) {
  for (const ProviderEntry& e : providerRegistry())
    if (e.accepts(signOn.dataSource)) return e.open(signOn);
  throw DbError(QStringLiteral("Provider cannot be found. It may not be properly installed"));
}

void openAhead(const QString& dataSource) {
  for (const ProviderEntry& e : providerRegistry()) {
    if (e.name == QLatin1String("embedded")) {
      if (e.accepts(dataSource)) {
        engine::Session::openAhead(databasePath(dataSource).toUtf8().toStdString());
        return;
      }
      break;
    }
    if (e.accepts(dataSource)) break;  // a provider asked before the engine takes it
  }
  engine::Session::openAhead(std::string());  // no database file: drop what was opened ahead
}

RowText* rowTextOf(ProviderCursor* cursor) { return dynamic_cast<RowText*>(cursor); }

RowCells* rowCellsOf(ProviderCursor* cursor) { return dynamic_cast<RowCells*>(cursor); }

ServerOutput* serverOutputOf(Provider* provider) {
  return dynamic_cast<ServerOutput*>(provider);
}

}  // namespace dbaccess
