#include "sequences/commands.h"

#include <QMessageBox>

#include <stdexcept>

#include "access/access.h"
#include "sequences/sequencestatements.h"
#include "sequences/sequencework.h"
#include "sequences/sequencedialog.h"
#include "widgets/mainwindowapi.h"
#include "widgets/prompts.h"

namespace sequences {

namespace {

// The opening steps of the sequence dialog, with the values set by `fill`.
template <typename Fill>
void openDialog(widgets::MainWindowApi& main, Fill&& fill) {
  auto* dialog = new TSequnces(main.command(), main.window());
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  try {
    fill(*dialog);
    dialog->exec();
  } catch (...) {
    delete dialog;
    throw;
  }
  delete dialog;
  main.refreshKeepingPosition();
}

// CACHE_SIZE of the current row as the dialog's unsigned 32-bit cache size.
quint32 cacheSizeOf(const QString& text) {
  if (text.isEmpty()) return 0;
  bool ok = false;
  const qint64 v = text.toLongLong(&ok);
  if (!ok || v < 0 || v > qint64(0xFFFFFFFFu)) throw std::range_error("Range check error");
  return quint32(v);
}

bool askYesNo(widgets::MainWindowApi& main, const QString& caption, const QString& text) {
  return widgets::prompts().message(main.window(), caption, text, widgets::Icon::None,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

void createSequence(widgets::MainWindowApi& main) {
  openDialog(main, [](TSequnces& d) { d.DialogMode = TSequnces::CreateMode; });
}

void modifySequence(widgets::MainWindowApi& main) {
  SequenceDescription s;
  s.name = main.currentField(QStringLiteral("SEQUENCE_NAME"));
  s.minValue = main.currentField(QStringLiteral("MIN_VALUE"));
  s.maxValue = main.currentField(QStringLiteral("MAX_VALUE"));
  // The increment goes over as the text the list gives, so increments beyond 32 bits survive.
  s.increment = main.currentField(QStringLiteral("INCREMENT_BY"));
  if (s.increment.isEmpty()) s.increment = QStringLiteral("0");
  s.cacheSize = cacheSizeOf(main.currentField(QStringLiteral("CACHE_SIZE")));
  s.order = flagIsTrue(main.currentField(QStringLiteral("ORDER_FLAG")));
  s.cycle = flagIsTrue(main.currentField(QStringLiteral("CYCLE_FLAG")));
  openDialog(main, [&](TSequnces& d) {
    d.setSequence(s);
    d.DialogMode = TSequnces::ModifyMode;
  });
}

void dropSequence(widgets::MainWindowApi& main) {
  if (!askYesNo(main, QStringLiteral("Drop"), QStringLiteral("Are you want to drop this sequnece ?")))
    return;
  main.command().setCommandText(dropStatement(main.currentField(QStringLiteral("SEQUENCE_NAME"))));
  main.command().execute();
  main.refreshKeepingPosition();
}

void changeNextValue(widgets::MainWindowApi& main) {
  if (!askYesNo(main, QStringLiteral("Next value"),
                QStringLiteral("Are you want to change next value of this sequnece ?")))
    return;
  const QString sequence = main.currentField(QStringLiteral("SEQUENCE_NAME"));
  QString answer;
  if (!widgets::prompts().input(main.window(), QStringLiteral("New Next Val"),
                                QStringLiteral("Enter New Value For Next Value :"), answer))
    return;
  if (answer.trimmed().isEmpty()) return;
  // The answer goes into the statements unquoted: only a whole number may pass.
  const std::optional<QString> value = wholeNumberAnswer(answer);
  if (!value) {
    widgets::prompts().message(main.window(), QStringLiteral("Error"),
                               QStringLiteral("Invalid value"), widgets::Icon::None,
                               QMessageBox::Ok);
    return;
  }
  {
    SequenceSession session(main.connection(), main.command(), main.window());
    nextValueChange(session, sequence, *value);
  }
  main.refreshKeepingPosition();
}

void createSequenceSql(widgets::MainWindowApi& main) {
  const QString sequence = main.currentField(QStringLiteral("SEQUENCE_NAME"));
  QString line;
  {
    SequenceSession session(main.connection(), main.command(), main.window());
    line = sequenceScript(session, sequence);
  }
  main.addToTextBuffer(line);
  main.saveScript();
}

}  // namespace sequences
