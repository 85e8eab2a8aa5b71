#pragma once
// The process's own environment. Backends: environment_posix.cpp,
// environment_win32.cpp.

#include <string>

namespace bq::platform {

// Removes `name` from the process's environment, for the process's own
// readers and for the children it starts later. Not safe while another thread
// reads or changes the environment: called while the process starts, before
// it has threads.
void unset_environment_variable(const std::string& name);

}  // namespace bq::platform
