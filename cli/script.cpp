#include "cli/script.h"

#include <cctype>

#include "cli/commands.h"

namespace cli {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && isBlank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

}  // namespace

std::vector<std::string> leadingKeywords(std::string_view s, size_t count) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size() && words.size() < count) {
    char c = s[i];
    if (isBlank(c) || c == '(') {
      ++i;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (isWordChar(c)) {
      std::string w;
      while (i < s.size() && isWordChar(s[i])) {
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        ++i;
      }
      words.push_back(std::move(w));
    } else {
      break;
    }
  }
  return words;
}

namespace {

char closingQuote(char open) {
  switch (open) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case '<': return '>';
    default: return open;
  }
}

}  // namespace

std::string firstKeyword(std::string_view statement) {
  auto w = leadingKeywords(statement, 1);
  return w.empty() ? std::string() : w[0];
}

bool isPlsqlUnit(std::string_view statement) {
  auto w = leadingKeywords(statement, 6);
  if (w.empty()) return false;
  if (w[0] == "DECLARE" || w[0] == "BEGIN") return true;
  if (w[0] != "CREATE") return false;
  size_t k = 1;
  if (k + 1 < w.size() && w[k] == "OR" && w[k + 1] == "REPLACE") k += 2;
  if (k < w.size() && (w[k] == "EDITIONABLE" || w[k] == "NONEDITIONABLE")) ++k;
  if (k >= w.size()) return false;
  const std::string& kind = w[k];
  return kind == "PROCEDURE" || kind == "FUNCTION" || kind == "PACKAGE" || kind == "TRIGGER" ||
         kind == "TYPE";
}

void ScriptSplitter::finishStatement(std::vector<ScriptStatement>& out) {
  std::string text = trim(buffer_);
  if (hasCode_ && !text.empty()) out.push_back({std::move(text), startLine_});
  buffer_.clear();
  hasCode_ = false;
  bufferLines_ = 0;
  state_ = State::Code;
}

bool ScriptSplitter::pending() const { return hasCode_ || !command_.empty(); }

int ScriptSplitter::pendingLines() const {
  if (!command_.empty()) return lineNo_ - commandLine_ + 1;
  return hasCode_ ? bufferLines_ : 0;
}

void ScriptSplitter::clear() {
  buffer_.clear();
  command_.clear();
  hasCode_ = false;
  bufferLines_ = 0;
  state_ = State::Code;
}

std::vector<ScriptStatement> ScriptSplitter::finish() {
  std::vector<ScriptStatement> out;
  if (!command_.empty()) {
    out.push_back({trim(command_), commandLine_, true});
    command_.clear();
  }
  finishStatement(out);
  return out;
}

std::vector<ScriptStatement> ScriptSplitter::feed(std::string_view line) {
  std::vector<ScriptStatement> out;
  ++lineNo_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  // A line command: on a line of its own where a statement may begin.
  auto commandEnds = [&](std::string_view text) {
    std::string t = trim(text);
    if (t.size() >= 2 && t.back() == '-' && isBlank(t[t.size() - 2])) {
      auto c = parseLineCommand(t);
      if (c && c->kind != CommandKind::Remark) {
        t.pop_back();
        command_ = trim(t);
        return false;
      }
    }
    out.push_back({t, commandLine_, true});
    command_.clear();
    return true;
  };
  if (!command_.empty()) {
    command_ += ' ';
    commandEnds(command_ + trim(line));
    return out;
  }
  if (state_ == State::Code && !hasCode_ && isLineCommand(line)) {
    buffer_.clear();  // comments before it belong to no statement
    bufferLines_ = 0;
    commandLine_ = lineNo_;
    commandEnds(line);
    return out;
  }

  if (state_ == State::Code && trim(line) == "/") {
    finishStatement(out);
    return out;
  }

  const size_t lineStart = buffer_.size();
  buffer_.append(line);
  buffer_ += '\n';
  ++bufferLines_;

  // Scan the line, following strings and comments; note where its last code character is.
  std::string& buffer = buffer_;
  size_t lastCode = std::string::npos;
  for (size_t i = lineStart; i < buffer.size(); ++i) {
    char c = buffer[i];
    switch (state_) {
      case State::Code:
        if (c == '-' && i + 1 < buffer.size() && buffer[i + 1] == '-') {
          i = buffer.size();  // the rest of the line is a comment
          break;
        }
        if (c == '/' && i + 1 < buffer.size() && buffer[i + 1] == '*') {
          state_ = State::BlockComment;
          ++i;
          break;
        }
        if (isBlank(c)) break;
        if (!hasCode_) {
          hasCode_ = true;
          startLine_ = lineNo_;
          bufferLines_ = 1;
        }
        lastCode = i;
        if ((c == 'q' || c == 'Q') && i + 2 < buffer.size() && buffer[i + 1] == '\'' &&
            (i == 0 || !isWordChar(buffer[i - 1]) ||
             ((buffer[i - 1] == 'n' || buffer[i - 1] == 'N') &&
              (i < 2 || !isWordChar(buffer[i - 2]))))) {
          state_ = State::QQuote;
          qClose_ = closingQuote(buffer[i + 2]);
          i += 2;
          lastCode = i;
        } else if (c == '\'') {
          state_ = State::String;
        } else if (c == '"') {
          state_ = State::Ident;
        }
        break;
      case State::String:
        lastCode = i;
        if (c == '\'') {
          if (i + 1 < buffer.size() && buffer[i + 1] == '\'') {
            ++i;
            lastCode = i;
          } else {
            state_ = State::Code;
          }
        }
        break;
      case State::QQuote:
        lastCode = i;
        if (c == qClose_ && i + 1 < buffer.size() && buffer[i + 1] == '\'') {
          ++i;
          lastCode = i;
          state_ = State::Code;
        }
        break;
      case State::Ident:
        lastCode = i;
        if (c == '"') state_ = State::Code;
        break;
      case State::BlockComment:
        if (c == '*' && i + 1 < buffer.size() && buffer[i + 1] == '/') {
          state_ = State::Code;
          ++i;
        }
        break;
    }
  }

  if (state_ == State::Code && lastCode != std::string::npos && buffer[lastCode] == ';' &&
      !isPlsqlUnit(buffer)) {
    buffer_.resize(lastCode);
    finishStatement(out);
  }
  return out;
}

std::vector<ScriptStatement> splitScript(std::string_view script) {
  ScriptSplitter splitter;
  std::vector<ScriptStatement> out;
  size_t pos = 0;
  while (pos < script.size()) {
    size_t eol = script.find('\n', pos);
    std::string_view line =
        script.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? script.size() : eol + 1;
    for (auto& s : splitter.feed(line)) out.push_back(std::move(s));
  }
  for (auto& s : splitter.finish()) out.push_back(std::move(s));
  return out;
}

}  // namespace cli
