// The data module TDataModule1 (form DataModule1).
#include "app/datamodule.h"

#include <QTimer>

#include "app/userlogin.h"
#include "widgets/prompts.h"

namespace app {

TDataModule1::TDataModule1(QWidget* mainWindow, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("DataModule1"));
  ADOConnection1 = new dbaccess::Connection(this);
  ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
  ADOCommand1 = std::make_unique<dbaccess::Command>(*ADOConnection1);
  ADODataSet1 = new dbaccess::DataSet(*ADOConnection1, this);
  ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
  DataModuleCreate();
}

TDataModule1::~TDataModule1() {
  DataModuleDestroy();
  delete ADODataSet1;
  ADODataSet1 = nullptr;
}

void TDataModule1::DataModuleDestroy() {
  if (ADOConnection1) ADOConnection1->close();
}

QString TDataModule1::buildConnectionString(const QString& password, const QString& user,
                                            const QString& database) {
  return QStringLiteral("Provider=MSDAORA.1;Password=") + dbaccess::connectionStringValue(password) +
         QStringLiteral(";User ID=") + dbaccess::connectionStringValue(user) +
         QStringLiteral(";Data Source=") + dbaccess::connectionStringValue(database) +
         QStringLiteral(";Persist Security Info=True");
}

void TDataModule1::DataModuleCreate() {
  for (;;) {
    auto* login = new TUserLogin(mainWindow_);
    login->exec();
    signOnLeft_ = login->exitFlag();
    if (signOnLeft_) {
      delete login;
      return;  // the connection is not touched
    }
    QString text = buildConnectionString(login->password(), login->userName(), login->databaseName());
    const QString user = login->userName();
    delete login;
    signedOnUser_ = user;
    ADOConnection1->close();
    ADOConnection1->setConnectionString(text);
    try {
      ADOConnection1->open();
    } catch (...) {
      // Any error: swallowed, its text not shown. The password leaves with the failed attempt.
      ADOConnection1->setConnectionString(QString());
      widgets::prompts().message(mainWindow_, QStringLiteral("Warning"),
                                 QStringLiteral("Invalid Username/password"),
                                 widgets::Icon::Warning, QMessageBox::Yes);
    }
    if (ADOConnection1->isOpen()) {
      // The tables' rows are what the user opens next: their connection is read meanwhile, once
      // the main window has shown its list (the event loop's first turn), so as not to slow it.
      QTimer::singleShot(0, ADOConnection1, [c = ADOConnection1] { c->prepareReads(); });
      return;
    }
  }
}

}  // namespace app
