#pragma once
// Where the process looks for the libraries it loads by name. Backends:
// library_search_posix.cpp, library_search_win32.cpp.

#include "support/result.hpp"

namespace bq::platform {

// From here on, a library loaded by name comes from the system's own folder
// only: not from the program's folder (on Windows a downloads folder, say,
// where anyone may have left a DLL of a system name), the current folder or
// PATH. A library loaded by its full path is taken from there. What the
// program's import table names is loaded before main; the Windows build
// keeps that table to KnownDLLs and delay-loads the rest, which then load
// after this. The POSIX dynamic loader never looks in those folders: there is
// nothing to do there. Returns the system's reason on failure.
// Called first in main, before any other thread or library is started.
support::Result<void> limit_library_search();

}  // namespace bq::platform
