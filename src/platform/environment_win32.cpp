#include "platform/environment.hpp"

#include <stdlib.h>

namespace bq::platform {

// An empty value removes the variable from the C runtime's copy (getenv) and
// from the process's own block (GetEnvironmentVariable, and the block a child
// inherits) together.
void unset_environment_variable(const std::string& name) { ::_putenv_s(name.c_str(), ""); }

}  // namespace bq::platform
