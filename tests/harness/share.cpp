// engine-harness share: reads the report summary from standard input and
// prints its share link.

#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/checks.hpp"
#include "engine/share.hpp"
#include "engine/snapshot.hpp"
#include "harness.hpp"
#include "support/json_reader.hpp"

namespace bq::harness {
namespace {

using support::JsonKind;
using support::JsonReader;

// Checks the kind before reading, so a number or null in a text field is refused with "expected a
// string" instead of being read.
std::string read_text(JsonReader& reader) {
  reader.expect_kind(JsonKind::string, "a string");
  return reader.read_string();
}

// Its value fault points at the number's first character, where the share
// subcommand's fault lines place it.
std::uint64_t read_count(JsonReader& reader) {
  // Takes any whole number up to 2^64-1. The share tests expect -1, 7.0 and 18446744073709551616
  // to be refused with "expected u64", quoting the number as written.
  return reader.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64", support::NumberFaults::as_written,
                              support::NumberFaultAt::start);
}

// Every key required once, and no other.
template <std::size_t N>
constexpr std::array<support::JsonMember, N> required(const std::array<std::string_view, N>& keys) {
  // Only the keys are set, in the order given. The index handed to each read_object callback is
  // then a key's position in this list, which the switch cases below count on.
  std::array<support::JsonMember, N> members{};
  for (std::size_t i = 0; i < N; ++i) members[i].key = keys[i];
  return members;
}

// A status by its wire name; any other text is an unknown variant.
engine::CheckStatus read_status(JsonReader& reader) {
  // This order is the order of the names in the fault message, "expected one of `pass`, `warn`,
  // `fail`".
  constexpr engine::CheckStatus STATUSES[] = {engine::CheckStatus::pass, engine::CheckStatus::warn,
                                              engine::CheckStatus::fail};
  const std::string text = read_text(reader);
  std::string names;
  for (const engine::CheckStatus status : STATUSES) {
    // The wire name comes from the status's own JSON conversion, so reading accepts exactly what
    // writing produces.
    const std::string name = nlohmann::json(status).get<std::string>();
    if (name == text) return status;
    // Gathers the names only for the fault message; a match has already returned above.
    names += (names.empty() ? "`" : ", `") + name + "`";
  }
  // Reached only when no name matched. For "ok", this gives "unknown variant `ok`, expected one of
  // `pass`, `warn`, `fail`".
  reader.fail("unknown variant `" + text + "`, expected one of " + names);
}

engine::CheckRow read_row(JsonReader& reader) {
  static constexpr auto MEMBERS =
      required<7>({"id", "label", "requirement", "detected", "status", "statusLabel", "detail"});
  engine::CheckRow row;
  // A key outside the seven is refused, as "unknown field `x`". The share tests also expect a
  // missing key to fail, as "missing field `status`".
  reader.read_object("a check row object", MEMBERS, support::UnknownKeys::refuse, [&](std::size_t index) {
    switch (index) {
      case 0: row.id = read_text(reader); break;
      case 1: row.label = read_text(reader); break;
      case 2: row.requirement = read_text(reader); break;
      case 3: row.detected = read_text(reader); break;
      case 4: row.status = read_status(reader); break;
      case 5: row.statusLabel = read_text(reader); break;
      // Index 6, the last key, is detail.
      default: row.detail = read_text(reader); break;
    }
  });
  return row;
}

// Fills everything but the snapshot, whose own text it returns.
std::string_view read_input(std::string_view text, ShareInput& input) {
  static constexpr auto MEMBERS = required<8>(
      {"verdictCode", "verdictTone", "deviceName", "passCount", "warnCount", "failCount", "checks", "snapshot"});
  std::string_view snapshot;
  JsonReader reader(text);
  // The same refusal of unknown keys applies at the top level. The share tests also expect a
  // duplicate key there to fail, as "duplicate field `verdictTone`".
  reader.read_object("the share input object", MEMBERS, support::UnknownKeys::refuse, [&](std::size_t index) {
    switch (index) {
      case 0: input.report.verdictCode = read_text(reader); break;
      case 1: input.report.verdictTone = read_text(reader); break;
      case 2: input.report.deviceName = read_text(reader); break;
      case 3: input.report.passCount = read_count(reader); break;
      case 4: input.report.warnCount = read_count(reader); break;
      case 5: input.report.failCount = read_count(reader); break;
      // Rows are appended in array order; an empty array leaves checks empty.
      case 6:
        reader.expect_kind(JsonKind::array, "an array of check rows");
        reader.begin_array();
        while (reader.next_element()) input.report.checks.push_back(read_row(reader));
        break;
      // The snapshot is not parsed here. Only its exact text is kept, from its "{" through the end
      // of the value skip_value passes over. The view points into `text`, so the snapshot must be
      // read while that text still lives.
      default: {
        reader.expect_kind(JsonKind::object, "the snapshot object");
        const std::size_t start = reader.offset();
        reader.skip_value();
        snapshot = text.substr(start, reader.offset() - start);
        break;
      }
    }
  });
  // Anything after the object is a fault; the share tests expect "trailing characters".
  reader.expect_end();
  return snapshot;
}

}  // namespace

support::Result<ShareInput> read_share_input(std::string_view text) {
  ShareInput input;
  std::string_view snapshot_text;
  try {
    snapshot_text = read_input(text, input);
  } catch (const support::JsonError& error) {
    // Each reader fault becomes the error text unchanged.
    return support::Unexpected(error.what());
  }
  // The snapshot's text goes through the probe's own reader as it stands, so it
  // must hold the probe's 27 keys once each; its positions count from its "{".
  auto snapshot = engine::read_snapshot(snapshot_text);
  if (!snapshot) return support::Unexpected("snapshot: " + snapshot.error() + " of the snapshot");
  input.snapshot = *std::move(snapshot);
  return input;
}

int run_share(std::span<char*> args) {
  if (!args.empty()) {
    std::fputs("usage: engine-harness share < INPUT\n", stderr);
    return 2;
  }
  // Bad input gives status 1 and one "err" line on standard output; status 2 is kept for argument
  // faults.
  const auto input = read_share_input(read_stdin());
  if (!input) {
    std::printf("err %s\n", input.error().c_str());
    return 1;
  }
  const ShareInput& in = *input;
  const std::string url = engine::build_share_url(in.report, in.snapshot);
  std::printf("%s\n", url.c_str());
  return 0;
}

}  // namespace bq::harness
