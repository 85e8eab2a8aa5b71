// The loop's contract, which every backend keeps: each backend's GUI suite
// builds this file with its own loop_guard.

#include "gui/event_loop.hpp"

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "loop_guard.hpp"

namespace {

using namespace bq::gui;
using bq::gui::testing::events_pending;
using bq::gui::testing::run_guarded;
using bq::shell::EventLoopProxy;

// Reduces each event to one string, so a delivered sequence can be compared with a vector of
// expected scripts. Any event that is not a UserEvent shows as "(close)".
std::string script_of(const LoopEvent& event) {
  const auto* user = std::get_if<UserEvent>(&event);
  return user != nullptr ? user->script : "(close)";
}

TEST(EventLoop, ScriptsFromManyThreadsArriveOnceEachInQueueOrder) {
  const EventLoop loop = create_event_loop().value();
  const EventLoopProxy proxy = create_event_loop_proxy(loop);
  constexpr int THREADS = 8;
  constexpr int SENDS = 250;

  // The test serialises the sends so that it knows the order they queued in.
  std::mutex order_lock;
  std::vector<std::string> queued;
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; ++t) {
    // Each worker captures its own copy of the proxy by value, so copies are used from several
    // threads at once.
    workers.emplace_back([&, t, copy = proxy] {
      for (int i = 0; i < SENDS; ++i) {
        const std::string script = std::to_string(t) + ":" + std::to_string(i);
        // The lock is held across both the send and the record, so `queued` holds the exact order
        // in which the sends entered the loop's queue.
        std::lock_guard lock(order_lock);
        ASSERT_TRUE(copy(script));
        queued.push_back(script);
      }
    });
  }

  std::vector<std::string> delivered;
  // The loop runs while workers are still sending and ends on the 2000th event (8 × 250). The test
  // then requires that run_guarded reports the loop ended.
  const bool ended = run_guarded(loop, [&](LoopEvent event) {
    delivered.push_back(script_of(event));
    if (delivered.size() == THREADS * SENDS) end_event_loop(loop);
  });
  // The workers are joined only after the run. Their sends do not need the loop to be running.
  for (auto& worker : workers) worker.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(delivered, queued);
}

// Scripts sent before run_guarded starts are held and then delivered in their send order.
TEST(EventLoop, SendsBeforeTheLoopRunsWaitForIt) {
  const EventLoop loop = create_event_loop().value();
  const EventLoopProxy proxy = create_event_loop_proxy(loop);
  EXPECT_TRUE(proxy("first"));
  EXPECT_TRUE(proxy("second"));
  std::vector<std::string> delivered;
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent event) {
    delivered.push_back(script_of(event));
    if (delivered.size() == 2) end_event_loop(loop);
  }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"first", "second"}));
}

TEST(EventLoop, EventsAlreadyBeingDispatchedWhenTheLoopEndsStillArrive) {
  const EventLoop loop = create_event_loop().value();
  const EventLoopProxy proxy = create_event_loop_proxy(loop);
  ASSERT_TRUE(proxy("ends the loop"));
  ASSERT_TRUE(proxy("same batch"));
  std::vector<std::string> delivered;
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent event) {
    delivered.push_back(script_of(event));
    if (delivered.size() == 1) {
      // Ending the loop inside the first event stops new sends at once, but "same batch" was
      // queued before the end and still arrives.
      end_event_loop(loop);
      EXPECT_FALSE(proxy("after the end"));
    }
  }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"ends the loop", "same batch"}));
  // Whatever an ended loop leaves unsent must not stay queued for the thread.
  EXPECT_FALSE(events_pending()) << "nothing is left behind for a later loop of this thread";
}

TEST(EventLoop, SendsFailOnceTheLoopHasEnded) {
  const EventLoop loop = create_event_loop().value();
  const EventLoopProxy proxy = create_event_loop_proxy(loop);
  const EventLoopProxy copy = proxy;
  ASSERT_TRUE(proxy("only"));
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent) { end_event_loop(loop); }));
  // After the end, sends fail both from this thread and through a copy used on another thread.
  EXPECT_FALSE(proxy("late"));
  bool from_thread = true;
  std::thread([&] { from_thread = copy("late from a worker"); }).join();
  EXPECT_FALSE(from_thread);
  EXPECT_FALSE(events_pending());
}

TEST(EventLoop, ASendNeverWaitsForTheUiThread) {
  const EventLoop loop = create_event_loop().value();
  const EventLoopProxy proxy = create_event_loop_proxy(loop);
  ASSERT_TRUE(proxy("block"));
  std::vector<std::string> delivered;
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent event) {
    delivered.push_back(script_of(event));
    if (delivered.size() == 1) {
      // The UI thread is busy in here; a worker's send must still return.
      std::promise<bool> sent;
      std::thread worker([&] { sent.set_value(proxy("while busy")); });
      const auto status = sent.get_future().wait_for(std::chrono::seconds(5));
      worker.join();
      EXPECT_EQ(status, std::future_status::ready);
    } else {
      end_event_loop(loop);
    }
  }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"block", "while busy"}));
}

TEST(EventLoop, WindowEventsReachTheRunningHandler) {
  const EventLoop loop = create_event_loop().value();
  const EventLoopProxy proxy = create_event_loop_proxy(loop);
  ASSERT_TRUE(proxy("start"));
  std::vector<std::string> delivered;
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent event) {
    delivered.push_back(script_of(event));
    if (std::holds_alternative<CloseRequested>(event)) {
      end_event_loop(loop);
    } else {
      EXPECT_FALSE(is_closing(loop));
      // A close dispatched from inside the handler reaches this same running handler as the next
      // event.
      dispatch_event(loop, CloseRequested{});
    }
  }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"start", "(close)"}));
  // The loop counts as closing once it has ended.
  EXPECT_TRUE(is_closing(loop)) << "ended";
}

TEST(EventLoop, ACloseRequestBeforeTheRunIsKeptAndDeliveredFirst) {
  const EventLoop loop = create_event_loop().value();
  EXPECT_FALSE(is_closing(loop));
  // Closed twice while the web view was being built: one request is kept.
  dispatch_event(loop, CloseRequested{});
  dispatch_event(loop, CloseRequested{});
  EXPECT_TRUE(is_closing(loop));
  std::vector<std::string> delivered;
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent event) {
    delivered.push_back(script_of(event));
    end_event_loop(loop);
  }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"(close)"}));
}

TEST(EventLoop, AKeptCloseRequestIsDeliveredOnlyOnce) {
  const EventLoop loop = create_event_loop().value();
  const EventLoopProxy proxy = create_event_loop_proxy(loop);
  dispatch_event(loop, CloseRequested{});
  std::vector<std::string> delivered;
  // This handler does not end the loop on the close: the loop goes on, and the
  // next event is the script, not the close again.
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent event) {
    delivered.push_back(script_of(event));
    if (delivered.size() == 1) {
      // Delivering the kept close clears the closing state, so the loop keeps running and the
      // script sent here comes next.
      EXPECT_FALSE(is_closing(loop)) << "taken by the handler";
      ASSERT_TRUE(proxy("after"));
    } else {
      end_event_loop(loop);
    }
  }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"(close)", "after"}));
}

}  // namespace
