#include "cli/commands.h"

#include <cctype>

namespace cli {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct Name {
  const char* full;
  size_t minimum;
  CommandKind kind;
};

// Oracle's shell's names and the shortest abbreviation each allows.
const Name kNames[] = {
    {"REMARK", 3, CommandKind::Remark},       {"PROMPT", 3, CommandKind::Prompt},
    {"SET", 3, CommandKind::Set},             {"SHOW", 3, CommandKind::Show},
    {"SPOOL", 3, CommandKind::Spool},         {"WHENEVER", 8, CommandKind::Whenever},
    {"DEFINE", 3, CommandKind::Define},       {"UNDEFINE", 5, CommandKind::Undefine},
    {"START", 3, CommandKind::Start},         {"EXECUTE", 4, CommandKind::Execute},
    {"DESCRIBE", 4, CommandKind::Describe},   {"CONNECT", 4, CommandKind::Connect},
    {"DISCONNECT", 4, CommandKind::Disconnect}, {"EXIT", 4, CommandKind::Exit},
    {"QUIT", 4, CommandKind::Exit},           {"HELP", 4, CommandKind::Help},
    {"COLUMN", 3, CommandKind::Layout},       {"BREAK", 3, CommandKind::Layout},
    {"TTITLE", 3, CommandKind::Layout},       {"BTITLE", 3, CommandKind::Layout},
    {"CLEAR", 2, CommandKind::Layout},        {"COMPUTE", 4, CommandKind::Layout},
    {"REPHEADER", 4, CommandKind::Layout},    {"REPFOOTER", 4, CommandKind::Layout},
};

}  // namespace

bool abbreviates(std::string_view word, std::string_view full, size_t minimum) {
  if (word.size() < minimum || word.size() > full.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (upper(word[i]) != full[i]) return false;
  }
  return true;
}

std::optional<LineCommand> parseLineCommand(std::string_view line) {
  std::string_view s = trimmed(line);
  if (s.empty()) return std::nullopt;
  LineCommand c;
  std::string_view rest;
  if (s[0] == '@') {
    const bool nested = s.size() > 1 && s[1] == '@';
    c.kind = nested ? CommandKind::StartNested : CommandKind::Start;
    c.name = nested ? "@@" : "@";
    rest = s.substr(nested ? 2 : 1);
  } else {
    size_t n = 0;
    while (n < s.size() && isNameChar(s[n])) ++n;
    if (n == 0) return std::nullopt;
    // A command word is followed by a blank, a ';' or the end of the line.
    if (n < s.size() && !isBlank(s[n]) && s[n] != ';') return std::nullopt;
    const std::string_view word = s.substr(0, n);
    const Name* found = nullptr;
    for (const Name& name : kNames) {
      if (abbreviates(word, name.full, name.minimum)) {
        found = &name;
        break;
      }
    }
    if (!found) return std::nullopt;
    c.kind = found->kind;
    c.name = found->full;
    rest = s.substr(n);
  }
  rest = trimmed(rest);
  if (c.kind != CommandKind::Remark && c.kind != CommandKind::Prompt) {
    while (!rest.empty() && rest.back() == ';') rest = trimmed(rest.substr(0, rest.size() - 1));
  }
  c.args = std::string(rest);
  if (c.kind == CommandKind::Set) {
    // SET TRANSACTION, SET ROLE and SET CONSTRAINT[S] are SQL statements.
    std::string option;
    for (char ch : c.args) {
      if (!isNameChar(ch)) break;
      option += upper(ch);
    }
    if (option == "TRANSACTION" || option == "ROLE" || option == "CONSTRAINT" ||
        option == "CONSTRAINTS") {
      return std::nullopt;
    }
  }
  return c;
}

std::vector<std::string> commandWords(std::string_view args) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < args.size()) {
    if (isBlank(args[i])) {
      ++i;
      continue;
    }
    std::string w;
    while (i < args.size() && !isBlank(args[i])) {
      const char q = args[i];
      if (q == '\'' || q == '"') {
        ++i;
        while (i < args.size()) {
          if (args[i] == q) {
            if (i + 1 < args.size() && args[i + 1] == q) {
              w += q;
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          w += args[i++];
        }
      } else if (q == '=' && !w.empty()) {
        break;  // "name=value" reads as three words
      } else if (q == '=') {
        w = "=";
        ++i;
        break;
      } else {
        w += args[i++];
      }
    }
    words.push_back(std::move(w));
  }
  return words;
}

std::optional<std::string> substitute(
    std::string_view text, char prefix,
    const std::function<std::optional<std::string>(const std::string& name, bool twice)>& value,
    std::string& missing) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != prefix) {
      out += text[i++];
      continue;
    }
    const bool twice = i + 1 < text.size() && text[i + 1] == prefix;
    size_t start = i + (twice ? 2 : 1);
    size_t end = start;
    while (end < text.size() && isNameChar(text[end])) ++end;
    if (end == start) {
      // Not a variable: the characters stay as they are.
      out.append(text.substr(i, start - i));
      i = start;
      continue;
    }
    std::string name;
    for (size_t k = start; k < end; ++k) name += upper(text[k]);
    auto v = value(name, twice);
    if (!v) {
      missing = name;
      return std::nullopt;
    }
    out += *v;
    i = end;
    if (i < text.size() && text[i] == '.') ++i;
  }
  return out;
}

bool holdsSecret(std::string_view statement) {
  // The words of the text, upper-cased, in order (quotes and punctuation end a word).
  std::vector<std::string> words;
  std::string w;
  for (char c : statement) {
    if (isNameChar(c)) {
      w += upper(c);
    } else if (!w.empty()) {
      words.push_back(std::move(w));
      w.clear();
    }
  }
  if (!w.empty()) words.push_back(std::move(w));
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "IDENTIFIED" && words[i + 1] == "BY") return true;
  }
  // A CONNECT with a password, on any line of the text.
  size_t pos = 0;
  while (pos < statement.size()) {
    size_t eol = statement.find('\n', pos);
    if (eol == std::string_view::npos) eol = statement.size();
    auto lc = parseLineCommand(statement.substr(pos, eol - pos));
    if (lc && lc->kind == CommandKind::Connect && lc->args.find('/') != std::string::npos) {
      return true;
    }
    pos = eol + 1;
  }
  return false;
}

}  // namespace cli
