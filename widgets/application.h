// The application object with the one place that catches an error that ends a handler: it shows
// the error box (widgets::showError) and the application goes on. No exception crosses the Qt
// event loop.
#pragma once

#include <QApplication>

#include <type_traits>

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

// Connects a window's handler to a signal. This is how every window connects its handlers: the
// handler runs inside guarded(), so an error it raises ends the handler and shows the error box
// over `window`, and no exception crosses the event loop. `handler` is a member function of the
// window taking no arguments, or a callable taking the signal's arguments or none.
template <typename Sender, typename Signal, typename Window, typename Handler>
QMetaObject::Connection onSignal(Sender* sender, Signal signal, Window* window, Handler handler);

template <typename F>
void guarded(QWidget* parent, F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    reportError(parent, e);
  }
}

template <typename Sender, typename Signal, typename Window, typename Handler>
QMetaObject::Connection onSignal(Sender* sender, Signal signal, Window* window, Handler handler) {
  return QObject::connect(sender, signal, window, [window, handler](auto&&... args) {
    guarded(window, [&] {
      if constexpr (std::is_member_function_pointer_v<Handler>)
        (window->*handler)();
      else if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
        handler(args...);
      else
        handler();
    });
  });
}

}  // namespace widgets
