#pragma once
// The Windows command-line rules as pure text work, so that they build and
// are tested on every platform.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bq::platform {

// The Windows command line for `program` and `args` by the convention that
// the child's argument parsing undoes: the program name in double quotes,
// then each argument after one blank; an empty argument or one holding a
// blank or tab is quoted, an inner quote gets a backslash (the backslashes
// before it doubled), and backslashes before a closing quote are doubled.
// Pure: safe on any thread.
std::string windows_command_line(const std::string& program, const std::vector<std::string>& args);

// The arguments that have the Windows command interpreter's `start` open
// `link`: /d /c start "" LINK. /d comes first so that the interpreter runs
// none of the AutoRun commands of the registry, where the user's own is
// writable by any process of the user. The interpreter acts on & | ^ < > %
// and the double quote before `start` sees the link, and on line breaks, so
// a link holding any of them, or any other control character, gets nullopt
// and is not opened. Pure: safe on any thread.
std::optional<std::vector<std::string>> windows_start_arguments(std::string_view link);

// The command line of those arguments: "cmd.exe" /d /c start "" LINK, quoted
// by windows_command_line; nullopt where they are. Pure: safe on any thread.
std::optional<std::string> windows_start_command_line(std::string_view link);

}  // namespace bq::platform
