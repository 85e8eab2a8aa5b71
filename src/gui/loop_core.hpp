#pragma once
// What every toolkit's event loop keeps alike, and the decisions made on it
// alone. For the backends' own LoopState, which is one of these and more.

#include <atomic>
#include <functional>
#include <utility>
#include <variant>

#include "gui/event_loop.hpp"

namespace bq::gui {

struct LoopCore {
  std::function<void(LoopEvent)> handler;  // UI thread only
  bool close_pending = false;              // UI thread only: a close request before the run
  std::atomic<bool> accepting{true};       // false once the loop has been told to end
};

// dispatch_event: to the handler; before there is one, a close request is
// kept for it and anything else dropped. Called on the UI thread.
inline void dispatch_to(LoopCore& core, LoopEvent event) {
  if (core.handler) {
    core.handler(std::move(event));
  } else if (std::holds_alternative<CloseRequested>(event)) {
    core.close_pending = true;
  }
}

// is_closing. Called on the UI thread.
inline bool closing(const LoopCore& core) {
  return core.close_pending || !core.accepting.load(std::memory_order_acquire);
}

}  // namespace bq::gui
