#include <windows.h>

#include <process.h>
#include <stdlib.h>

#include <cwchar>

#include "common/environment.hpp"
#include "common/windows_test.hpp"

namespace bq::test {

// The C runtime's copy and the process's own block change together, so both
// the runtime's getenv and GetEnvironmentVariable see the change.
void set_environment(const std::string& name, const std::string& value) { ::_putenv_s(name.c_str(), value.c_str()); }

// An empty value removes the variable.
void unset_environment(const std::string& name) { ::_putenv_s(name.c_str(), ""); }

// The process's own block, which a child is given, rather than the C runtime's copy.
std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  wchar_t* const block = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    entries.push_back(utf8(std::wstring_view(entry)));
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

int process_id() { return ::_getpid(); }

}  // namespace bq::test
