#include "widgets/objectlist.h"

#include "access/access.h"
#include "statements/liststatements.h"

namespace widgets {

void readObjectList(dbaccess::DataSet& list, statements::ObjectKind kind) {
  list.close();
  list.setCommandText(statements::listStatement(kind));
  list.open();
}

void refreshKeepingPosition(dbaccess::DataSet& list) {
  int n = list.isOpen() ? list.recNo() : 0;
  if (n < 0) n = 0;
  list.close();
  list.open();
  if (n > 0) list.moveBy(n - 1);
}

}  // namespace widgets
