#include "worksheet/runner.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>

#include "worksheet/statements.h"

namespace worksheet {

Runner::Runner(QWidget* parent, std::function<void()> cancel)
    : QObject(parent), parent_(parent), cancel_(std::move(cancel)) {
  sinceStart_.start();
}

Runner::~Runner() { delete dialog_.data(); }

QProgressDialog* Runner::dialog() const {
  return dialog_ && dialog_->isVisible() ? dialog_.data() : nullptr;
}

void Runner::showDialog() {
  if (dialog_) return;
  auto* d = new QProgressDialog(parent_);
  d->setObjectName(QStringLiteral("ProgressDialog1"));
  d->setWindowTitle(QStringLiteral("SQL Worksheet"));
  d->setWindowModality(Qt::ApplicationModal);
  d->setRange(0, 0);  // a busy indicator: how long a statement runs is not known
  d->setMinimumDuration(0);
  d->setAutoClose(false);
  d->setAutoReset(false);
  d->setCancelButtonText(QStringLiteral("Cancel"));
  d->setMinimumWidth(360);
  connect(d, &QProgressDialog::canceled, this, [this] {
    if (cancelled_) return;
    cancelled_ = true;
    if (dialog_) dialog_->setLabelText(QStringLiteral("Cancelling..."));
    if (cancel_) cancel_();
  });
  dialog_ = d;
  updateLabel();
  d->show();
}

void Runner::updateLabel() {
  if (!dialog_ || cancelled_) return;
  QString shown = label_;
  if (shown.size() > 80) shown = shown.left(77) + QStringLiteral("...");
  dialog_->setLabelText(shown + QStringLiteral("\n") + elapsedText(sinceRun_.nsecsElapsed()));
}

void Runner::run(const QString& label, const std::function<void()>& work) {
  label_ = label.simplified();
  sinceRun_.start();
  std::exception_ptr error;
  std::atomic<bool> done{false};
  QThread* thread = QThread::create([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
  });
  QEventLoop loop;
  connect(thread, &QThread::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer tick;
  tick.setInterval(100);
  connect(&tick, &QTimer::timeout, this, [&] {
    if (!dialog_ && sinceStart_.elapsed() >= kShowAfterMs) showDialog();
    updateLabel();
  });
  if (dialog_) updateLabel();
  thread->start();
  tick.start();
  while (!done) {
    // Until the modal dialog is up, user input stays queued so that nothing else reaches the
    // session while the work runs.
    const QEventLoop::ProcessEventsFlags flags =
        dialog_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    loop.processEvents(flags | QEventLoop::WaitForMoreEvents);
  }
  tick.stop();
  thread->wait();
  delete thread;
  if (error) std::rethrow_exception(error);
}

}  // namespace worksheet
