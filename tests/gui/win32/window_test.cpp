/*
 * Checks the Win32 window that build_window makes from ATTRIBUTES: its title, its client size
 * against the per-DPI table from sizes_at, its frame style, its lack of class icons, the smallest
 * size it can be dragged to, and what a close request does through the event loop. Each test
 * creates an event loop, builds a window on it and destroys the handle at the end. One test
 * repeats the size checks with the DPI functions supplied three ways, so the fallback paths must
 * give the same numbers. The last test shows an error box while a second thread inspects it.
 */
#include "gui/window.hpp"

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../loop_guard.hpp"
#include "inspect_box.hpp"
#include "scaled_sizes.hpp"

#include "gui/error_box.hpp"
#include "gui/win32/window.hpp"

namespace {

using namespace bq::gui;
using bq::gui::testing::run_guarded;

// The tests never compare against these numbers directly. They expect the client and minimum sizes
// that sizes_at gives for the window's DPI, so a change here shows up as a mismatch against that
// table.
constexpr WindowAttributes ATTRIBUTES = {
    .title = "Brindle Quay — Kiểm tra điều kiện cài đặt Windows 11 Pro",
    .width = 840,
    .height = 660,
    .min_width = 520,
    .min_height = 500,
};

// The client area leaves out the frame and title bar, so its size does not depend on the system's
// frame metrics. If GetClientRect fails, the rect stays zeroed and the result is {0, 0}.
SIZE client_size(HWND handle) {
  RECT rect{};
  GetClientRect(handle, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Dispatches every queued message without blocking and returns once the queue is empty, so work
// posted by a resize is done before the size is read.
void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// A window that cannot be built throws, which fails the test with the reason.
HWND build(const EventLoop& loop) { return build_window(loop, ATTRIBUTES).value()->handle; }

TEST(Win32Window, HasItsTitleSizeAndStyle) {
  const EventLoop loop = create_event_loop().value();
  const HWND handle = build(loop);
  // GetWindowTextW truncates to 127 characters plus the terminator, so a longer title would fail
  // the comparison.
  wchar_t title[128]{};
  GetWindowTextW(handle, title, 128);
  EXPECT_EQ(std::wstring(title), L"Brindle Quay — Kiểm tra điều kiện cài đặt Windows 11 Pro");

  const UINT dpi = GetDpiForWindow(handle);
  // An expected_dpi() of 0 sets no expectation for the run, and the DPI is then only looked up in
  // the table.
  if (expected_dpi() != 0) {
    EXPECT_EQ(dpi, expected_dpi()) << "the run's screen scale";
  }
  const ScaledSizes* sizes = sizes_at(dpi);
  ASSERT_NE(sizes, nullptr) << "no sizes for " << dpi << " DPI";
  const SIZE client = client_size(handle);
  EXPECT_EQ(client.cx, sizes->client.cx);
  EXPECT_EQ(client.cy, sizes->client.cy);

  EXPECT_TRUE(IsWindowVisible(handle));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE));
  // Masking lets extra bits such as WS_VISIBLE through while still requiring every bit of
  // WS_OVERLAPPEDWINDOW.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, DWORD{WS_OVERLAPPEDWINDOW}) << "resizable, with the system's frame";
  EXPECT_EQ(GetClassLongPtrW(handle, GCLP_HICON), 0u);
  EXPECT_EQ(GetClassLongPtrW(handle, GCLP_HICONSM), 0u);
  DestroyWindow(handle);
}

// The smallest outer size the window lets the user drag it to: its minimum
// client area at `dpi`, with the frame around it.
void expect_minimum_track_size(HWND handle, const ScaledSizes& sizes, UINT dpi) {
  // The rect starts at the origin with the minimum client size. AdjustWindowRectExForDpi grows it
  // outwards by the frame at `dpi`, so right minus left is the outer width.
  RECT minimum{0, 0, sizes.minimum.cx, sizes.minimum.cy};
  AdjustWindowRectExForDpi(&minimum, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  // Fields that the window's handler leaves unset stay 0 and fail the comparison.
  MINMAXINFO info{};
  SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, minimum.right - minimum.left);
  EXPECT_EQ(info.ptMinTrackSize.y, minimum.bottom - minimum.top);
}

TEST(Win32Window, CannotBeMadeSmallerThanItsMinimum) {
  const EventLoop loop = create_event_loop().value();
  const HWND handle = build(loop);
  const UINT dpi = GetDpiForWindow(handle);
  const ScaledSizes* sizes = sizes_at(dpi);
  ASSERT_NE(sizes, nullptr) << "no sizes for " << dpi << " DPI";
  expect_minimum_track_size(handle, *sizes, dpi);

  // An outer size of 100 by 100 is below the minimum, so the window must clamp the resize to
  // exactly the minimum client area.
  SetWindowPos(handle, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  pump_messages();
  const SIZE client = client_size(handle);
  EXPECT_EQ(client.cx, sizes->minimum.cx);
  EXPECT_EQ(client.cy, sizes->minimum.cy);
  DestroyWindow(handle);
}

TEST(Win32Window, ACloseRequestReachesTheHandlerAndLeavesTheWindow) {
  const EventLoop loop = create_event_loop().value();
  const HWND handle = build(loop);
  // The message is posted, so it waits in the queue until run_guarded runs the loop.
  PostMessageW(handle, WM_CLOSE, 0, 0);
  int closes = 0;
  // The callback ends the loop after the first event of any kind, so `closes` stays 0 if the close
  // request is not the first event.
  ASSERT_TRUE(run_guarded(loop, [&](LoopEvent event) {
    if (std::holds_alternative<CloseRequested>(event)) ++closes;
    end_event_loop(loop);
  }));
  EXPECT_EQ(closes, 1);
  // The close request only reaches the handler; the window is neither destroyed nor hidden by it.
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_TRUE(IsWindowVisible(handle));
  DestroyWindow(handle);
}

// The DPI functions as the program finds them here (wine has Windows 10's),
// as on Windows 8.1 (GetDpiForMonitor of shcore only), and with none at all.
struct DpiCase {
  const char* name;
  DpiFunctions functions;
};

// Builds three cases: the system's functions, the monitor query alone, and no functions. shcore is
// loaded from System32 only and never freed, so the looked-up pointer stays valid for the test.
std::vector<DpiCase> dpi_cases() {
  const HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  DpiFunctions windows_8_1;
  windows_8_1.get_dpi_for_monitor = reinterpret_cast<decltype(windows_8_1.get_dpi_for_monitor)>(
      reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
  EXPECT_NE(windows_8_1.get_dpi_for_monitor, nullptr);
  return {{"this system's", system_dpi_functions()}, {"Windows 8.1's", windows_8_1}, {"none", DpiFunctions{}}};
}

TEST(Win32Window, TheDpiFunctionsOfWindows10AreLookedUpAtRunTime) {
  const DpiFunctions& found = system_dpi_functions();
  EXPECT_NE(found.get_dpi_for_window, nullptr);
  EXPECT_NE(found.adjust_window_rect_ex_for_dpi, nullptr);
  // Needed only without them.
  EXPECT_EQ(found.get_dpi_for_monitor, nullptr);
}

TEST(Win32Window, WithoutTheNewerDpiFunctionsItHasTheSameSizesTheWindows81Way) {
  const EventLoop loop = create_event_loop().value();
  for (const DpiCase& c : dpi_cases()) {
    SCOPED_TRACE(c.name);
    // Builds the window with the case's function set in place of the system's.
    auto built = build_window_with(loop, ATTRIBUTES, c.functions);
    ASSERT_TRUE(built) << built.error();
    const HWND handle = (*built)->handle;
    // Wine's monitor and system DPI are the prefix's, as the window's is.
    const UINT dpi = GetDpiForWindow(handle);
    // Each function set must report the same DPI as GetDpiForWindow, whether it falls back to the
    // monitor query or to none.
    EXPECT_EQ(window_dpi(handle, c.functions), dpi);
    const ScaledSizes* sizes = sizes_at(dpi);
    ASSERT_NE(sizes, nullptr) << "no sizes for " << dpi << " DPI";
    const SIZE client = client_size(handle);
    EXPECT_EQ(client.cx, sizes->client.cx);
    EXPECT_EQ(client.cy, sizes->client.cy);

    // The expected track size is computed with the real AdjustWindowRectExForDpi, so each fallback
    // must reproduce the same frame.
    expect_minimum_track_size(handle, *sizes, dpi);
    DestroyWindow(handle);
  }
}

TEST(Win32ErrorBox, ShowsItsCaptionAndTextWithTheErrorIconAndOneOkButton) {
  SeenBox seen;
  // show_error_box blocks while the box is open, so the box is looked for by its caption from a
  // second thread. `seen` is read only after the join.
  std::thread watcher([&] { seen = inspect_box(L"Hộp lỗi — thử"); });
  show_error_box("Hộp lỗi — thử", "Dòng một.\nChi tiết: “lỗi”\n\nDòng cuối.");
  watcher.join();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, L"Dòng một.\nChi tiết: “lỗi”\n\nDòng cuối.");
  // A null owner means the box has no parent window.
  EXPECT_EQ(seen.owner, nullptr);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(seen.error_icon);
}

}  // namespace
