#include "widgets/application.h"

#include "access/access.h"
#include "widgets/prompts.h"

namespace widgets {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void reportError(QWidget* parent, const std::exception& error) {
  if (auto* db = dynamic_cast<const dbaccess::DbError*>(&error)) {
    showError(parent, db->message());
  } else {
    showError(parent, QString::fromUtf8(error.what()));
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    reportError(activeModalWidget() ? activeModalWidget() : activeWindow(), e);
  } catch (...) {
    showError(activeWindow(), QStringLiteral("Unknown error"));
  }
  return false;
}

}  // namespace widgets
