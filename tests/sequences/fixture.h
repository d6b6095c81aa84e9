// What the sequence window tests share: a real database with a signed-on test main window,
// scripted prompts, and small readers of the database through real statements.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>

#include <functional>

#include "access/access.h"
#include "tests/support/scriptedprompts.h"
#include "tests/support/tempdatabase.h"
#include "tests/support/testmain.h"

namespace seqtest {

class SequenceTest : public ::testing::Test {
 protected:
  testsupport::TempDatabase db{"SCOTT", "TIGER"};
  testsupport::TestMain main{db};
  testsupport::ScopedPrompts prompts;

  // Runs statements through the test main window's own command object.
  void run(const QStringList& statements) {
    for (const QString& s : statements) {
      main.command().setCommandText(s);
      main.command().execute();
    }
  }

  // The first field of the first row of a query, as text ("" without a row).
  QString scalar(const QString& sql) {
    dbaccess::DataSet ds(main.connection());
    ds.setCommandText(sql);
    ds.open();
    return ds.isEmpty() ? QString() : ds.field(0).asString();
  }

  QString nextval(const QString& sequence) {
    return scalar(QStringLiteral("Select TO_CHAR(") + sequence +
                  QStringLiteral(".nextval) from Dual"));
  }

  // One column of the sequence's row in USER_SEQUENCES, as text.
  QString sequenceField(const QString& sequence, const QString& column) {
    return scalar(QStringLiteral("Select TO_CHAR(") + column +
                  QStringLiteral(") from user_sequences Where SEQUENCE_NAME = '") + sequence +
                  QStringLiteral("'"));
  }

  bool sequenceExists(const QString& sequence) {
    return scalar(QStringLiteral("Select COUNT(*) from user_sequences Where SEQUENCE_NAME = '") +
                  sequence + QStringLiteral("'")) == QLatin1String("1");
  }

  // Draws `count` values so that the next draw continues after them.
  void draw(const QString& sequence, int count) {
    for (int i = 0; i < count; ++i) nextval(sequence);
  }
};

// Shows `dialog` modally, runs `act` on it once it is up, and returns exec()'s result. A dialog
// that `act` leaves open is closed so that a failing test never hangs.
inline int runModal(QDialog& dialog, const std::function<void()>& act) {
  testsupport::whenModal([&](QWidget*) {
    act();
    if (dialog.isVisible()) dialog.done(-1);
  });
  return dialog.exec();
}

}  // namespace seqtest
