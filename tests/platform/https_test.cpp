/*
 * Tests resolve_url and https_exchange through the returned value or error text. Resolution is
 * checked against a table of references, and the exchange against URLs it must refuse or cannot
 * reach, and against a deadline that has already passed.
 */
#include "platform/https.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ResolveUrl, ResolvesAReferenceAgainstTheCurrentUrl) {
  struct Case {
    std::string base;
    std::string reference;
    std::optional<std::string> expected;
  };
  // Covers a relative name that replaces the last segment, ".." that climbs one folder, an
  // absolute path, a scheme-relative reference that takes a new host and drops the port, and a
  // whole URL that replaces the base, along with a blank that is percent-encoded; an unclosed IPv6
  // bracket and a base that is no URL must fail.
  const Case cases[] = {
      {"https://api.example.test/api/lead", "next", "https://api.example.test/api/next"},
      {"https://api.example.test/api/next", "../x/y?q=1", "https://api.example.test/x/y?q=1"},
      {"https://api.example.test/api/lead", "/done?step=2", "https://api.example.test/done?step=2"},
      {"https://api.example.test:8443/a/b", "//other.test/c", "https://other.test/c"},
      {"https://api.example.test/a", "http://127.0.0.1:9/x", "http://127.0.0.1:9/x"},
      {"https://api.example.test/a/b", "c d", "https://api.example.test/a/c%20d"},
      {"https://api.example.test/a", "https://[::1", std::nullopt},
      {"not a url", "/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base + " + " + c.reference);
    const auto resolved = bq::platform::resolve_url(c.base, c.reference);
    if (c.expected) {
      // A failure shows its error text in the message.
      ASSERT_TRUE(resolved) << resolved.error();
      EXPECT_EQ(*resolved, *c.expected);
    } else {
      // libcurl's description of the fault.
      ASSERT_FALSE(resolved) << *resolved;
      EXPECT_FALSE(resolved.error().empty());
    }
  }
}

TEST(HttpsExchange, UnreachableOrUnsupportedUrlIsATransportFailure) {
  // A closed port, schemes other than HTTPS and a string that is no URL; none of them may succeed.
  for (const std::string url : {"https://127.0.0.1:1/", "ftp://127.0.0.1/lead", "file:///etc/passwd", "nonsense"}) {
    bq::platform::HttpsRequest request;
    request.url = url;
    // Bounds the time spent connecting to 5 s.
    request.limits.connect_deadline_ms = 5'000;
    const auto exchanged = bq::platform::https_exchange(request);
    // libcurl's description of the failure, on one line.
    ASSERT_FALSE(exchanged) << url;
    EXPECT_FALSE(exchanged.error().empty()) << url;
    // The error must fit on a single line.
    EXPECT_EQ(exchanged.error().find_first_of("\r\n"), std::string::npos) << exchanged.error();
  }
}

TEST(HttpsExchange, ADeadlineAlreadyPassedIsATimeOut) {
  bq::platform::HttpsRequest request;
  request.url = "https://127.0.0.1:1/";
  // A deadline of 0 ms has passed before the exchange begins; libcurl's timeout text is expected.
  request.limits.deadline_ms = 0;
  const auto exchanged = bq::platform::https_exchange(request);
  ASSERT_FALSE(exchanged);
  EXPECT_EQ(exchanged.error(), "Timeout was reached");
}

}  // namespace
