#include "sequences/sequencestatements.h"

#include "statements/quoting.h"

namespace sequences {

namespace {

// A name read from the object list: through the one quoting of names, except the empty name of
// an empty list, which goes in as nothing.
QString listedName(const QString& name) {
  return name.isEmpty() ? name : statements::quoteName(name);
}

}  // namespace

QString cyclePiece(bool cycle) {
  return cycle ? QStringLiteral(" Cycle ") : QStringLiteral(" NoCycle ");
}

QString orderPiece(bool order) {
  return order ? QStringLiteral(" Order ") : QStringLiteral(" NoOrder ");
}

QString cachePiece(quint32 cacheSize) {
  if (cacheSize == 0) return QStringLiteral(" NOCACHE ");
  return QStringLiteral(" CACHE ") + QString::number(cacheSize);
}

QString createStatement(const SequenceDescription& s) {
  return QStringLiteral("Create sequence ") + s.name + QStringLiteral(" Start With ") +
         s.minValue + QStringLiteral(" Increment By ") + s.increment +
         QStringLiteral(" Maxvalue ") + s.maxValue + QStringLiteral(" MINVALUE ") + s.minValue +
         cyclePiece(s.cycle) + orderPiece(s.order) + cachePiece(s.cacheSize);
}

QString alterStatement(const SequenceDescription& loaded, const SequenceDescription& edited) {
  QString s = QStringLiteral("Alter Sequence ") + listedName(loaded.name) +
              QStringLiteral(" Increment By ") +
              edited.increment + QStringLiteral(" Maxvalue ") + edited.maxValue;
  if (edited.minValue != loaded.minValue) s += QStringLiteral(" MINVALUE ") + edited.minValue;
  return s + cyclePiece(edited.cycle) + orderPiece(edited.order) + cachePiece(edited.cacheSize);
}

QString renameStatement(const QString& loadedName, const QString& name) {
  return QStringLiteral("Rename ") + listedName(loadedName) + QStringLiteral(" To ") + name;
}

QString dropStatement(const QString& name) {
  return QStringLiteral("Drop Sequence ") + listedName(name);
}

QString drawAsTextQuery(const QString& sequence) {
  return QStringLiteral("Select TO_CHAR(") + listedName(sequence) +
         QStringLiteral(".nextval) as mynum from Dual");
}

QString differenceExpression(const QString& drawn, const QString& answer,
                             const QString& increment) {
  // A negative drawn value goes in parentheses: "--" would start a comment.
  const QString c = drawn.startsWith(QLatin1Char('-'))
                        ? QStringLiteral("(") + drawn + QStringLiteral(")")
                        : drawn;
  const QString step = absoluteIncrement(increment);
  return QStringLiteral("-") + c + QStringLiteral("+") + answer + QStringLiteral("-") +
         (step.isEmpty() ? QStringLiteral("1") : step);
}

QString incrementQuery(const QString& sequence) {
  return QStringLiteral("Select  INCREMENT_BY From User_Sequences Where  Sequence_name =") +
         statements::quoteLiteral(sequence);
}

QString differenceQuery(const QString& expression) {
  return QStringLiteral("Select TO_CHAR(") + expression + QStringLiteral(") as Mynum from Dual");
}

QString alterIncrementStatement(const QString& sequence, const QString& increment) {
  return QStringLiteral("Alter Sequence ") + listedName(sequence) +
         QStringLiteral(" Increment by ") + increment;
}

QString drawStatement(const QString& sequence) {
  return QStringLiteral("Select ") + listedName(sequence) +
         QStringLiteral(".nextval from Dual");
}

QString absoluteIncrement(const QString& increment) {
  if (increment.startsWith(QLatin1Char('-'))) return increment.mid(1);
  return increment;
}

std::optional<QString> wholeNumberAnswer(const QString& answer) {
  const QString t = answer.trimmed();
  int pos = 0;
  if (pos < t.size() && (t[pos] == QLatin1Char('+') || t[pos] == QLatin1Char('-'))) ++pos;
  if (pos >= t.size()) return std::nullopt;
  for (; pos < t.size(); ++pos)
    if (t[pos] < QLatin1Char('0') || t[pos] > QLatin1Char('9')) return std::nullopt;
  return t;
}

QString scriptQuery(const QString& sequence) {
  return QStringLiteral(
             "Select SEQUENCE_NAME,TO_CHAR(MIN_VALUE) as MIN_VALUE,TO_CHAR(MAX_VALUE) as "
             "MAX_VALUE,TO_CHAR(INCREMENT_BY) as INCREMENT_BY,CYCLE_FLAG,ORDER_FLAG,"
             "TO_CHAR(CACHE_SIZE) as CACHE_SIZE,LAST_NUMBER from user_sequences Where "
             "SEQUENCE_NAME = ") +
         statements::quoteLiteral(sequence);
}

bool flagIsTrue(const QString& flag) {
  if (flag.isEmpty()) return false;
  const QChar c = flag[0];
  return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') ||
         c == QLatin1Char('t');
}

QString scriptLine(const QString& sequence, const QString& minValue, const QString& maxValue,
                   const QString& increment, const QString& cycleFlag, const QString& orderFlag,
                   const QString& cacheSize) {
  QString line = QStringLiteral("Create Sequence ") + listedName(sequence) +
                 QStringLiteral(" START WITH ") +
                 minValue + QStringLiteral(" INCREMENT BY ") + increment +
                 QStringLiteral(" MAXVALUE ") + maxValue + QStringLiteral(" MINVALUE ") + minValue;
  line += flagIsTrue(cycleFlag) ? QStringLiteral(" CYCLE ") : QStringLiteral(" NOCYCLE ");
  line += flagIsTrue(orderFlag) ? QStringLiteral(" ORDER ") : QStringLiteral(" NOORDER ");
  if (cacheSize.isEmpty() || cacheSize == QLatin1String("0"))
    line += QStringLiteral(" NOCACHE ");
  else
    line += QStringLiteral(" CACHE  ") + cacheSize;
  return line;
}

}  // namespace sequences
