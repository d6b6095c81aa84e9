// Scripted answers for the prompts of widgets/prompts.h, and a helper that acts on the next modal
// dialog, so that dialog tests run offscreen without a person.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "widgets/prompts.h"

namespace testsupport {

class ScriptedPrompts : public widgets::Prompts {
 public:
  struct Call {
    QString kind;  // "message", "input", "save"
    QWidget* parent = nullptr;  // the window the prompt shows over
    QString caption;
    QString text;  // message text or input prompt
    widgets::Icon icon = widgets::Icon::None;
    QMessageBox::StandardButtons buttons;
    QString initialText;           // input: prefilled text
    widgets::SaveRequest request;  // save: what the dialog was given
  };

  QList<Call> calls;
  QList<QMessageBox::StandardButton> answers;           // for message(), in order
  QList<std::optional<QString>> inputs;                 // for input(); nullopt = Cancel
  QList<std::optional<std::pair<QString, int>>> saves;  // for save(); name + filter, nullopt = Cancel
  int beeps = 0;

  QMessageBox::StandardButton message(QWidget* parent, const QString& caption,
                                      const QString& text, widgets::Icon icon,
                                      QMessageBox::StandardButtons buttons) override {
    Call c;
    c.kind = QStringLiteral("message");
    c.parent = parent;
    c.caption = caption;
    c.text = text;
    c.icon = icon;
    c.buttons = buttons;
    calls.append(c);
    if (answers.isEmpty()) {
      ADD_FAILURE() << "unexpected message box: " << text.toStdString();
      return QMessageBox::Cancel;
    }
    return answers.takeFirst();
  }

  bool input(QWidget*, const QString& caption, const QString& prompt, QString& text) override {
    Call c;
    c.kind = QStringLiteral("input");
    c.caption = caption;
    c.text = prompt;
    c.initialText = text;
    calls.append(c);
    if (inputs.isEmpty()) {
      ADD_FAILURE() << "unexpected input dialog: " << prompt.toStdString();
      return false;
    }
    std::optional<QString> a = inputs.takeFirst();
    if (!a) return false;
    text = *a;
    return true;
  }

  bool save(QWidget*, widgets::SaveRequest& request) override {
    Call c;
    c.kind = QStringLiteral("save");
    c.caption = request.title;
    c.request = request;
    calls.append(c);
    if (saves.isEmpty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return false;
    }
    auto a = saves.takeFirst();
    if (!a) return false;
    request.fileName = a->first;
    request.filterIndex = a->second;
    return true;
  }

  void beep() override { ++beeps; }

  // The texts of the message boxes shown so far.
  QStringList messages() const {
    QStringList out;
    for (const Call& c : calls)
      if (c.kind == QLatin1String("message")) out << c.text;
    return out;
  }
};

// Installs ScriptedPrompts for the life of the object.
struct ScopedPrompts {
  ScriptedPrompts p;
  ScopedPrompts() { widgets::setPrompts(&p); }
  ~ScopedPrompts() { widgets::setPrompts(nullptr); }
  ScriptedPrompts* operator->() { return &p; }
};

// Runs `act` on the next modal widget that is not `except` once it is shown (polling every
// 10 ms, giving up after `timeoutMs` so that a test never hangs). Call it before exec().
inline void whenModal(std::function<void(QWidget*)> act, QWidget* except = nullptr,
                      int timeoutMs = 5000) {
  auto* timer = new QTimer();
  auto* clock = new QElapsedTimer();
  clock->start();
  QPointer<QWidget> skip(except);
  QObject::connect(timer, &QTimer::timeout, [timer, clock, act, skip, timeoutMs]() {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != skip.data() && w->isVisible()) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      act(w);
      return;
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      ADD_FAILURE() << "no modal dialog appeared";
      if (w) w->close();
    }
  });
  timer->start(10);
}

}  // namespace testsupport
