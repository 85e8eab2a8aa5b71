# The libraries of the Windows build. Debian packages none of them for
# mingw-w64 but zlib: the header-only ones are taken from the Linux packages'
# headers, GoogleTest is built from its Debian sources, and OpenSSL, libcurl
# and cpp-httplib come from scripts/setup-mingw-deps.sh (Debian's source
# packages, built into BQ_MINGW_DEPS).

# Only the header-only libraries' own folders are put on the include path:
# the whole of /usr/include would hand the cross compiler Linux's headers.
set(bq_header_only "${CMAKE_BINARY_DIR}/header-only")
file(MAKE_DIRECTORY "${bq_header_only}")
foreach(dir nlohmann fmt)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup-debian.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${bq_header_only}/${dir}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${bq_header_only}")

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE "${bq_header_only}")
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# bq_mingw_library(TARGET FILE [LINKS...]): a static library of BQ_MINGW_DEPS.
function(bq_mingw_library target file)
  set(path "${BQ_MINGW_DEPS}/lib/${file}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing: run scripts/setup-mingw-deps.sh")
  endif()
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${path}")
  target_include_directories(${target} SYSTEM INTERFACE "${BQ_MINGW_DEPS}/include")
  target_link_libraries(${target} INTERFACE ${ARGN})
endfunction()

# bq_delay_loaded_dll(TARGET NAME): a delay-import library for NAME.dll, made
# at configure time from mingw-w64's import library of it, with each function
# that library names. A DLL outside Windows' KnownDLLs that sits in the
# program's import table is loaded before main, and looked for first in the
# program's own folder; delay-loaded, it is loaded at its first call, after
# main has limited the search to the system folder
# (src/platform/library_search.hpp).
function(bq_delay_loaded_dll target name)
  find_library(BQ_IMPORT_LIBRARY_${name} ${name} NO_CACHE REQUIRED)
  set(import_library "${BQ_IMPORT_LIBRARY_${name}}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${import_library}")
  execute_process(COMMAND "${CMAKE_NM}" -g --defined-only "${import_library}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CMAKE_NM} could not list ${import_library}: ${errors}")
  endif()
  # A function has its call thunk (T) beside its __imp_ pointer; data has the
  # pointer only, and cannot be delay-loaded.
  string(REGEX MATCHALL "[\r\n][0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" thunks "\n${symbols}")
  set(exports "")
  foreach(thunk IN LISTS thunks)
    string(REGEX REPLACE ".* T " "" function "${thunk}")
    string(APPEND exports "  ${function}\n")
  endforeach()
  if(exports STREQUAL "")
    message(FATAL_ERROR "${import_library} names no function")
  endif()
  set(folder "${CMAKE_BINARY_DIR}/delay-loaded")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/${name}.def" "LIBRARY ${name}.dll\nEXPORTS\n${exports}")
  execute_process(COMMAND "${CMAKE_DLLTOOL}" --input-def "${folder}/${name}.def" --dllname "${name}.dll"
                          --output-delaylib "${folder}/lib${name}-delayed.a"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make the delay-import library of ${name}.dll: ${errors}")
  endif()
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${folder}/lib${name}-delayed.a")
endfunction()

# The two that libcurl needs (OpenSSL, built without its CAPI engine, needs
# neither). What else the libraries below name is a KnownDLL, or winmm, of
# which nothing the program calls is linked in;
# tests/gui/win32/program-imports.sh checks the program's import table.
bq_delay_loaded_dll(bq_delayed_bcrypt bcrypt)
bq_delay_loaded_dll(bq_delayed_crypt32 crypt32)

bq_mingw_library(OpenSSL::Crypto libcrypto.a ws2_32 gdi32 bq_delayed_crypt32 bq_delayed_bcrypt)
bq_mingw_library(OpenSSL::SSL libssl.a OpenSSL::Crypto)
bq_mingw_library(CURL::libcurl libcurl.a OpenSSL::SSL ZLIB::ZLIB ws2_32 winmm bq_delayed_crypt32 bq_delayed_bcrypt
                 advapi32)
target_compile_definitions(CURL::libcurl INTERFACE CURL_STATICLIB)

# cpp-httplib as one header, for the tests' HTTPS server.
if(NOT EXISTS "${BQ_MINGW_DEPS}/include/httplib.h")
  message(FATAL_ERROR "${BQ_MINGW_DEPS}/include/httplib.h is missing: run scripts/setup-mingw-deps.sh")
endif()
add_library(bq_httplib INTERFACE)
target_include_directories(bq_httplib SYSTEM INTERFACE "${BQ_MINGW_DEPS}/include")
target_compile_definitions(bq_httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT)
target_link_libraries(bq_httplib INTERFACE OpenSSL::SSL ZLIB::ZLIB ws2_32 bq_delayed_crypt32)
add_library(PkgConfig::HTTPLIB ALIAS bq_httplib)

# GoogleTest from Debian's sources (libgtest-dev ships them for this); they
# define the GTest:: targets themselves.
set(BQ_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${BQ_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# The WebView2 SDK: its header, and the loader DLL that goes beside the
# program with its licence (scripts/setup-webview2-sdk.sh unpacks them from
# the pinned NuGet package). mingw-w64 cannot link the SDK's MSVC libraries:
# the program loads the DLL at run time.
set(BQ_WEBVIEW2_SDK "${BQ_MINGW_DEPS}/webview2")
set(BQ_WEBVIEW2_LOADER "${BQ_WEBVIEW2_SDK}/x64/WebView2Loader.dll")
set(BQ_WEBVIEW2_LICENSE "${BQ_WEBVIEW2_SDK}/LICENSE.txt")
foreach(file "${BQ_WEBVIEW2_SDK}/include/WebView2.h" "${BQ_WEBVIEW2_LOADER}" "${BQ_WEBVIEW2_LICENSE}"
             "${BQ_WEBVIEW2_SDK}/stamp")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: run scripts/setup-mingw-deps.sh")
  endif()
endforeach()
# The SDK's version and the runtime version it was made for, pinned in one
# place: the script that installs it. The runtime version goes to the web
# view as its TargetCompatibleBrowserVersion.
file(STRINGS "${PROJECT_SOURCE_DIR}/scripts/setup-webview2-sdk.sh" bq_webview2_pins REGEX "^(browser_)?version=")
# A new pin, or a new SDK installed, configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/scripts/setup-webview2-sdk.sh" "${BQ_WEBVIEW2_SDK}/stamp")
string(REGEX MATCH "(^|;)version=([0-9.]+)" _ "${bq_webview2_pins}")
set(BQ_WEBVIEW2_SDK_VERSION "${CMAKE_MATCH_2}")
string(REGEX MATCH "browser_version=([0-9.]+)" _ "${bq_webview2_pins}")
set(BQ_WEBVIEW2_BROWSER_VERSION "${CMAKE_MATCH_1}")
# 1.0.BUILD.PATCH goes with MAJOR.0.BUILD.PATCH.
string(REGEX REPLACE "^[0-9]+\\.[0-9]+\\." "" bq_sdk_build "${BQ_WEBVIEW2_SDK_VERSION}")
if(NOT BQ_WEBVIEW2_SDK_VERSION OR NOT BQ_WEBVIEW2_BROWSER_VERSION MATCHES "^[0-9]+\\.0\\.${bq_sdk_build}$")
  message(FATAL_ERROR "scripts/setup-webview2-sdk.sh: the SDK ${BQ_WEBVIEW2_SDK_VERSION} and the runtime "
                      "'${BQ_WEBVIEW2_BROWSER_VERSION}' it was made for do not go together")
endif()
file(READ "${BQ_WEBVIEW2_SDK}/stamp" bq_webview2_stamp)
if(NOT bq_webview2_stamp MATCHES "^Microsoft\\.Web\\.WebView2 ${BQ_WEBVIEW2_SDK_VERSION} ")
  message(FATAL_ERROR "${BQ_WEBVIEW2_SDK} is not the pinned SDK ${BQ_WEBVIEW2_SDK_VERSION}: "
                      "run scripts/setup-webview2-sdk.sh")
endif()
add_library(bq_webview2 INTERFACE)
target_compile_definitions(bq_webview2 INTERFACE BQ_WEBVIEW2_BROWSER_VERSION="${BQ_WEBVIEW2_BROWSER_VERSION}")
# WebView2.h includes "EventToken.h", which mingw-w64 names eventtoken.h.
target_include_directories(bq_webview2 SYSTEM INTERFACE
  "${BQ_WEBVIEW2_SDK}/include" "${PROJECT_SOURCE_DIR}/src/gui/win32/shim")
