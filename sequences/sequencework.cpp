#include "sequences/sequencework.h"

#include "access/access.h"
#include "sequences/sequencestatements.h"

namespace sequences {

SequenceSession::SequenceSession(dbaccess::Connection& connection, dbaccess::Command& command,
                                 QObject* owner)
    : connection_(connection), command_(command), owner_(owner) {}

SequenceSession::~SequenceSession() { freeWorkingDataSet(); }

void SequenceSession::open(const QString& sql) {
  if (!dataSet_) dataSet_ = new dbaccess::DataSet(connection_, owner_);
  dataSet_->close();
  dataSet_->setCommandText(sql);
  dataSet_->open();
}

QString SequenceSession::text(const QString& field) const {
  if (!dataSet_ || !dataSet_->isOpen() || dataSet_->isEmpty()) return QString();
  return dataSet_->fieldByName(field).asString();
}

void SequenceSession::freeWorkingDataSet() {
  if (!dataSet_) return;
  dataSet_->close();
  delete dataSet_;
  dataSet_ = nullptr;
}

void SequenceSession::send(const QString& sql) {
  command_.setCommandText(sql);
  command_.execute();
}

void nextValueChange(SequenceSession& session, const QString& sequence, const QString& answer) {
  session.open(drawAsTextQuery(sequence));
  const QString drawn = session.text(QStringLiteral("mynum"));
  // The increment is read as text, so that increments beyond 32 bits come back unchanged.
  session.open(incrementQuery(sequence));
  const QString increment = session.text(QStringLiteral("INCREMENT_BY"));
  // The draw by the difference ends one step (the increment put back below) before the answer.
  const QString expression = differenceExpression(drawn, answer, increment);
  session.open(differenceQuery(expression));
  const QString difference = session.text(QStringLiteral("Mynum"));
  session.freeWorkingDataSet();

  const QString restore = alterIncrementStatement(sequence, absoluteIncrement(increment));
  session.send(alterIncrementStatement(sequence, difference));
  try {
    session.send(drawStatement(sequence));
  } catch (...) {
    // Do not leave the sequence stepping by the difference; the draw's error is the one shown.
    try {
      session.send(restore);
    } catch (...) {
    }
    throw;
  }
  session.send(restore);
}

QString sequenceScript(SequenceSession& session, const QString& sequence) {
  session.open(scriptQuery(sequence));
  const QString line = scriptLine(
      sequence, session.text(QStringLiteral("MIN_VALUE")), session.text(QStringLiteral("MAX_VALUE")),
      session.text(QStringLiteral("INCREMENT_BY")), session.text(QStringLiteral("CYCLE_FLAG")),
      session.text(QStringLiteral("ORDER_FLAG")), session.text(QStringLiteral("CACHE_SIZE")));
  session.freeWorkingDataSet();
  return line;
}

}  // namespace sequences
