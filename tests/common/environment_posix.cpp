/*
 * Sets variables with setenv (which overwrites an existing value) and removes them with unsetenv.
 * Lists variables by walking environ up to its null entry and reports getpid. Each call goes
 * straight to the C library, with no locking.
 */
#include "common/environment.hpp"

#include <stdlib.h>
#include <unistd.h>

extern char** environ;

namespace bq::test {

void set_environment(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unset_environment(const std::string& name) { ::unsetenv(name.c_str()); }

std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

int process_id() { return static_cast<int>(::getpid()); }

}  // namespace bq::test
