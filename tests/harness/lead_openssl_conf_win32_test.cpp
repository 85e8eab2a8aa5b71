// engine-harness lead while OPENSSL_CONF names a file that would break TLS:
// its exchange goes through, as the program's would. In both, libcurl's
// set-up is the first use of OpenSSL, and it declines every configuration
// file before OpenSSL could load one by itself.

#include <string>

#include <gtest/gtest.h>

#include "common/environment.hpp"
#include "common/https_test_server.hpp"
#include "common/openssl_configuration.hpp"
#include "common/temp_dir.hpp"
#include "common/test_files.hpp"

namespace {

TEST(LeadHarnessOnWindows, AFileThatOpensslConfNamesIsNotRead) {
  const bq::test::TempDir folder;
  const std::string configuration = folder.write("openssl.cnf", bq::test::BREAKING_OPENSSL_CONFIGURATION);
  bq::test::expect_it_breaks_a_context_that_reads_it(configuration);

  const bq::test::Credentials authority = bq::test::make_authority("Configuration Root");
  bq::test::RecordingServer server(bq::test::make_server_credentials(authority),
                                   [](const httplib::Request&, httplib::Response& response) {
                                     response.set_content(R"({"ok":true})", "application/json");
                                   });
  const std::string roots = folder.write("roots.pem", authority.pem);
  // The server took its OpenSSL set-up before this; only the harness sees it.
  bq::test::set_environment("OPENSSL_CONF", configuration);
  const bq::test::HarnessRun result = bq::test::run_harness(
      {"lead", "--endpoint", server.url("/lead"), "--cacert", roots}, R"({"phone":"0987654321"})");
  bq::test::unset_environment("OPENSSL_CONF");

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "{\"displayContact\":\"0987654321\",\"error\":null,\"ok\":true}\n");
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
