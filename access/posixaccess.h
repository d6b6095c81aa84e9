// Included ahead of every source file that uses the access layer (see access/CMakeLists.txt).
// The C library declares a function `access` (unistd.h, pulled in by <memory> and by Qt), which
// would clash with the namespace `access`. The declaration is taken here under another name, so
// that the name `access` is free for the namespace; posix_access() is the C library's function.
#pragma once

#define access posix_access
#include <unistd.h>
#undef access
