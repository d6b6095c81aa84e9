// quandrel-sql: the command-line SQL shell over the embedded engine.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/script.h"
#include "engine/engine.h"

namespace {

void printError(const std::string& message) {
  // One line on standard error.
  std::string line = message;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
  secret.shrink_to_fit();
}

// Reads one line from the terminal without echo; nullopt when there is no terminal.
std::optional<std::string> promptNoEcho(const char* prompt) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  termios old{};
  bool restore = tcgetattr(fd, &old) == 0;
  if (restore) {
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  (void)!write(fd, prompt, std::strlen(prompt));
  std::string line;
  char c;
  bool gotAny = false;
  while (true) {
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    gotAny = true;
    if (c == '\n') break;
    line += c;
  }
  if (restore) tcsetattr(fd, TCSAFLUSH, &old);
  close(fd);
  if (!gotAny) {
    wipe(line);
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> password(bool confirm) {
  if (const char* env = std::getenv("QUANDREL_PASSWORD")) return std::string(env);
  auto first = promptNoEcho("Password: ");
  if (!first) return std::nullopt;
  if (confirm) {
    auto second = promptNoEcho("Confirm password: ");
    if (!second || *second != *first) {
      if (second) wipe(*second);
      wipe(*first);
      printError("quandrel-sql: the passwords do not match");
      std::exit(1);
    }
    wipe(*second);
  }
  return first;
}

bool makeFolders(const std::string& path) {
  // Creates every missing folder above the file `path`, private to the user.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string dir = path.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool isQuery(const std::string& statement) {
  std::string k = cli::firstKeyword(statement);
  return k == "SELECT" || k == "WITH";
}

class Shell {
 public:
  Shell(engine::Session& session, bool csv) : session_(session), csv_(csv) {}

  // Runs one statement and prints its result; false when it failed.
  bool run(const std::string& statement) {
    bool ok = true;
    try {
      if (isQuery(statement)) {
        printQuery(statement);
      } else {
        engine::ExecResult r = session_.execute(statement);
        if (!csv_) {
          std::string line = cli::feedback(statement, r.rowsAffected);
          if (r.warningCode != 0 && line.size() > 1 && line.back() == '.') {
            // "Procedure created." becomes "Warning: Procedure created with compilation errors."
            line = "Warning: " + line.substr(0, line.size() - 1) + " with compilation errors.";
          }
          std::fputs((line + "\n\n").c_str(), stdout);
        }
        if (r.warningCode != 0) {
          std::fflush(stdout);
          printError("Warning: " + r.warning);
        }
      }
    } catch (const engine::OraError& e) {
      std::fflush(stdout);
      printError(e.what());
      ok = false;
    } catch (const std::exception& e) {
      std::fflush(stdout);
      printError(std::string("ORA-00600: internal error code, arguments: [") + e.what() + "]");
      ok = false;
    }
    std::fflush(stdout);
    return ok;
  }

 private:
  void printQuery(const std::string& statement) {
    std::unique_ptr<engine::Cursor> cursor = session_.query(statement);
    const auto& columns = cursor->columns();
    std::vector<std::string> header;
    std::vector<bool> right;
    for (const auto& c : columns) {
      header.push_back(c.name);
      right.push_back(c.type == engine::FieldType::Number);
    }
    engine::Row row;
    if (csv_) {
      // Rows go out as they come, the header first; the first row is read before anything is
      // printed, so that a query failing at once prints only its error.
      bool more = cursor->next(row);
      std::string out = cli::csvRecord(header);
      std::fputs(out.c_str(), stdout);
      std::vector<std::string> fields;
      for (; more; more = cursor->next(row)) {
        fields.clear();
        for (const auto& v : row) fields.push_back(cli::valueText(v));
        std::string rec = cli::csvRecord(fields);
        std::fwrite(rec.data(), 1, rec.size(), stdout);
      }
      return;
    }
    std::vector<std::vector<std::string>> rows;
    while (cursor->next(row)) {
      std::vector<std::string> cells;
      for (const auto& v : row) cells.push_back(cli::valueText(v));
      rows.push_back(std::move(cells));
    }
    std::string out;
    if (!rows.empty()) out = cli::formatTable(header, rows, right) + "\n";
    out += cli::rowsSelected(rows.size()) + "\n\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
  }

  engine::Session& session_;
  bool csv_;
};

std::optional<std::string> readAll(const std::string& file) {
  if (file == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    return s.str();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = cli::parseArguments(args, error);
  if (!options) {
    std::fprintf(stderr, "quandrel-sql: %s\n%s", error.c_str(), cli::kUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(cli::kUsage, stdout);
    return 0;
  }
  auto path = cli::databasePath(options->database);
  if (!path) {
    std::fprintf(stderr, "quandrel-sql: \"%s\" is not a database name\n",
                 options->database.c_str());
    return 2;
  }

  // Statements come from each -e, then from FILE; with neither, from standard input.
  std::vector<std::string> texts = options->statements;
  std::string file = options->file;
  if (file.empty() && texts.empty() && !options->create) file = "-";
  if (!file.empty()) {
    auto text = readAll(file);
    if (!text) {
      std::fprintf(stderr, "quandrel-sql: cannot read %s: %s\n", file.c_str(),
                   std::strerror(errno));
      return 2;
    }
    texts.push_back(std::move(*text));
  }

  auto secret = password(options->create);
  if (!secret) {
    std::fprintf(stderr,
                 "quandrel-sql: no password: set QUANDREL_PASSWORD or run at a terminal\n");
    return 2;
  }

  std::unique_ptr<engine::Session> session;
  try {
    if (options->create) {
      if (options->database.find('/') == std::string::npos && !makeFolders(*path)) {
        std::fprintf(stderr, "quandrel-sql: cannot create the folder of %s: %s\n", path->c_str(),
                     std::strerror(errno));
        wipe(*secret);
        return 1;
      }
      engine::createDatabase(*path, *secret);
    }
    if (!texts.empty()) session = engine::Session::connect(*path, options->user, *secret);
  } catch (const engine::OraError& e) {
    wipe(*secret);
    printError(e.what());
    return 1;
  } catch (const std::exception& e) {
    wipe(*secret);
    printError(e.what());
    return 1;
  }
  wipe(*secret);
  if (!session) return 0;

  Shell shell(*session, options->csv);
  bool failed = false;
  for (const std::string& text : texts) {
    for (const cli::ScriptStatement& s : cli::splitScript(text)) {
      if (!shell.run(s.text)) failed = true;
    }
  }
  return failed ? 1 : 0;
}
