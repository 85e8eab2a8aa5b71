// What only the POSIX threads have: a stack size that the system refuses
// (Windows rounds any size up).

#include <cerrno>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/os_error.hpp"
#include "platform/thread.hpp"

namespace {

TEST(StartDetachedThread, AStackBelowTheSystemsLeastIsRefusedRatherThanMadeTheDefault) {
  bool ran = false;
  auto guard = std::make_shared<int>(0);
  const auto started = bq::platform::start_detached_thread(1, [&ran, guard] { ran = true; });
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), bq::platform::os_error_message(EINVAL));
  EXPECT_FALSE(ran);
  EXPECT_EQ(guard.use_count(), 1) << "the body was not released";
}

}  // namespace
