#pragma once
// The seven requirement rows of the scan report.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/cpu.hpp"
#include "engine/snapshot.hpp"

namespace bq::engine {

// How a row came out.
enum class CheckStatus { pass, warn, fail };
NLOHMANN_JSON_SERIALIZE_ENUM(CheckStatus,
                             {{CheckStatus::pass, "pass"}, {CheckStatus::warn, "warn"}, {CheckStatus::fail, "fail"}})

struct CheckRow {
  std::string id;
  std::string label;
  std::string requirement;
  std::string detected;
  CheckStatus status = CheckStatus::pass;
  std::string statusLabel;
  std::string detail;

  bool operator==(const CheckRow&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CheckRow, id, label, requirement, detected, status, statusLabel, detail)

// The part of `tpm_spec_version` before its first comma, White_Space-trimmed.
std::string tpm_version(std::string_view tpm_spec_version);

// The rows cpu, tpm, secure_boot, ram, storage, gpu_display, os_arch in this
// order; each row's next step, if any, is appended to `next_steps` in row order.
std::vector<CheckRow> build_check_rows(const RawHardwareSnapshot& snapshot, const CpuAssessment& cpu,
                                       std::vector<std::string>& next_steps);

}  // namespace bq::engine
