#pragma once
// What a Window is under Win32, for the backend's other files (a web view is
// built on its handle and follows its size and focus) and the Win32 tests.

#include <windows.h>

#include "gui/web_view.hpp"
#include "gui/window.hpp"
#include "support/result.hpp"

namespace bq::gui {

// The DPI functions the window uses. The per-monitor ones came with
// Windows 10, and the manifest names Windows 8.1 too, where an import of them
// would keep the program from starting at all: each is looked up at run time,
// and null where the system lacks it.
struct DpiFunctions {
  // user32, Windows 10.
  UINT(WINAPI* get_dpi_for_window)(HWND) = nullptr;
  BOOL(WINAPI* adjust_window_rect_ex_for_dpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  // shcore, Windows 8.1; its MONITOR_DPI_TYPE passed as an int.
  HRESULT(WINAPI* get_dpi_for_monitor)(HMONITOR, int, UINT*, UINT*) = nullptr;
};

// Those this system has, looked up once: user32's from the loaded user32,
// shcore.dll from the system folder only. Called on the UI thread.
const DpiFunctions& system_dpi_functions();

// The DPI `window` is shown at: GetDpiForWindow; else, as on Windows 8.1, the
// effective DPI of the monitor it is on; else the system's DPI.
UINT window_dpi(HWND window, const DpiFunctions& functions);

// The outer size of a window of `style` whose client area is width × height
// logical pixels, at `dpi`: AdjustWindowRectExForDpi; else, as on Windows 8.1,
// AdjustWindowRectEx (whose frame is the system's, as Windows 8.1 draws it).
SIZE outer_size(int width, int height, DWORD style, DWORD ex_style, UINT dpi, const DpiFunctions& functions);

struct Window {
  HWND handle = nullptr;
  EventLoop loop;  // its handler receives the close requests
  // The smallest client area in logical pixels; scaled by the window's DPI
  // whenever the system asks, since the window may move to another monitor.
  int min_width = 0;
  int min_height = 0;
  WebView* web_view = nullptr;  // once built on this window
  DpiFunctions dpi;
};

// build_window with `functions` in place of the system's DPI functions: the
// tests hide the newer ones to see the Windows 8.1 way. Called on the UI
// thread.
support::Result<Window*> build_window_with(const EventLoop& loop, const WindowAttributes& attributes,
                                           const DpiFunctions& functions);

}  // namespace bq::gui
