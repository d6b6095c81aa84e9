// How the shell prints results: values as text, aligned tables, RFC 4180 CSV, and the one-line
// feedback after a statement that returns no rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace cli {

// A value as the shell prints it: NULL empty, numbers as TO_CHAR without a format prints them,
// dates as YYYY-MM-DD HH24:MI:SS (timestamps with their fraction), text as it is, binary values
// (RAW, BLOB) as upper-case hexadecimal.
std::string valueText(const engine::Value& v);

// An aligned text table: the header, a line of dashes under each column, then the rows. Columns
// are two blanks apart and as wide as their widest cell (counted in characters); columns marked
// in `rightAligned` (numbers) are right-aligned, headings included, the others left-aligned. Trailing blanks of a
// line are left off. Every line ends in '\n'.
std::string formatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::vector<bool>& rightAligned);

// The same table fitted into lines of at most `maxWidth` characters (0: no limit, as above). When
// the columns do not fit, the widest are narrowed in turn (to no fewer than 4 characters, or the
// width they need when that is less), and a cell longer than its column is wrapped over as many
// lines as it needs, its columns staying aligned; headings wrap alike. When even the narrowest
// columns do not fit, each row is printed as a record instead: a line "NAME : value" per column
// (values wrapped, names padded to the longest), an empty line between rows.
std::string formatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::vector<bool>& rightAligned, size_t maxWidth);

// The elapsed time as Oracle's shell shows it with SET TIMING ON: "Elapsed: 00:00:01.25".
std::string elapsedText(double seconds);

// One RFC 4180 record: fields separated by ',', a field quoted when it holds ',', '"', CR or LF
// (or begins or ends with a blank), inner quotes doubled, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

// The feedback line after a statement that returns no rows, as a terminal user expects it:
// "1 row created.", "3 rows updated.", "Table created.", "Sequence dropped.", ...
std::string feedback(std::string_view statement, int64_t rowsAffected);

// The rows line after a query's table: "no rows selected", "1 row selected.", "12 rows selected."
std::string rowsSelected(size_t count);

// An error message as the shell prints it: each of its lines on a line of its own (an error
// raised inside PL/SQL carries its ORA-06512 lines under the first), carriage returns and empty
// lines left out, no '\n' at the end.
std::string errorLines(const std::string& message);

}  // namespace cli
