// The object list's two readings, shared by the main window and everything that stands in for it:
// reading the list of one object kind, and refresh keeping position.
#pragma once

#include "statements/objectkind.h"

namespace dbaccess {
class DataSet;
}

namespace widgets {

// Closes `list`, gives it the list statement of `kind` and opens it. Throws DbError.
void readObjectList(dbaccess::DataSet& list, statements::ObjectKind kind);

// Reads `list` again with its statement and moves forward to the row number it was on (staying on
// the first row when it was not open or had no current row). Throws DbError.
void refreshKeepingPosition(dbaccess::DataSet& list);

}  // namespace widgets
