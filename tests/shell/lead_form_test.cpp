/*
 * Checks that read_lead_form turns parsed JSON into a LeadForm, taking each of the four keys only
 * when its value has the JSON type that field needs and otherwise keeping that field's default.
 * Each case parses a payload with nlohmann::json and compares the result with an expected form
 * built field by field.
 */
#include "shell/lead_form.hpp"

#include <gtest/gtest.h>

namespace {

using bq::engine::LeadForm;

// Builds an expected form in field order: phone, product interest, whether to include the scan
// note, and the note itself.
LeadForm form(std::string phone, std::string product_interest, bool include_scan_note, std::string scan_note) {
  return LeadForm{std::move(phone), std::move(product_interest), include_scan_note, std::move(scan_note)};
}

const std::string DEFAULT_INTEREST(bq::engine::DEFAULT_PRODUCT_INTEREST);

struct FormCase {
  std::string payload;  // JSON text
  LeadForm expected;
};

TEST(LeadFormReader, TakesEachKeyOnlyWithItsJsonType) {
  // What every non-object or mistyped payload must give: an empty phone and note, the default
  // interest, and the scan note included.
  const LeadForm defaults = form("", DEFAULT_INTEREST, true, "");
  // Strings are taken as written, so a padded phone or interest keeps its spaces, and an empty
  // productInterest replaces the default instead of falling back to it.
  const std::vector<FormCase> cases = {
      {"null", defaults},
      {"[]", defaults},
      {R"(["0987654321"])", defaults},
      {R"("0987654321")", defaults},
      {"42", defaults},
      {"{}", defaults},
      {R"({"phone":" 0987 654 321 ","productInterest":"  Office  ","includeScanNote":false,"scanNote":" n "})",
       form(" 0987 654 321 ", "  Office  ", false, " n ")},
      // A number-typed phone is no phone text at all.
      {R"({"phone":987654321})", defaults},
      {R"({"phone":null,"productInterest":null,"includeScanNote":null,"scanNote":null})", defaults},
      {R"({"phone":["0987654321"],"scanNote":{"a":1}})", defaults},
      {R"({"phone":true,"scanNote":false})", defaults},
      {R"({"productInterest":""})", form("", "", true, "")},
      {R"({"productInterest":7})", defaults},
      {R"({"includeScanNote":true})", defaults},
      {R"({"includeScanNote":false})", form("", DEFAULT_INTEREST, false, "")},
      {R"({"includeScanNote":"false"})", defaults},
      {R"({"includeScanNote":0})", defaults},
      {R"({"scanNote":"CPU: đạt\n"})", form("", DEFAULT_INTEREST, true, "CPU: đạt\n")},
      {R"({"other":"x","phone":"1"})", form("1", DEFAULT_INTEREST, true, "")},
  };
  for (const auto& c : cases) {
    // Names the payload in any failure report, so a mismatch shows which case failed.
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(bq::shell::read_lead_form(nlohmann::json::parse(c.payload)), c.expected);
  }
  // A default-constructed json holds null, so this reaches the same defaults without going through
  // parse.
  EXPECT_EQ(bq::shell::read_lead_form(nlohmann::json()), defaults);
}

}  // namespace
