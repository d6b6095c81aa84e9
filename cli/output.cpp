#include "cli/output.h"

#include <algorithm>
#include <cstdio>

#include "cli/script.h"

namespace cli {

namespace {

size_t displayWidth(std::string_view s) {
  size_t n = 0;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;  // count UTF-8 lead bytes
  }
  return n;
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string plural(int64_t n, const char* what) {
  return std::to_string(n) + (n == 1 ? " row " : " rows ") + what + ".";
}

std::string capitalized(const std::string& upperWord) {
  std::string s = upperWord;
  for (size_t k = 1; k < s.size(); ++k) {
    if (s[k] >= 'A' && s[k] <= 'Z') s[k] = static_cast<char>(s[k] + 32);
  }
  return s;
}

}  // namespace

std::string valueText(const engine::Value& v) {
  switch (v.kind) {
    case engine::Value::Kind::Null:
      return std::string();
    case engine::Value::Kind::Binary:
      return hex(v.data);
    default:
      return v.data;
  }
}

std::string formatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::vector<bool>& rightAligned) {
  const size_t n = header.size();
  std::vector<size_t> width(n, 0);
  for (size_t c = 0; c < n; ++c) width[c] = displayWidth(header[c]);
  for (const auto& row : rows) {
    for (size_t c = 0; c < n && c < row.size(); ++c) {
      width[c] = std::max(width[c], displayWidth(row[c]));
    }
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t c = 0; c < n; ++c) {
      const std::string cell = c < cells.size() ? cells[c] : std::string();
      const size_t pad = width[c] - std::min(width[c], displayWidth(cell));
      if (c > 0) out += "  ";
      const bool right = c < rightAligned.size() && rightAligned[c];
      if (right) {
        out.append(pad, ' ');
        out += cell;
      } else {
        out += cell;
        out.append(pad, ' ');
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
  };
  std::string out = line(header);
  std::string dashes;
  for (size_t c = 0; c < n; ++c) {
    if (c > 0) dashes += "  ";
    dashes.append(width[c], '-');
  }
  out += dashes + "\n";
  for (const auto& row : rows) out += line(row);
  return out;
}

namespace {

// The first `count` characters of UTF-8 text `s` from byte `from`; `from` moves past them.
std::string takeChars(const std::string& s, size_t& from, size_t count) {
  size_t end = from, n = 0;
  while (end < s.size() && n < count) {
    ++end;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    ++n;
  }
  std::string out = s.substr(from, end - from);
  from = end;
  return out;
}

}  // namespace

std::string formatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::vector<bool>& rightAligned, size_t maxWidth) {
  const size_t n = header.size();
  std::vector<size_t> width(n, 0);
  for (size_t c = 0; c < n; ++c) width[c] = displayWidth(header[c]);
  for (const auto& row : rows) {
    for (size_t c = 0; c < n && c < row.size(); ++c) {
      width[c] = std::max(width[c], displayWidth(row[c]));
    }
  }
  auto total = [&] {
    size_t t = n > 0 ? 2 * (n - 1) : 0;
    for (size_t w : width) t += w;
    return t;
  };
  if (maxWidth == 0 || total() <= maxWidth) return formatTable(header, rows, rightAligned);
  constexpr size_t kNarrowest = 4;
  while (total() > maxWidth) {
    size_t widest = n;
    for (size_t c = 0; c < n; ++c) {
      if (width[c] > kNarrowest && (widest == n || width[c] > width[widest])) widest = c;
    }
    if (widest == n) break;
    --width[widest];
  }
  if (total() > maxWidth) {
    // Too many columns even at their narrowest: each row as a record, a line per column.
    size_t nameWidth = 0;
    for (const auto& h : header) nameWidth = std::max(nameWidth, displayWidth(h));
    const size_t valueWidth = maxWidth > nameWidth + 3 + kNarrowest ? maxWidth - nameWidth - 3
                                                                    : kNarrowest;
    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r > 0) out += "\n";
      for (size_t c = 0; c < n; ++c) {
        const std::string cell = c < rows[r].size() ? rows[r][c] : std::string();
        std::string name = header[c];
        name.append(nameWidth - displayWidth(name), ' ');
        size_t from = 0;
        bool firstPart = true;
        do {
          std::string line = (firstPart ? name + " : " : std::string(nameWidth + 3, ' ')) +
                             takeChars(cell, from, valueWidth);
          while (!line.empty() && line.back() == ' ') line.pop_back();
          out += line + "\n";
          firstPart = false;
        } while (from < cell.size());
      }
    }
    return out;
  }

  // One row of cells, each wrapped within its column, as lines.
  auto lines = [&](const std::vector<std::string>& cells) {
    std::vector<std::vector<std::string>> parts(n);
    size_t height = 1;
    for (size_t c = 0; c < n; ++c) {
      const std::string cell = c < cells.size() ? cells[c] : std::string();
      size_t from = 0;
      do {
        parts[c].push_back(takeChars(cell, from, std::max<size_t>(width[c], 1)));
      } while (from < cell.size());
      height = std::max(height, parts[c].size());
    }
    std::string out;
    for (size_t k = 0; k < height; ++k) {
      std::string line;
      for (size_t c = 0; c < n; ++c) {
        const std::string part = k < parts[c].size() ? parts[c][k] : std::string();
        const size_t pad = width[c] - std::min(width[c], displayWidth(part));
        if (c > 0) line += "  ";
        if (c < rightAligned.size() && rightAligned[c]) {
          line.append(pad, ' ');
          line += part;
        } else {
          line += part;
          line.append(pad, ' ');
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
    return out;
  };
  std::string out = lines(header);
  std::string dashes;
  for (size_t c = 0; c < n; ++c) {
    if (c > 0) dashes += "  ";
    dashes.append(width[c], '-');
  }
  out += dashes + "\n";
  for (const auto& row : rows) out += lines(row);
  return out;
}

std::string elapsedText(double seconds) {
  long long centis = static_cast<long long>(seconds * 100 + 0.5);
  char buf[64];
  std::snprintf(buf, sizeof buf, "Elapsed: %02lld:%02lld:%02lld.%02lld", centis / 360000,
                centis / 6000 % 60, centis / 100 % 60, centis % 100);
  return buf;
}

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out += ',';
    const std::string& f = fields[k];
    // A field is quoted when it holds a comma, a quote or a line break, or begins or ends with
    // a blank. One pass: every character above ',' is none of them.
    bool quote = !f.empty() && (f.front() == ' ' || f.back() == ' ');
    for (size_t i = 0; i < f.size() && !quote; ++i) {
      const char c = f[i];
      quote = static_cast<unsigned char>(c) <= ',' &&
              (c == ',' || c == '"' || c == '\r' || c == '\n');
    }
    if (!quote) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
  return out;
}

std::string feedback(std::string_view statement, int64_t rowsAffected) {
  auto w = leadingKeywords(statement, 8);
  if (w.empty()) return "Statement processed.";
  const std::string& verb = w[0];
  if (verb == "INSERT") return plural(rowsAffected, "created");
  if (verb == "UPDATE") return plural(rowsAffected, "updated");
  if (verb == "DELETE") return plural(rowsAffected, "deleted");
  if (verb == "MERGE") return plural(rowsAffected, "merged");
  if (verb == "RENAME") return "Table renamed.";
  if (verb == "TRUNCATE") return "Table truncated.";
  if (verb == "GRANT") return "Grant succeeded.";
  if (verb == "REVOKE") return "Revoke succeeded.";
  if (verb == "COMMIT") return "Commit complete.";
  if (verb == "ROLLBACK") return "Rollback complete.";
  if (verb == "COMMENT") return "Comment created.";
  if (verb == "SAVEPOINT") return "Savepoint created.";
  if (verb == "BEGIN" || verb == "DECLARE") return "PL/SQL procedure successfully completed.";
  if (verb == "CALL") return "Call completed.";
  if (verb == "SET" && w.size() > 1 && w[1] == "TRANSACTION") return "Transaction set.";
  const char* done = verb == "CREATE" ? "created" : verb == "ALTER" ? "altered"
                     : verb == "DROP" ? "dropped" : nullptr;
  if (!done) return "Statement processed.";
  static const char* skip[] = {"OR",     "REPLACE", "UNIQUE",      "BITMAP",         "FORCE",
                               "NOFORCE", "EDITIONABLE", "NONEDITIONABLE", "GLOBAL",
                               "TEMPORARY", "PUBLIC"};
  for (size_t k = 1; k < w.size(); ++k) {
    if (std::find_if(std::begin(skip), std::end(skip), [&](const char* s) { return w[k] == s; }) !=
        std::end(skip)) {
      continue;
    }
    std::string object = capitalized(w[k]);
    if ((w[k] == "PACKAGE" || w[k] == "TYPE") && k + 1 < w.size() && w[k + 1] == "BODY") {
      object += " body";
    }
    return object + " " + done + ".";
  }
  return "Statement processed.";
}

std::string rowsSelected(size_t count) {
  if (count == 0) return "no rows selected";
  return std::to_string(count) + (count == 1 ? " row selected." : " rows selected.");
}

std::string errorLines(const std::string& message) {
  std::string text, line;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) return;
    if (!text.empty()) text += '\n';
    text += line;
    line.clear();
  };
  for (char c : message) {
    if (c == '\n') flush();
    else if (c != '\r') line += c;
  }
  flush();
  return text;
}

}  // namespace cli
