#pragma once
// The fixed catalogue of recommended licence products.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace bq::engine {

struct ProductCard {
  std::string slug;
  std::string group;
  std::string badge;
  std::string name;
  std::string price;
  std::string reason;
  std::string url;

  bool operator==(const ProductCard&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ProductCard, slug, group, badge, name, price, reason, url)

// The Windows 10 list for exactly "NOT_READY", the Windows 11 list otherwise.
std::vector<ProductCard> recommended_products(std::string_view verdict_code);

}  // namespace bq::engine
