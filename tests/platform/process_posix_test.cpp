// The child-process cases that only POSIX systems have: signals, the PATH,
// closed standard streams, descriptors and zombies.

#include "platform/process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"
#include "platform/children.hpp"
#include "platform/fd_posix.hpp"

namespace {

using bq::platform::ChildOutput;
using bq::platform::run_child;
using bq::test::children_left;
using bq::test::ROOM;
using bq::test::run_ok;
using bq::test::start_error;
using bq::test::TempDir;

// A child ended by a signal is reported as 128 plus the signal's number, as shells report it: 143
// for TERM, 137 for KILL.
TEST(RunChild, ExitCodes) {
  struct Case {
    std::string script;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 1", 1},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + 15},  // killed by a signal: 128 + its number
      {"kill -KILL $$", 128 + 9},
  };
  for (const Case& c : cases) EXPECT_EQ(run_ok("/bin/sh", {"-c", c.script}).exit_code, c.expected) << c.script;
}

// "sh" holds no slash, so it is found through the PATH.
TEST(RunChild, BareNamesAreLookedUpOnThePath) { EXPECT_EQ(run_ok("sh", {"-c", "echo found"}).out, "found\n"); }

TEST(RunChild, WorksWhenTheCallersStandardStreamsAreClosed) {
  // New pipes then take descriptors 0 to 2, where the child's own streams go.
  bq::platform::Fd saved[3];
  // Each standard descriptor is copied to 10 or above with close-on-exec, so that it can be put
  // back afterwards.
  for (int fd = 0; fd < 3; ++fd) saved[fd].reset(::fcntl(fd, F_DUPFD_CLOEXEC, 10));
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  // cat reads standard input until it ends.
  auto result = run_child("/bin/sh", {"-c", "cat; echo out; echo err >&2"}, ROOM);
  // Put back before any assertion, so that GoogleTest's output reaches the real streams.
  for (int fd = 0; fd < 3; ++fd) ::dup2(saved[fd].get(), fd);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->out, "out\n");
  EXPECT_EQ(result->err, "err\n");
}

TEST(RunChild, LeavesNoDescriptorsBehind) {
  const std::size_t before = bq::test::open_os_handles();
  // Twenty rounds of a run and a failed start; a descriptor that either path leaked would raise
  // the count.
  for (int i = 0; i < 20; ++i) {
    run_ok("/bin/sh", {"-c", "echo out; echo err >&2"});
    (void)start_error("bq-no-such-program-on-the-path");
  }
  EXPECT_EQ(bq::test::open_os_handles(), before);
}

TEST(StartDetached, StartsTheChildAndLeavesNoZombie) {
  TempDir dir;
  const std::string marker = (dir.path() / "ran").string();
  // "sh" becomes $0 and the marker's path $1.
  const auto started = bq::platform::start_detached("/bin/sh", {"-c", "echo yes > \"$1\"", "sh", marker});
  ASSERT_TRUE(started) << started.error();
  // Bounded waits: the child writes its marker, and its reaper collects it.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::string children = children_left();
  // children_left lists zombies too, so an empty list means that the detached child was reaped;
  // the wait lasts at most 5 s.
  for (int i = 0; i < 500 && !children.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    children = children_left();
  }
  EXPECT_EQ(children, "");
}

}  // namespace
