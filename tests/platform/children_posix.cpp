/*
 * Builds, for POSIX, the commands that the child-process tests run, and the probes that check what
 * children leave behind. Most commands are /bin/sh scripts that get their values as positional
 * parameters rather than spliced into the script text, so the shell interprets no argument. A
 * process that writes its id to a file can then be killed, or checked for having ended, through
 * that file. children_left and open_os_handles read /proc to list this process's children and
 * count its descriptors. PipeCheck records the pipes this process holds when it is built, so that
 * foreign reports only pipes a child got from elsewhere.
 */
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/children.hpp"

namespace bq::test {

namespace {

// The script goes to sh -c with "sh" as $0, so the args become $1, $2 and on; for example
// shell("exit \"$1\"", {"3"}) runs /bin/sh -c 'exit "$1"' sh 3.
Command shell(const std::string& script, std::vector<std::string> args = {}) {
  args.insert(args.begin(), {"-c", script, "sh"});
  return {"/bin/sh", std::move(args)};
}

// Reads the decimal process id written to id_file; a missing, empty or unreadable file leaves 0,
// which the callers take as no process.
pid_t id_in(const std::string& id_file) {
  std::ifstream in(id_file);
  pid_t id = 0;
  in >> id;
  return id;
}

}  // namespace

Command child_writes(const std::string& out, const std::string& err, std::uint32_t code) {
  // printf '%s' writes each value with no newline and no format escapes, so the child's streams
  // carry exactly out and err.
  return shell("printf '%s' \"$1\"; printf '%s' \"$2\" >&2; exit \"$3\"", {out, err, std::to_string(code)});
}

Command child_echoes(const std::vector<std::string>& args) {
  // printf itself, without a shell: nothing of an argument is interpreted.
  Command command{"/usr/bin/printf", {"[%s]"}};
  command.args.insert(command.args.end(), args.begin(), args.end());
  return command;
}

// wc -c counts the bytes of standard input; with the null device as input the output is "read 0".
Command child_reads_its_input() { return shell("printf 'read %d' \"$(wc -c)\""); }

Command child_shows_folder_and(const std::string& name) {
  // Prints the working folder, then the named variable's value, or "(unset)" when printenv finds
  // no such variable.
  return shell("pwd; value=$(printenv \"$1\") && printf '%s' \"$value\" || printf '(unset)'", {name});
}

// env itself, without a shell, which would add variables of its own.
Command child_lists_its_environment() { return {"/usr/bin/env", {"-0"}}; }

// Each of the rounds copies all of out_file to standard output and then err_file to standard
// error; the script then exits with code 7.
Command child_talks(int rounds, const std::string& out_file, const std::string& err_file) {
  return shell("i=0\nwhile [ $i -lt \"$1\" ]; do\n  cat \"$2\"\n  cat \"$3\" >&2\n  i=$((i + 1))\ndone\nexit 7",
               {std::to_string(rounds), out_file, err_file});
}

// The backgrounded sleep inherits both output pipes and keeps them open after the shell exits with
// code 4; its id goes to id_file. Each stream gets 61440 bytes, 60 KiB of 'x'.
Command child_leaves_a_sleeper(const std::string& id_file) {
  return shell(
      "sleep 300 & echo $! > \"$1\"\n"
      "block=$(head -c 61440 /dev/zero | tr '\\0' x)\n"
      "printf '%s' \"$block\"; printf '%s' \"$block\" >&2; exit 4",
      {id_file});
}

// With writes_on the script first ignores TERM, INT, HUP and PIPE, so neither a broken pipe nor
// those signals stop it and only SIGKILL can; with stops no trap is set.
Command child_floods(const std::string& streams, OnBrokenPipe then, const std::string& id_file) {
  // $$ is the shell that the launcher started; printf is its builtin, so the
  // loop starts no process. "both" takes turns, 4 KiB at a time.
  std::string script = then == OnBrokenPipe::writes_on ? "trap '' TERM INT HUP PIPE\n" : "";
  // The 4096-byte blocks are built once: printf pads an empty string to 4096 blanks, and tr turns
  // each blank into the letter.
  script +=
      "echo $$ > \"$1\"\n"
      "o=$(printf '%4096s' '' | tr ' ' o)\n"
      "e=$(printf '%4096s' '' | tr ' ' e)\n";
  // A streams value other than "out", "err" or "both" adds no loop, so the script only records its
  // id and exits.
  if (streams == "out") script += "while :; do printf '%s' \"$o\"; done";
  if (streams == "err") script += "while :; do printf '%s' \"$e\" >&2; done";
  if (streams == "both") script += "while :; do printf '%s' \"$o\"; printf '%s' \"$e\" >&2; done";
  return shell(script, {id_file});
}

// Found through the PATH; each descriptor line of the listing ends in " -> target", which
// PipeCheck::foreign parses.
Command child_lists_its_pipes() {
  // ls opens no pipe of its own.
  return {"ls", {"-l", "/proc/self/fd/"}};
}

// Keeps the target of each descriptor this process holds; a link that cannot be read adds an empty
// target.
PipeCheck::PipeCheck() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    inherited_.insert(std::filesystem::read_symlink(entry.path(), ignored).string());
  }
}

std::string PipeCheck::foreign(const std::string& listing) const {
  std::string found;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t arrow = line.find(" -> ");
    // Lines without an arrow, such as the listing's "total" line, are skipped.
    if (arrow == std::string::npos) continue;
    // The descriptor number is the word just before the arrow: in "... 5 -> pipe:[77]" name points
    // at "5", and stoi gives 5.
    const std::size_t name = line.rfind(' ', arrow - 1) + 1;
    const int fd = std::stoi(line.substr(name, arrow - name));
    const std::string target = line.substr(arrow + 4);
    // Descriptors 0 to 2 are the child's own streams; any other pipe is foreign unless this
    // process held it when the check was built.
    if (fd > 2 && target.starts_with("pipe:") && !inherited_.contains(target)) found += line + "\n";
  }
  return found;
}

std::vector<NotAProgram> not_programs(const TempDir& dir) {
  using testing::Eq;
  const std::string not_executable = dir.write("data.txt", "#!/bin/sh\necho hi\n");
  const std::string bad_format = dir.write("garbage",
                                           "\x7f"
                                           "ELF but not really",
                                           true);
  // The shebang script was written without the executable flag, and the folder cannot be run, so
  // both fail with EACCES; the file that starts with the ELF magic byte but holds text was made
  // executable and fails with ENOEXEC.
  return {{not_executable, Eq("Permission denied (os error 13)")},
          {dir.path().string(), Eq("Permission denied (os error 13)")},
          {bad_format, Eq("Exec format error (os error 8)")}};
}

bool end_process(const std::string& id_file) {
  const pid_t id = id_in(id_file);
  // An id of 0 or below is refused, since kill would then signal a group of processes instead of
  // one.
  if (id <= 0 || ::kill(id, SIGKILL) != 0) return false;
  // Not a child of this process: it cannot be waited for, only seen to go.
  for (int i = 0; i < 1000 && ::kill(id, 0) == 0; ++i) ::usleep(10 * 1000);
  // True once the kill was sent, even if the process is still there after the 10 s of polling.
  return true;
}

bool has_ended(const std::string& id_file) {
  const pid_t id = id_in(id_file);
  // Once reaped, the id is no child of this process any more, living or zombie.
  return id > 0 && ::waitpid(id, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Returns one "pid state" line per process whose parent is this one; a zombie that is not yet
// reaped is listed too, with state Z.
std::string children_left() {
  std::string found;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only the numeric entries under /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process that is gone between the listing and the read gives no line and is skipped.
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the command may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == self) found += name + " " + state + "\n";
  }
  return found;
}

std::size_t open_os_handles() {
  std::size_t count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir)) {
    // Skips "." and "..".
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  // opendir's own descriptor shows in the listing, so one is taken off.
  return count - 1;  // the listing's own descriptor
}

}  // namespace bq::test
