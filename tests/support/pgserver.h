// A real PostgreSQL 15 server for the ODBC tests, started by the tests in a temporary folder and
// stopped when the test program ends. It listens on a Unix socket in that folder only (no TCP).
// initdb refuses to run as root, so under root the server runs as the `postgres` user.
//
// The server gets the extension orafce (DUAL and Oracle's functions), the user SCOTT with the
// password TIGER owning a schema of his own, and the dictionary views the tool reads
// (tests/support/pg_dictionary.sql). unixODBC is configured for this process only, through
// ODBCSYSINI and ODBCINI: the driver "PostgreSQL Unicode" (psqlODBC) and the data source
// `quandrel_pg`.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <pwd.h>

namespace testsupport {

class PgServer {
 public:
  // The one server of this test program, started at the first call; null with `skipReason` set
  // when PostgreSQL 15, orafce or psqlODBC is not installed. Any other failure throws.
  static PgServer* instance(QString* skipReason) {
    static std::unique_ptr<PgServer> server;
    static QString reason;
    static bool tried = false;
    if (!tried) {
      tried = true;
      reason = missingPackages();
      if (reason.isEmpty()) server.reset(new PgServer());
    }
    if (skipReason) *skipReason = reason;
    return server.get();
  }

  ~PgServer() { stop(); }

  QString dsn() const { return QStringLiteral("quandrel_pg"); }
  QString socketDir() const { return dir_.path(); }
  // A Driver= connection string for the database (without UID/PWD).
  QString driverString() const {
    return QStringLiteral("Driver={PostgreSQL Unicode};Servername=") + dir_.path() +
           QStringLiteral(";Port=5432;Database=quandrel");
  }
  // The connection string the sign-on builds for a user, password and database name.
  static QString signOnString(const QString& user, const QString& password,
                              const QString& database) {
    return QStringLiteral("Provider=MSDAORA.1;Password=") + password +
           QStringLiteral(";User ID=") + user + QStringLiteral(";Data Source=") + database +
           QStringLiteral(";Persist Security Info=True");
  }

  // Runs SQL as the server's administrator in the test database; throws on the first error.
  void adminSql(const QString& sql) const { psql({QStringLiteral("-c"), sql}); }
  // Runs SQL as SCOTT (password TIGER) in the test database.
  void scottSql(const QString& sql) const {
    psql({QStringLiteral("-c"), sql}, QStringLiteral("SCOTT"), QStringLiteral("TIGER"));
  }

  // Stops the server; done when the test program ends.
  void stop() {
    if (!running_) return;
    running_ = false;
    asServer(bin(QStringLiteral("pg_ctl")),
             {QStringLiteral("-D"), dir_.path() + QStringLiteral("/data"), QStringLiteral("-m"),
              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
             false);
  }

  static QString psqlOdbcDriver() {
    for (const QString& d :
         {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc"), QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc"),
          QStringLiteral("/usr/lib/odbc"), QStringLiteral("/usr/lib64"), QStringLiteral("/usr/lib")}) {
      const QString f = d + QStringLiteral("/psqlodbcw.so");
      if (QFileInfo::exists(f)) return f;
    }
    return QString();
  }

 private:
  static QString bin(const QString& name) {
    return QStringLiteral("/usr/lib/postgresql/15/bin/") + name;
  }

  static QString missingPackages() {
    QStringList missing;
    if (!QFileInfo::exists(bin(QStringLiteral("initdb")))) missing << QStringLiteral("postgresql-15");
    if (!QFileInfo::exists(QStringLiteral("/usr/share/postgresql/15/extension/orafce.control")))
      missing << QStringLiteral("postgresql-15-orafce");
    if (psqlOdbcDriver().isEmpty()) missing << QStringLiteral("odbc-postgresql");
    if (geteuid() == 0 && getpwnam("postgres") == nullptr)
      missing << QStringLiteral("the postgres user (postgresql-15)");
    if (missing.isEmpty()) return QString();
    return QStringLiteral("PostgreSQL test server unavailable, not installed: ") +
           missing.join(QStringLiteral(", ")) + QStringLiteral(" (scripts/deps installs them)");
  }

  PgServer() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    const QString d = dir_.path();
    if (geteuid() == 0) {
      const passwd* pw = getpwnam("postgres");
      if (chown(QFile::encodeName(d).constData(), pw->pw_uid, pw->pw_gid) != 0)
        throw std::runtime_error("cannot give the temporary folder to postgres");
    }
    asServer(bin(QStringLiteral("initdb")),
             {QStringLiteral("-D"), d + QStringLiteral("/data"), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("pgadmin"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
              QStringLiteral("--no-sync")});
    // The administrator signs on without a password; every other user with his own.
    writeAsServer(d + QStringLiteral("/data/pg_hba.conf"),
                  "local all pgadmin trust\nlocal all all scram-sha-256\n");
    asServer(bin(QStringLiteral("pg_ctl")),
             {QStringLiteral("-D"), d + QStringLiteral("/data"), QStringLiteral("-o"),
              QStringLiteral("-k ") + d + QStringLiteral(" -c listen_addresses='' -c fsync=off"),
              QStringLiteral("-l"), d + QStringLiteral("/log"), QStringLiteral("-w"),
              QStringLiteral("start")});
    running_ = true;
    // Should this program die before it stops the server, a watcher stops it and removes the
    // folder once the program is gone.
    const QString stopCommand =
        (geteuid() == 0 ? QStringLiteral("runuser -u postgres -- ") : QString()) + bin(QStringLiteral("pg_ctl")) +
        QStringLiteral(" -D '") + d + QStringLiteral("/data' -m immediate -w stop");
    QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("exec </dev/null >/dev/null 2>&1; while kill -0 %1; do sleep 1; done; "
                        "if [ -f '%2/data/postmaster.pid' ]; then %3; rm -rf '%2'; fi")
             .arg(QString::number(getpid()), d, stopCommand)});
    try {
      setUp();
    } catch (...) {
      stop();  // a server that could not be set up does not outlive the test program
      throw;
    }
  }

  void setUp() {
    const QString d = dir_.path();
    psql({QStringLiteral("-c"), QStringLiteral("CREATE DATABASE quandrel")}, QString(), QString(),
         QStringLiteral("postgres"));
    QFile dict(QStringLiteral(QUANDREL_SOURCE_DIR "/tests/support/pg_dictionary.sql"));
    if (!dict.open(QIODevice::ReadOnly)) throw std::runtime_error("pg_dictionary.sql not found");
    psql({QStringLiteral("-c"), QString::fromUtf8(dict.readAll())});

    // unixODBC for this process: the driver and the data source, in the temporary folder.
    QDir().mkpath(d + QStringLiteral("/odbc"));
    writeFile(d + QStringLiteral("/odbc/odbcinst.ini"),
              ("[PostgreSQL Unicode]\nDriver=" + psqlOdbcDriver().toUtf8() + "\n"));
    writeFile(d + QStringLiteral("/odbc/odbc.ini"),
              ("[quandrel_pg]\nDriver=PostgreSQL Unicode\nServername=" + d.toUtf8() +
               "\nPort=5432\nDatabase=quandrel\nUseDeclareFetch=1\nFetch=100\n"));
    qputenv("ODBCSYSINI", (d + QStringLiteral("/odbc")).toUtf8());
    qputenv("ODBCINI", (d + QStringLiteral("/odbc/odbc.ini")).toUtf8());
  }

  static void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
      throw std::runtime_error("cannot write " + path.toStdString());
  }

  // A file in the server's own folder, written by the server's user.
  static void writeAsServer(const QString& path, const QByteArray& text) {
    writeFile(path, text);
    if (geteuid() == 0) {
      const passwd* pw = getpwnam("postgres");
      if (chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
        throw std::runtime_error("cannot give " + path.toStdString() + " to postgres");
    }
  }

  // Runs a server program, as the `postgres` user when this process is root.
  static void asServer(const QString& program, const QStringList& args, bool mustSucceed = true) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (geteuid() == 0)
      p.start(QStringLiteral("runuser"),
              QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                          program} +
                  args);
    else
      p.start(program, args);
    const bool done = p.waitForFinished(120000);
    if (mustSucceed && (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
      throw std::runtime_error((program + QStringLiteral(" failed: ")).toStdString() +
                               p.readAll().toStdString());
  }

  void psql(const QStringList& args, const QString& user = QString(),
            const QString& password = QString(), const QString& db = QStringLiteral("quandrel")) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(bin(QStringLiteral("psql")),
            QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), dir_.path(),
                        QStringLiteral("-U"), user.isEmpty() ? QStringLiteral("pgadmin") : user,
                        QStringLiteral("-d"), db, QStringLiteral("-v"),
                        QStringLiteral("ON_ERROR_STOP=1")} +
                args);
    const bool done = p.waitForFinished(120000);
    const QByteArray out = p.readAll();
    if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      throw std::runtime_error("psql failed: " + out.toStdString());
  }

  // Under /tmp whatever TMPDIR says: the server's user must reach it, and a Unix socket's path
  // must stay short.
  QTemporaryDir dir_{QStringLiteral("/tmp/quandrel-pg-XXXXXX")};
  bool running_ = false;
};

}  // namespace testsupport
