// The worker-thread contract on both platforms. What a thread sees of itself
// is in thread_view_posix.cpp and thread_view_win32.cpp; the cases that one
// platform alone has are in thread_posix_test.cpp.

#include "platform/thread.hpp"

#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/thread_view.hpp"

namespace {

using bq::test::ThreadView;

TEST(StartDetachedThread, RunsTheBodyOnADetachedThreadWithTheAskedStack) {
  // More than the default stack (8 MiB on Linux, 1 MiB reserved on Windows)
  // once, to tell the size asked from the default.
  for (const std::size_t stack_bytes : {std::size_t{2} << 20, std::size_t{24} << 20}) {
    SCOPED_TRACE(stack_bytes);
    std::promise<ThreadView> promise;
    std::future<ThreadView> future = promise.get_future();
    const auto started = bq::platform::start_detached_thread(
        stack_bytes, [&promise] { promise.set_value(bq::test::seen_by_the_thread()); });
    ASSERT_TRUE(started) << started.error();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const ThreadView seen = future.get();
    EXPECT_NE(seen.id, std::this_thread::get_id());
    EXPECT_TRUE(bq::test::stack_as_asked(stack_bytes, seen.stack_bytes)) << seen.stack_bytes;
    if (seen.detached.has_value()) {
      EXPECT_TRUE(*seen.detached);
    }
  }
}

TEST(StartDetachedThread, RefusedStartGivesTheSystemsReasonAndDropsTheBody) {
  // No system has room for a stack of nearly the whole address space.
  bool ran = false;
  auto guard = std::make_shared<int>(0);
  const auto started = bq::platform::start_detached_thread(~std::size_t{0} >> 1, [&ran, guard] { ran = true; });
  ASSERT_FALSE(started);
  // The system's message, then its code: "MESSAGE (os error N)".
  const std::string& failure = started.error();
  const std::size_t code = failure.rfind(" (os error ");
  ASSERT_NE(code, std::string::npos) << failure;
  EXPECT_GT(code, 0u) << failure;
  EXPECT_EQ(failure.find_first_not_of("0123456789", code + 11), failure.size() - 1) << failure;
  EXPECT_TRUE(failure.ends_with(")")) << failure;
  EXPECT_EQ(failure.find_first_of("\r\n"), std::string::npos) << failure;
  EXPECT_FALSE(ran);
  EXPECT_EQ(guard.use_count(), 1) << "the body was not released";
}

}  // namespace
