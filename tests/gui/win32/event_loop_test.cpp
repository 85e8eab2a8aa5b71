/*
 * Tests the Win32 event loop and its proxy: eight worker threads send numbered scripts through
 * copies of one proxy while the loop runs, and the handler checks that each script arrives exactly
 * once and in its sender's order. A second test checks that a message dispatched by a nested
 * PeekMessage loop before the run loses its script.
 */
#include "gui/event_loop.hpp"

#include <windows.h>

#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../loop_guard.hpp"

namespace {

using namespace bq::gui;
using bq::gui::testing::events_pending;
using bq::gui::testing::run_guarded;

std::string script_of(const LoopEvent& event) {
  const auto* user = std::get_if<UserEvent>(&event);
  // Any event other than a UserEvent becomes "(close)", so a stray close still shows up in the
  // comparisons.
  return user != nullptr ? user->script : "(close)";
}

constexpr int THREADS = 8;
constexpr int SENDS = 250;

TEST(Win32EventLoop, ScriptsFromEightThreadsArriveOnceEachInEachThreadsOrder) {
  const EventLoop loop = create_event_loop().value();
  const bq::shell::EventLoopProxy proxy = create_event_loop_proxy(loop);
  // The workers start once the loop runs, so that sending and delivering overlap.
  std::promise<void> start;
  std::shared_future<void> started = start.get_future().share();
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; ++t) {
    workers.emplace_back([t, started, copy = proxy] {
      started.wait();
      for (int i = 0; i < SENDS; ++i) EXPECT_TRUE(copy(std::to_string(t) + ":" + std::to_string(i)));
    });
  }
  // "go" is sent before any worker may send, so it is always the first event; its arrival releases
  // the workers.
  ASSERT_TRUE(proxy("go"));

  std::map<int, std::vector<int>> delivered;  // by sending thread
  int count = 0;
  const bool ended = run_guarded(loop, [&](LoopEvent event) {
    const std::string script = script_of(event);
    if (++count == 1) {
      EXPECT_EQ(script, "go");
      start.set_value();
      return;
    }
    const auto colon = script.find(':');
    delivered[std::stoi(script.substr(0, colon))].push_back(std::stoi(script.substr(colon + 1)));
    // 8 threads times 250 sends, plus "go", makes 2001 events before the loop is ended.
    if (count == THREADS * SENDS + 1) end_event_loop(loop);
  });
  // The workers are joined before any ASSERT can return, since destroying a joinable std::thread
  // terminates the program.
  for (auto& worker : workers) worker.join();
  ASSERT_TRUE(ended) << count << " events arrived";
  std::vector<int> in_order(SENDS);
  for (int i = 0; i < SENDS; ++i) in_order[i] = i;
  ASSERT_EQ(delivered.size(), std::size_t{THREADS});
  for (const auto& [thread, numbers] : delivered) EXPECT_EQ(numbers, in_order) << "thread " << thread;
  EXPECT_FALSE(events_pending());
}

TEST(Win32EventLoop, ANestedLoopBeforeTheRunDropsTheScripts) {
  const EventLoop loop = create_event_loop().value();
  const bq::shell::EventLoopProxy proxy = create_event_loop_proxy(loop);
  ASSERT_TRUE(proxy("taken by the nested loop"));
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  ASSERT_TRUE(proxy("after it"));
  std::vector<std::string> delivered;
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent event) {
    delivered.push_back(script_of(event));
    // Ending on the first event makes delivered hold only what arrived first.
    end_event_loop(loop);
  }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"after it"}));
}

}  // namespace
