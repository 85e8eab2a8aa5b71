#pragma once
// What the Win32 window tells the web view built on it. Each of these is
// called by the window procedure on the UI thread.

#include <windows.h>

#include "gui/web_view.hpp"

namespace bq::gui {

// The window's client area changed (WM_SIZE, with its kind): the view fills
// it, and is hidden while the window is minimised.
void follow_window_size(WebView* web_view, WPARAM kind);

// The window moved (WM_MOVE): the view's own pop-ups move with it.
void follow_window_position(WebView* web_view);

// The window got the keyboard focus (WM_SETFOCUS): the view takes it, so that
// typing reaches the page at once.
void take_window_focus(WebView* web_view);

// Posted to the window by the web view when the runtime reports that one of
// its processes ended (WPARAM: the COREWEBVIEW2_PROCESS_FAILED_KIND, LPARAM:
// which of the views made on the window it was about). The recovery waits for
// the runtime, so it runs from the window's own message rather than inside
// the runtime's call.
inline constexpr UINT WEB_VIEW_PROCESS_FAILED = WM_APP + 1;

// Recovers from a process of the runtime that ended: the page is loaded
// anew after its render process, the whole view is made anew after the
// browser process (or the error box and the fatal end, as at start-up, when
// that fails); reports about an earlier view, and every other kind, are left
// alone.
void recover_web_view(WebView* web_view, WPARAM kind, LPARAM view_number);

}  // namespace bq::gui
