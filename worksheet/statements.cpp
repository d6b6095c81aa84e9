#include "worksheet/statements.h"

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/script.h"

namespace worksheet {

namespace {

std::string toStd(const QString& s) { return s.toUtf8().toStdString(); }
QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QStringList linesOf(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  return lines;
}

bool blank(const QString& line) { return line.trimmed().isEmpty(); }

}  // namespace

QList<Statement> scriptStatements(const QString& script, int firstLine) {
  QList<Statement> out;
  for (const cli::ScriptStatement& s : cli::splitScript(toStd(script)))
    out.append({fromStd(s.text), firstLine + s.line - 1, s.command});
  return out;
}

Statement statementAt(const QString& text, int cursorLine) {
  const QStringList lines = linesOf(text);
  const int n = int(lines.size());
  auto join = [&lines](int from, int to) {  // lines from..to, 1-based, inclusive
    return lines.mid(from - 1, to - from + 1).join(QLatin1Char('\n'));
  };
  // Walk the statements from the top: each one starts at a non-blank line and ends at its ';'
  // line or at a blank line; a PL/SQL unit runs on over blank lines to its '/' line.
  Statement found;
  int at = 1;
  while (at <= n) {
    while (at <= n && blank(lines[at - 1])) ++at;
    if (at > n) break;
    int paragraphEnd = at;
    while (paragraphEnd < n && !blank(lines[paragraphEnd])) ++paragraphEnd;
    const std::vector<cli::ScriptStatement> inParagraph =
        cli::splitScript(toStd(join(at, paragraphEnd)));
    if (inParagraph.empty()) {  // comments only
      at = paragraphEnd + 1;
      continue;
    }
    const int start = at + inParagraph.front().line - 1;
    if (start > cursorLine && !found.text.isEmpty()) break;  // the cursor is above: keep the last
    int end = paragraphEnd;
    Statement s{fromStd(inParagraph.front().text), start, inParagraph.front().command};
    if (cli::isPlsqlUnit(inParagraph.front().text)) {
      end = start;
      while (end < n && lines[end - 1].trimmed() != QLatin1String("/")) ++end;
      const std::vector<cli::ScriptStatement> unit = cli::splitScript(toStd(join(start, end)));
      if (!unit.empty()) s.text = fromStd(unit.front().text);
    } else if (inParagraph.size() > 1) {
      end = at + inParagraph[1].line - 2;
    }
    found = s;
    if (start > cursorLine) break;  // nothing above the cursor: the first statement
    at = end + 1;
  }
  return found;
}

QString lineCommandOutcome(const QString& command) {
  const std::optional<cli::LineCommand> c = cli::parseLineCommand(toStd(command));
  if (c && c->kind == cli::CommandKind::Remark) return QString();
  if (c && c->kind == cli::CommandKind::Prompt) return fromStd(c->args);
  return command.simplified() + QStringLiteral(": a command of quandrel-sql, not run in the worksheet.");
}

bool isQuery(const QString& statement) {
  const std::string k = cli::firstKeyword(toStd(statement));
  return k == "SELECT" || k == "WITH";
}

bool changesSchema(const QString& statement) {
  const std::string k = cli::firstKeyword(toStd(statement));
  return k == "CREATE" || k == "ALTER" || k == "DROP" || k == "RENAME" || k == "TRUNCATE" ||
         k == "COMMENT" || k == "GRANT" || k == "REVOKE";
}

QString feedback(const QString& statement, qint64 rowsAffected, bool compilationWarning) {
  QString line = fromStd(cli::feedback(toStd(statement), rowsAffected));
  if (compilationWarning && line.size() > 1 && line.endsWith(QLatin1Char('.')))
    line = QStringLiteral("Warning: ") + line.chopped(1) + QStringLiteral(" with compilation errors.");
  return line;
}

QString rowsLine(qint64 rows, bool allRead) {
  if (allRead) return fromStd(cli::rowsSelected(size_t(rows)));
  return QStringLiteral("First %1 rows fetched (more as the grid scrolls).").arg(rows);
}

QString elapsedText(qint64 elapsedNs) {
  const qint64 ms = elapsedNs / 1000000;
  if (ms < 60000) return QStringLiteral("%1.%2 s").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
  const qint64 minutes = ms / 60000, rest = ms % 60000;
  return QStringLiteral("%1 min %2.%3 s")
      .arg(minutes)
      .arg(rest / 1000, 2, 10, QLatin1Char('0'))
      .arg(rest % 1000, 3, 10, QLatin1Char('0'));
}

QString messageLine(int line, const QString& outcome, qint64 elapsedNs) {
  if (line <= 0) return QStringLiteral("%1 (%2)").arg(outcome, elapsedText(elapsedNs));
  return QStringLiteral("Line %1: %2 (%3)").arg(line).arg(outcome, elapsedText(elapsedNs));
}

QString tabSeparated(const QList<QStringList>& rows) {
  QString out;
  for (const QStringList& row : rows) {
    for (qsizetype c = 0; c < row.size(); ++c) {
      if (c > 0) out += QLatin1Char('\t');
      QString cell = row[c];
      if (cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')) ||
          cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('"'))) {
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
      }
      out += cell;
    }
    out += QLatin1Char('\n');
  }
  return out;
}

QByteArray csvRecord(const QStringList& fields) {
  std::vector<std::string> f;
  f.reserve(size_t(fields.size()));
  for (const QString& s : fields) f.push_back(toStd(s));
  const std::string r = cli::csvRecord(f);
  return QByteArray(r.data(), qsizetype(r.size()));
}

QString csv(const QList<QStringList>& rows) {
  QByteArray out;
  for (const QStringList& row : rows) out += csvRecord(row);
  return QString::fromUtf8(out);
}

}  // namespace worksheet
