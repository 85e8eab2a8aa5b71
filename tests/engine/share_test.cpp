/*
 * Tests build_share_url, which packs part of a report and its snapshot into a JSON summary,
 * encodes it as unpadded base64url and appends it to the check page URL after "#report=". The
 * helpers undo each step: encoded_fragment strips the prefix and checks the alphabet, summary_text
 * decodes with the test's own base64 decoder, and summary parses the result. The tests then pin
 * the keys and their order, the row fields, the tpm and boot texts, number formatting, string
 * escaping, the repair of ill-formed UTF-8 and the encoded length. Each starts from ready_args and
 * changes only the fields under test.
 */
#include "engine/share.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/base64_decode.hpp"
#include "common/test_files.hpp"
#include "engine/vendor.hpp"
#include "harness/harness.hpp"
#include "support/base64.hpp"
#include "support/json_writer.hpp"
#include "support/utf8.hpp"

namespace {

using bq::engine::CheckRow;
using bq::test::read_data_file;
using bq::test::read_data_line;

using ShareArgs = bq::harness::ShareInput;

// The ready machine of tests/data/share-ready-input.json.
ShareArgs ready_args() {
  auto input = bq::harness::read_share_input(read_data_file("share-ready-input.json"));
  // A failed read becomes an exception so the test stops at once instead of running on an empty
  // input.
  if (!input) throw std::runtime_error(input.error());
  return *std::move(input);
}

std::string share_url(const ShareArgs& a) { return bq::engine::build_share_url(a.report, a.snapshot); }

std::string link_prefix() { return std::string(bq::engine::CHECK_PAGE_URL) + "#report="; }

// The base64url text after "#report=", checked to use only that alphabet.
std::string encoded_fragment(const std::string& url) {
  const std::string prefix = link_prefix();
  // A foreign prefix records a failure but lets the test go on with an empty fragment.
  if (!url.starts_with(prefix)) {
    ADD_FAILURE() << "not a share link: " << url.substr(0, 100);
    return {};
  }
  std::string encoded = url.substr(prefix.size());
  // The alphabet holds "-" and "_" and no "=", so standard base64 characters or padding fail here.
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos)
      << encoded;
  return encoded;
}

// The JSON text that the link carries.
std::string summary_text(const ShareArgs& args) {
  // A decode failure is reported, and the empty fallback then fails the later comparisons or
  // parse.
  const std::optional<std::string> decoded = bq::test::base64_decode(encoded_fragment(share_url(args)));
  EXPECT_TRUE(decoded.has_value());
  return decoded.value_or("");
}

nlohmann::json summary(const ShareArgs& args) { return nlohmann::json::parse(summary_text(args)); }

TEST(ShareUrl, CheckPageIsHttpsOnTheWebHost) {
  EXPECT_EQ(bq::engine::CHECK_PAGE_URL, std::string(bq::engine::WEB_ORIGIN) + "/kiem-tra-cau-hinh-windows-11");
  EXPECT_EQ(bq::engine::WEB_ORIGIN, "https://" + std::string(bq::engine::WEB_HOST));
}

TEST(ShareUrl, ReadyMachineGivesTheExpectedSummaryText) {
  const ShareArgs args = ready_args();
  const std::string expected = read_data_line("share-ready-report.json");
  EXPECT_EQ(summary_text(args), expected);
  // The link must equal the prefix plus the encoding of the expected line, so the encoding is
  // fixed byte for byte.
  EXPECT_EQ(share_url(args), link_prefix() + bq::support::base64url_encode(expected));
}

TEST(ShareUrl, FourteenKeysInByteOrderAndSixPerRow) {
  // ordered_json keeps the keys in the order of the text, so this checks that the writer sorts
  // them by bytes ("v" before "warn") and that each row carries exactly the six short keys.
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(summary_text(ready_args()));
  std::vector<std::string> keys;
  for (const auto& item : parsed.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"boot", "checks", "code", "cpu", "device", "disk", "fail", "os", "pass",
                                            "ram", "tone", "tpm", "v", "warn"}));
  const std::vector<std::string> row_keys{"d", "id", "l", "n", "s", "sl"};
  ASSERT_EQ(parsed["checks"].size(), 7u);
  for (const auto& row : parsed["checks"]) {
    std::vector<std::string> found;
    for (const auto& item : row.items()) found.push_back(item.key());
    EXPECT_EQ(found, row_keys);
  }
}

TEST(ShareUrl, RowsKeepTheirOrderAndTheirTexts) {
  ShareArgs args = ready_args();
  // Reversing the rows and dropping one shows the summary copies the rows as given; the
  // requirement field is never carried.
  std::reverse(args.report.checks.begin(), args.report.checks.end());
  args.report.checks[0].requirement = "not carried";
  args.report.checks.pop_back();
  const nlohmann::json rows = summary(args)["checks"];
  ASSERT_EQ(rows.size(), args.report.checks.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CheckRow& row = args.report.checks[i];
    EXPECT_EQ(rows[i], (nlohmann::json{{"id", row.id},
                                       {"l", row.label},
                                       {"d", row.detected},
                                       {"s", row.status},
                                       {"sl", row.statusLabel},
                                       {"n", row.detail}}));
  }
  EXPECT_EQ(summary_text(args).find("not carried"), std::string::npos);
  args.report.checks.clear();
  // An empty row list still gives a "checks" key holding an empty array.
  EXPECT_EQ(summary(args)["checks"], nlohmann::json::array());
}

TEST(ShareUrl, TpmSummary) {
  struct Case {
    bool present;
    std::string_view version_text;
    std::string_view tpm;
  };
  // Absent means "None" whatever the text; present takes the text up to the first comma, trims it
  // of whitespace including the no-break and ideographic spaces, and prefixes "TPM ", falling back
  // to "TPM Present" when that part is empty: " 2.0 ,x" gives "TPM 2.0", ",2.0" gives "TPM
  // Present".
  const Case cases[] = {
      {false, "2.0, 0, 1.38", "None"},
      {false, "", "None"},
      {true, "2.0, 0, 1.38", "TPM 2.0"},
      {true, "2.0", "TPM 2.0"},
      {true, " 2.0 ,x", "TPM 2.0"},
      {true, "1.2, 2, 3", "TPM 1.2"},
      {true, "\u00a02.0\u3000, 0", "TPM 2.0"},
      {true, "", "TPM Present"},
      {true, " \t ", "TPM Present"},
      {true, ",2.0", "TPM Present"},
      {true, "  , 2.0", "TPM Present"},
  };
  ShareArgs args = ready_args();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.present << " \"" << c.version_text << "\"");
    args.snapshot.tpmPresent = c.present;
    args.snapshot.tpmSpecVersion = c.version_text;
    EXPECT_EQ(summary(args)["tpm"].get<std::string>(), c.tpm);
  }
}

TEST(ShareUrl, BootJoinsFirmwareAndSecureBootUnchanged) {
  struct Case {
    std::string_view firmware;
    std::string_view secure_boot;
    std::string_view boot;
  };
  // The two texts are joined by " / " with no trimming, so two empty texts give " / ".
  const Case cases[] = {
      {"UEFI", "Enabled", "UEFI / Enabled"},
      {"", "", " / "},
      {" Legacy", "unsupported ", " Legacy / unsupported "},
  };
  ShareArgs args = ready_args();
  for (const Case& c : cases) {
    args.snapshot.firmwareType = c.firmware;
    args.snapshot.secureBoot = c.secure_boot;
    EXPECT_EQ(summary(args)["boot"].get<std::string>(), c.boot);
  }
}

TEST(ShareUrl, SizesAreDoublesAndCountsPlainIntegers) {
  struct Case {
    double ram;
    double disk;
    std::string_view ram_text;
    std::string_view disk_text;
  };
  // Doubles keep their shortest round-trip digits and whole values get ".0"; beyond the plain
  // range the exponent has no plus sign or padding and no ".0", as "1.5e-7" and "1e16" show.
  const Case cases[] = {
      {16, 0, "16.0", "0.0"},
      {7.9, 475.9, "7.9", "475.9"},
      {15.87, 1863.0, "15.87", "1863.0"},
      {0.1 + 0.2, 953.8691177368164, "0.30000000000000004", "953.8691177368164"},
      // Plain decimals from 1e-5 up to below 1e16, an exponent beyond.
      {0.0001, 100000.0, "0.0001", "100000.0"},
      {0.00001, 1000000000.0, "0.00001", "1000000000.0"},
      {-0.0, 1e15, "-0.0", "1000000000000000.0"},
      {1.5e-7, 1e16, "1.5e-7", "1e16"},
  };
  ShareArgs args = ready_args();
  for (const Case& c : cases) {
    args.snapshot.ramGb = c.ram;
    args.snapshot.diskTotalGb = c.disk;
    const std::string text = summary_text(args);
    // The trailing comma makes sure the value ends there, so "16.0" cannot pass as a prefix of a
    // longer number.
    EXPECT_NE(text.find("\"ram\":" + std::string(c.ram_text) + ","), std::string::npos) << text;
    EXPECT_NE(text.find("\"disk\":" + std::string(c.disk_text) + ","), std::string::npos) << text;
    const nlohmann::json parsed = nlohmann::json::parse(text);
    // Parsing the text back must give the very same doubles.
    EXPECT_EQ(parsed["ram"].get<double>(), c.ram);
    EXPECT_EQ(parsed["disk"].get<double>(), c.disk);
  }

  args.report.passCount = 3;
  // The largest 64-bit unsigned value must be written as a plain integer; "warn" is the last key,
  // hence the closing brace.
  args.report.warnCount = 18446744073709551615u;
  args.report.failCount = 0;
  const std::string text = summary_text(args);
  EXPECT_NE(text.find("\"pass\":3,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"warn\":18446744073709551615}"), std::string::npos) << text;
  EXPECT_NE(text.find("\"fail\":0,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"v\":1,"), std::string::npos) << text;
}

TEST(ShareUrl, SnapshotTextsGoInUnchanged) {
  ShareArgs args = ready_args();
  // No trimming or case change is applied to snapshot texts.
  args.snapshot.cpuName = "  INTEL(R) core(TM) i5-7200U  ";
  args.snapshot.osCaption = " Microsoft Windows 10 Home\t";
  const nlohmann::json parsed = summary(args);
  EXPECT_EQ(parsed["cpu"].get<std::string>(), args.snapshot.cpuName);
  EXPECT_EQ(parsed["os"].get<std::string>(), args.snapshot.osCaption);
}

TEST(ShareUrl, EscapesOnlyQuotesBackslashesAndControlsAndKeepsUtf8Raw) {
  ShareArgs args = ready_args();
  args.report.deviceName = "Máy \"Tú\" C:\\PC/1\n\t\b\f\r\x01\x1f\x7f";
  args.report.verdictCode = "Ổ";
  args.report.checks[0].detail = "\"\\";
  args.snapshot.cpuName = "中文 😀";
  const std::string text = summary_text(args);
  EXPECT_NE(text.find(R"("device":"Máy \"Tú\" C:\\PC/1\n\t\b\f\r\u0001\u001f)"
                      "\x7f\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("code":"Ổ")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("n":"\"\\")"), std::string::npos) << text;
  EXPECT_NE(text.find("\"cpu\":\"中文 😀\""), std::string::npos) << text;
  EXPECT_EQ(text.find("\\/"), std::string::npos);
  EXPECT_EQ(summary(args)["device"].get<std::string>(), args.report.deviceName);
}

TEST(ShareUrl, IllFormedUtf8BecomesReplacementCharacters) {
  // Texts come from the probe's output; a broken byte there must not break the link.
  ShareArgs args = ready_args();
  // 0xFF is never valid and the lone 0xC3 lacks its continuation byte, giving two replacement
  // characters.
  args.report.deviceName = "PC\xFF\xC3";
  // The bytes of a UTF-16 surrogate half, which UTF-8 forbids, are replaced one by one, giving
  // three.
  args.snapshot.cpuName = "\xED\xA0\x80";
  std::string text;
  ASSERT_NO_THROW(text = summary_text(args));
  EXPECT_TRUE(bq::support::is_valid_utf8(text));
  const nlohmann::json parsed = nlohmann::json::parse(text);
  EXPECT_EQ(parsed["device"].get<std::string>(), "PC\uFFFD\uFFFD");
  EXPECT_EQ(parsed["cpu"].get<std::string>(), "\uFFFD\uFFFD\uFFFD");
}

TEST(ShareUrl, EncodedLengthFollowsTheLastGroupWithoutPadding) {
  // Growing one text byte by byte walks the summary through all three
  // remainders of its length modulo 3.
  ShareArgs args = ready_args();
  std::set<std::size_t> remainders;
  // Six lengths in a row cover all three remainders twice.
  for (int extra = 0; extra < 6; ++extra) {
    args.report.deviceName = "PC" + std::string(static_cast<std::size_t>(extra), 'x');
    const std::string text = summary_text(args);
    const std::string encoded = encoded_fragment(share_url(args));
    remainders.insert(text.size() % 3);
    // Each full group of three bytes gives four characters and a last group of r bytes gives r+1;
    // a 100-byte text gives 33×4+2 = 134.
    EXPECT_EQ(encoded.size(), text.size() / 3 * 4 + (text.size() % 3 == 0 ? 0 : text.size() % 3 + 1));
    EXPECT_EQ(encoded.find('='), std::string::npos);
  }
  EXPECT_EQ(remainders.size(), 3u);

  // The last group alone: one byte gives two characters, two three, three four.
  EXPECT_EQ(bq::support::base64url_encode("{"), "ew");
  EXPECT_EQ(bq::support::base64url_encode("{}"), "e30");
  EXPECT_EQ(bq::support::base64url_encode("\"\"}"), "IiJ9");
}

TEST(ShareUrl, LongRowsMakeALongLink) {
  ShareArgs args = ready_args();
  const std::string long_text(200000, 'a');
  for (CheckRow& row : args.report.checks) row.detail = long_text;
  const std::string url = share_url(args);
  // Seven details of 200000 bytes encode to more than 7×200000×4/3 = 1866666 characters, so the
  // link has no length cap, and the last row's detail comes back whole.
  EXPECT_GT(url.size(), 7 * long_text.size() * 4 / 3);
  EXPECT_EQ(summary(args)["checks"][6]["n"].get<std::string>(), long_text);
}

}  // namespace
