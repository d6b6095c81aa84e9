// Quandrel: start-up. The application is titled, the main window is created first, then the data
// module, whose creation runs the sign-on; the main loop shows the main window maximised.
#include <QFont>
#include <QIcon>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include "app/datamodule.h"
#include "mainwindow/mainform.h"
#include "widgets/application.h"

namespace {

const char* const kUsage =
    "Usage: quandrel [--help] [--version]\n"
    "\n"
    "Quandrel looks after the objects of one database user's own schema: tables, sequences,\n"
    "procedures, views, indexes and constraints.\n"
    "\n"
    "It opens a login dialog: type the user name, the password and the database name. The\n"
    "database name is, in this order:\n"
    "  - a path to a database file, or a bare name for NAME.qdb in the data folder\n"
    "    ($XDG_DATA_HOME/quandrel, by default ~/.local/share/quandrel): the embedded engine;\n"
    "  - odbc:NAME for the ODBC data source NAME (odbc.ini), or an ODBC connection string\n"
    "    that starts with DSN= or Driver=;\n"
    "  - any other name, an Oracle net service name (ORCL) or an Easy Connect string\n"
    "    (host:1521/service): a real Oracle server, through the Oracle ODBC driver registered\n"
    "    with unixODBC (odbcinst.ini), the name given to it as DBQ.\n"
    "\n"
    "To reach a real Oracle server, install unixODBC and Oracle Instant Client with its ODBC\n"
    "package, and register the driver in odbcinst.ini (Instant Client's odbc_update_ini.sh,\n"
    "or a section [Oracle 19 ODBC driver] with Driver=<path>/libsqora.so.19.1).\n"
    "The user name and password go to the driver as UID and PWD.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
      std::fputs("quandrel 1.0\n", stdout);
      return 0;
    }
  }

  // 1. The application, titled "Quandrel".
  widgets::Application application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quandrel"));
  QApplication::setApplicationVersion(QStringLiteral("1.0"));
  QApplication::setDesktopFileName(QStringLiteral("quandrel"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quandrel.png")));
  QFont font = QApplication::font();
  font.setPointSize(8);
  QApplication::setFont(font);

  // The tool keeps no settings: what Qt's own dialogs would store (the file dialog's history and
  // last folder) goes to a folder that lives only as long as this run.
  QTemporaryDir throwawaySettings;
  if (throwawaySettings.isValid()) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, throwawaySettings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, throwawaySettings.path());
  }

  // 2. The main window, first: the application's main window, not shown yet.
  auto* mainForm = new mainwindow::TMainForm;
  // 3. The data module: its creation runs the sign-on loop.
  auto* dataModule = new app::TDataModule1(mainForm);
  mainForm->setDataModule(dataModule);
  // 4. The main loop shows the main window maximised.
  mainForm->showMaximized();
  const int rc = QApplication::exec();
  // 5. The data module is destroyed, which closes the connection.
  delete dataModule;
  delete mainForm;
  return rc;
}
