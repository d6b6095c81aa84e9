#include "cli/lineeditor.h"

#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace cli {

volatile std::sig_atomic_t gInterrupted = 0;
int gEditorWake[2] = {-1, -1};

namespace {

// Reads one character for libedit, waiting on the terminal and on the wake pipe together, so
// that a Ctrl+C arriving at any moment of the prompt ends the read (-1, EINTR).
//
// The terminal is read through a descriptor of its own that does not block: a Ctrl+C makes the
// terminal drop the keys not yet read, so keys that poll() has just announced may be gone when
// read() comes, and a read that blocked then would wait for the next key with the interrupt
// already taken (the prompt would stall until then).
int readCharacter(EditLine* el, wchar_t* out) {
  static std::mbstate_t state{};
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  const int input = static_cast<LineEditor*>(data)->inputDescriptor();
  while (true) {
    if (gInterrupted) {
      errno = EINTR;
      return -1;
    }
    pollfd fds[2] = {{input, POLLIN, 0}, {gEditorWake[0], POLLIN, 0}};
    const int n = poll(fds, gEditorWake[0] >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      (void)!read(gEditorWake[0], drain, sizeof drain);
      continue;  // gInterrupted says what to do
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char c;
    const ssize_t got = read(input, &c, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) return got == 0 ? 0 : -1;
    wchar_t w;
    const size_t r = std::mbrtowc(&w, &c, 1, &state);
    if (r == static_cast<size_t>(-2)) continue;  // more bytes of the character to come
    if (r == static_cast<size_t>(-1)) {
      state = std::mbstate_t{};
      w = static_cast<unsigned char>(c);
    }
    *out = w;
    return 1;
  }
}

}  // namespace

LineEditor::LineEditor(std::string historyFile,
                       std::function<Completion(const std::string&, size_t)> completer)
    : historyFile_(std::move(historyFile)), completer_(std::move(completer)) {
  // The terminal opened once more, as a new open file that does not block (the flag stays off
  // the standard input the shell shares with its parent).
  if (const char* tty = ttyname(STDIN_FILENO)) {
    input_ = open(tty, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  el_ = el_init("quandrel-sql", stdin, stdout, stderr);
  history_ = history_init();
  HistEvent ev;
  history(history_, &ev, H_SETSIZE, 2000);
  history(history_, &ev, H_SETUNIQUE, 1);
  if (!historyFile_.empty()) history(history_, &ev, H_LOAD, historyFile_.c_str());
  if (gEditorWake[0] < 0 && pipe2(gEditorWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    gEditorWake[0] = gEditorWake[1] = -1;
  }
  el_set(el_, EL_GETCFN, &readCharacter);
  el_set(el_, EL_CLIENTDATA, this);
  el_set(el_, EL_EDITOR, "emacs");
  el_set(el_, EL_PROMPT, &LineEditor::promptText);
  el_set(el_, EL_HIST, history, history_);
  el_set(el_, EL_ADDFN, "quandrel-complete", "Complete a name", &LineEditor::completeKey);
  el_set(el_, EL_BIND, "^I", "quandrel-complete", nullptr);
  el_set(el_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
  el_set(el_, EL_BIND, "^S", "em-inc-search-next", nullptr);
  el_source(el_, nullptr);  // the user's ~/.editrc
  // Between prompts (while a statement runs) the terminal stays in character mode without echo,
  // as at the prompt: keys typed or pasted ahead wait untouched for the editor. In line mode the
  // terminal would echo them at once and act on some itself (Ctrl+D would reach the editor as a
  // NUL, Backspace and Ctrl+U would edit its own line). The person's line mode comes back for
  // questions and the pager (lineMode), and when the editor ends.
  haveLineMode_ = tcgetattr(STDIN_FILENO, &lineMode_) == 0;
  el_set(el_, EL_SETTY, "-x", "-icanon", "-echo", "-iexten", nullptr);
}

void LineEditor::lineMode(bool on) {
  if (!haveLineMode_) return;
  if (on) {
    tcgetattr(STDIN_FILENO, &ownMode_);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &lineMode_);
  } else {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &ownMode_);
  }
}

LineEditor::~LineEditor() {
  if (el_) el_end(el_);
  if (history_) history_end(history_);
  if (input_ >= 0) close(input_);
}

int LineEditor::inputDescriptor() const { return input_ >= 0 ? input_ : STDIN_FILENO; }

char* LineEditor::promptText(editline* el) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  return const_cast<char*>(static_cast<LineEditor*>(data)->prompt_.c_str());
}

unsigned char LineEditor::completeKey(editline* el, int) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  auto* self = static_cast<LineEditor*>(data);
  const LineInfo* li = el_line(el);
  const std::string line(li->buffer, static_cast<size_t>(li->lastchar - li->buffer));
  const size_t cursor = static_cast<size_t>(li->cursor - li->buffer);
  const std::string text = self->before_ + line;
  Completion c = self->completer_(text, self->before_.size() + cursor);
  if (c.words.empty()) return CC_ERROR;
  const size_t typed = self->before_.size() + cursor - c.start;
  std::string common = commonPrefix(c.words);
  if (c.words.size() == 1) common += ' ';
  // What the completion adds after what was typed (the case of the completion wins).
  if (common.size() > typed) {
    if (typed > 0) el_deletestr(el, static_cast<int>(typed));
    el_insertstr(el, common.c_str());
    return CC_REFRESH;
  }
  if (c.words.size() == 1) return CC_REFRESH;
  // Several candidates and nothing more in common: list them below the line.
  size_t widest = 0;
  for (const auto& w : c.words) widest = std::max(widest, w.size());
  const size_t perLine = std::max<size_t>(1, 78 / (widest + 2));
  std::string list = "\n";
  for (size_t i = 0; i < c.words.size(); ++i) {
    std::string w = c.words[i];
    if ((i + 1) % perLine != 0 && i + 1 < c.words.size()) w.resize(widest + 2, ' ');
    list += w;
    if ((i + 1) % perLine == 0 || i + 1 == c.words.size()) list += "\n";
  }
  std::fwrite(list.data(), 1, list.size(), stdout);
  std::fflush(stdout);
  return CC_REDISPLAY;
}

LineEditor::Result LineEditor::read(const std::string& prompt, const std::string& before,
                                    std::string& line) {
  prompt_ = prompt;
  before_ = before;
  gInterrupted = 0;
  if (gEditorWake[0] >= 0) {
    char drain[64];
    while (::read(gEditorWake[0], drain, sizeof drain) > 0) {
    }
  }
  int count = 0;
  const char* got = el_gets(el_, &count);
  if (gInterrupted) {
    gInterrupted = 0;
    el_reset(el_);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return Result::Interrupted;
  }
  if (!got || count <= 0) {
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return Result::End;
  }
  line.assign(got, static_cast<size_t>(count));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return Result::Line;
}

void LineEditor::remember(const std::string& entry) {
  if (entry.empty()) return;
  HistEvent ev;
  history(history_, &ev, H_ENTER, entry.c_str());
  save();
}

void LineEditor::save() {
  if (historyFile_.empty()) return;
  int fd = open(historyFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  fchmod(fd, 0600);
  FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    return;
  }
  HistEvent ev;
  history(history_, &ev, H_SAVE_FP, f);
  std::fclose(f);
}

}  // namespace cli
