#include "platform/open_link.hpp"

#include <windows.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "common/system_folder_fakes.hpp"
#include "platform/handle_win32.hpp"
#include "platform/process.hpp"

namespace {

using bq::platform::Handle;

// The process that owns the desktop shell's window, 0 when there is none.
DWORD shell_owner() {
  const HWND shell = ::GetShellWindow();
  DWORD id = 0;
  if (shell != nullptr) ::GetWindowThreadProcessId(shell, &id);
  return id;
}

// A process of its own that plays the desktop shell (the test child's
// "desktop-shell"), as long as this lives. Ending it closes its window, so
// that no later test finds a shell.
class DesktopShell {
 public:
  DesktopShell() {
    std::wstring line = L"\"test_child.exe\" desktop-shell";
    const std::wstring program = bq::test::this_program_folder() / "test_child.exe";
    STARTUPINFOW info{};
    info.cb = sizeof info;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &info, &started)) {
      ADD_FAILURE() << "cannot start the shell: error " << ::GetLastError();
      return;
    }
    process_ = Handle(started.hProcess);
    const Handle thread(started.hThread);
    id_ = started.dwProcessId;
    // Bounded: at most 20 s for the window, or for the shell to give up.
    for (int i = 0; i < 2000 && shell_owner() != id_; ++i) {
      if (::WaitForSingleObject(process_.get(), 10) == WAIT_OBJECT_0) break;
    }
    if (shell_owner() != id_) ADD_FAILURE() << "the test child did not become the desktop shell";
  }
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;
  ~DesktopShell() { end(); }

  DWORD id() const { return id_; }

  // Closes the shell's window, which ends the shell; one that does not end
  // within 10 s is ended. Then no shell window is left.
  void end() {
    if (!process_) return;
    if (shell_owner() == id_) ::PostMessageW(::GetShellWindow(), WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process_.get(), 10 * 1000) != WAIT_OBJECT_0) {
      ::TerminateProcess(process_.get(), 1);
      ::WaitForSingleObject(process_.get(), 10 * 1000);
    }
    process_.reset();
    EXPECT_EQ(::GetShellWindow(), nullptr) << "the shell left its window behind";
  }

 private:
  Handle process_;
  DWORD id_ = 0;
};

class OpenLinkOnWindows : public bq::test::SystemFolderFakes {
 protected:
  // Wine starts its own cmd.exe, whatever file lies in the system folder,
  // unless WINEDLLOVERRIDES says cmd.exe=n (CTest sets it for these tests).
  // Its cmd.exe would hand the links to the machine's browser, so the fake
  // must be seen to run before any link is opened. No desktop shell runs
  // under wine unless a test plays one.
  void SetUp() override {
    SystemFolderFakes::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(::GetShellWindow(), nullptr) << "a desktop shell is running: process " << shell_owner();
    install("cmd.exe");
    const std::string cmd = bq::test::utf8(bq::test::system_folder() / "cmd.exe");
    (void)bq::platform::run_child(cmd, {"/c", "exit"}, 4096);
    ASSERT_EQ(starts().size(), 1u) << "wine ran its own cmd.exe: run with WINEDLLOVERRIDES=cmd.exe=n";
    forget_starts();
  }

  // The starts recorded once `count` have come, or after 20 s.
  std::vector<std::pair<std::string, std::string>> wait_for_starts(std::size_t count) const {
    auto found = starts();
    for (int i = 0; i < 2000 && found.size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      found = starts();
    }
    return found;
  }

  // Opens each link in turn and checks that the system folder's cmd.exe was
  // started for it, under the process `parent`, with the command line that
  // runs no AutoRun command and hands the link to `start` whole.
  void expect_opened(DWORD parent) {
    const std::string links[] = {
        "https://brindlequay.vn/kiem-tra-cau-hinh-windows-11#report=eyJib290Ijo-_x",
        "https://brindlequay.vn/tìm kiếm?q=Tiếng Việt",
        "tel:0912345678",
    };
    const std::string lines[] = {
        R"("cmd.exe" /d /c start "" https://brindlequay.vn/kiem-tra-cau-hinh-windows-11#report=eyJib290Ijo-_x)",
        R"("cmd.exe" /d /c start "" "https://brindlequay.vn/tìm kiếm?q=Tiếng Việt")",
        R"("cmd.exe" /d /c start "" tel:0912345678)",
    };
    const std::string cmd = bq::test::utf8(bq::test::system_folder() / "cmd.exe");
    const std::size_t before = starts().size();
    for (std::size_t i = 0; i < std::size(links); ++i) {
      bq::platform::open_link(links[i]);
      const auto starts = wait_for_starts(before + i + 1);
      ASSERT_EQ(starts.size(), before + i + 1) << links[i];
      EXPECT_EQ(starts.back().first, cmd);
      EXPECT_EQ(starts.back().second, lines[i]);
      const std::vector<DWORD> parents = this->parents();
      ASSERT_EQ(parents.size(), starts.size());
      EXPECT_EQ(parents.back(), parent) << links[i];
    }
  }
};

TEST_F(OpenLinkOnWindows, WithoutADesktopShellTheSystemsCmdStartsFromThisProcess) {
  plant("cmd.exe");
  // Refused links start nothing: had they started a child, it would be
  // recorded before the accepted links that follow.
  bq::platform::open_link("https://a/?x=1&calc.exe");
  bq::platform::open_link("https://a/%PATH%");
  expect_opened(::GetCurrentProcessId());
}

TEST_F(OpenLinkOnWindows, UnderADesktopShellTheLinkOpensAsItsChildUntilItEnds) {
  // On Windows the child of the shell's process takes the shell's token: the
  // link opens with the rights of the user at the desktop, not elevated.
  plant("cmd.exe");
  DesktopShell shell;
  ASSERT_NE(shell.id(), 0u);
  ASSERT_NE(shell.id(), ::GetCurrentProcessId());
  bq::platform::open_link("https://a/?x=1&calc.exe");
  expect_opened(shell.id());
  // Once the shell is gone, links open from this process again.
  shell.end();
  expect_opened(::GetCurrentProcessId());
}

TEST_F(OpenLinkOnWindows, WithoutCmdInTheSystemFolderAPlantedOneIsNotStarted) {
  take_out("cmd.exe");
  plant("cmd.exe");
  const std::size_t before = bq::test::open_handles();
  bq::platform::open_link("https://brindlequay.vn/missing");
  {
    // Under a shell too, and the handle of the shell's process is closed again.
    DesktopShell shell;
    const std::size_t with_shell = bq::test::open_handles();
    bq::platform::open_link("https://brindlequay.vn/missing");
    EXPECT_EQ(bq::test::open_handles(), with_shell);
  }
  EXPECT_EQ(bq::test::open_handles(), before);
  // A later link, once the system folder has its cmd.exe again, is the only
  // start recorded: the planted one, had it been started, would be too.
  install("cmd.exe");
  bq::platform::open_link("https://brindlequay.vn/present");
  const auto starts = wait_for_starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].second, R"("cmd.exe" /d /c start "" https://brindlequay.vn/present)");
}

}  // namespace
