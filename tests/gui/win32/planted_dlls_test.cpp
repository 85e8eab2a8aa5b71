// DLLs of system names left beside the program, where Windows looks first for
// a DLL outside its KnownDLLs: the program loads none of them, and still
// opens its window and its error box (beside the SDK's WebView2Loader.dll,
// which fails for lack of a runtime). Wine prefers its own DLLs; the run's
// WINEDLLOVERRIDES (tests/CMakeLists.txt) makes it look for these three where
// Windows looks. Wine takes that variable from the environment it started
// the test program with, not from what the test sets for its children.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/process_handles_win32.hpp"
#include "common/system_folder_fakes.hpp"
#include "common/windows_test.hpp"
#include "inspect_box.hpp"
#include "platform/wide_text_win32.hpp"
#include "program_paths.hpp"

namespace {

constexpr std::string_view TITLE = "Brindle Quay — Kiểm tra điều kiện cài đặt Windows 11 Pro";
constexpr std::string_view BOX_START =
    "Máy tính chưa có Microsoft Edge WebView2 Runtime để mở giao diện.\nChi tiết: the WebView2 environment could "
    "not be created: ";
constexpr DWORD FAIL_FAST = 0xC0000409;

// The DLLs planted, each a copy of the tests' planted.dll: two that the
// program's TLS uses, one that the system loads for a window.
constexpr std::array<const char*, 3> PLANTED = {"bcrypt.dll", "crypt32.dll", "uxtheme.dll"};

// A path from the build, as the system takes it: under wine a Linux path is
// reached through drive Z:.
std::filesystem::path system_path(std::string path) {
  if (path.starts_with('/')) path = "Z:" + path;
  return std::filesystem::path(std::wstring(path.begin(), path.end()));
}

// Starts `program` with this process's environment; a child still running
// when the handles go is ended with them.
struct Started {
  bq::test::ProcessHandles handles;
  explicit Started(const std::filesystem::path& program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command_line = L"\"" + program.native() + L"\"";
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    EXPECT_TRUE(started) << bq::test::utf8(program) << ": error " << GetLastError();
    if (started) handles = bq::test::ProcessHandles(process);
  }
  Started(const Started&) = delete;
  ~Started() {
    if (handles.process && exit_status(0) == STILL_ACTIVE) TerminateProcess(handles.process.get(), 1);
  }
  // STILL_ACTIVE when the child has not ended within `seconds`.
  DWORD exit_status(int seconds) const {
    WaitForSingleObject(handles.process.get(), static_cast<DWORD>(seconds) * 1000);
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(handles.process.get(), &status);
    return status;
  }
};

class PlantedDlls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The planted DLLs export nothing: only wine's loader starts a program
    // whose imports they lack (it puts stubs in their place).
    if (!bq::test::running_under_wine()) GTEST_SKIP() << "the planted DLLs are set up for wine's loader";
    log_ = folder_.path() / "loaded.log";
    SetEnvironmentVariableW(L"BQ_PLANTED_DLL_LOG", log_.c_str());
  }

  void TearDown() override { SetEnvironmentVariableW(L"BQ_PLANTED_DLL_LOG", nullptr); }

  // A folder of this test's own holding a copy of `program` with the
  // planted DLLs beside it; returns the copy's path.
  std::filesystem::path plant_beside(const std::filesystem::path& program) {
    const std::filesystem::path folder = folder_.path() / "downloads";
    std::filesystem::create_directories(folder);
    const std::filesystem::path planted = bq::test::this_program_folder() / "planted" / "planted.dll";
    for (const char* name : PLANTED) std::filesystem::copy_file(planted, folder / name);
    std::filesystem::copy_file(program, folder / program.filename());
    return folder / program.filename();
  }

  // The file names of the planted DLLs that were loaded, in lower case and
  // sorted, each checked to come from `folder`.
  std::vector<std::string> loaded_from(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    const std::string log = bq::test::read_bytes(log_).value_or("");
    std::size_t at = 0;
    while (at < log.size()) {
      const std::size_t end = std::min(log.find('\n', at), log.size());
      const std::filesystem::path loaded = bq::platform::to_wide(log.substr(at, end - at));
      EXPECT_TRUE(std::filesystem::equivalent(loaded.parent_path(), folder)) << log.substr(at, end - at);
      std::string name = bq::test::utf8(loaded.filename());
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      names.push_back(name);
      at = end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  bq::test::WindowsTempDir folder_;
  std::filesystem::path log_;
};

// Without it the test below could pass for want of a planted DLL that is
// ever within reach (an override gone from the run, say).
TEST_F(PlantedDlls, AProgramThatSearchesAsUsualLoadsEveryOne) {
  const std::filesystem::path control =
      plant_beside(bq::test::this_program_folder() / "planted" / "dll_search_control.exe");
  const Started run(control);
  EXPECT_EQ(run.exit_status(30), 0u);
  EXPECT_EQ(loaded_from(control.parent_path()), (std::vector<std::string>{PLANTED.begin(), PLANTED.end()}));
}

TEST_F(PlantedDlls, TheProgramLoadsNoneAndStillOpensItsWindowAndBox) {
  const std::filesystem::path program = plant_beside(system_path(bq::test::PROGRAM));
  std::filesystem::copy_file(system_path(bq::test::REAL_WEBVIEW2_LOADER), program.parent_path() / "WebView2Loader.dll");
  const Started run(program);
  SeenBox seen;
  std::thread watcher([&] { seen = inspect_box(L"Brindle Quay Win11 Check"); });
  HWND window = nullptr;
  for (int i = 0; i < 300 && window == nullptr; ++i) {
    const HWND found = FindWindowW(L"BrindleQuayWin11CheckWindow", bq::platform::to_wide(TITLE).c_str());
    if (found != nullptr && IsWindowVisible(found)) {
      window = found;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  watcher.join();
  EXPECT_NE(window, nullptr);
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(bq::platform::to_utf8(seen.text).starts_with(BOX_START)) << bq::platform::to_utf8(seen.text);
  EXPECT_EQ(run.exit_status(15), FAIL_FAST);
  EXPECT_EQ(loaded_from(program.parent_path()), std::vector<std::string>{});
}

}  // namespace
