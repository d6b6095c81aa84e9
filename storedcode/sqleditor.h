// The SQL editor of the procedure editor and the view editor: the tool's SQL editor of widgets/.
#pragma once

#include "widgets/sqleditor.h"

namespace storedcode {

using SqlLexer = widgets::SqlLexer;

class SqlEditor : public widgets::SqlEditor {
 public:
  using widgets::SqlEditor::SqlEditor;
};

}  // namespace storedcode
