#pragma once
// What the thread suite asks of the system about a running thread, one
// backend per platform: thread_view_posix.cpp (pthread) and
// thread_view_win32.cpp.

#include <cstddef>
#include <optional>
#include <thread>

namespace bq::test {

struct ThreadView {
  std::thread::id id;
  std::size_t stack_bytes = 0;  // the room the thread's stack has
  // nullopt where the system keeps no such state: a Windows thread is
  // detached once its handle is closed, which the thread cannot see.
  std::optional<bool> detached;
};

// What the calling thread sees of itself.
ThreadView seen_by_the_thread();

// Whether a stack of `seen` bytes is what a thread that asked for `asked`
// gets on this system.
bool stack_as_asked(std::size_t asked, std::size_t seen);

}  // namespace bq::test
