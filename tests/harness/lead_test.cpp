// engine-harness lead, run as a separate process like any shell script would.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/environment.hpp"
#include "common/https_test_server.hpp"
#include "common/test_files.hpp"
#include "engine/vendor.hpp"

namespace {

namespace fs = std::filesystem;

using bq::test::HarnessRun;

// Gives each test a scratch folder for certificate files and a run helper that puts "lead" in
// front of the arguments.
class LeadHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps parallel test processes apart. Tests in one process
    // reuse the folder, and each TearDown removes it with everything in it.
    folder_ = fs::temp_directory_path() / ("lead-harness-" + std::to_string(bq::test::process_id()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path write(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the full expression, before the
    // path is returned, so the harness reads a complete file. Binary mode avoids newline
    // translation on Windows.
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return folder_ / name;
  }

  // The arguments are taken by value, so inserting "lead" leaves the caller's list alone.
  HarnessRun run(std::vector<std::string> arguments, const std::string& payload) {
    arguments.insert(arguments.begin(), "lead");
    return bq::test::run_harness(arguments, payload);
  }

  fs::path folder_;
};

// The payload is standard input, and `out` is the exact expected standard output, trailing newline
// included.
struct DryRunCase {
  std::string payload;
  std::string out;
};

TEST_F(LeadHarness, DryRunPrintsTheBodyOrTheRefusal) {
  const std::string refused = "refused Vui lòng nhập đúng số điện thoại Zalo hợp lệ (10 số).\n";
  // Case 1: outer spaces are trimmed but the spaces inside the phone are kept, and keys come out
  // sorted. Case 2: includeScanNote false empties the note despite scanNote "x". A numeric phone,
  // a 7-digit phone, null and [] are all refused.
  const std::vector<DryRunCase> cases = {
      {R"({"phone":" 0987 654 321 ","productInterest":" Office ","scanNote":" CPU: đạt "})",
       R"({"contact":"0987 654 321","locale":"vi","note":"CPU: đạt","popupSource":"brindlequay_win11_check_exe",)"
       R"("productInterest":"Office","sourcePath":"/kiem-tra-cau-hinh-windows-11"})"
       "\n"},
      {R"({"phone":"+84 987 654 321","includeScanNote":false,"scanNote":"x","productInterest":""})",
       R"({"contact":"+84 987 654 321","locale":"vi","note":"","popupSource":"brindlequay_win11_check_exe",)"
       R"("productInterest":"","sourcePath":"/kiem-tra-cau-hinh-windows-11"})"
       "\n"},
      {R"({"phone":987654321})", refused},
      {R"({"phone":"0987 654"})", refused},
      {"null", refused},
      {"[]", refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const HarnessRun result = run({"--dry-run"}, c.payload);
    // A dry run exits 0 for a refusal as well as for a body.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(LeadHarness, SendsToTheEndpointAndPrintsTheReply) {
  const bq::test::Credentials authority = bq::test::make_authority("Harness Root");
  bq::test::RecordingServer server(bq::test::make_server_credentials(authority),
                                   [](const httplib::Request&, httplib::Response& response) {
                                     // A 422 reply with an error is not a harness failure: the
                                     // status stays 0 and the server's message is printed with ok
                                     // false.
                                     response.status = 422;
                                     response.set_content(R"({"error":"Đã có yêu cầu"})", "application/json");
                                   });
  const std::string cacert = write("roots.pem", authority.pem).string();
  const HarnessRun result =
      run({"--endpoint", server.url("/lead"), "--cacert", cacert}, R"({"phone":"0987654321","scanNote":"n"})");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "{\"displayContact\":null,\"error\":\"Đã có yêu cầu\",\"ok\":false}\n");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(
      requests[0].body,
      R"({"contact":"0987654321","locale":"vi","note":"n","popupSource":"brindlequay_win11_check_exe",)"
      R"("productInterest":"Tư vấn nâng cấp & bản quyền Windows 11 Pro","sourcePath":"/kiem-tra-cau-hinh-windows-11"})");
}

TEST_F(LeadHarness, WritesNoKeyLogWhereSslKeyLogFileSaysTo) {
  // libcurl would write the exchange's TLS secrets to this file; the harness
  // drops the variable as the program does, at its start.
  const bq::test::Credentials authority = bq::test::make_authority("Key Log Root");
  bq::test::RecordingServer server(bq::test::make_server_credentials(authority),
                                   [](const httplib::Request&, httplib::Response& response) {
                                     response.set_content(R"({"ok":true})", "application/json");
                                   });
  const std::string cacert = write("roots.pem", authority.pem).string();
  // The key log path is inside the fixture folder, so TearDown removes it if anything was written.
  const fs::path key_log = folder_ / "keys.log";
  bq::test::set_environment("SSLKEYLOGFILE", key_log.string());
  const HarnessRun result = run({"--endpoint", server.url("/lead"), "--cacert", cacert}, R"({"phone":"0987654321"})");
  bq::test::unset_environment("SSLKEYLOGFILE");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "{\"displayContact\":\"0987654321\",\"error\":null,\"ok\":true}\n");
  EXPECT_EQ(server.requests().size(), 1u);
  // The file must not exist at all; an empty file would also fail.
  EXPECT_FALSE(fs::exists(key_log));
}

TEST_F(LeadHarness, RejectsBadUsageAndBadPayloads) {
  // Exit status 2 covers no arguments, --endpoint without --cacert, and --dry-run combined with
  // --endpoint. Status 1 covers the unfinished JSON "{" and empty input.
  EXPECT_EQ(run({}, "null").status, 2);
  EXPECT_EQ(run({"--endpoint", "https://127.0.0.1:1/"}, "null").status, 2);
  EXPECT_EQ(run({"--dry-run", "--endpoint", "https://127.0.0.1:1/"}, "null").status, 2);
  EXPECT_EQ(run({"--dry-run"}, "{").status, 1);
  EXPECT_EQ(run({"--dry-run"}, "").status, 1);
  // The certificate file is read before any connection is made, so the unused port is never
  // contacted and the missing file gives status 1.
  EXPECT_EQ(run({"--endpoint", "https://127.0.0.1:1/", "--cacert", (folder_ / "missing.pem").string()},
                R"({"phone":"0987654321"})")
                .status,
            1);
}

}  // namespace
