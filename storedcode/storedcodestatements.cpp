#include "storedcode/storedcodestatements.h"

#include "statements/quoting.h"

namespace storedcode {

namespace {

const QString kSourceQuery = QStringLiteral("SELECT TEXT FROM USER_SOURCE  WHERE TYPE = ");

QString sourceQuery(const QString& name, const QString& lineCondition) {
  return kSourceQuery + statements::quoteLiteral(QStringLiteral("PROCEDURE")) +
         QStringLiteral(" AND NAME = ") + statements::quoteLiteral(name) + lineCondition;
}

QString cutThroughFirstQuote(const QString& text) {
  const qsizetype at = text.indexOf(QLatin1Char('"'));
  return at < 0 ? text : text.mid(at + 1);
}

}  // namespace

QString procedureStatement(const QString& name, const QString& source) {
  return QStringLiteral("CREATE OR REPLACE PROCEDURE \"") + statements::upperAtoZ(name) +
         QStringLiteral("\" ") + source;
}

QString procedureFirstLineQuery(const QString& name) {
  return sourceQuery(name, QStringLiteral(" AND LINE = 1"));
}

QString procedureFurtherLinesQuery(const QString& upperName) {
  return sourceQuery(upperName, QStringLiteral(" AND LINE > 1 ORDER BY LINE"));
}

QString cutOpeningWordAndName(const QString& firstLine) {
  return cutThroughFirstQuote(cutThroughFirstQuote(firstLine));
}

QString withoutLineEnd(const QString& line) {
  QString out = line;
  if (out.endsWith(QLatin1Char('\n'))) {
    out.chop(1);
    if (out.endsWith(QLatin1Char('\r'))) out.chop(1);
  }
  return out;
}

QString viewStatement(const QString& name, const QString& query, const QString& columnList) {
  if (columnList.isEmpty())
    return QStringLiteral("Create or Replace View ") + name + QStringLiteral("  AS ") + query;
  return QStringLiteral("Create or Replace View ") + name + QStringLiteral("(") + columnList +
         QStringLiteral(") AS ") + query;
}

QString viewSourceQuery(const QString& viewName) {
  return QStringLiteral("Select TEXT from User_Views Where VIEW_NAME = ") +
         statements::quoteLiteral(viewName);
}

QString dropProcedureStatement(const QString& name) {
  return QStringLiteral("Drop Procedure ") + name;
}

QString dropViewStatement(const QString& name) { return QStringLiteral("Drop View ") + name; }

}  // namespace storedcode
