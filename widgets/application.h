// The application object with the one place that catches an error that ends a handler: it shows
// the error box (widgets::showError) and the application goes on. No exception crosses the Qt
// event loop.
#pragma once

#include <QApplication>

namespace widgets {

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `handler`, showing the error box for an error it raises. For code paths that do not go
// through QApplication::notify (a window being shown, a slot called directly).
template <typename F>
void guarded(QWidget* parent, F&& handler);

void reportError(QWidget* parent, const std::exception& error);

template <typename F>
void guarded(QWidget* parent, F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    reportError(parent, e);
  }
}

}  // namespace widgets
