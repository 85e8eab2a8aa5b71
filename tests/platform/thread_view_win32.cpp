#include <windows.h>

#include "platform/thread_view.hpp"

namespace bq::test {

ThreadView seen_by_the_thread() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  return {std::this_thread::get_id(), static_cast<std::size_t>(high - low), std::nullopt};
}

// The size asked is reserved exactly.
bool stack_as_asked(std::size_t asked, std::size_t seen) { return seen == asked; }

}  // namespace bq::test
