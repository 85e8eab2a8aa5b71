/*
 * Removes a variable from the process environment with POSIX unsetenv, so later getenv calls and
 * children started afterwards no longer see it.
 */
#include "platform/environment.hpp"

#include <stdlib.h>

namespace bq::platform {

void unset_environment_variable(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace bq::platform
