#include "cli/script.h"

#include <cctype>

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

std::vector<ScriptStatement> splitScript(std::string_view script) {
  std::vector<ScriptStatement> out;
  std::string buffer;
  bool hasCode = false;
  int startLine = 0;

  enum class State { Code, String, QQuote, Ident, BlockComment };
  State state = State::Code;
  char qClose = 0;

  auto emit = [&](std::string text) {
    text = trim(text);
    if (hasCode && !text.empty()) out.push_back({std::move(text), startLine});
    buffer.clear();
    hasCode = false;
    state = State::Code;
  };

  int lineNo = 0;
  size_t pos = 0;
  while (pos < script.size()) {
    size_t eol = script.find('\n', pos);
    std::string_view line =
        script.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? script.size() : eol + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (state == State::Code && trim(line) == "/") {
      emit(buffer);
      continue;
    }

    const size_t lineStart = buffer.size();
    buffer.append(line);
    buffer += '\n';

    // Scan the line, following strings and comments; note where its last code character is.
    size_t lastCode = std::string::npos;
    for (size_t i = lineStart; i < buffer.size(); ++i) {
      char c = buffer[i];
      switch (state) {
        case State::Code:
          if (c == '-' && i + 1 < buffer.size() && buffer[i + 1] == '-') {
            i = buffer.size();  // the rest of the line is a comment
            break;
          }
          if (c == '/' && i + 1 < buffer.size() && buffer[i + 1] == '*') {
            state = State::BlockComment;
            ++i;
            break;
          }
          if (isBlank(c)) break;
          if (!hasCode) {
            hasCode = true;
            startLine = lineNo;
          }
          lastCode = i;
          if ((c == 'q' || c == 'Q') && i + 2 < buffer.size() && buffer[i + 1] == '\'' &&
              (i == 0 || !isWordChar(buffer[i - 1]) ||
               ((buffer[i - 1] == 'n' || buffer[i - 1] == 'N') &&
                (i < 2 || !isWordChar(buffer[i - 2]))))) {
            state = State::QQuote;
            qClose = closingQuote(buffer[i + 2]);
            i += 2;
            lastCode = i;
          } else if (c == '\'') {
            state = State::String;
          } else if (c == '"') {
            state = State::Ident;
          }
          break;
        case State::String:
          lastCode = i;
          if (c == '\'') {
            if (i + 1 < buffer.size() && buffer[i + 1] == '\'') {
              ++i;
              lastCode = i;
            } else {
              state = State::Code;
            }
          }
          break;
        case State::QQuote:
          lastCode = i;
          if (c == qClose && i + 1 < buffer.size() && buffer[i + 1] == '\'') {
            ++i;
            lastCode = i;
            state = State::Code;
          }
          break;
        case State::Ident:
          lastCode = i;
          if (c == '"') state = State::Code;
          break;
        case State::BlockComment:
          if (c == '*' && i + 1 < buffer.size() && buffer[i + 1] == '/') {
            state = State::Code;
            ++i;
          }
          break;
      }
    }

    if (state == State::Code && lastCode != std::string::npos && buffer[lastCode] == ';' &&
        !isPlsqlUnit(buffer)) {
      emit(buffer.substr(0, lastCode));
    }
  }
  emit(buffer);
  return out;
}

}  // namespace cli
