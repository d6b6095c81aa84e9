// A capability a provider's cursor may have beside dbaccess::ProviderCursor: its rows as the
// database's own texts, exact to the byte (every fractional digit of a timestamp, bytes that are
// not UTF-8), which the shell prints instead of going through Qt's value types. A cursor whose
// database gives only typed values does not have it.
#pragma once

#include <string>
#include <vector>

namespace dbaccess {

class ProviderCursor;

class RowText {
 public:
  virtual ~RowText() = default;
  // The next row as texts: NULL as an empty text, binary data as upper-case hex digits, other
  // values as the database writes them. False at the end.
  virtual bool nextTexts(std::vector<std::string>& row) = 0;
};

// The cursor's exact texts, or nullptr when it has none.
RowText* rowTextOf(ProviderCursor* cursor);

}  // namespace dbaccess
