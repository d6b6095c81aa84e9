// What Tab completes at the shell's prompt: keywords, the user's objects, and a table's columns.
// The dictionary is read by the caller; this part only chooses among names.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The tables named after FROM, JOIN, UPDATE and INTO in a statement, as the dictionary names them
// (unquoted names upper-cased), each with the alias it is given (empty when none). Strings and
// comments are skipped; a subquery's tables count too.
struct TableRef {
  std::string table;
  std::string alias;
};
std::vector<TableRef> tablesNamed(std::string_view statement);

struct Completion {
  size_t start = 0;                 // where the word being completed begins in the text
  std::vector<std::string> words;   // what may replace it, sorted, without repeats
};

// The completions of the word that ends at `cursor` in `statement` (the statement typed so far,
// the current line included, text after the cursor included):
// - after "name." the columns of the table that name is, or is an alias of;
// - as a statement's first word, the statements' and the shell commands' keywords;
// - elsewhere, SQL keywords, the user's objects (`objects`) and the columns of the tables the
//   statement names (after FROM, JOIN, UPDATE, INTO).
// Matching ignores case; a word typed in lower case completes in lower case. A name that is not
// all upper case (a quoted name) completes in double quotes. `columns(table)` gives a table's
// columns in order (empty for an unknown name).
Completion complete(std::string_view statement, size_t cursor,
                    const std::vector<std::string>& objects,
                    const std::function<std::vector<std::string>(const std::string&)>& columns);

// The longest common beginning of `words` (empty for none).
std::string commonPrefix(const std::vector<std::string>& words);

}  // namespace cli
