// Connection and Command.
#include "access/access.h"

#include <QMap>
#include <QRegularExpression>

#include "access/connectionimpl.h"
#include "access/connectionstring.h"
#include "access/providers.h"

namespace dbaccess {

using detail::Attribute;
using detail::parseAttributes;

// ---------------------------------------------------------------------------------------------
// Connection

Connection::Connection(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

Connection::~Connection() { close(); }

void Connection::setConnectionString(const QString& text) { d->text = text; }

QString Connection::connectionString() const { return d->text; }

namespace {

// An ODBC connection string typed as the database name: the sign-on joins that name into the
// string as typed, so its attributes stand between "Data Source=" and the closing
// "Persist Security Info" attribute (or the end). Returns the range of that text, or false when the
// Data Source is none of the ODBC connection-string forms.
bool odbcDataSourceRange(const QString& text, int& start, int& end, int& keyStart) {
  static const QRegularExpression key(QStringLiteral("(?:^|;)\\s*Data Source\\s*=\\s*"),
                                      QRegularExpression::CaseInsensitiveOption);
  // The last one: the sign-on puts the database name after the user's other values.
  QRegularExpressionMatch m;
  for (auto it = key.globalMatch(text); it.hasNext();) m = it.next();
  if (!m.hasMatch()) return false;
  start = int(m.capturedEnd());
  const QString rest = text.mid(start);
  if (!rest.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive) &&
      !rest.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive))
    return false;
  keyStart = int(m.capturedStart());
  static const QRegularExpression tail(QStringLiteral(";\\s*Persist Security Info\\s*=[^;]*;?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch t = tail.match(text, start);
  end = t.hasMatch() ? int(t.capturedStart()) : int(text.size());
  return true;
}

// Removes the value of every PWD attribute of an ODBC connection string ({...} with "}}" inside).
QString withoutOdbcPassword(QString text) {
  static const QRegularExpression pwd(QStringLiteral("(?:^|;)\\s*PWD\\s*=\\s*"),
                                      QRegularExpression::CaseInsensitiveOption);
  int from = 0;
  for (;;) {
    const QRegularExpressionMatch m = pwd.match(text, from);
    if (!m.hasMatch()) return text;
    const int start = int(m.capturedEnd());
    int i = start;
    if (i < text.size() && text[i] == QLatin1Char('{')) {
      ++i;
      while (i < text.size()) {
        if (text[i] == QLatin1Char('}')) {
          if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
    } else {
      while (i < text.size() && text[i] != QLatin1Char(';')) ++i;
    }
    text.remove(start, i - start);
    from = start;
  }
}

void wipe(QString& s) {
  s.fill(QLatin1Char(' '));
  s.clear();
}

}  // namespace

void Connection::open() {
  if (d->provider) return;
  int dsStart = 0, dsEnd = 0, keyStart = 0;
  const bool odbcText = odbcDataSourceRange(d->text, dsStart, dsEnd, keyStart);
  // Provider, User ID and Password; with an ODBC text as the data source, they stand before it.
  const QVector<Attribute> attrs = parseAttributes(odbcText ? d->text.left(keyStart) : d->text);
  QMap<QString, QString> map;
  for (const Attribute& a : attrs) map.insert(a.key, a.value);
  const QString providerName = map.value(QStringLiteral("PROVIDER"));
  if (providerName.compare(QLatin1String("MSDAORA.1"), Qt::CaseInsensitive) != 0 &&
      providerName.compare(QLatin1String("MSDAORA"), Qt::CaseInsensitive) != 0 &&
      providerName.compare(QLatin1String("Quandrel.Embedded"), Qt::CaseInsensitive) != 0)
    throw DbError(QStringLiteral("Provider cannot be found. It may not be properly installed"));
  SignOn signOn;
  signOn.dataSource = odbcText ? d->text.mid(dsStart, dsEnd - dsStart)
                               : map.value(QStringLiteral("DATA SOURCE"));
  signOn.user = map.value(QStringLiteral("USER ID"));
  signOn.password = map.value(QStringLiteral("PASSWORD"));
  try {
    d->provider = openProvider(signOn);
  } catch (...) {
    wipe(signOn.password);
    throw;
  }
  wipe(signOn.password);
  // The password is not kept once the connection has opened: its value leaves the string.
  QString scrubbed = d->text;
  if (odbcText)
    scrubbed = scrubbed.left(dsStart) +
               withoutOdbcPassword(scrubbed.mid(dsStart, dsEnd - dsStart)) + scrubbed.mid(dsEnd);
  for (int k = int(attrs.size()) - 1; k >= 0; --k) {
    if (attrs[k].key == QLatin1String("PASSWORD") || attrs[k].key == QLatin1String("PWD"))
      scrubbed.remove(attrs[k].valueStart, attrs[k].valueEnd - attrs[k].valueStart);
  }
  wipe(d->text);
  d->text = scrubbed;
}

void Connection::close() {
  if (d->provider) emit closing();
  // Data sets reading over this connection are closed first, as their cursors belong to it.
  const auto sets = d->dataSets;
  for (const QPointer<DataSet>& ds : sets)
    if (ds) ds->close();
  d->provider.reset();
}

bool Connection::isOpen() const { return d->provider != nullptr; }

void commitAtOnce(Provider& p) {
  if (!p.autocommit() && p.inTransaction()) p.commit();
}

void Connection::interrupt() {
  if (Provider* p = d->provider.get()) p->interrupt();
}

void Connection::prepareReads() {
  if (Provider* p = d->provider.get()) p->prepareReads();
}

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
  commitAtOnce(connection_.provider());
  warning_ = r.warning;
}

QString Command::lastWarning() const { return warning_; }

}  // namespace dbaccess
