#include "cli/shell.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>

#include <QByteArray>
#include <QDateTime>
#include <QVariant>

#include "access/providers.h"
#include "access/rowtext.h"
#include "access/serveroutput.h"
#include "cli/describe.h"
#include "cli/options.h"
#include "cli/output.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// A name as the dictionary holds it: upper-cased unless written in double quotes.
std::string dictionaryName(const std::string& name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    return name.substr(1, name.size() - 2);
  }
  return upper(name);
}

bool isQuery(const std::string& statement) {
  std::string k = firstKeyword(statement);
  return k == "SELECT" || k == "WITH";
}

// Statements after which the dictionary may differ.
bool changesDictionary(const std::string& statement) {
  std::string k = firstKeyword(statement);
  return k == "CREATE" || k == "DROP" || k == "ALTER" || k == "RENAME" || k == "TRUNCATE";
}

// Statements that change data (what AUTOCOMMIT commits after).
bool changesData(const std::string& statement) {
  std::string k = firstKeyword(statement);
  return k == "INSERT" || k == "UPDATE" || k == "DELETE" || k == "MERGE" || k == "BEGIN" ||
         k == "DECLARE" || k == "CALL";
}

bool endsTransaction(const std::string& statement) {
  std::string k = firstKeyword(statement);
  return k == "COMMIT" || k == "ROLLBACK" || changesDictionary(statement) || k == "GRANT" ||
         k == "REVOKE" || k == "COMMENT";
}

std::optional<bool> onOff(const std::string& word) {
  std::string w = upper(word);
  if (w == "ON") return true;
  if (w == "OFF") return false;
  return std::nullopt;
}

std::optional<int> number(const std::string& word) {
  if (word.empty() || word.size() > 9) return std::nullopt;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::stoi(word);
}

// The type and name of the PL/SQL unit a CREATE statement makes: {"PROCEDURE", "P"}.
std::pair<std::string, std::string> unitOf(const std::string& statement) {
  auto w = leadingKeywords(statement, 8);
  size_t k = 1;
  while (k < w.size() && (w[k] == "OR" || w[k] == "REPLACE" || w[k] == "EDITIONABLE" ||
                          w[k] == "NONEDITIONABLE")) {
    ++k;
  }
  if (k >= w.size()) return {};
  std::string type = w[k];
  size_t words = k + 1;
  if ((type == "PACKAGE" || type == "TYPE") && k + 1 < w.size() && w[k + 1] == "BODY") {
    type += " BODY";
    ++words;
  }
  // The name: the word after the type words, read from the text (it may be quoted).
  size_t pos = 0, seen = 0;
  const std::string& s = statement;
  while (pos < s.size() && seen < words) {
    while (pos < s.size() && !std::isalnum(static_cast<unsigned char>(s[pos]))) ++pos;
    while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '_' ||
                              s[pos] == '$' || s[pos] == '#')) {
      ++pos;
    }
    ++seen;
  }
  while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  std::string name;
  if (pos < s.size() && s[pos] == '"') {
    size_t end = s.find('"', pos + 1);
    name = s.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
  } else {
    while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '_' ||
                              s[pos] == '$' || s[pos] == '#' || s[pos] == '.')) {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(s[pos++])));
    }
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  }
  return {type, name};
}

// Gives the session Oracle's transactions: the shell commits or rolls back itself (COMMIT,
// ROLLBACK, SET AUTOCOMMIT, leaving).
void ownTransactions(dbaccess::Provider& session) { session.setAutocommit(false); }

// Statement texts and values travel as UTF-8 between the shell and the access layer.
QString qtext(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// A value as the shell prints it: NULL as nothing, binary data as hex digits, a date as
// "YYYY-MM-DD HH24:MI:SS" (with its milliseconds when it has any), numbers as their decimal text.
std::string cellText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::string();
  switch (v.typeId()) {
    case QMetaType::QByteArray: return v.toByteArray().toHex().toUpper().toStdString();
    case QMetaType::QDateTime: {
      const QDateTime t = v.toDateTime();
      std::string text = utf8(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
      if (t.time().msec() != 0) text += utf8(t.toString(QStringLiteral(".zzz000")));
      return text;
    }
    default: return utf8(v.toString());
  }
}

// The next row of a cursor as texts; false at the end.
bool nextRow(dbaccess::ProviderCursor& cursor, std::vector<std::string>& row) {
  // The embedded engine's own texts, exact to the byte; other databases' values through Qt's.
  if (auto* texts = dbaccess::rowTextOf(&cursor)) return texts->nextTexts(row);
  QVector<QVariant> values;
  if (!cursor.next(values, nullptr)) return false;
  row.clear();
  for (const QVariant& v : values) row.push_back(cellText(v));
  return true;
}

// The code of a warning text "ORA-NNNNN: ..."; 1 for a warning without one, 0 for none.
int warningCode(const QString& warning) {
  if (warning.isEmpty()) return 0;
  if (warning.startsWith(QLatin1String("ORA-"))) {
    const int code = warning.mid(4, 5).toInt();
    if (code > 0) return code;
  }
  return 1;
}

const char* const kHelp =
    "Statements end with ';' at the end of a line, or with a line holding only '/' (PL/SQL\n"
    "blocks and units end only with '/'). The shell's own commands take one line:\n"
    "\n"
    "  @file [args] / @@file     run a script (@@: relative to the calling script)\n"
    "  CONN[ECT] user[/pw][@db]  sign on as another user (the password is asked for)\n"
    "  DEF[INE] [name [= text]]  set or list substitution variables (&name, &&name)\n"
    "  UNDEF[INE] name ...       forget substitution variables\n"
    "  DESC[RIBE] object         a table's or view's columns, a procedure's arguments\n"
    "  EXEC[UTE] call            run one PL/SQL call\n"
    "  PRO[MPT] [text]           print text\n"
    "  REM[ARK] text             a comment line\n"
    "  SET option value          ECHO, FEEDBACK, HEADING, PAGESIZE, LINESIZE, SERVEROUTPUT,\n"
    "                            DEFINE, VERIFY, TIMING, AUTOCOMMIT, PAGER\n"
    "  SHO[W] ERRORS|USER|option show compilation errors, the user, a setting\n"
    "  SPO[OL] file|OFF          copy the output to a file\n"
    "  WHENEVER SQLERROR EXIT [n|SQL.SQLCODE] [COMMIT|ROLLBACK] | CONTINUE\n"
    "  COMMIT, ROLLBACK, SAVEPOINT  end or mark the transaction (AUTOCOMMIT is OFF)\n"
    "  EXIT | QUIT [n] [COMMIT|ROLLBACK]   leave; pending work is committed\n"
    "  HELP                      this list\n"
    "\n"
    "At the terminal: Tab completes names, Up/Down and Ctrl+R search the history, Ctrl+C\n"
    "cancels the running statement or clears the line, Ctrl+D leaves.\n";

}  // namespace

Shell::Shell(std::unique_ptr<dbaccess::Provider> session, std::string database, bool csv,
             Terminal* terminal)
    : session_(std::move(session)),
      database_(std::move(database)),
      csv_(csv),
      terminal_(terminal) {
  if (session_) ownTransactions(*session_);
}

Shell::~Shell() = default;

void Shell::out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (spool_) {
    *spool_ << text;
    spool_->flush();
  }
}

void Shell::err(const std::string& message) {
  // On standard error, each line of the message on a line of its own (an error raised inside
  // PL/SQL carries its ORA-06512 lines under the first), no carriage return or empty line.
  std::string line = errorLines(message);
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (spool_) {
    *spool_ << line << '\n';
    spool_->flush();
  }
}

void Shell::page(const std::string& text) {
  std::string pager = settings_.pager;
  if (pager.empty()) {
    const char* env = std::getenv("PAGER");
    pager = env ? env : "";
  }
  const size_t height = terminal_ ? terminal_->height() : 0;
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  if (pager.empty() || upper(pager) == "OFF" || height == 0 || lines < height) {
    out(text);
    return;
  }
  std::fflush(stdout);
  bool shown = false;
  terminal_->inLineMode([&] {
    if (FILE* p = popen(pager.c_str(), "w")) {
      std::fwrite(text.data(), 1, text.size(), p);
      pclose(p);
      shown = true;
    }
  });
  if (shown) {
    if (spool_) {
      *spool_ << text;
      spool_->flush();
    }
  } else {
    out(text);
  }
}

bool Shell::runScript(std::string_view text, const Source& source) {
  for (const ScriptStatement& s : splitScript(text)) {
    if (!run(s, source)) return false;
    if (cancelled_) break;
  }
  return true;
}

void Shell::spoolInput(const std::string& text) {
  if (spool_) {
    *spool_ << text;
    spool_->flush();
  }
}

bool Shell::runAgain() {
  if (last_.text.empty()) {
    err("SP2-0103: Nothing in SQL buffer to run.");
    return true;
  }
  const ScriptStatement again = last_;
  return run(again, lastSource_);
}

std::optional<std::string> Shell::substituted(const std::string& text) {
  if (!settings_.define || text.find(settings_.defineChar) == std::string::npos) return text;
  std::string missing;
  auto value = [&](const std::string& name, bool twice) -> std::optional<std::string> {
    if (auto it = defines_.find(name); it != defines_.end()) return it->second;
    if (!terminal_) return std::nullopt;
    std::string lowerName = name;
    for (char& c : lowerName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto v = terminal_->ask("Enter value for " + lowerName + ": ", true);
    if (v && twice) defines_[name] = *v;
    return v;
  };
  auto result = substitute(text, settings_.defineChar, value, missing);
  if (!result) {
    err(std::string("SP2-0546: substitution variable ") + settings_.defineChar + missing +
        " has no value (DEFINE it, or run the script at a terminal)");
    failed_ = true;
  }
  return result;
}

bool Shell::run(const ScriptStatement& statement, const Source& source) {
  if (statement.command) {
    auto c = parseLineCommand(statement.text);
    if (!c) return true;
    if (settings_.echo && !source.file.empty()) out(statement.text + "\n");
    if (c->kind != CommandKind::Remark) {
      auto text = substituted(c->args);
      if (!text) return true;
      c->args = *text;
    }
    return runCommand(*c, statement, source);
  }
  if (settings_.echo && !source.file.empty()) {
    out(statement.text + (isPlsqlUnit(statement.text) ? "\n/\n" : ";\n"));
  }
  last_ = statement;
  lastSource_ = source;
  auto text = substituted(statement.text);
  if (!text) return true;
  if (settings_.verify && *text != statement.text) {
    // The lines that changed, before and after, as Oracle's shell lists them.
    std::istringstream before(statement.text), after(*text);
    std::string a, b, listing;
    for (int n = 1; std::getline(before, a) && std::getline(after, b); ++n) {
      if (a == b) continue;
      char num[16];
      std::snprintf(num, sizeof num, "%4d: ", n);
      listing += "old" + std::string(num) + a + "\n" + "new" + std::string(num) + b + "\n";
    }
    out(listing);
  }
  return runSql(*text, statement, source);
}

bool Shell::sqlFailed(const std::string& message, int code, const ScriptStatement& statement,
                      const Source& source) {
  if (!source.file.empty()) {
    err("ERROR at line " + std::to_string(statement.line) + " of " + source.file + ": " +
        firstLine(statement.text));
  }
  err(message);
  failed_ = true;
  lastCode_ = code;
  if (whenever_.action != 0) endTransaction(whenever_.action > 0);
  if (!whenever_.exit) return true;
  const std::string& s = whenever_.status;
  exitStatus_ = s == "SUCCESS" ? 0 : s == "FAILURE" ? 1 : s == "WARNING" ? 2
              : s == "SQL.SQLCODE" ? (code & 0xFF) : std::atoi(s.c_str());
  exitGiven_ = true;
  return false;
}

void Shell::endTransaction(bool commit) {
  if (!session_) return;
  try {
    if (commit) {
      session_->commit();
    } else {
      session_->rollback();
    }
  } catch (const std::exception& e) {
    err(e.what());
  }
  uncommitted_ = 0;
}

// The lines PL/SQL wrote with DBMS_OUTPUT, printed after the statement as Oracle's shell does
// with SERVEROUTPUT ON.
void Shell::printServerOutput() {
  auto* output = dbaccess::serverOutputOf(session_.get());
  if (!output || !settings_.serverOutput) return;
  for (const QString& line : output->takeServerOutput()) out(utf8(line) + "\n");
}

bool Shell::runSql(const std::string& text, const ScriptStatement& statement,
                   const Source& source) {
  if (!session_) {
    err("SP2-0640: Not connected");
    failed_ = true;
    return true;
  }
  const auto started = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    running_ = true;
  }
  struct NotRunning {
    Shell* shell;
    ~NotRunning() {
      std::lock_guard<std::mutex> lock(shell->sessionMutex_);
      shell->running_ = false;
    }
  } notRunning{this};
  try {
    if (isQuery(text)) {
      printQuery(text);
    } else {
      const dbaccess::ProviderResult r = session_->execute(qtext(text));
      const int warning = warningCode(r.warning);
      // Lines the statement put out (SET SERVEROUTPUT ON) come before its feedback.
      if (auto* output = dbaccess::serverOutputOf(session_.get());
          output && settings_.serverOutput) {
        std::string lines;
        for (const QString& line : output->takeServerOutput()) lines += utf8(line) + "\n";
        if (!lines.empty()) out(lines + "\n");
      }
      if (isPlsqlUnit(text) && firstKeyword(text) == "CREATE") {
        std::tie(lastUnitType_, lastUnitName_) = unitOf(text);
      }
      if (!csv_ && settings_.feedback > 0) {
        std::string line = feedback(text, r.rowsAffected);
        if (warning != 0 && line.size() > 1 && line.back() == '.') {
          // "Procedure created." becomes "Warning: Procedure created with compilation errors."
          line = "Warning: " + line.substr(0, line.size() - 1) + " with compilation errors.";
        }
        out(line + "\n\n");
      }
      if (warning != 0) err("Warning: " + utf8(r.warning));
    }
  } catch (const dbaccess::DbError& e) {
    if (changesDictionary(text)) {
      objectsLoaded_ = false;
      columns_.clear();
    }
    printServerOutput();
    return sqlFailed(e.what(), e.code(), statement, source);
  } catch (const std::exception& e) {
    return sqlFailed(std::string("ORA-00600: internal error code, arguments: [") + e.what() + "]",
                     600, statement, source);
  }
  if (changesDictionary(text)) {
    objectsLoaded_ = false;
    columns_.clear();
  }
  if (settings_.timing) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    out(elapsedText(took.count()) + "\n");
  }
  if (endsTransaction(text)) {
    uncommitted_ = 0;
  } else if (changesData(text) && settings_.autocommit > 0 &&
             ++uncommitted_ >= settings_.autocommit) {
    endTransaction(true);
    if (!csv_ && settings_.feedback > 0) out("Commit complete.\n\n");
  }
  return true;
}

void Shell::printQuery(const std::string& statement) {
  std::unique_ptr<dbaccess::ProviderCursor> cursor = session_->query(qtext(statement));
  std::vector<std::string> header;
  std::vector<bool> right;
  for (const auto& c : cursor->fields()) {
    header.push_back(utf8(c.name));
    right.push_back(c.type == dbaccess::FieldType::Number);
  }
  std::vector<std::string> row;
  if (csv_) {
    // Rows go out as they come, the header first; the first row is read before anything is
    // printed, so that a query failing at once prints only its error.
    bool more = nextRow(*cursor, row);
    if (settings_.heading) out(csvRecord(header));
    std::string chunk;
    for (; more; more = nextRow(*cursor, row)) {
      chunk += csvRecord(row);
      if (chunk.size() > 65536) {
        out(chunk);
        chunk.clear();
      }
    }
    out(chunk);
    return;
  }
  std::vector<std::vector<std::string>> rows;
  while (nextRow(*cursor, row)) rows.push_back(row);
  std::string text;
  if (!rows.empty()) {
    size_t width = settings_.linesize > 0 ? static_cast<size_t>(settings_.linesize)
                   : terminal_                ? terminal_->width()
                                              : 0;
    std::string table = formatTable(header, rows, right, width);
    if (!settings_.heading || settings_.pagesize == 0) {
      // Without headings: the heading lines (as many as the widest wrapped heading) go.
      size_t headingLines = 0;
      for (size_t pos = 0; pos < table.size();) {
        size_t eol = table.find('\n', pos);
        ++headingLines;
        const std::string line = table.substr(pos, eol - pos);
        pos = eol + 1;
        if (!line.empty() && line.find_first_not_of("- ") == std::string::npos) {
          table = table.substr(pos);
          break;
        }
      }
    }
    text = table + "\n";
  }
  const size_t count = rows.size();
  if (settings_.feedback > 0 && (count == 0 || count >= static_cast<size_t>(settings_.feedback))) {
    text += rowsSelected(count) + "\n\n";
  }
  page(text);
}

int Shell::leave() {
  if (session_) endTransaction(true);
  spool_.reset();
  if (exitGiven_) return exitStatus_;
  return failed_ ? 1 : 0;
}

int Shell::abandon() {
  if (session_) endTransaction(false);
  spool_.reset();
  return exitGiven_ ? exitStatus_ : 1;
}

void Shell::interrupt() {
  std::lock_guard<std::mutex> lock(sessionMutex_);
  if (running_ && session_) {
    cancelled_ = true;
    session_->interrupt();
  }
}

std::string Shell::sessionUser() {
  try {
    auto c = session_->query(QStringLiteral("select user from dual"));
    std::vector<std::string> row;
    if (nextRow(*c, row) && !row.empty()) return row[0];
  } catch (const dbaccess::DbError&) {
    // No name to show.
  }
  return std::string();
}

const std::vector<std::string>& Shell::objectNames() {
  if (objectsLoaded_ || !session_) return objects_;
  objects_.clear();
  try {
    auto c = session_->query(QStringLiteral(
        "select object_name from user_objects where object_type in ('TABLE', 'VIEW', "
        "'SEQUENCE', 'PROCEDURE', 'FUNCTION', 'PACKAGE', 'SYNONYM') order by object_name"));
    std::vector<std::string> row;
    while (nextRow(*c, row)) {
      if (!row.empty()) objects_.push_back(row[0]);
    }
  } catch (const std::exception&) {
    // No names to offer.
  }
  objectsLoaded_ = true;
  return objects_;
}

std::vector<std::string> Shell::columnNames(const std::string& table) {
  if (!session_) return {};
  if (auto it = columns_.find(table); it != columns_.end()) return it->second;
  std::vector<std::string> names;
  try {
    auto c = session_->query(
        QStringLiteral("select column_name from user_tab_columns where table_name = ") +
            session_->parameterMarker(1) + QStringLiteral(" order by column_id"),
        {qtext(table)});
    std::vector<std::string> row;
    while (nextRow(*c, row)) {
      if (!row.empty()) names.push_back(row[0]);
    }
  } catch (const std::exception&) {
    // No names to offer.
  }
  columns_[table] = names;
  return names;
}

bool Shell::runCommand(const LineCommand& c, const ScriptStatement& statement,
                       const Source& source) {
  switch (c.kind) {
    case CommandKind::Remark:
    case CommandKind::Layout:
      return true;
    case CommandKind::Prompt:
      out(c.args + "\n");
      return true;
    case CommandKind::Set:
      doSet(c.args);
      return true;
    case CommandKind::Show:
      doShow(c.args);
      return true;
    case CommandKind::Spool:
      doSpool(c.args);
      return true;
    case CommandKind::Whenever:
      doWhenever(c.args);
      return true;
    case CommandKind::Define:
      doDefine(c.args);
      return true;
    case CommandKind::Undefine:
      doUndefine(c.args);
      return true;
    case CommandKind::Start:
    case CommandKind::StartNested:
      return doStart(c.args, c.kind == CommandKind::StartNested, source);
    case CommandKind::Execute: {
      std::string call = c.args;
      while (!call.empty() && call.back() == ';') call.pop_back();
      return runSql("BEGIN " + call + "; END;", statement, source);
    }
    case CommandKind::Describe:
      doDescribe(c.args);
      return true;
    case CommandKind::Connect:
      doConnect(c.args);
      return true;
    case CommandKind::Disconnect:
      doDisconnect();
      return true;
    case CommandKind::Exit:
      return doExit(c.args);
    case CommandKind::Help:
      doHelp();
      return true;
  }
  return true;
}

void Shell::doSet(const std::string& args) {
  auto words = commandWords(args);
  if (words.empty()) {
    err("SP2-0265: SET needs an option and a value");
    return;
  }
  struct Option {
    const char* name;
    size_t minimum;
  };
  // Options that only shape a report's layout: accepted, and taking no effect here.
  static const Option layout[] = {
      {"TERMOUT", 4},   {"TRIMSPOOL", 5}, {"TRIMOUT", 4},    {"LONG", 4},      {"NEWPAGE", 4},
      {"SQLBLANKLINES", 5}, {"TAB", 3},   {"WRAP", 3},       {"COLSEP", 6},    {"NUMWIDTH", 4},
      {"NUMFORMAT", 4}, {"ARRAYSIZE", 5}, {"HEADSEP", 5},    {"UNDERLINE", 3}, {"SQLPROMPT", 4},
      {"CONCAT", 3},    {"ESCAPE", 3},    {"EMBEDDED", 3},   {"NULL", 4},      {"TIME", 2},
      {"DOCUMENT", 3},  {"SHOWMODE", 4},  {"LONGCHUNKSIZE", 5}, {"FLUSH", 3},  {"SQLTERMINATOR", 4},
      {"EXITCOMMIT", 5}, {"SCAN", 4},     {"COLINVISIBLE", 5}, {"SECUREDCOL", 3}, {"MARKUP", 4},
      {"SQLCASE", 4},   {"SQLCONTINUE", 5}, {"SQLNUMBER", 4}, {"SQLPREFIX", 6}, {"BLOCKTERMINATOR", 3},
      {"CMDSEP", 4},    {"COPYCOMMIT", 5}, {"PAUSE", 3},     {"RECSEP", 4},    {"RECSEPCHAR", 7},
      {"ERRORLOGGING", 3}, {"FLAGGER", 3}, {"DESCRIBE", 4},  {"INSTANCE", 4},  {"LOBOFFSET", 4},
      {"SUFFIX", 3},    {"XQUERY", 6},    {"AUTOPRINT", 5},  {"AUTORECOVERY", 7}, {"AUTOTRACE", 5},
      {"APPINFO", 4},   {"COMPATIBILITY", 3}, {"STATEMENTCACHE", 4}, {"TRIM", 4},
  };
  for (size_t i = 0; i < words.size();) {
    const std::string& opt = words[i];
    const std::string value = i + 1 < words.size() ? words[i + 1] : std::string();
    auto is = [&](const char* full, size_t minimum) { return abbreviates(opt, full, minimum); };
    auto needOnOff = [&](const char* name, bool& target) {
      if (auto v = onOff(value)) {
        target = *v;
        return true;
      }
      err(std::string("SP2-0265: ") + name + " must be set ON or OFF");
      return false;
    };
    auto needNumber = [&](const char* name, int& target) {
      if (auto v = number(value)) {
        target = *v;
        return true;
      }
      err(std::string("SP2-0268: ") + name + " option not a valid number");
      return false;
    };
    bool ok = true;
    if (is("ECHO", 4)) {
      ok = needOnOff("echo", settings_.echo);
    } else if (is("FEEDBACK", 4)) {
      if (auto v = onOff(value)) {
        settings_.feedback = *v ? 1 : 0;
      } else {
        ok = needNumber("feedback", settings_.feedback);
      }
    } else if (is("HEADING", 3)) {
      ok = needOnOff("heading", settings_.heading);
    } else if (is("PAGESIZE", 5)) {
      ok = needNumber("pagesize", settings_.pagesize);
    } else if (is("LINESIZE", 3)) {
      ok = needNumber("linesize", settings_.linesize);
    } else if (is("SERVEROUTPUT", 9)) {
      ok = needOnOff("serveroutput", settings_.serverOutput);
      if (auto* output = dbaccess::serverOutputOf(session_.get()); ok && output)
        output->setServerOutput(settings_.serverOutput);
      // SIZE n, FORMAT WRAPPED ... shape the output only.
      while (ok && i + 2 < words.size() &&
             (abbreviates(words[i + 2], "SIZE", 3) || abbreviates(words[i + 2], "FORMAT", 3))) {
        i += 2;
      }
    } else if (is("DEFINE", 3)) {
      if (auto v = onOff(value)) {
        settings_.define = *v;
        settings_.defineChar = '&';
      } else if (value.size() == 1 && !std::isalnum(static_cast<unsigned char>(value[0])) &&
                 !std::isspace(static_cast<unsigned char>(value[0]))) {
        settings_.define = true;
        settings_.defineChar = value[0];
      } else {
        err("SP2-0265: define must be set ON or OFF, or to one character");
        ok = false;
      }
    } else if (is("VERIFY", 3)) {
      ok = needOnOff("verify", settings_.verify);
    } else if (is("TIMING", 4)) {
      ok = needOnOff("timing", settings_.timing);
    } else if (is("AUTOCOMMIT", 4)) {
      const std::string v = upper(value);
      if (v == "ON" || v == "IMMEDIATE") {
        settings_.autocommit = 1;
      } else if (v == "OFF") {
        settings_.autocommit = 0;
      } else {
        ok = needNumber("autocommit", settings_.autocommit);
      }
      uncommitted_ = 0;
    } else if (is("PAGER", 5)) {
      if (value.empty()) {
        err("SP2-0265: pager must be set to a command or OFF");
        ok = false;
      } else {
        // The rest of the line is the command.
        std::string rest;
        for (size_t k = i + 1; k < words.size(); ++k) rest += (k > i + 1 ? " " : "") + words[k];
        settings_.pager = upper(rest) == "OFF" ? "OFF" : rest;
        return;
      }
    } else {
      bool known = false;
      for (const Option& o : layout) {
        if (is(o.name, o.minimum)) known = true;
      }
      if (!known) {
        err("SP2-0158: unknown SET option \"" + opt + "\"");
        return;
      }
      if (is("MARKUP", 4)) return;  // takes the rest of the line
    }
    if (!ok) return;
    i += 2;
  }
}

void Shell::doShow(const std::string& args) {
  auto words = commandWords(args);
  if (words.empty()) {
    err("SP2-0158: SHOW needs an option");
    return;
  }
  const std::string& w = words[0];
  auto flag = [](bool on) { return on ? std::string("ON") : std::string("OFF"); };
  if (abbreviates(w, "ERRORS", 3)) {
    std::string type, name;
    if (words.size() >= 2) {
      type = upper(words[1]);
      size_t k = 2;
      if ((type == "PACKAGE" || type == "TYPE") && words.size() >= 4 && upper(words[2]) == "BODY") {
        type += " BODY";
        k = 3;
      }
      if (k < words.size()) {
        name = dictionaryName(words[k]);
      } else {
        // SHOW ERRORS name
        name = dictionaryName(words[1]);
        type.clear();
      }
      if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    } else {
      type = lastUnitType_;
      name = lastUnitName_;
    }
    showErrors(type, name);
  } else if (abbreviates(w, "USER", 3)) {
    out("USER is \"" + (session_ ? sessionUser() : std::string()) + "\"\n");
  } else if (abbreviates(w, "AUTOCOMMIT", 4)) {
    out(settings_.autocommit == 0 ? "autocommit OFF\n"
        : settings_.autocommit == 1 ? "autocommit IMMEDIATE\n"
        : "AUTOCOMMIT ON for every " + std::to_string(settings_.autocommit) +
              " DML statements\n");
  } else if (abbreviates(w, "ECHO", 4)) {
    out("echo " + flag(settings_.echo) + "\n");
  } else if (abbreviates(w, "FEEDBACK", 4)) {
    out(settings_.feedback == 0 ? "feedback OFF\n"
                                : "FEEDBACK ON for " + std::to_string(settings_.feedback) +
                                      " or more rows\n");
  } else if (abbreviates(w, "HEADING", 3)) {
    out("heading " + flag(settings_.heading) + "\n");
  } else if (abbreviates(w, "PAGESIZE", 5)) {
    out("pagesize " + std::to_string(settings_.pagesize) + "\n");
  } else if (abbreviates(w, "LINESIZE", 3)) {
    out("linesize " + std::to_string(settings_.linesize) + "\n");
  } else if (abbreviates(w, "SERVEROUTPUT", 9)) {
    out("serveroutput " + flag(settings_.serverOutput) + "\n");
  } else if (abbreviates(w, "DEFINE", 3)) {
    out(settings_.define ? std::string("define \"") + settings_.defineChar + "\"\n"
                         : "define OFF\n");
  } else if (abbreviates(w, "VERIFY", 3)) {
    out("verify " + flag(settings_.verify) + "\n");
  } else if (abbreviates(w, "TIMING", 4)) {
    out("timing " + flag(settings_.timing) + "\n");
  } else if (abbreviates(w, "SPOOL", 3)) {
    out(spool_ ? "currently spooling to " + spoolName_ + "\n" : "not spooling currently\n");
  } else {
    err("SP2-0158: unknown SHOW option \"" + w + "\"");
  }
}

void Shell::showErrors(const std::string& type, const std::string& name) {
  if (!session_) {
    err("SP2-0640: Not connected");
    return;
  }
  if (name.empty()) {
    out("No errors.\n");
    return;
  }
  std::vector<std::vector<std::string>> errors;
  std::string unitType = type;
  QString sql = QStringLiteral("select type, line, position, text from user_errors where name = ") +
                session_->parameterMarker(1);
  QVector<QVariant> binds = {qtext(name)};
  if (!type.empty()) {
    sql += QStringLiteral(" and type = ") + session_->parameterMarker(2);
    binds.push_back(qtext(type));
  }
  // In Oracle's order (SEQUENCE); by place where the dictionary has no such column.
  for (const char* order : {" order by sequence", " order by line, position"}) {
    try {
      auto c = session_->query(sql + QLatin1String(order), binds);
      std::vector<std::string> row;
      while (nextRow(*c, row)) {
        if (row.size() < 4) continue;
        if (unitType.empty()) unitType = row[0];
        errors.push_back({row[1] + "/" + row[2], row[3]});
      }
      break;
    } catch (const dbaccess::DbError& e) {
      if (e.code() == 942) return;  // the engine keeps no compilation errors: nothing to show
      if (e.code() == 904) continue;
      err(e.what());
      return;
    }
  }
  if (errors.empty()) {
    out("No errors.\n");
    return;
  }
  std::string text = "Errors for " + unitType + " " + name + ":\n\n";
  text += "LINE/COL ERROR\n-------- " + std::string(65, '-') + "\n";
  for (const auto& e : errors) {
    std::string lineCol = e[0];
    lineCol.resize(std::max<size_t>(lineCol.size(), 8), ' ');
    std::string message = e[1];
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
    // The text wrapped at 65 characters, continued under its column.
    bool firstPart = true;
    do {
      std::string part = message.substr(0, 65);
      message = message.size() > 65 ? message.substr(65) : std::string();
      text += (firstPart ? lineCol : std::string(8, ' ')) + " " + part + "\n";
      firstPart = false;
    } while (!message.empty());
  }
  out(text);
}

void Shell::doSpool(const std::string& args) {
  auto words = commandWords(args);
  if (words.empty()) {
    out(spool_ ? "currently spooling to " + spoolName_ + "\n" : "not spooling currently\n");
    return;
  }
  if (upper(words[0]) == "OFF" || upper(words[0]) == "OUT") {
    if (!spool_) {
      err("SP2-0106: not spooling currently");
      return;
    }
    spool_.reset();
    spoolName_.clear();
    return;
  }
  std::string name = words[0];
  if (fs::path(name).extension().empty()) name += ".lst";
  auto mode = std::ios::out | std::ios::trunc;
  if (words.size() > 1) {
    if (abbreviates(words[1], "APPEND", 3)) {
      mode = std::ios::out | std::ios::app;
    } else if (abbreviates(words[1], "CREATE", 3)) {
      if (fs::exists(name)) {
        err("SP2-0771: File \"" + name + "\" already exists.");
        return;
      }
    } else if (!abbreviates(words[1], "REPLACE", 3)) {
      err("SP2-0768: Illegal SPOOL command");
      return;
    }
  }
  spool_.reset();
  auto file = std::make_unique<std::ofstream>(name, mode | std::ios::binary);
  if (!*file) {
    err("SP2-0606: Cannot create SPOOL file \"" + name + "\"");
    spoolName_.clear();
    return;
  }
  spool_ = std::move(file);
  spoolName_ = name;
}

void Shell::doWhenever(const std::string& args) {
  auto words = commandWords(args);
  if (words.size() < 2) {
    err("SP2-0591: Unable to allocate dynamic space needed (WHENEVER needs SQLERROR or "
        "OSERROR and an action)");
    return;
  }
  const std::string kind = upper(words[0]);
  if (kind == "OSERROR") return;  // no operating-system errors reach this shell's statements
  if (kind != "SQLERROR") {
    err("SP2-0734: unknown command beginning \"whenever " + words[0] + "...\"");
    return;
  }
  const std::string action = upper(words[1]);
  Whenever w;
  size_t k = 2;
  if (action == "EXIT") {
    w.exit = true;
    if (k < words.size()) {
      const std::string s = upper(words[k]);
      if (s == "SUCCESS" || s == "FAILURE" || s == "WARNING" || s == "SQL.SQLCODE" ||
          number(s)) {
        w.status = s;
        ++k;
      }
    }
    w.action = 1;  // EXIT commits unless told otherwise
  } else if (action != "CONTINUE") {
    err("SP2-0734: unknown command beginning \"whenever sqlerror " + words[1] + "...\"");
    return;
  }
  if (k < words.size()) {
    const std::string a = upper(words[k]);
    if (a == "COMMIT") {
      w.action = 1;
    } else if (a == "ROLLBACK") {
      w.action = -1;
    } else if (a == "NONE" && !w.exit) {
      w.action = 0;
    } else {
      err("SP2-0734: unknown command beginning \"whenever sqlerror ... " + words[k] + "\"");
      return;
    }
  }
  whenever_ = w;
}

void Shell::doDefine(const std::string& args) {
  auto words = commandWords(args);
  auto show = [&](const std::string& name, const std::string& value) {
    std::string n = name;
    n.resize(std::max<size_t>(n.size(), 15), ' ');
    out("DEFINE " + n + " = \"" + value + "\" (CHAR)\n");
  };
  if (words.empty()) {
    for (const auto& [name, value] : defines_) show(name, value);
    return;
  }
  const std::string name = upper(words[0]);
  if (words.size() == 1) {
    if (auto it = defines_.find(name); it != defines_.end()) {
      show(name, it->second);
    } else {
      err("SP2-0135: symbol " + words[0] + " is UNDEFINED");
    }
    return;
  }
  if (words[1] != "=" || words.size() < 3) {
    err("SP2-0136: DEFINE requires an equal sign (=)");
    return;
  }
  defines_[name] = words[2];
}

void Shell::doUndefine(const std::string& args) {
  for (const auto& w : commandWords(args)) defines_.erase(upper(w));
}

bool Shell::doStart(const std::string& args, bool nested, const Source& source) {
  auto words = commandWords(args);
  if (words.empty()) {
    err("SP2-1506: START, @ or @@ command has no arguments");
    return true;
  }
  if (source.depth >= 20) {
    err("SP2-0309: SQL*Plus command procedures may only be nested to a depth of 20.");
    return true;
  }
  std::string name = words[0];
  if (fs::path(name).extension().empty()) name += ".sql";
  fs::path path = name;
  if (nested && path.is_relative() && !source.folder.empty()) path = fs::path(source.folder) / path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err("SP2-0310: unable to open file \"" + name + "\"");
    return true;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Arguments after the name are &1, &2, ...
  for (size_t k = 1; k < words.size(); ++k) defines_[std::to_string(k)] = words[k];
  Source inner;
  inner.file = path.string();
  inner.folder = path.parent_path().string();
  inner.depth = source.depth + 1;
  return runScript(text, inner);
}

void Shell::doDescribe(const std::string& args) {
  auto words = commandWords(args);
  if (words.empty()) {
    err("SP2-0565: Illegal identifier.");
    return;
  }
  if (!session_) {
    err("SP2-0640: Not connected");
    return;
  }
  std::string name = args;
  if (name.size() < 2 || name.front() != '"') name = upper(words[0]);
  else name = dictionaryName(name);
  if (size_t dot = name.rfind('.'); dot != std::string::npos && args.front() != '"') {
    name = name.substr(dot + 1);
  }
  try {
    auto c = session_->query(
        QStringLiteral(
            "select column_name, nullable, data_type, data_length, data_precision, data_scale "
            "from user_tab_columns where table_name = ") +
            session_->parameterMarker(1) + QStringLiteral(" order by column_id"),
        {qtext(name)});
    std::vector<std::string> row;
    std::string text;
    while (nextRow(*c, row)) {
      if (row.size() < 6) continue;
      std::string type = row[2];
      const std::string& length = row[3];
      const std::string& precision = row[4];
      const std::string& scale = row[5];
      if (type == "NUMBER") {
        if (!precision.empty()) {
          type += "(" + precision + (scale.empty() || scale == "0" ? "" : "," + scale) + ")";
        } else if (scale == "0") {
          type = "NUMBER(38)";
        }
      } else if (type == "FLOAT" && !precision.empty()) {
        type += "(" + precision + ")";
      } else if (type == "VARCHAR2" || type == "CHAR" || type == "RAW" || type == "VARCHAR") {
        type += "(" + length + ")";
      } else if (type == "NVARCHAR2" || type == "NCHAR") {
        type += "(" + std::to_string(std::atoi(length.c_str()) / 2) + ")";
      }
      std::string col = " " + row[0];
      col.resize(std::max<size_t>(col.size(), 42), ' ');
      std::string null = row[1] == "N" ? "NOT NULL" : "";
      null.resize(8, ' ');
      std::string line = col + " " + null + " " + type;
      text += line + "\n";
    }
    if (text.empty()) {
      // A procedure or function: its arguments, from its source.
      auto source = session_->query(
          QStringLiteral("select text from user_source where name = ") +
              session_->parameterMarker(1) +
              QStringLiteral(" and type in ('PROCEDURE', 'FUNCTION') order by line"),
          {qtext(name)});
      std::string code;
      while (nextRow(*source, row)) {
        if (!row.empty()) code += row[0];
      }
      if (auto unit = parseSignature(code)) {
        out(describeUnit(*unit));
        return;
      }
      err("ORA-04043: object " + words[0] + " does not exist");
      return;
    }
    out(" Name                                      Null?    Type\n"
        " ----------------------------------------- -------- ----------------------------\n" +
        text + "\n");
  } catch (const dbaccess::DbError& e) {
    err(e.what());
  }
}

void Shell::doConnect(const std::string& args) {
  auto words = commandWords(args);
  std::string logon = words.empty() ? std::string() : words[0];
  std::string user, password, database = database_;
  if (size_t at = logon.find('@'); at != std::string::npos) {
    if (at + 1 < logon.size()) database = logon.substr(at + 1);
    logon = logon.substr(0, at);
  }
  if (size_t slash = logon.find('/'); slash != std::string::npos) {
    password = logon.substr(slash + 1);
    user = logon.substr(0, slash);
  } else {
    user = logon;
  }
  if (user.empty()) {
    auto u = terminal_ ? terminal_->ask("Enter user-name: ", true) : std::nullopt;
    if (!u || u->empty()) {
      err("SP2-0306: Invalid option.");
      return;
    }
    user = *u;
  }
  if (logon.find('/') == std::string::npos) {
    // the database file is opened (its schema read) while the password is typed
    if (terminal_) dbaccess::openAhead(qtext(database));
    auto p = terminal_ ? terminal_->ask("Enter password: ", false) : std::nullopt;
    if (!p) {
      err("ORA-01005: null password given; logon denied");
      return;
    }
    password = *p;
  }
  user = dictionaryName(user);
  // The work of the session being left is committed, as when leaving the shell.
  if (session_) endTransaction(true);
  std::unique_ptr<dbaccess::Provider> next;
  dbaccess::SignOn signOn{qtext(database), qtext(user), qtext(password)};
  try {
    next = dbaccess::openProvider(signOn);
    ownTransactions(*next);
    if (auto* output = dbaccess::serverOutputOf(next.get()))
      output->setServerOutput(settings_.serverOutput);
  } catch (const std::exception& e) {
    err(e.what());
  }
  signOn.password.fill(QChar(0));
  volatile char* p = password.data();
  for (size_t i = 0; i < password.size(); ++i) p[i] = 0;
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    session_ = std::move(next);
  }
  objectsLoaded_ = false;
  columns_.clear();
  lastUnitName_.clear();
  lastUnitType_.clear();
  if (session_) {
    database_ = database;
    out("Connected.\n");
  } else {
    err("Warning: You are no longer connected.");
    failed_ = true;
  }
}

void Shell::doDisconnect() {
  if (session_) endTransaction(true);
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    session_.reset();
  }
  objectsLoaded_ = false;
  columns_.clear();
  out("Disconnected.\n");
}

bool Shell::doExit(const std::string& args) {
  auto words = commandWords(args);
  int status = 0;
  bool commit = true;
  for (const auto& w : words) {
    const std::string u = upper(w);
    if (u == "SUCCESS") {
      status = 0;
    } else if (u == "FAILURE") {
      status = 1;
    } else if (u == "WARNING") {
      status = 2;
    } else if (u == "SQL.SQLCODE") {
      status = lastCode_ & 0xFF;
    } else if (u == "COMMIT") {
      commit = true;
    } else if (u == "ROLLBACK") {
      commit = false;
    } else if (auto n = number(u)) {
      status = *n & 0xFF;
    } else if (auto it = defines_.find(u); it != defines_.end() && number(it->second)) {
      status = *number(it->second) & 0xFF;
    } else {
      err("SP2-0584: EXIT variable \"" + w + "\" was non-numeric");
      return true;
    }
  }
  if (!commit) endTransaction(false);
  exitStatus_ = status;
  exitGiven_ = true;
  return false;
}

void Shell::doHelp() { out(kHelp); }

}  // namespace cli
