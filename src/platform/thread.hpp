#pragma once
// Worker threads with a stack size of the caller's choosing. Backends:
// thread_posix.cpp (pthread), thread_win32.cpp.

#include <cstddef>
#include <functional>

#include "support/result.hpp"

namespace bq::platform {

// Starts a detached thread with a stack of `stack_bytes` that runs `body` and
// then ends; nothing can wait for it. Succeeds once it is started, or gives
// the system's message for why it could not be, with its code ("MESSAGE (os
// error N)"; `body` is then dropped without running). A stack size the system
// refuses is such a failure, not a thread with the default stack. Safe to call
// from any thread.
support::Result<void> start_detached_thread(std::size_t stack_bytes, std::function<void()> body);

}  // namespace bq::platform
