#pragma once
// The process's own environment, for tests that set a variable around a call;
// one backend per platform (environment_posix.cpp, environment_win32.cpp).
// Not safe while another thread reads the environment.

#include <string>
#include <vector>

namespace bq::test {

void set_environment(const std::string& name, const std::string& value);
void unset_environment(const std::string& name);

// Every variable of this process's environment as NAME=VALUE (UTF-8 on
// Windows), in the order the system keeps them.
std::vector<std::string> environment_entries();

// This process's id, to name folders that parallel test processes do not share.
int process_id();

}  // namespace bq::test
