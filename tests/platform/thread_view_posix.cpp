#include <pthread.h>

#include "platform/thread_view.hpp"

namespace bq::test {

ThreadView seen_by_the_thread() {
  ThreadView seen;
  seen.id = std::this_thread::get_id();
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    int detach_state = -1;
    pthread_attr_getstacksize(&attributes, &seen.stack_bytes);
    pthread_attr_getdetachstate(&attributes, &detach_state);
    seen.detached = detach_state == PTHREAD_CREATE_DETACHED;
    pthread_attr_destroy(&attributes);
  }
  return seen;
}

// glibc may hand a thread a cached stack of up to four times the size asked.
bool stack_as_asked(std::size_t asked, std::size_t seen) { return seen >= asked; }

}  // namespace bq::test
