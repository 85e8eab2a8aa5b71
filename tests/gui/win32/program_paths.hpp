#pragma once
// Where the Windows GUI suite finds the programs it starts and the two
// WebView2 loaders it puts beside them, and the SDK's browser version. The build writes the paths into a
// generated file of the suite's own (program_paths_win32.cpp in the build
// folder), as it does the common paths (common/test_paths.hpp).

namespace bq::test {

extern const char* const PROGRAM;
extern const char* const LAYER_APP;
extern const char* const REAL_WEBVIEW2_LOADER;  // the SDK's
extern const char* const FAKE_WEBVIEW2_LOADER;  // the tests' own (fake_webview2_loader.cpp)
// The browser version that the program asks of the runtime: the pinned SDK's.
extern const char* const WEBVIEW2_BROWSER_VERSION;

}  // namespace bq::test
