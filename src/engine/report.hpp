/*
 * Declares the report that evaluate_snapshot builds and its JSON conversion, whose keys are the
 * member names spelled exactly as declared.
 */
#pragma once
// The scan report: evaluation of a snapshot into the report the page shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/checks.hpp"
#include "engine/products.hpp"
#include "engine/snapshot.hpp"
#include "support/json_optional.hpp"

namespace bq::engine {

struct HardwareReport {
  bool isWindows = true;
  bool isAdmin = false;
  std::string deviceName;
  std::string currentOs;
  std::string osBuild;
  bool alreadyOnWin11 = false;
  std::string verdictTone;
  std::string verdictCode;
  std::string verdictBadge;
  std::string verdictHeadline;
  std::string verdictAdvice;
  // Each count is the number of rows with that one status. Their sum equals checks.size() only
  // when every row is pass, warn or fail.
  std::uint64_t passCount = 0;
  std::uint64_t warnCount = 0;
  std::uint64_t failCount = 0;
  std::vector<CheckRow> checks;
  std::vector<std::string> nextSteps;
  std::vector<ProductCard> recommendedProducts;
  std::string shareUrl;
  // Never set by evaluate_snapshot, so it stays empty there and is written as null.
  std::optional<std::string> rawError;

  bool operator==(const HardwareReport&) const = default;
};
// All nineteen keys, rawError as null when absent.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(HardwareReport, isWindows, isAdmin, deviceName, currentOs, osBuild, alreadyOnWin11,
                                   verdictTone, verdictCode, verdictBadge, verdictHeadline, verdictAdvice, passCount,
                                   warnCount, failCount, checks, nextSteps, recommendedProducts, shareUrl, rawError)

// Pure; never fails.
HardwareReport evaluate_snapshot(const RawHardwareSnapshot& snapshot);

}  // namespace bq::engine
