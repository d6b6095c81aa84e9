#include "storedcode/storedcodestatements.h"

#include "statements/quoting.h"

namespace storedcode {

namespace {

// A name read from the object list: through the one quoting of names, except the empty name of
// an empty list, which goes in as nothing.
QString listedName(const QString& name) {
  return name.isEmpty() ? name : statements::quoteName(name);
}

}  // namespace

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

// Moves `at` over blanks and /* comments */ (a line end counts as a blank); false when a comment
// is left open.
bool skipBlanksAndComments(const QString& text, qsizetype& at) {
  for (;;) {
    while (at < text.size() && text[at].isSpace()) ++at;
    if (!text.mid(at, 2).startsWith(QStringLiteral("/*"))) return true;
    const qsizetype end = text.indexOf(QStringLiteral("*/"), at + 2);
    if (end < 0) return false;
    at = end + 2;
  }
}

bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
         c == QLatin1Char('#');
}

// Moves `at` over one name, quoted ("...") or unquoted (a letter, then letters, digits, _ $ #).
bool skipName(const QString& text, qsizetype& at) {
  if (at >= text.size()) return false;
  if (text[at] == QLatin1Char('"')) {
    const qsizetype end = text.indexOf(QLatin1Char('"'), at + 1);
    if (end < 0 || end == at + 1) return false;
    at = end + 1;
    return true;
  }
  if (!text[at].isLetter()) return false;
  while (at < text.size() && isNameChar(text[at])) ++at;
  return true;
}

// The position after "PROCEDURE [owner.]name" at the start of `line`, or -1.
qsizetype endOfProcedureName(const QString& line) {
  static const QString word = QStringLiteral("PROCEDURE");
  qsizetype at = 0;
  if (!skipBlanksAndComments(line, at)) return -1;
  if (line.mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0) return -1;
  at += word.size();
  if (at < line.size() && isNameChar(line[at])) return -1;
  if (!skipBlanksAndComments(line, at) || !skipName(line, at)) return -1;
  // An owner before the name: owner.name, blanks and comments allowed around the dot.
  qsizetype next = at;
  if (skipBlanksAndComments(line, next) && next < line.size() && line[next] == QLatin1Char('.')) {
    ++next;
    if (!skipBlanksAndComments(line, next) || !skipName(line, next)) return -1;
    at = next;
  }
  return at;
}

}  // namespace

namespace {

bool isQuotedName(const QString& name) {
  return name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'));
}

}  // namespace

QString procedureStatement(const ProcedureDefinition& procedure) {
  const QString& name = procedure.name;
  const QString& source = procedure.source;
  if (isQuotedName(name))
    return QStringLiteral("CREATE OR REPLACE PROCEDURE ") + name + QStringLiteral(" ") + source;
  return QStringLiteral("CREATE OR REPLACE PROCEDURE \"") + statements::upperAtoZ(name) +
         QStringLiteral("\" ") + source;
}

QString procedureObjectName(const QString& name) {
  if (isQuotedName(name))
    return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
  return statements::upperAtoZ(name);
}

QString editorName(const QString& name) {
  return listedName(name);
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

QString textAfterProcedureName(const QString& firstLine) {
  const qsizetype end = endOfProcedureName(firstLine);
  if (end < 0) return cutOpeningWordAndName(firstLine);
  return firstLine.mid(end);
}

QString withoutLineEnd(const QString& line) {
  QString out = line;
  if (out.endsWith(QLatin1Char('\n'))) {
    out.chop(1);
    if (out.endsWith(QLatin1Char('\r'))) out.chop(1);
  }
  return out;
}

QString compilationErrorsQuery(const QString& objectName, const QString& objectType) {
  return QStringLiteral("Select LINE, POSITION, TEXT from User_Errors Where NAME = ") +
         statements::quoteLiteral(objectName) + QStringLiteral(" And TYPE = ") +
         statements::quoteLiteral(objectType) + QStringLiteral(" Order By SEQUENCE");
}

QString compilationErrorMessage(const QString& warning, const QList<CompilationError>& errors) {
  if (errors.isEmpty()) return warning;
  QString message = warning + QStringLiteral("\n");
  for (const CompilationError& e : errors) {
    QString text = e.text;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    message += QStringLiteral("\nLine ") + e.line + QStringLiteral(", position ") + e.position +
               QStringLiteral(": ") + text;
  }
  return message;
}

QString viewStatement(const ViewDefinition& view) {
  const QString& name = view.name;
  const QString& query = view.query;
  const QString& columnList = view.columnList;
  if (columnList.isEmpty())
    return QStringLiteral("Create or Replace View ") + name + QStringLiteral("  AS ") + query;
  return QStringLiteral("Create or Replace View ") + name + QStringLiteral("(") + columnList +
         QStringLiteral(") AS ") + query;
}

QString viewSourceQuery(const QString& viewName) {
  return QStringLiteral("Select TEXT from User_Views Where VIEW_NAME = ") +
         statements::quoteLiteral(viewName);
}

QString viewColumnsQuery(const QString& viewName) {
  return QStringLiteral("Select COLUMN_NAME from User_Tab_Columns Where TABLE_NAME = ") +
         statements::quoteLiteral(viewName) + QStringLiteral(" Order By COLUMN_ID");
}

QString queryOutputNamesQuery(const QString& query) {
  return QStringLiteral("Select * from (") + query + QStringLiteral(") Where 1 = 0");
}

QString viewColumnList(const QStringList& viewColumns, const QStringList& queryOutputNames) {
  if (viewColumns.isEmpty() || viewColumns == queryOutputNames) return QString();
  QStringList quoted;
  for (const QString& c : viewColumns) quoted << listedName(c);
  return quoted.join(QLatin1Char(','));
}

QString dropProcedureStatement(const QString& name) {
  return QStringLiteral("Drop Procedure ") + listedName(name);
}

QString dropViewStatement(const QString& name) {
  return QStringLiteral("Drop View ") + listedName(name);
}

}  // namespace storedcode
