// Text of the grid cells: UTF-8 held in single-byte columns, and the edit text of every kind of
// field.
//
// A CHAR/VARCHAR2 value reaches the tool as a string of characters U+0000..U+00FF, one for each
// stored byte (the client character set is ISO-8859-1). Read as bytes, such a string may be UTF-8:
// decodeFieldText() turns it into the text it stands for, encodeFieldText() makes the field text
// that stores a given text as UTF-8 bytes.
#pragma once

#include <QString>
#include <QVariant>

#include "access/access.h"

namespace dataview {

// A text field: a character column (text or wide text); numbers, dates, large text and large
// binary fields are not text fields.
bool isTextField(dbaccess::FieldType type);

// The bytes of `fieldText` (one per character) decoded as UTF-8. The empty text gives the empty
// text; a value that is not well-formed UTF-8 (a lead byte without its continuation bytes, a byte
// out of place, the value ending inside a sequence, an overlong form, a surrogate, a code point
// beyond U+10FFFF, or a character that is no single byte) gives the empty text as a whole.
// A leading byte order mark is kept as U+FEFF, so that writing the text back keeps it.
QString decodeFieldText(const QString& fieldText);

// `text` encoded as UTF-8, each byte turned into the character with that code.
QString encodeFieldText(const QString& text);

// The edit text of a value as the data set hands it over (dbaccess::fieldText): NULL gives "",
// text stays as it is, numbers are their decimal text, dates "yyyy-MM-dd" (with the time when it
// is not midnight), binary values their bytes in upper-case hex.
QString editText(const QVariant& value, dbaccess::FieldType type);

// The value to store for an edit text typed into a field of the given type: "" is NULL; hex text
// of a RAW field becomes its bytes; anything else is handed over as text (the data set reads
// numbers and dates from it), for the database to take or refuse.
QVariant valueFromEditText(const QString& text, dbaccess::FieldType type);

}  // namespace dataview
