// quandrel-sql: the command-line SQL shell over the access layer (the embedded engine, or ODBC).
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <csignal>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QString>

#include "access/providers.h"
#include "cli/completion.h"
#include "cli/lineeditor.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/script.h"
#include "cli/shell.h"
#include "engine/engine.h"

namespace {

void printError(const std::string& message) {
  std::string line = cli::errorLines(message);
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

// Reads one line from the terminal with echo; nullopt when there is no terminal.
std::optional<std::string> promptLine(const char* prompt) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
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
  close(fd);
  if (!gotAny) return std::nullopt;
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

// Questions at the terminal, asked on /dev/tty; results fitted to the terminal when standard
// output is one (only at the interactive prompt).
class Tty : public cli::Terminal {
 public:
  explicit Tty(bool interactive) : interactive_(interactive) {}
  std::optional<std::string> ask(const std::string& prompt, bool echo) override {
    std::optional<std::string> answer;
    inLineMode([&] { answer = echo ? promptLine(prompt.c_str()) : promptNoEcho(prompt.c_str()); });
    return answer;
  }
  void inLineMode(const std::function<void()>& show) override {
    if (lineMode_) lineMode_(true);
    show();
    if (lineMode_) lineMode_(false);
  }
  // Set while the line editor has the terminal.
  std::function<void(bool on)> lineMode_;
  size_t width() override { return interactive_ ? size(true) : 0; }
  size_t height() override { return interactive_ ? size(false) : 0; }

 private:
  static size_t size(bool columns) {
    winsize ws{};
    if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
    return columns ? ws.ws_col : ws.ws_row;
  }
  bool interactive_;
};

int interruptPipe[2] = {-1, -1};

extern "C" void onInterrupt(int) {
  cli::gInterrupted = 1;
  if (cli::gEditorWake[1] >= 0) {
    char c = 1;
    (void)!write(cli::gEditorWake[1], &c, 1);
  }
  if (interruptPipe[1] >= 0) {
    char c = 1;
    (void)!write(interruptPipe[1], &c, 1);
  }
}

// The prompt loop at a terminal: each statement runs as soon as it is complete.
int interactive(cli::Shell& shell, Tty& tty) {
  // Ctrl+C: at the prompt it clears the line; while a statement runs, a thread of its own asks
  // the session to cancel it (the signal handler only writes to a pipe).
  std::thread canceller;
  if (pipe2(interruptPipe, O_CLOEXEC) == 0) {
    canceller = std::thread([&shell] {
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      char c;
      while (true) {
        ssize_t n = read(interruptPipe[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        shell.interrupt();
      }
    });
  }
  // On leaving, Ctrl+C ends the program again and the thread ends before the shell does.
  struct Restore {
    std::thread& thread;
    ~Restore() {
      signal(SIGINT, SIG_DFL);
      if (interruptPipe[1] >= 0) {
        close(interruptPipe[1]);
        interruptPipe[1] = -1;
      }
      if (thread.joinable()) thread.join();
      if (interruptPipe[0] >= 0) close(interruptPipe[0]);
    }
  } restore{canceller};
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a read at the prompt returns
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a pager that quits early

  std::setlocale(LC_CTYPE, "");  // the terminal's character set for line editing
  std::string historyFile = cli::dataFolder() + "/history";
  if (!makeFolders(historyFile)) historyFile.clear();
  cli::LineEditor editor(historyFile, [&shell](const std::string& text, size_t cursor) {
    return cli::complete(text, cursor, shell.objectNames(),
                         [&shell](const std::string& t) { return shell.columnNames(t); });
  });
  tty.lineMode_ = [&editor](bool on) { editor.lineMode(on); };
  struct Release {
    Tty& tty;
    ~Release() { tty.lineMode_ = nullptr; }
  } release{tty};

  cli::ScriptSplitter splitter;
  std::string entry, before;
  while (true) {
    char prompt[16];
    if (splitter.pending()) {
      std::snprintf(prompt, sizeof prompt, "%3d  ", splitter.pendingLines() + 1);
    } else {
      std::snprintf(prompt, sizeof prompt, "SQL> ");
    }
    std::string input;
    auto r = editor.read(prompt, before, input);
    if (r == cli::LineEditor::Result::Line) shell.spoolInput(prompt + input + "\n");
    if (r == cli::LineEditor::Result::Interrupted) {
      splitter.clear();
      entry.clear();
      before.clear();
      continue;
    }
    if (r == cli::LineEditor::Result::End) {
      return splitter.pending() ? shell.abandon() : shell.leave();
    }
    // A statement recalled from the history comes as several lines at once.
    size_t pos = 0;
    while (pos <= input.size()) {
      size_t eol = input.find('\n', pos);
      if (eol == std::string::npos) eol = input.size();
      const std::string line = input.substr(pos, eol - pos);
      pos = eol + 1;
      if (!entry.empty()) entry += '\n';
      entry += line;
      before += line + "\n";
      const size_t first = line.find_first_not_of(" \t");
      const bool slashLine = first != std::string::npos && line[first] == '/' &&
                             line.find_first_not_of(" \t", first + 1) == std::string::npos;
      if (slashLine && !splitter.pending()) {
        // A '/' alone runs the last statement again.
        entry.clear();
        before.clear();
        shell.clearCancel();
        if (!shell.runAgain()) return shell.leave();
        continue;
      }
      auto done = splitter.feed(line);
      if (!splitter.pending()) {
        if (entry.find_first_not_of(" \t\r") != std::string::npos && !cli::holdsSecret(entry)) {
          editor.remember(entry);
        }
        entry.clear();
        before.clear();
      }
      for (const auto& s : done) {
        shell.clearCancel();
        if (!shell.run(s, cli::Source{})) return shell.leave();
      }
    }
  }
}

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
  if (file.empty() && texts.empty() && !options->create) file = std::string(1, '-');
  // At a terminal, standard input is read line by line at a prompt.
  const bool atTerminal = file == "-" && isatty(STDIN_FILENO);
  Tty tty(atTerminal);
  if (!file.empty() && !atTerminal) {
    auto text = readAll(file);
    if (!text) {
      std::fprintf(stderr, "quandrel-sql: cannot read %s: %s\n", file.c_str(),
                   std::strerror(errno));
      return 2;
    }
    texts.push_back(std::move(*text));
  }

  // An existing database file is opened (its schema read) while the password is typed.
  if (!options->create && !std::getenv("QUANDREL_PASSWORD") && (!texts.empty() || atTerminal))
    dbaccess::openAhead(QString::fromStdString(options->database));
  auto secret = password(options->create);
  if (!secret) {
    std::fprintf(stderr,
                 "quandrel-sql: no password: set QUANDREL_PASSWORD or run at a terminal\n");
    return 2;
  }

  std::unique_ptr<dbaccess::Provider> session;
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
    if (!texts.empty() || atTerminal) {
      // The database name as the login window takes it: a database file or a bare name of one,
      // an ODBC data source or connection string, an Oracle name through Oracle's ODBC driver.
      dbaccess::SignOn signOn{QString::fromStdString(options->database),
                              QString::fromStdString(options->user),
                              QString::fromStdString(*secret)};
      try {
        session = dbaccess::openProvider(signOn);
      } catch (...) {
        signOn.password.fill(QChar(0));
        throw;
      }
      signOn.password.fill(QChar(0));
    }
  } catch (const std::exception& e) {
    wipe(*secret);
    printError(e.what());
    return 1;
  }
  wipe(*secret);
  if (!session) return 0;

  cli::Shell shell(std::move(session), options->database, options->csv, &tty);
  if (options->autocommit) shell.setAutocommit(true);
  for (size_t k = 0; k < texts.size(); ++k) {
    cli::Source source;
    if (k == texts.size() - 1 && !file.empty() && file != "-") {
      source.file = file;
      source.folder = std::filesystem::path(file).parent_path().string();
    }
    if (!shell.runScript(texts[k], source)) return shell.leave();
  }
  if (atTerminal) return interactive(shell, tty);
  return shell.leave();
}
