// Quoting of names and literals for the statements the tool builds. Every statement text of the
// tool quotes through these two functions, and upper-cases names through the third.
#pragma once

#include <QString>

namespace statements {

// A value put in single quotes for a WHERE clause or the list filter, an inner quote doubled:
// O'Neil -> 'O''Neil'.
QString quoteLiteral(const QString& value);

// A schema object name as it goes into a statement. A name that survives unquoted — an upper-case
// letter A to Z followed by upper-case letters, digits, '_', '$' and '#', and not a reserved
// word — goes in letter for letter; any other name (lower or mixed case, blanks, other
// characters, a reserved word, the empty name) goes in double quotes, an inner double quote
// doubled: ORDERS -> ORDERS, Close_Old_Sales -> "Close_Old_Sales".
QString quoteName(const QString& name);

// True when `name` survives unquoted in the sense of quoteName().
bool isPlainName(const QString& name);

// The letters a to z made upper case; every other character unchanged.
QString upperAtoZ(const QString& text);

}  // namespace statements
