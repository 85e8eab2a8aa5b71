// A DLL such as anyone could leave beside a program, for the tests to copy
// under the names of system DLLs: it exports nothing and only tells that it
// was loaded, by appending its own path and a line break (UTF-8) to the file
// that BQ_PLANTED_DLL_LOG names. It lets the load go on, as a planted DLL
// would.

#include <windows.h>

namespace {

void note_loading(HINSTANCE self) {
  wchar_t log[MAX_PATH];
  const DWORD log_length = GetEnvironmentVariableW(L"BQ_PLANTED_DLL_LOG", log, MAX_PATH);
  if (log_length == 0 || log_length >= MAX_PATH) return;
  wchar_t path[MAX_PATH];
  const DWORD path_length = GetModuleFileNameW(self, path, MAX_PATH);
  char line[4 * MAX_PATH + 1];
  int size = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(path_length), line, 4 * MAX_PATH, nullptr, nullptr);
  line[size++] = '\n';
  // Appended in one write, so that DLLs loaded on several threads at once do
  // not mix their lines.
  const HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) note_loading(self);
  return TRUE;
}
