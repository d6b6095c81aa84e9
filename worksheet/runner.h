// Runs the worksheet's database work on a thread of its own while the window stays alive.
//
// The window's thread waits for the work in an event loop: the window repaints, and once a run has
// lasted kShowAfterMs a progress dialog (application-modal, so no other window uses the session
// meanwhile) shows what runs, the time it has taken and a Cancel button. Until the dialog shows,
// typed keys and clicks wait in the queue. Cancel calls the cancel function once (it must be safe
// to call from the window's thread while the work runs) and marks the run cancelled.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

namespace worksheet {

class Runner : public QObject {
  Q_OBJECT
 public:
  static constexpr int kShowAfterMs = 300;

  // `cancel` stops the work running now (the engine's interrupt); it may be empty.
  Runner(QWidget* parent, std::function<void()> cancel);
  ~Runner() override;

  // Runs `work` on a thread of its own and returns when it has ended; an error it raised is
  // raised again here. `label` says what runs ("Line 7: DELETE ..."). One run after another may
  // share the same dialog, which stays up until the Runner is destroyed.
  void run(const QString& label, const std::function<void()>& work);

  // True once Cancel has been pressed.
  bool cancelled() const { return cancelled_; }
  // The progress dialog while it is shown (for tests), else null.
  QProgressDialog* dialog() const;

 private:
  void showDialog();
  void updateLabel();

  QWidget* parent_;
  std::function<void()> cancel_;
  QPointer<QProgressDialog> dialog_;
  QElapsedTimer sinceStart_;  // since the first run
  QElapsedTimer sinceRun_;    // since the current run
  QString label_;
  bool cancelled_ = false;
};

}  // namespace worksheet
