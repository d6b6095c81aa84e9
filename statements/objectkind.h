// The kind of object the main window lists: one per page of its navigation bar, in page order.
#pragma once

#include <QtGlobal>

namespace statements {

enum class ObjectKind : qint16 {
  Tables = 0,
  Sequences = 1,
  Procedures = 2,
  Views = 3,
  Indexes = 4,
  Constraints = 5,
};

// The kind shown on navigation page `page` (0 to 5).
constexpr ObjectKind kindOfPage(int page) { return static_cast<ObjectKind>(page); }
constexpr int pageOfKind(ObjectKind kind) { return static_cast<int>(kind); }

}  // namespace statements
