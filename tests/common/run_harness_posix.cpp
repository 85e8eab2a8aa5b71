// engine-harness started by posix_spawn, its standard streams in files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/test_files.hpp"
#include "platform/fd_posix.hpp"
#include "platform/temp_dir.hpp"

extern char** environ;

namespace bq::test {
namespace {

// An unlinked temporary file, closed when it goes out of scope.
class TempFile {
 public:
  // mkstemp fills in the XXXXXX, and the name is unlinked at once, so the file lives only as long
  // as its descriptor.
  TempFile() {
    std::string name = platform::temp_dir_path("bq-harness-XXXXXX");
    fd_.reset(::mkstemp(name.data()));
    if (fd_.get() < 0) throw std::runtime_error("mkstemp failed");
    ::unlink(name.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_.get(); }

  // Loops over partial writes and retries on EINTR. It then rewinds, because the child's duplicate
  // of the descriptor shares this offset and must read from the start.
  void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("write failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::lseek(fd_.get(), 0, SEEK_SET);
  }

  // Rewinds first, because the child's writes through the shared descriptor left the offset at the
  // end.
  std::string read_all() const {
    ::lseek(fd_.get(), 0, SEEK_SET);
    std::string out;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  platform::Fd fd_;
};

}  // namespace

// Gives the harness the three temporary files as standard input, output and error, waits for it to
// exit, then reads both output files back.
HarnessRun run_harness(const std::vector<std::string>& args, std::string_view input) {
  TempFile in, out, err;
  in.write_all(input);

  // words owns the strings that argv points into, so it must outlive posix_spawn.
  std::vector<std::string> words{HARNESS};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd(), 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd(), 2);
  pid_t pid = 0;
  // Passes this process's own environ, so variables set before the call reach the child.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);

  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  HarnessRun run;
  // A child ended by a signal has no exit code and reports -1.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.out = out.read_all();
  run.err = err.read_all();
  return run;
}

}  // namespace bq::test
