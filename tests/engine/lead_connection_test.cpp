// The consultation request's connection: whom it trusts, how long it waits,
// which proxy it ignores and what each call opens.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "common/environment.hpp"
#include "common/test_files.hpp"
#include "engine/lead_test_helpers.hpp"

namespace {

using bq::test::answer;
using bq::test::authority;
using bq::test::closed_url;
using bq::test::Credentials;
using bq::test::failure;
using bq::test::form_with_phone;
using bq::test::http_status_message;
using bq::test::LeadReply;
using bq::test::network_message;
using bq::test::PHONE;
using bq::test::RecordingServer;
using bq::test::sample_form;
using bq::test::send;
using bq::test::send_within;
using bq::test::server_credentials;
using bq::test::success;

// Every certificate of a PEM text, each as its DER bytes.
std::set<std::string> certificates_in(std::string_view pem) {
  // The PEM text is wrapped in a read-only memory BIO, and the unique_ptr frees it on every return
  // path. The length is cast to int because BIO_new_mem_buf takes an int.
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                      BIO_free);
  // This is a set, so a certificate that appears twice in the text is kept once. That lets the
  // caller catch duplicates by comparing the set's size with the marker count.
  std::set<std::string> found;
  // PEM_read_bio_X509 returns null at the end of the text and also at the first block it cannot
  // parse. Reading stops there, so later blocks are never collected.
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    unsigned char* der = nullptr;
    // Given a null output pointer, i2d_X509 allocates the DER buffer itself and returns its
    // length. On failure it returns a value of zero or less, and nothing is added.
    const int length = i2d_X509(cert, &der);
    if (length > 0) found.emplace(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    // The string built by emplace already holds its own copy of the bytes, so the DER buffer and
    // the parsed certificate are released on every pass.
    OPENSSL_free(der);
    X509_free(cert);
  }
  return found;
}

// Counts the BEGIN CERTIFICATE lines by plain text search, whether or not each block parses. This
// gives an independent figure to set against certificates_in.
std::size_t count_markers(std::string_view pem) {
  std::size_t markers = 0;
  // Each search resumes one character past the last match. For a text with three markers the body
  // runs three times, and the fourth find returns npos.
  for (std::size_t at = pem.find("-----BEGIN CERTIFICATE-----"); at != std::string_view::npos;
       at = pem.find("-----BEGIN CERTIFICATE-----", at + 1)) {
    ++markers;
  }
  return markers;
}

// Checks that the compiled-in roots are exactly the certificates of the reference directory, and
// that no certificate the machine's bundle holds beyond that list is compiled in.
TEST(PublicRoots, AreMozillasListAndNothingElse) {
  const std::string_view roots = bq::engine::PUBLIC_ROOT_CERTIFICATES;
  const std::set<std::string> embedded = certificates_in(roots);
  // Equal counts mean every marker parsed into a certificate and no two blocks had the same DER
  // bytes. A failed or repeated block would leave the set smaller than the count.
  EXPECT_EQ(embedded.size(), count_markers(roots)) << "every compiled-in certificate parses, none twice";

  std::set<std::string> mozilla;
  for (const auto& entry : std::filesystem::directory_iterator(bq::test::MOZILLA_ROOTS_DIR)) {
    // Files without the .crt extension in the reference directory are skipped.
    if (entry.path().extension() != ".crt") continue;
    const std::set<std::string> one = certificates_in(bq::test::read_file_bytes(entry.path()));
    // Each reference file must hold exactly one certificate; the file's path is printed when it
    // does not.
    EXPECT_EQ(one.size(), 1u) << entry.path().string();
    mozilla.insert(one.begin(), one.end());
  }
  // This floor fails when the reference directory is empty or nearly so. Without it, two empty
  // sets would pass the equality below.
  EXPECT_GT(mozilla.size(), 100u);
  // Comparison is by DER bytes, so the order and PEM layout of the compiled-in text do not matter.
  EXPECT_TRUE(embedded == mozilla) << embedded.size() << " compiled in, " << mozilla.size() << " in "
                                   << bq::test::MOZILLA_ROOTS_DIR;

  // The machine's bundle also holds the authorities its administrator added
  // (two on the machines here); none of them is trusted.
  const std::set<std::string> machine =
      certificates_in(bq::test::read_file_bytes("/etc/ssl/certs/ca-certificates.crt"));
  // Counts the bundle's certificates that are outside the reference list. The count is only
  // printed, never asserted, so it may differ from machine to machine.
  std::size_t added = 0;
  for (const std::string& cert : machine) {
    if (mozilla.contains(cert)) continue;
    ++added;
    // Only certificates outside the reference list are checked here; those inside it are already
    // covered by the equality above.
    EXPECT_FALSE(embedded.contains(cert)) << "an authority of the machine's own bundle is compiled in";
  }
  std::printf("the machine's bundle holds %zu authorities beyond Mozilla's list\n", added);
}

// ---------------------------------------------------------------------------
// Connections

TEST(LeadConnection, CertificateFromAnotherAuthorityIsRefused) {
  // A fresh authority signs this server's certificate, so neither the default trust nor the public
  // roots can verify it.
  const Credentials other = bq::test::make_authority("Another Root");
  RecordingServer server(bq::test::make_server_credentials(other), answer(200, R"({"ok":true})"));
  // With no roots argument, send uses its default trust. The refused handshake surfaces as the
  // generic network message, the same one a refused port gives.
  EXPECT_EQ(send(server.url("/lead")), failure(network_message()));
  // The compiled-in public roots do not know the test's authority either.
  EXPECT_EQ(send(server.url("/lead"), sample_form(), 60, bq::engine::PUBLIC_ROOT_CERTIFICATES),
            failure(network_message()));
  // Both handshakes fail before any HTTP request is written, so the recording server has seen
  // nothing yet.
  EXPECT_TRUE(server.requests().empty());
  // And the same server is reached with its own authority.
  EXPECT_EQ(send(server.url("/lead"), sample_form(), 60, other.pem), success(PHONE));
}

// Points OpenSSL's environment-driven default locations at the server's own authority, then sends
// with an unrelated root. The call must still fail, so the connection uses only the roots passed
// in.
TEST(LeadConnection, OnlyTheGivenRootsAreTrusted) {
  // Point OpenSSL's own default locations at the server's authority.
  const auto folder = std::filesystem::temp_directory_path() / ("lead-roots-" + std::to_string(bq::test::process_id()));
  std::filesystem::create_directories(folder);
  // A hashed certificate directory names each file by the subject-name hash in eight hex digits
  // plus ".0". A hash of 0x1a2b3c4d gives "1a2b3c4d.0", which fits the 16-byte buffer with its
  // terminator.
  const unsigned long hash = X509_subject_name_hash(authority().cert.get());
  char name[16];
  std::snprintf(name, sizeof name, "%08lx.0", hash);
  // The temporary ofstream is flushed and closed at the end of the statement, so the file is
  // complete before any connection is made.
  std::ofstream(folder / name) << authority().pem;
  std::ofstream(folder / "bundle.pem") << authority().pem;
  // Both the directory variable and the single-file variable are set, so each default lookup path
  // leads to the server's authority.
  bq::test::set_environment("SSL_CERT_DIR", folder.string());
  bq::test::set_environment("SSL_CERT_FILE", (folder / "bundle.pem").string());
  RecordingServer server(server_credentials(), answer(200, R"({"ok":true})"));
  const Credentials other = bq::test::make_authority("Unrelated Root");
  // The reply is captured first so the variables and folder are removed before the check, and
  // later tests in the process do not inherit them.
  const LeadReply reply = send(server.url("/lead"), sample_form(), 60, other.pem);
  bq::test::unset_environment("SSL_CERT_DIR");
  bq::test::unset_environment("SSL_CERT_FILE");
  std::filesystem::remove_all(folder);
  EXPECT_EQ(reply, failure(network_message()));
}

// closed_url names a port with no listener; the refused connect gives the same network message as
// a failed handshake.
TEST(LeadConnection, RefusedPortIsANetworkFailure) { EXPECT_EQ(send(closed_url()), failure(network_message())); }

// The handler holds its answer for up to 30 seconds, so the one-second limit passed to send must
// end the call first.
TEST(LeadConnection, SilentServerEndsAsANetworkFailure) {
  std::promise<void> release;
  // The shared future is copied into the handler. Setting the promise after the check wakes the
  // handler, so the server can stop without waiting out the 30 seconds.
  std::shared_future<void> released = release.get_future().share();
  RecordingServer server(server_credentials(), [released](const httplib::Request&, httplib::Response& response) {
    released.wait_for(std::chrono::seconds(30));
    response.set_content(R"({"ok":true})", "application/json");
  });
  EXPECT_EQ(send(server.url("/lead"), sample_form(), 1), failure(network_message()));
  release.set_value();
  // The request did reach the server; the failure comes from the wait for the answer, not from the
  // connection.
  EXPECT_EQ(server.requests().size(), 1u);
  // A TLS server that reads the request and keeps the connection open without a word.
  bq::test::RawTlsServer raw(server_credentials(), "", true);
  // The same one-second limit ends a call whose request is read but whose connection never sends a
  // byte.
  EXPECT_EQ(send(raw.url("/lead"), sample_form(), 1), failure(network_message()));
}

TEST(LeadConnection, TrickleEndsAtTheDeadline) {
  // Two bytes a second stay above the stall rule; the whole body would take
  // seconds more than the deadline, and then read as another reply.
  for (const auto& [status, body] : {std::pair{200, std::string(R"({"ok":false, "error":"slow"})")},
                                     std::pair{422, std::string(R"({"error":"slow"})")}}) {
    SCOPED_TRACE(status);
    RecordingServer server(server_credentials(), [status, body](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      // The provider is called again after each write. Each call sleeps a second and writes at
      // most two bytes, so the 28-byte 200 body needs about 14 seconds against a 1500 ms limit.
      response.set_chunked_content_provider("application/json", [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return sink.write(body.data() + offset, std::min<std::size_t>(2, body.size() - offset));
      });
    });
    // The status line and headers arrive before the limit, so the reply follows the status. The
    // unfinished 200 counts as success with the form's phone, and the 422 gives its status message
    // rather than the body's error.
    EXPECT_EQ(send_within(server.url("/trickle"), 1500),
              status == 200 ? success(PHONE) : failure(http_status_message(422)));
  }
}

TEST(LeadConnection, SilenceEndsAtTheDeadline) {
  // The header block of a final status, then nothing: the status stands.
  for (const int status : {200, 422}) {
    SCOPED_TRACE(status);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    RecordingServer server(
        server_credentials(), [status, released](const httplib::Request&, httplib::Response& response) {
          response.status = status;
          // The provider blocks on the future and then returns false, which ends the stream
          // without a body byte after the header block has gone out.
          response.set_chunked_content_provider("application/json", [released](std::size_t, httplib::DataSink&) {
            released.wait_for(std::chrono::seconds(30));
            return false;
          });
        });
    EXPECT_EQ(send_within(server.url("/silent"), 1000),
              status == 200 ? success(PHONE) : failure(http_status_message(422)));
    // Wakes the blocked provider so the server can shut down before the next status.
    release.set_value();
  }
  // Silence before the header block has ended is silence before the status.
  struct Case {
    std::string raw;
    LeadReply expected;
  };
  // Each text is what the server writes before going silent. Only a final status whose header
  // block ended with a blank line fixes the reply. A cut header, a bare status line or an interim
  // 100 leaves the status unknown.
  const Case cases[] = {
      {"", failure(network_message())},
      {"HTTP/1.1 200 OK\r\n", failure(network_message())},
      {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Len", failure(network_message())},
      {"HTTP/1.1 100 Continue\r\n\r\n", failure(network_message())},
      {"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"ok\":false", success(PHONE)},
      {"HTTP/1.1 422 Unprocessable\r\nContent-Length: 40\r\n\r\n{\"error\":", failure(http_status_message(422))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    bq::test::RawTlsServer server(server_credentials(), c.raw, true);
    EXPECT_EQ(send_within(server.url("/lead"), 1000), c.expected);
  }
}

TEST(LeadConnection, TheDeadlineCoversEveryRedirect) {
  // Each answer comes quickly enough on its own; together they take longer
  // than the deadline, which then runs out before a final status.
  RecordingServer server(server_credentials(), [](const httplib::Request& request, httplib::Response& response) {
    // Each hop takes 600 ms, so within 1500 ms the third answer cannot finish (3 × 600 = 1800 ms).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The path "/0" gives hop 0. Hops 0 to 3 redirect to the next number and hop 4 answers 200,
    // five requests in all.
    const int hop = std::stoi(request.path.substr(1));
    if (hop < 4) {
      response.status = 303;
      response.set_header("Location", "/" + std::to_string(hop + 1));
    }
    // The redirect answers also carry a body, which is dropped when the 303 is followed.
    response.set_content(R"({"ok":true})", "application/json");
  });
  EXPECT_EQ(send_within(server.url("/0"), 1500), failure(network_message()));
  // At most three requests reach the server before the deadline ends the exchange.
  EXPECT_LE(server.requests().size(), 3u);
  // With 30 seconds the five hops take about three seconds and end in the final 200.
  EXPECT_EQ(send_within(server.url("/0"), 30'000), success(PHONE));
}

// Points every common proxy variable at a listener that only counts connections. no_proxy is
// cleared so the loopback address is not exempted. The request must still go straight to the
// server.
TEST(LeadConnection, ProxyVariablesAreIgnored) {
  bq::test::CountingListener proxy;
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
  const char* names[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"};
  for (const char* name : names) bq::test::set_environment(name, proxy_url);
  bq::test::unset_environment("no_proxy");
  bq::test::unset_environment("NO_PROXY");
  RecordingServer server(server_credentials(), answer(200, R"({"ok":true})"));
  const LeadReply reply = send(server.url("/lead"));
  // The variables are cleared before the checks, so no later test inherits them.
  for (const char* name : names) bq::test::unset_environment(name);
  EXPECT_EQ(reply, success(PHONE));
  EXPECT_EQ(server.requests().size(), 1u);
  // Zero accepted connections shows the client did not even open a tunnel through the proxy
  // address.
  EXPECT_EQ(proxy.accepted(), 0);
}

// Runs two calls one after another and four at once. Each call must open its own TCP connection,
// shown by six distinct client ports.
TEST(LeadConnection, EachCallHasItsOwnConnection) {
  RecordingServer server(server_credentials(), answer(200, R"({"ok":true})"));
  EXPECT_EQ(send(server.url("/lead")), success(PHONE));
  EXPECT_EQ(send(server.url("/lead")), success(PHONE));
  std::vector<std::future<LeadReply>> running;
  for (int i = 0; i < 4; ++i)
    running.push_back(std::async(std::launch::async, [&server] { return send(server.url("/lead")); }));
  for (auto& reply : running) EXPECT_EQ(reply.get(), success(PHONE));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 6u);
  std::vector<int> ports;
  for (const auto& r : requests) ports.push_back(r.remote_port);
  std::sort(ports.begin(), ports.end());
  // std::unique returns end only when no two neighbouring sorted ports are equal. Two requests
  // over one reused connection would share a port and fail this.
  EXPECT_EQ(std::unique(ports.begin(), ports.end()), ports.end());
}

TEST(LeadConnection, RefusedPhoneSendsNothing) {
  RecordingServer server(server_credentials(), answer(200, R"({"ok":true})"));
  // Eight and thirteen digits, an empty phone and a blank one are all refused before anything is
  // sent. Each gives the same message asking for a valid ten-digit number.
  for (const std::string phone : {"09876543", "0987654321012", "", "   "}) {
    EXPECT_EQ(send(server.url("/lead"), form_with_phone(phone)),
              failure("Vui lòng nhập đúng số điện thoại Zalo hợp lệ (10 số)."));
  }
  // None of the four refused phones opened a request to the server.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
