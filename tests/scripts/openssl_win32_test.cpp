// The OpenSSL that scripts/setup-mingw-deps.sh builds for Windows: the
// folders compiled into it lie where only administrators may write, and it
// reads no configuration file unasked, not even one that OPENSSL_CONF names.
// The suite links nothing that uses OpenSSL before main (cpp-httplib's
// header does), so each test's first OpenSSL call is its own.

#include <windows.h>

#include <shlobj.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/environment.hpp"
#include "common/openssl_configuration.hpp"
#include "common/temp_dir.hpp"

namespace {

// The system's Program Files folder, whose subfolders only administrators
// may create.
std::wstring program_files() {
  PWSTR folder = nullptr;
  std::wstring path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &folder))) path = folder;
  CoTaskMemFree(folder);
  return path;
}

// `path` with the system's separators, in lower case: Windows compares file
// names without regard to case.
std::wstring comparable(std::wstring wide) {
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  std::transform(wide.begin(), wide.end(), wide.begin(), [](wchar_t c) { return std::towlower(c); });
  return wide;
}

// The path in one of OpenSSL_version's folder texts, `NAME: "PATH"`; empty
// when the text is not of that form.
std::string quoted_path(std::string_view text, std::string_view name) {
  const std::string start = std::string(name) + ": \"";
  if (!text.starts_with(start) || !text.ends_with('"')) return {};
  return std::string(text.substr(start.size(), text.size() - start.size() - 1));
}

TEST(OpenSslBuild, EveryFolderCompiledInLiesUnderProgramFiles) {
  const std::wstring root = comparable(program_files()) + L"\\";
  ASSERT_GT(root.size(), 1u) << "no Program Files folder";
  struct Case {
    std::string_view what;
    std::string path;
  };
  const Case cases[] = {
      {"OPENSSLDIR", quoted_path(OpenSSL_version(OPENSSL_DIR), "OPENSSLDIR")},
      {"ENGINESDIR", quoted_path(OpenSSL_version(OPENSSL_ENGINES_DIR), "ENGINESDIR")},
      {"MODULESDIR", quoted_path(OpenSSL_version(OPENSSL_MODULES_DIR), "MODULESDIR")},
      // What a TLS client falls back to without roots of its own.
      {"default certificate file", X509_get_default_cert_file()},
      {"default certificate folder", X509_get_default_cert_dir()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // OpenSSL's folders are ASCII here.
    EXPECT_TRUE(comparable(std::wstring(c.path.begin(), c.path.end())).starts_with(root)) << c.path;
  }
}

// A build that loads a configuration by itself reads it here, on libssl's
// set-up without options or on the first fetch. OpenSSL 3.0 still loads one
// on its first lookup of an object's name unless a caller has declined it
// first, as libcurl does (tests/harness/lead_openssl_conf_win32_test.cpp).
TEST(OpensslConf, NeitherLibsslsSetUpNorAFetchReadsTheFileItNames) {
  const bq::test::TempDir folder;
  const std::string file = folder.write("openssl.cnf", bq::test::BREAKING_OPENSSL_CONFIGURATION);
  bq::test::set_environment("OPENSSL_CONF", file);
  EXPECT_EQ(OPENSSL_init_ssl(0, nullptr), 1);
  EXPECT_TRUE(bq::test::fetches_a_digest(nullptr));
  EVP_RAND* random = EVP_RAND_fetch(nullptr, "CTR-DRBG", nullptr);
  EXPECT_NE(random, nullptr);
  EVP_RAND_free(random);
  bq::test::expect_it_breaks_a_context_that_reads_it(file);
  bq::test::unset_environment("OPENSSL_CONF");
}

}  // namespace
