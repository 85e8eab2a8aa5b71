/*
 * Tests recommended_products, which maps a verdict code to a list of four product cards, and the
 * JSON form of one card. Each list is written as a JSON array with write_json and compared byte
 * for byte with one line of a data file, so any change to a card's text or order shows up as a
 * mismatch. Other tests check that each url is built from the shop prefix and the slug, that the
 * one card in both lists differs only in badge and reason, and that each call hands back a list of
 * its own.
 */
#include "engine/products.hpp"

#include <gtest/gtest.h>

#include "common/test_files.hpp"
#include "engine/vendor.hpp"
#include "support/json_writer.hpp"

namespace {

using bq::engine::ProductCard;
using bq::engine::recommended_products;
using bq::test::read_data_line;

// Data files holding the expected card array of each list, one JSON line each, read with
// read_data_line.
constexpr std::string_view WINDOWS_11 = "products-windows11.json";
constexpr std::string_view WINDOWS_10 = "products-windows10.json";

// Keeps the cards in their given order, so the comparison also pins the order of the list and not
// just its members.
std::string cards_json(const std::vector<ProductCard>& cards) {
  nlohmann::json array = nlohmann::json::array();
  for (const ProductCard& card : cards) array.push_back(nlohmann::json(card));
  return bq::support::write_json(array);
}

struct CodeCase {
  std::string_view code;
  std::string_view list;
};

TEST(RecommendedProducts, OnlyTheExactNotReadyCodeGivesTheWindows10List) {
  using namespace std::string_view_literals;
  // Only a byte-exact match counts: a case change, a leading or trailing space, a newline, a
  // missing letter, a space for the underscore or a tenth NUL byte (the sv literal keeps it) all
  // fall back to the Windows 11 list, as does the empty code.
  const CodeCase cases[] = {
      {"NOT_READY", WINDOWS_10},   {"READY", WINDOWS_11},     {"NEEDS_BIOS", WINDOWS_11},    {"", WINDOWS_11},
      {"not_ready", WINDOWS_11},   {"Not_Ready", WINDOWS_11}, {"NOT_READY ", WINDOWS_11},    {" NOT_READY", WINDOWS_11},
      {"NOT_READY\n", WINDOWS_11}, {"NOT_READ", WINDOWS_11},  {"NOT_READY\0"sv, WINDOWS_11}, {"NOT READY", WINDOWS_11},
  };
  for (const CodeCase& c : cases) {
    // The byte count tells apart codes that print alike, such as "NOT_READY" and "NOT_READY\0".
    SCOPED_TRACE(testing::Message() << "code \"" << c.code << "\" (" << c.code.size() << " bytes)");
    const std::vector<ProductCard> cards = recommended_products(c.code);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards_json(cards), read_data_line(c.list));
  }
}

TEST(RecommendedProducts, EveryUrlIsTheShopPageOfItsSlug) {
  for (const std::string_view code : {"READY", "NOT_READY"}) {
    for (const ProductCard& card : recommended_products(code)) {
      SCOPED_TRACE(card.slug);
      EXPECT_FALSE(card.slug.empty());
      EXPECT_TRUE(card.url.ends_with("/san-pham/" + card.slug)) << card.url;
      // Together with the next check this holds PRODUCT_URL_PREFIX equal to WEB_ORIGIN followed by
      // "/san-pham/".
      EXPECT_EQ(card.url, std::string(bq::engine::PRODUCT_URL_PREFIX) + card.slug);
      EXPECT_EQ(card.url, std::string(bq::engine::WEB_ORIGIN) + "/san-pham/" + card.slug);
      EXPECT_TRUE(card.group == "Windows" || card.group == "Office") << card.group;
    }
  }
}

TEST(RecommendedProducts, TheSharedOfficeRowDiffersOnlyInBadgeAndReason) {
  const std::vector<ProductCard> windows11 = recommended_products("READY");
  const std::vector<ProductCard> windows10 = recommended_products("NOT_READY");
  std::vector<std::pair<ProductCard, ProductCard>> shared;
  for (const ProductCard& a : windows11) {
    for (const ProductCard& b : windows10) {
      if (a.slug == b.slug) shared.emplace_back(a, b);
    }
  }
  // Exactly one slug appears in both lists; name, price, group and url must agree, while badge and
  // reason must not.
  ASSERT_EQ(shared.size(), 1u);
  const auto& [in11, in10] = shared.front();
  EXPECT_EQ(in11.slug, "office-2021-pro-plus-no-box");
  EXPECT_EQ(in11.group, in10.group);
  EXPECT_EQ(in11.name, in10.name);
  EXPECT_EQ(in11.price, in10.price);
  EXPECT_EQ(in11.url, in10.url);
  EXPECT_NE(in11.badge, in10.badge);
  EXPECT_NE(in11.reason, in10.reason);
  EXPECT_EQ(in11.badge, "Combo tiết kiệm");
  EXPECT_EQ(in10.badge, "Vĩnh viễn · Chạy mượt Win 10");
}

// Changing and shortening the returned vector must leave a later call's list whole.
TEST(RecommendedProducts, EachCallReturnsItsOwnList) {
  std::vector<ProductCard> first = recommended_products("READY");
  first[0].name = "changed";
  first.pop_back();
  EXPECT_EQ(cards_json(recommended_products("READY")), read_data_line(WINDOWS_11));
}

TEST(ProductCardJson, SevenStringsInByteOrderOfTheirKeys) {
  // Fields in declaration order: slug, group, badge, name, price, reason, url; the expected text
  // sorts the keys by bytes, escapes the quote and backslash, and leaves the slash and the UTF-8
  // "đ" unescaped.
  const ProductCard card{"s", "g", "b \"x\"", "n", "1.000đ", "r\\", "u/v"};
  EXPECT_EQ(bq::support::write_json(nlohmann::json(card)),
            R"({"badge":"b \"x\"","group":"g","name":"n","price":"1.000đ","reason":"r\\","slug":"s","url":"u/v"})");
}

}  // namespace
