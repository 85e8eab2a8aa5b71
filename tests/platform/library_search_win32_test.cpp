// limit_library_search under the system: a DLL loaded by its bare name then
// comes from the system folder only, while one named by its full path is
// still taken from there, and the DLLs that the build delay-loads still load.
// The planted DLLs are copies of the tests' planted.dll under names no system
// DLL has, so that wine's own DLLs play no part.

#include "platform/library_search.hpp"

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/windows_test.hpp"

namespace {

std::wstring environment_variable(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
  return value;
}

// Whether `name` loads now; the module is released again, so that a later
// load searches anew.
bool loads(const std::wstring& name) {
  const HMODULE module = LoadLibraryW(name.c_str());
  if (module == nullptr) return false;
  FreeLibrary(module);
  return true;
}

TEST(LibrarySearch, AfterTheLimitABareNameIsLookedForInTheSystemFolderOnly) {
  const bq::test::WindowsTempDir folder;
  const std::filesystem::path planted = bq::test::this_program_folder() / "planted" / "planted.dll";
  const std::filesystem::path current = folder.path() / "current";
  const std::filesystem::path on_path = folder.path() / "on-path";
  std::filesystem::create_directories(current);
  std::filesystem::create_directories(on_path);
  std::filesystem::copy_file(planted, current / "bq-planted-current.dll");
  std::filesystem::copy_file(planted, on_path / "bq-planted-path.dll");

  const std::wstring path = environment_variable(L"PATH");
  SetEnvironmentVariableW(L"PATH", (on_path.native() + L";" + path).c_str());
  wchar_t previous[MAX_PATH]{};
  GetCurrentDirectoryW(MAX_PATH, previous);
  SetCurrentDirectoryW(current.c_str());

  struct Case {
    std::wstring name;
    bool loads_after;
  };
  const Case cases[] = {
      {L"bq-planted-current.dll", false},
      {L"bq-planted-path.dll", false},
      {L"version.dll", true},  // a system DLL, not a KnownDLL
      {(current / "bq-planted-current.dll").native(), true},
  };
  // Each is within reach before, or the test could pass without the limit.
  for (const Case& c : cases) {
    EXPECT_TRUE(loads(c.name)) << bq::test::utf8(std::wstring_view(c.name)) << " before the limit";
  }

  const auto limited = bq::platform::limit_library_search();
  EXPECT_TRUE(limited) << limited.error();
  for (const Case& c : cases) {
    SCOPED_TRACE(bq::test::utf8(std::wstring_view(c.name)));
    SetLastError(0);
    EXPECT_EQ(loads(c.name), c.loads_after);
    if (!c.loads_after) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
  }

  SetCurrentDirectoryW(previous);
  SetEnvironmentVariableW(L"PATH", path.c_str());
}

// The consultation's TLS calls into bcrypt.dll and crypt32.dll, which this
// build delay-loads: each is loaded at its first call, which comes after the
// limit in the program.
TEST(LibrarySearch, TheDelayLoadedDllsStillLoadFromTheSystemFolderAfterTheLimit) {
  const auto limited = bq::platform::limit_library_search();
  ASSERT_TRUE(limited) << limited.error();

  std::array<unsigned char, 16> random{};
  EXPECT_TRUE(BCRYPT_SUCCESS(
      BCryptGenRandom(nullptr, random.data(), static_cast<ULONG>(random.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG)));
  const HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  EXPECT_NE(store, nullptr);
  if (store != nullptr) CertCloseStore(store, 0);

  wchar_t system[MAX_PATH]{};
  const std::filesystem::path system_folder(std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)));
  for (const wchar_t* name : {L"bcrypt.dll", L"crypt32.dll"}) {
    SCOPED_TRACE(bq::test::utf8(std::wstring_view(name)));
    const HMODULE module = GetModuleHandleW(name);
    ASSERT_NE(module, nullptr);
    wchar_t file[MAX_PATH]{};
    const std::filesystem::path loaded(std::wstring(file, GetModuleFileNameW(module, file, MAX_PATH)));
    EXPECT_TRUE(std::filesystem::equivalent(loaded.parent_path(), system_folder)) << bq::test::utf8(loaded);
  }
}

}  // namespace
