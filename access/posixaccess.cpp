// The C library's access(), for code that sees it as posix_access() (see posixaccess.h).
#include <fcntl.h>

#include "access/posixaccess.h"

extern "C" int posix_access(const char* name, int type) noexcept {
  return faccessat(AT_FDCWD, name, type, 0);
}
