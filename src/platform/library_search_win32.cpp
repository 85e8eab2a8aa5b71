#include "platform/library_search.hpp"

#include <windows.h>

#include <string>

#include "platform/os_error.hpp"

namespace bq::platform {

support::Result<void> limit_library_search() {
  // For this process and every DLL in it, LoadLibrary of a bare name (the
  // delay-load helper's, and the system's own loads such as uxtheme.dll's)
  // searches the system folder alone.
  if (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return {};
  return support::Unexpected("the DLL search could not be limited to the system folder: " +
                             os_error_message(GetLastError()));
}

}  // namespace bq::platform
