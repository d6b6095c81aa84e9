// Running the real quandrel-sql in tests: as a program with files for its standard streams, and
// at a pseudo-terminal, typed at as a person types.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace clitest {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The environment of a test run: HOME and XDG_DATA_HOME under `dir`, plus `env`.
inline std::vector<std::string> environment(const fs::path& dir,
                                            const std::map<std::string, std::string>& env) {
  std::vector<std::string> e = {"HOME=" + (dir / "home").string(),
                                "XDG_DATA_HOME=" + (dir / "data").string(), "PATH=/usr/bin:/bin"};
  // A sanitizer run's settings (its leak suppressions among them) reach the shell too.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) e.push_back(std::string(name) + "=" + value);
  for (const auto& [k, v] : env) e.push_back(k + "=" + v);
  return e;
}

// Runs `program` in folder `cwd` with standard input `input`, in a session of its own (no
// terminal), and waits for it.
inline Result runProgram(const fs::path& dir, const std::string& program,
                         const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const std::string& input = "", const fs::path& cwd = {}) {
  const fs::path in = dir / "stdin", out = dir / "stdout", err = dir / "stderr";
  std::ofstream(in, std::ios::binary) << input;
  std::vector<std::string> argStore = {program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<std::string> envStore = environment(dir, env);
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  Result r;
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    setsid();
    int i = open(in.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// quandrel-sql at a pseudo-terminal of `columns` x `rows`, working in the folder `dir`/home.
class Pty {
 public:
  Pty(const fs::path& dir, const std::vector<std::string>& args,
      const std::map<std::string, std::string>& env, unsigned short columns = 100,
      unsigned short rows = 40) {
    winsize ws{};
    ws.ws_col = columns;
    ws.ws_row = rows;
    std::vector<std::string> argStore = {QUANDREL_SQL};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<std::string> envStore = environment(dir, env);
    envStore.push_back("TERM=xterm");
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    const fs::path home = dir / "home";
    fs::create_directories(home);
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(home.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~Pty() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  void type(const std::string& keys) { (void)!write(fd_, keys.data(), keys.size()); }

  // Types Ctrl+D as a person does, a moment after the prompt.
  void endOfInput() {
    readSome(500);
    type("\x04");
  }

  // Types Ctrl+C at the prompt as a person does, a moment after the last keys (a Ctrl+C typed
  // while a statement still runs would cancel the statement instead).
  void interruptAtPrompt() {
    readSome(500);
    type("\x03");
  }

  // Types keys at a prompt just shown, a moment after it, as a person does.
  void typeAtPrompt(const std::string& keys) {
    readSome(500);
    type(keys);
  }

  // Sends `sig` to the program and waits for it to end.
  int kill(int sig) {
    ::kill(pid_, sig);
    return wait();
  }

  // Reads until `text` has appeared after what earlier waits consumed; true when it did within
  // `seconds`. What was read stays in screen().
  bool waitFor(const std::string& text, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      size_t at = screen_.find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > until) return false;
      if (!readSome(50)) {
        if (exited_) return screen_.find(text, mark_) != std::string::npos;
      }
    }
  }

  // Waits for the program to end (reading what it prints); its exit status, or -1.
  int wait(double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      readSome(50);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        while (readSome(50)) {
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
    }
    return -1;
  }

  // Everything the terminal showed, and what came after the last wait's match.
  const std::string& screen() const { return screen_; }
  std::string rest() const { return screen_.substr(mark_); }

 private:
  bool readSome(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      exited_ = true;
      return false;
    }
    screen_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  std::string screen_;
  size_t mark_ = 0;
};

}  // namespace clitest
