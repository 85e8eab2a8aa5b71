#include "platform/thread.hpp"

#include <pthread.h>

#include <memory>
#include <utility>

#include "platform/os_error.hpp"

namespace bq::platform {
namespace {

void* run_body(void* arg) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

}  // namespace

support::Result<void> start_detached_thread(std::size_t stack_bytes, std::function<void()> body) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_attr_t attributes;
  if (const int rc = pthread_attr_init(&attributes); rc != 0) {
    return support::Unexpected(os_error_message(static_cast<unsigned long>(rc)));
  }
  // A size the system refuses must not quietly become its default size.
  int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (rc == 0) rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attributes, run_body, owned.get());
  pthread_attr_destroy(&attributes);
  if (rc != 0) return support::Unexpected(os_error_message(static_cast<unsigned long>(rc)));
  owned.release();  // the thread owns it now
  return {};
}

}  // namespace bq::platform
