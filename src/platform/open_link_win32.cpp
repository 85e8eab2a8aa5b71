// Links on Windows: cmd.exe's `start`, run as the signed-in user.
//
// The program runs elevated; a browser it started itself would run elevated
// too, and so would every page browsed in it afterwards. So cmd.exe is
// started with the desktop shell's process as its parent, whose token it then
// takes: it runs with the rights of the user at the desktop, as a link
// opened from the shell would. The shell's own ShellExecute (reached through
// IShellWindows and IShellDispatch2) would do the same through COM, which
// this worker thread does not otherwise use; a start under a given parent
// keeps to the launcher and its tests.

#include <windows.h>

#include "platform/handle_win32.hpp"
#include "platform/open_link.hpp"
#include "platform/process.hpp"
#include "platform/process_win32.hpp"
#include "platform/system_folder.hpp"
#include "platform/windows_command_line.hpp"

namespace bq::platform {
namespace {

// The desktop shell's process, opened to be a parent; no handle when no
// shell runs or its process cannot be opened.
Handle desktop_shell_process() {
  const HWND shell = ::GetShellWindow();
  if (shell == nullptr) return {};
  DWORD id = 0;
  if (::GetWindowThreadProcessId(shell, &id) == 0 || id == 0) return {};
  Handle process(::OpenProcess(PROCESS_CREATE_PROCESS, FALSE, id));
  if (!process) return {};
  // The id was read before the process was opened, and an id is reused once
  // its process is gone. A shell window that still belongs to it now means
  // that the process opened is the one that owns it.
  DWORD owner = 0;
  if (::GetShellWindow() != shell || ::GetWindowThreadProcessId(shell, &owner) == 0 || owner != id) return {};
  return process;
}

}  // namespace

void open_link(const std::string& link) {
  // cmd.exe would act on some characters of a link before `start` sees it;
  // such a link is not opened at all.
  const auto args = windows_start_arguments(link);
  if (!args) return;
  // Without cmd.exe's path there is nothing to start: the link is not opened.
  // The start names the program by its file name, so cmd.exe receives
  // exactly the line that windows_start_command_line gives.
  const support::Result<std::string> cmd = system_program_path("cmd.exe");
  if (!cmd) return;
  if (const Handle shell = desktop_shell_process()) {
    if (start_detached_under(shell.get(), *cmd, *args)) return;
  }
  // Without a shell to run under (none runs, it could not be opened, or the
  // start under it failed), the link still opens, from this process. A
  // failure to start is dropped, as open_link promises.
  (void)start_detached(*cmd, *args);
}

}  // namespace bq::platform
