#include "cli/completion.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace cli {

namespace {

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
         (static_cast<unsigned char>(c) & 0x80) != 0;
}
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Keywords that begin a statement or a shell command.
const char* const kStarters[] = {
    "ALTER", "BEGIN", "CALL", "COMMENT", "COMMIT", "CONNECT", "CREATE", "DECLARE", "DEFINE",
    "DELETE", "DESCRIBE", "DROP", "EXECUTE", "EXIT", "GRANT", "HELP", "INSERT", "MERGE",
    "PROMPT", "QUIT", "RENAME", "REVOKE", "ROLLBACK", "SAVEPOINT", "SELECT", "SET", "SHOW",
    "SPOOL", "TRUNCATE", "UNDEFINE", "UPDATE", "WHENEVER", "WITH",
};

// Keywords inside statements.
const char* const kKeywords[] = {
    "ALL", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASCADE", "CASE", "CHAR", "CHECK",
    "CLOB", "COLUMN", "CONSTRAINT", "CONSTRAINTS", "CROSS", "DATE", "DEFAULT", "DELETE",
    "DESC", "DISTINCT", "ELSE", "END", "EXISTS", "FETCH", "FIRST", "FOREIGN", "FROM", "FULL",
    "FUNCTION", "GROUP", "HAVING", "IN", "INDEX", "INNER", "INTERSECT", "INTO", "IS", "JOIN",
    "KEY", "LEFT", "LIKE", "MINUS", "MODIFY", "NEXT", "NOT", "NULL", "NUMBER", "OFFSET", "ON",
    "ONLY", "OR", "ORDER", "OUTER", "OVER", "PARTITION", "PRIMARY", "PROCEDURE", "REFERENCES",
    "REPLACE", "RIGHT", "ROWNUM", "ROWS", "SELECT", "SEQUENCE", "SET", "SYSDATE", "TABLE",
    "THEN", "TIMESTAMP", "TO", "TRIGGER", "UNION", "UNIQUE", "UPDATE", "USER", "USING",
    "VALUES", "VARCHAR2", "VIEW", "WHEN", "WHERE", "WITH",
};

// Words after which a list of tables may follow, and words that end such a list.
bool opensTables(const std::string& w) {
  return w == "FROM" || w == "JOIN" || w == "UPDATE" || w == "INTO";
}
bool isClauseWord(const std::string& w) {
  static const std::set<std::string> words = {
      "WHERE", "GROUP", "ORDER", "HAVING", "JOIN", "ON", "USING", "INNER", "LEFT", "RIGHT",
      "FULL", "CROSS", "OUTER", "NATURAL", "UNION", "MINUS", "INTERSECT", "CONNECT", "START",
      "SET", "VALUES", "SELECT", "FETCH", "OFFSET", "FOR", "WHEN", "RETURNING", "PARTITION"};
  return words.count(w) > 0;
}

struct Token {
  enum Kind { Word, Quoted, Comma, Other } kind;
  std::string text;  // a word upper-cased; a quoted name without its quotes
};

std::vector<Token> tokens(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == '\'') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {
          i += 2;
        } else if (s[i++] == '\'') {
          break;
        }
      }
      out.push_back({Token::Other, ""});
    } else if (c == '"') {
      size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) end = s.size();
      out.push_back({Token::Quoted, std::string(s.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (isNameChar(c)) {
      size_t start = i;
      while (i < s.size() && (isNameChar(s[i]) || s[i] == '.')) ++i;
      out.push_back({Token::Word, upper(s.substr(start, i - start))});
    } else if (c == ',') {
      out.push_back({Token::Comma, ","});
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      out.push_back({Token::Other, std::string(1, c)});
      ++i;
    }
  }
  return out;
}

}  // namespace

std::vector<TableRef> tablesNamed(std::string_view statement) {
  std::vector<TableRef> refs;
  const auto t = tokens(statement);
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != Token::Word || !opensTables(t[i].text)) continue;
    size_t k = i + 1;
    while (k < t.size()) {
      if (t[k].kind != Token::Word && t[k].kind != Token::Quoted) break;
      if (t[k].kind == Token::Word && isClauseWord(t[k].text)) break;
      TableRef ref;
      ref.table = t[k].text;
      // A schema prefix names the user's own objects here.
      if (size_t dot = ref.table.rfind('.'); dot != std::string::npos && t[k].kind == Token::Word) {
        ref.table = ref.table.substr(dot + 1);
      }
      ++k;
      if (k < t.size() && t[k].kind == Token::Word && t[k].text == "AS") ++k;
      if (k < t.size() && (t[k].kind == Token::Quoted ||
                           (t[k].kind == Token::Word && !isClauseWord(t[k].text) &&
                            !opensTables(t[k].text)))) {
        ref.alias = t[k].text;
        ++k;
      }
      refs.push_back(std::move(ref));
      if (k < t.size() && t[k].kind == Token::Comma && t[i].text == "FROM") {
        ++k;
        continue;
      }
      break;
    }
  }
  return refs;
}

std::string commonPrefix(const std::vector<std::string>& words) {
  if (words.empty()) return std::string();
  std::string p = words[0];
  for (const auto& w : words) {
    size_t n = 0;
    while (n < p.size() && n < w.size() && p[n] == w[n]) ++n;
    p.resize(n);
  }
  return p;
}

Completion complete(std::string_view statement, size_t cursor,
                    const std::vector<std::string>& objects,
                    const std::function<std::vector<std::string>(const std::string&)>& columns) {
  Completion result;
  cursor = std::min(cursor, statement.size());
  size_t start = cursor;
  while (start > 0 && (isNameChar(statement[start - 1]) || statement[start - 1] == '.' ||
                       statement[start - 1] == '"')) {
    --start;
  }
  std::string_view word = statement.substr(start, cursor - start);
  std::string qualifier;
  if (size_t dot = word.rfind('.'); dot != std::string_view::npos) {
    qualifier = std::string(word.substr(0, dot));
    start += dot + 1;
    word = word.substr(dot + 1);
  }
  result.start = start;
  bool quoted = !word.empty() && word[0] == '"';
  if (quoted) word.remove_prefix(1);
  const bool lowerCase = std::any_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }) &&
                         !std::any_of(word.begin(), word.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  const std::string key = upper(word);

  std::set<std::string> names;    // dictionary names, as stored
  std::set<std::string> keywords;
  auto tablesOf = [&] { return tablesNamed(statement); };
  if (!qualifier.empty()) {
    std::string q = qualifier;
    if (q.size() >= 2 && q.front() == '"' && q.back() == '"') {
      q = q.substr(1, q.size() - 2);
    } else {
      q = upper(q);
    }
    std::string table = q;
    for (const auto& ref : tablesOf()) {
      if (ref.alias == q) table = ref.table;
    }
    for (const auto& c : columns(table)) names.insert(c);
  } else {
    // Is the word the statement's first?
    bool first = true;
    for (size_t i = 0; i < start; ++i) {
      if (!std::isspace(static_cast<unsigned char>(statement[i])) && statement[i] != '(') {
        first = false;
        break;
      }
    }
    if (first) {
      for (const char* k : kStarters) keywords.insert(k);
    } else {
      for (const char* k : kKeywords) keywords.insert(k);
      for (const auto& o : objects) names.insert(o);
      for (const auto& ref : tablesOf()) {
        for (const auto& c : columns(ref.table)) names.insert(c);
      }
    }
  }

  std::set<std::string> words;
  auto matches = [&](const std::string& candidate) {
    return upper(candidate).compare(0, key.size(), key) == 0;
  };
  for (const auto& k : keywords) {
    if (!quoted && matches(k)) words.insert(lowerCase ? lower(k) : k);
  }
  for (const auto& n : names) {
    if (!matches(n)) continue;
    const bool plain = upper(n) == n && !n.empty() &&
                       !std::isdigit(static_cast<unsigned char>(n[0])) &&
                       std::all_of(n.begin(), n.end(), isNameChar);
    if (plain && !quoted) {
      words.insert(lowerCase ? lower(n) : n);
    } else {
      words.insert("\"" + n + "\"");
    }
  }
  result.words.assign(words.begin(), words.end());
  return result;
}

}  // namespace cli
