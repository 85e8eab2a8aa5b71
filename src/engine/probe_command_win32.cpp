// The probe on Windows: Windows PowerShell from the system folder, running
// the prelude and the probe script as its -Command text.

#include <utility>

#include "engine/probe.hpp"
#include "platform/system_folder.hpp"

namespace bq::engine {

// By path, never by bare name: the program runs elevated, and a search
// would find a powershell.exe that someone put beside it first.
//
// PowerShell is a .NET program, and any unelevated process of the user can
// set variables in the user's environment that the elevated program then
// inherits. With COR_ENABLE_PROFILING set, .NET loads the DLL that
// COR_PROFILER_PATH names (or COR_PROFILER registers) into the process, and
// COMPlus_ variables change how its runtime works; none of them reaches the
// elevated powershell.exe. The rest of the environment is inherited. The
// modules it loads are kept to the system's own by the script itself
// (scripts/probe.ps1, its first statement).
support::Result<ProbeCommand> probe_command() {
  support::Result<std::string> powershell = platform::system_program_path("WindowsPowerShell\\v1.0\\powershell.exe");
  if (!powershell) return support::Unexpected(std::move(powershell).error());
  return ProbeCommand{std::move(*powershell),
                      powershell_arguments(probe_command_text()),
                      {{"COR_ENABLE_PROFILING", "COR_PROFILER", "COR_PROFILER_PATH"}, {"COMPlus_"}}};
}

}  // namespace bq::engine
