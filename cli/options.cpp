#include "cli/options.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace cli {

const char* const kUsage =
    "usage: quandrel-sql --database NAME [--user U] [--csv] [--autocommit] [-e STATEMENT]...\n"
    "                    [FILE|-]\n"
    "       quandrel-sql --database NAME --create [-e STATEMENT]... [FILE|-]\n"
    "\n"
    "NAME is what the login window takes: a database file path, or a bare name for NAME.qdb\n"
    "in $XDG_DATA_HOME/quandrel (~/.local/share/quandrel); odbc:DSN, or an ODBC connection\n"
    "string starting with DSN= or Driver=; any other name (an Oracle net service name, or\n"
    "host[:port]/service) through Oracle's ODBC driver when one is registered in odbcinst.ini.\n"
    "The password comes from QUANDREL_PASSWORD, or is asked for without echo. --create makes\n"
    "a new database whose SYSTEM password is that password.\n"
    "Statements come from each -e, then from FILE (\"-\" or nothing: standard input); at a\n"
    "terminal each statement runs as soon as it is complete (HELP lists the shell's commands).\n"
    "\n"
    "Transactions are as in Oracle's own shell: AUTOCOMMIT is off, COMMIT, ROLLBACK and\n"
    "SAVEPOINT are honoured, pending work is committed when the shell ends normally (end of\n"
    "input, EXIT) and rolled back when it is killed or its input ends inside a statement at a\n"
    "terminal. --autocommit commits after each statement (SET AUTOCOMMIT ON).\n";

std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string& error) {
  Options o;
  bool userGiven = false, endOfOptions = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const std::string& name) -> std::optional<std::string> {
      if (a.size() > name.size() + 1 && a.compare(0, name.size() + 1, name + "=") == 0) {
        return a.substr(name.size() + 1);
      }
      if (a != name) return std::nullopt;
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (endOfOptions || a == "-" || a.empty() || a[0] != '-') {
      if (!o.file.empty()) {
        error = "only one FILE may be given";
        return std::nullopt;
      }
      o.file = a;
      continue;
    }
    if (a == "--") {
      endOfOptions = true;
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "--autocommit") {
      o.autocommit = true;
    } else if (a == "--create") {
      o.create = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (auto v = value("--database")) {
      o.database = *v;
    } else if (auto v = value("--user")) {
      o.user = *v;
      userGiven = true;
    } else if (auto v = value("-e")) {
      o.statements.push_back(*v);
    } else {
      if (error.empty()) error = "unknown option " + a;
      return std::nullopt;
    }
    if (!error.empty()) return std::nullopt;
  }
  if (o.help) return o;
  if (o.database.empty()) {
    error = "--database NAME is required";
    return std::nullopt;
  }
  if (o.user.size() >= 2 && o.user.front() == '"' && o.user.back() == '"') {
    o.user = o.user.substr(1, o.user.size() - 2);
  } else {
    for (char& c : o.user) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
  }
  if (o.user.empty()) {
    error = "--user needs a name";
    return std::nullopt;
  }
  if (o.create && userGiven && o.user != "SYSTEM") {
    error = "--create makes the database of SYSTEM; it takes no other --user";
    return std::nullopt;
  }
  return o;
}

std::string dataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/quandrel";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  return home + "/.local/share/quandrel";
}

std::optional<std::string> databasePath(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  return dataFolder() + "/" + name + ".qdb";
}

}  // namespace cli
