// A program that finds its DLLs as every program does unless told otherwise:
// its import table names bcrypt.dll and crypt32.dll, and it loads uxtheme.dll
// by its bare name, as the system does for a window. Run beside the planted
// DLLs, it shows that they are within reach of a program started there.

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

int main() {
  // Taking the addresses keeps both imports in the table; neither is called.
  auto* volatile random = &BCryptGenRandom;
  auto* volatile store = &CertOpenStore;
  static_cast<void>(random);
  static_cast<void>(store);
  return LoadLibraryW(L"uxtheme.dll") != nullptr ? 0 : 1;
}
