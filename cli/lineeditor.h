// Line editing at the terminal through libedit: the prompt, the keys people expect (arrows,
// Ctrl+R search), a history kept in a file of the user's own, and Tab completion.
#pragma once

#include <termios.h>

#include <csignal>
#include <functional>
#include <string>

#include "cli/completion.h"

struct editline;
struct history;

namespace cli {

class LineEditor {
 public:
  // `completer(text, cursor)` gives the completions of the word ending at `cursor` of the
  // statement typed so far (the current line last). `historyFile` is read now and rewritten
  // after every entry, owner-only; empty for no history file.
  LineEditor(std::string historyFile,
             std::function<Completion(const std::string& text, size_t cursor)> completer);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  enum class Result { Line, Interrupted, End };
  // Reads one line after `prompt`. `before` is the pending statement's earlier lines, for
  // completion. A line recalled from the history may hold several lines ('\n' between them).
  Result read(const std::string& prompt, const std::string& before, std::string& line);

  // The descriptor the terminal is read from: its own non-blocking one, or standard input when
  // the terminal could not be opened again.
  int inputDescriptor() const;

  // on: puts the terminal in the mode it had before the editor (line mode with echo) for a
  // question or a pager; off: back to the editor's own mode between prompts.
  void lineMode(bool on);

  // Adds one statement (its lines as typed, '\n' between them) to the history and saves it.
  void remember(const std::string& entry);

 private:
  static unsigned char completeKey(editline* el, int ch);
  static char* promptText(editline* el);
  void save();

  int input_ = -1;
  bool haveLineMode_ = false;
  termios lineMode_{};
  termios ownMode_{};
  editline* el_ = nullptr;
  history* history_ = nullptr;
  std::string historyFile_;
  std::function<Completion(const std::string&, size_t)> completer_;
  std::string prompt_;
  std::string before_;
};

// Set by the shell's SIGINT handler; read and cleared by the line editor and the shell.
extern volatile std::sig_atomic_t gInterrupted;
// The SIGINT handler also writes a byte to gEditorWake[1], which wakes the line editor's read
// (made by the first LineEditor; -1 before).
extern int gEditorWake[2];

}  // namespace cli
