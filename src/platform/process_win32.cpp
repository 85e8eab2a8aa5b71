// Child processes on Windows: CreateProcessW with exactly the three standard
// handles inherited, and both output pipes read by overlapped calls in one
// wait loop that also watches the child's exit.
//
// `program` is the path of the file to run; CreateProcessW makes no search
// for it. The command line names the program by its file name alone, so a
// child sees the same line whichever folder it was started from.

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cwchar>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/handle_win32.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/process_win32.hpp"
#include "platform/wide_text_win32.hpp"
#include "platform/windows_command_line.hpp"

namespace bq::platform {
namespace {

// The kernel buffer of each output pipe and the size of each read.
constexpr DWORD PIPE_BUFFER_BYTES = 64 * 1024;

// Once the child has exited, a process it left behind may still hold a pipe
// and write on; this much more is taken from each pipe, then it is let go.
constexpr std::size_t AFTER_EXIT_BYTES = 1u << 20;

// The launcher's description of a start failure.
support::Unexpected launch_error(DWORD code) {
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return support::Unexpected("program not found");
  return support::Unexpected(os_error_message(code));
}

support::Unexpected last_error() { return launch_error(::GetLastError()); }

SECURITY_ATTRIBUTES inheritable() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

// An output pipe: our end reads overlapped and is never inherited; the
// child's end is inheritable, which matters only to a start that names it in
// its handle list. Anonymous pipes cannot be read overlapped, hence a named
// pipe with a name of its own that no one else can have opened first.
struct Pipe {
  Handle read_end;
  Handle write_end;
};

support::Result<Pipe> make_pipe() {
  static std::atomic<unsigned long> serial{0};
  const std::wstring name = L"\\\\.\\pipe\\bq-child-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(serial.fetch_add(1));
  Pipe pipe;
  pipe.read_end = Handle(
      ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                         PIPE_BUFFER_BYTES, 0, nullptr));
  if (!pipe.read_end) return last_error();
  SECURITY_ATTRIBUTES attributes = inheritable();
  pipe.write_end = Handle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING, 0, nullptr));
  if (!pipe.write_end) return last_error();
  return pipe;
}

// A list of one attribute of a process to be created. The list points at
// the attribute's value, which must outlive it.
class OneAttribute {
 public:
  // The list, or the launcher's description of why it could not be made.
  static support::Result<OneAttribute> make(DWORD_PTR attribute, void* value, SIZE_T size) {
    OneAttribute made;
    SIZE_T bytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &bytes);
    made.storage_ = std::make_unique<char[]>(bytes);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(made.storage_.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &bytes)) return last_error();
    made.list_ = list;
    if (!::UpdateProcThreadAttribute(made.list_, 0, attribute, value, size, nullptr, nullptr)) return last_error();
    return made;
  }
  // The list lives in `storage_`, which moves without moving its bytes.
  OneAttribute(OneAttribute&& other) noexcept
      : storage_(std::move(other.storage_)), list_(std::exchange(other.list_, nullptr)) {}
  OneAttribute& operator=(OneAttribute&&) = delete;
  ~OneAttribute() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  OneAttribute() = default;

  std::unique_ptr<char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Whether `name` and `other` are the same name to the system, which compares
// variable names by its ordinal comparison without regard to case.
bool same_name(std::wstring_view name, std::wstring_view other) {
  return ::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), other.data(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

class DroppedNames {
 public:
  explicit DroppedNames(const DroppedVariables& dropped) {
    for (const std::string& name : dropped.names) names_.push_back(to_wide(name));
    for (const std::string& prefix : dropped.prefixes) prefixes_.push_back(to_wide(prefix));
  }

  bool empty() const { return names_.empty() && prefixes_.empty(); }

  bool contains(std::wstring_view name) const {
    for (const std::wstring& dropped : names_) {
      if (same_name(name, dropped)) return true;
    }
    for (const std::wstring& prefix : prefixes_) {
      if (name.size() >= prefix.size() && same_name(name.substr(0, prefix.size()), prefix)) return true;
    }
    return false;
  }

 private:
  std::vector<std::wstring> names_;
  std::vector<std::wstring> prefixes_;
};

// This process's environment block less the variables of `dropped`, in the
// system's order, each entry ended by a null and the block by another.
std::wstring environment_without(const DroppedNames& dropped) {
  std::wstring block;
  wchar_t* const own = ::GetEnvironmentStringsW();
  if (own != nullptr) {
    for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      // A name may begin with "=": the system keeps each drive's current
      // folder as "=C:=C:\folder".
      const std::size_t equals = text.find(L'=', 1);
      if (dropped.contains(text.substr(0, equals))) continue;
      block.append(text);
      block += L'\0';
    }
    ::FreeEnvironmentStringsW(own);
  }
  // An empty block is still ended by two nulls.
  if (block.empty()) block += L'\0';
  block += L'\0';
  return block;
}

std::string file_name_of(const std::string& program) {
  const std::size_t slash = program.find_last_of("\\/");
  return slash == std::string::npos ? program : program.substr(slash + 1);
}

// A child that was started: its process and its first thread.
struct Started {
  Handle process;
  Handle thread;
};

// Starts `program` with `environment`, a block of UTF-16 entries, or with this
// process's own when it is null.
support::Result<Started> create_process(const std::string& program, const std::vector<std::string>& args,
                                        STARTUPINFOW& info, bool inherit, DWORD flags, wchar_t* environment) {
  const std::wstring application = to_wide(program);
  std::wstring line = to_wide(windows_command_line(file_name_of(program), args));
  if (environment != nullptr) flags |= CREATE_UNICODE_ENVIRONMENT;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, inherit ? TRUE : FALSE, flags, environment,
                        nullptr, &info, &started))
    return last_error();
  return Started{Handle(started.hProcess), Handle(started.hThread)};
}

// What may still be kept of the child's output, over both pipes together.
struct Room {
  std::size_t left = 0;
  bool exceeded = false;  // a read brought more than fitted
};

// One output pipe with at most one overlapped read in flight.
class Reader {
 public:
  Reader(std::string& sink, Room& room)
      : sink_(sink), room_(room), buffer_(std::make_unique<char[]>(PIPE_BUFFER_BYTES)) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // The system writes into the buffer until the read is over.
  ~Reader() { close(); }

  support::Result<void> open(Handle pipe) {
    pipe_ = std::move(pipe);
    event_ = Handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_) return last_error();
    start_read();
    return {};
  }

  bool is_open() const { return static_cast<bool>(pipe_); }
  HANDLE event() const { return event_.get(); }
  bool completed() const { return pending_ && HasOverlappedIoCompleted(&overlapped_); }

  // Takes the outcome of a completed read and starts the next one, unless
  // the room is exceeded; the stream ends at its end or at a read error.
  // Returns the bytes read.
  std::size_t take() {
    const std::size_t taken = finish(FALSE);
    if (is_open() && !room_.exceeded) start_read();
    return taken;
  }

  // Cancels the read in flight and takes whatever it had got by then; a
  // read that got nothing ends the stream. Returns the bytes read.
  std::size_t cancel() {
    ::CancelIoEx(pipe_.get(), &overlapped_);
    const std::size_t taken = finish(TRUE);
    if (taken == 0) {
      close();
    } else if (is_open() && !room_.exceeded) {
      start_read();
    }
    return taken;
  }

  void close() {
    if (pending_) {
      ::CancelIoEx(pipe_.get(), &overlapped_);
      DWORD ignored = 0;
      ::GetOverlappedResult(pipe_.get(), &overlapped_, &ignored, TRUE);
      pending_ = false;
    }
    pipe_.reset();
  }

 private:
  void start_read() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    // Done at once or later, the event is set and take() collects it.
    if (::ReadFile(pipe_.get(), buffer_.get(), PIPE_BUFFER_BYTES, nullptr, &overlapped_) ||
        ::GetLastError() == ERROR_IO_PENDING) {
      pending_ = true;
    } else {
      pipe_.reset();
    }
  }

  std::size_t finish(BOOL wait) {
    DWORD count = 0;
    const BOOL ok = ::GetOverlappedResult(pipe_.get(), &overlapped_, &count, wait);
    pending_ = false;
    if (!ok) {
      pipe_.reset();
      return 0;
    }
    const std::size_t kept = std::min<std::size_t>(count, room_.left);
    sink_.append(buffer_.get(), kept);
    room_.left -= kept;
    if (kept < count) room_.exceeded = true;
    return count;
  }

  std::string& sink_;
  Room& room_;
  std::unique_ptr<char[]> buffer_;
  Handle pipe_;
  Handle event_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
};

// Once the child has exited: what is already in the pipe, and no more than
// AFTER_EXIT_BYTES of it, then the pipe is let go.
void take_rest(Reader& reader, const Room& room) {
  std::size_t left = AFTER_EXIT_BYTES;
  while (reader.is_open() && left > 0 && !room.exceeded) {
    const std::size_t taken = reader.completed() ? reader.take() : reader.cancel();
    left -= std::min(left, taken);
  }
  reader.close();
}

// Reads both pipes at the same time until each has reached its end, or until
// the child has exited and what it left in them is taken. Stops early once
// the output overflows `room`, leaving the pipes open. Fails only when a wait
// fails.
support::Result<void> drain(Reader& out, Reader& err, HANDLE child, const Room& room) {
  std::array<Reader*, 2> readers = {&out, &err};
  while (out.is_open() || err.is_open()) {
    std::array<HANDLE, 3> waited{};
    DWORD count = 0;
    for (Reader* reader : readers) {
      if (reader->is_open()) waited[count++] = reader->event();
    }
    waited[count++] = child;
    const DWORD woken = ::WaitForMultipleObjects(count, waited.data(), FALSE, INFINITE);
    if (woken >= WAIT_OBJECT_0 + count) {
      const DWORD error = woken == WAIT_FAILED ? ::GetLastError() : ERROR_INVALID_HANDLE;
      out.close();
      err.close();
      return launch_error(error);
    }
    // Both are looked at on every wake-up, so a busy stdout cannot hold
    // stderr back.
    for (Reader* reader : readers) {
      if (reader->completed()) reader->take();
      if (room.exceeded) return {};
    }
    if (waited[woken - WAIT_OBJECT_0] == child) {
      take_rest(out, room);
      take_rest(err, room);
      if (room.exceeded) return {};
    }
  }
  return {};
}

}  // namespace

support::Result<ChildOutput> run_child(const std::string& program, const std::vector<std::string>& args,
                                       std::size_t max_output_bytes, const DroppedVariables& dropped) {
  support::Result<Pipe> out_pipe = make_pipe();
  if (!out_pipe) return support::Unexpected(out_pipe.error());
  support::Result<Pipe> err_pipe = make_pipe();
  if (!err_pipe) return support::Unexpected(err_pipe.error());
  Handle& out_write = out_pipe->write_end;
  Handle& err_write = err_pipe->write_end;
  SECURITY_ATTRIBUTES attributes = inheritable();
  const Handle input(
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING, 0, nullptr));
  if (!input) return last_error();

  // The child inherits these three handles and no other, so that two children
  // started at once by two threads never get each other's pipe ends.
  std::array<HANDLE, 3> inherited = {input.get(), out_write.get(), err_write.get()};
  const support::Result<OneAttribute> inherit_only =
      OneAttribute::make(PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(), sizeof inherited);
  if (!inherit_only) return support::Unexpected(inherit_only.error());
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof(info);
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = input.get();
  info.StartupInfo.hStdOutput = out_write.get();
  info.StartupInfo.hStdError = err_write.get();
  info.lpAttributeList = inherit_only->get();
  const DroppedNames dropped_names(dropped);
  std::wstring environment;
  if (!dropped_names.empty()) environment = environment_without(dropped_names);
  // EXTENDED_STARTUPINFO_PRESENT only says that `info` carries the handle list.
  const support::Result<Started> started =
      create_process(program, args, info.StartupInfo, true, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                     dropped_names.empty() ? nullptr : environment.data());
  if (!started) return support::Unexpected(started.error());
  const HANDLE process = started->process.get();

  // Only the child may hold the write ends now, or the reads never see an end.
  out_write.reset();
  err_write.reset();

  ChildOutput result;
  Room room{max_output_bytes};
  Reader out(result.out, room);
  Reader err(result.err, room);
  if (const auto opened = out.open(std::move(out_pipe->read_end)); !opened) return support::Unexpected(opened.error());
  if (const auto opened = err.open(std::move(err_pipe->read_end)); !opened) return support::Unexpected(opened.error());
  if (const auto drained = drain(out, err, process, room); !drained) return support::Unexpected(drained.error());
  if (room.exceeded) {
    // Fails only when the child has already ended, which is as good.
    ::TerminateProcess(process, 1);
    // Whatever the child left behind that still writes now meets a closed pipe.
    out.close();
    err.close();
    result.output_exceeded = true;
  }
  if (::WaitForSingleObject(process, INFINITE) == WAIT_FAILED) return last_error();
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) return last_error();
  result.exit_code = code;
  return result;
}

support::Result<void> start_detached(const std::string& program, const std::vector<std::string>& args) {
  // Nothing is inherited, so no pipe end of a probe running at the same
  // moment can leak into a child that is never waited for.
  STARTUPINFOW info{};
  info.cb = sizeof(info);
  // Neither handle is kept: nothing waits for this child.
  const support::Result<Started> started = create_process(program, args, info, false, CREATE_NO_WINDOW, nullptr);
  if (!started) return support::Unexpected(started.error());
  return {};
}

support::Result<void> start_detached_under(HANDLE parent, const std::string& program,
                                           const std::vector<std::string>& args) {
  HANDLE parent_value = parent;
  const support::Result<OneAttribute> under =
      OneAttribute::make(PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent_value, sizeof parent_value);
  if (!under) return support::Unexpected(under.error());
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof(info);
  info.lpAttributeList = under->get();
  // Nothing is inherited, as with start_detached; with a parent given, the
  // handles inherited would be the parent's. Neither handle of the child is
  // kept.
  const support::Result<Started> started =
      create_process(program, args, info.StartupInfo, false, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr);
  if (!started) return support::Unexpected(started.error());
  return {};
}

}  // namespace bq::platform
