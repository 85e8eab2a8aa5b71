/*
 * Reads the probe's JSON object into a RawHardwareSnapshot by table. FIELDS pairs each key with a
 * value type and a pointer to the member it fills. MEMBERS hands the same keys, in the same order,
 * to the strict object reader, which calls back with each matched key's index so that read_field
 * can check the value and store it. Any JsonError thrown on the way becomes the result's error
 * text.
 */
#include "engine/snapshot.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include "support/json_reader.hpp"

namespace bq::engine {
namespace {

using support::JsonKind;
using support::JsonReader;

enum class FieldType { boolean, text, u32, f64 };

// Only the member pointer that type names is set; the other three stay null. read_field
// dereferences just that one.
struct Field {
  std::string_view key;
  FieldType type;
  bool RawHardwareSnapshot::*boolean = nullptr;
  std::string RawHardwareSnapshot::*text = nullptr;
  std::uint32_t RawHardwareSnapshot::*u32 = nullptr;
  double RawHardwareSnapshot::*f64 = nullptr;
};

constexpr Field boolean_field(std::string_view key, bool RawHardwareSnapshot::*m) {
  return {key, FieldType::boolean, m, nullptr, nullptr, nullptr};
}
constexpr Field text_field(std::string_view key, std::string RawHardwareSnapshot::*m) {
  return {key, FieldType::text, nullptr, m, nullptr, nullptr};
}
constexpr Field u32_field(std::string_view key, std::uint32_t RawHardwareSnapshot::*m) {
  return {key, FieldType::u32, nullptr, nullptr, m, nullptr};
}
constexpr Field f64_field(std::string_view key, double RawHardwareSnapshot::*m) {
  return {key, FieldType::f64, nullptr, nullptr, nullptr, m};
}

// The 27 fields in record order; the first missing one is reported.
constexpr std::array<Field, 27> FIELDS = {
    boolean_field("isAdmin", &RawHardwareSnapshot::isAdmin),
    text_field("manufacturer", &RawHardwareSnapshot::manufacturer),
    text_field("model", &RawHardwareSnapshot::model),
    text_field("osCaption", &RawHardwareSnapshot::osCaption),
    text_field("osVersion", &RawHardwareSnapshot::osVersion),
    text_field("osBuild", &RawHardwareSnapshot::osBuild),
    text_field("osArch", &RawHardwareSnapshot::osArch),
    text_field("cpuName", &RawHardwareSnapshot::cpuName),
    u32_field("cpuCores", &RawHardwareSnapshot::cpuCores),
    u32_field("cpuThreads", &RawHardwareSnapshot::cpuThreads),
    u32_field("cpuMaxMhz", &RawHardwareSnapshot::cpuMaxMhz),
    u32_field("cpuAddressWidth", &RawHardwareSnapshot::cpuAddressWidth),
    f64_field("ramGb", &RawHardwareSnapshot::ramGb),
    f64_field("diskTotalGb", &RawHardwareSnapshot::diskTotalGb),
    f64_field("diskFreeGb", &RawHardwareSnapshot::diskFreeGb),
    text_field("partitionStyle", &RawHardwareSnapshot::partitionStyle),
    text_field("firmwareType", &RawHardwareSnapshot::firmwareType),
    text_field("secureBoot", &RawHardwareSnapshot::secureBoot),
    boolean_field("tpmPresent", &RawHardwareSnapshot::tpmPresent),
    boolean_field("tpmReady", &RawHardwareSnapshot::tpmReady),
    boolean_field("tpmEnabled", &RawHardwareSnapshot::tpmEnabled),
    text_field("tpmSpecVersion", &RawHardwareSnapshot::tpmSpecVersion),
    text_field("gpuName", &RawHardwareSnapshot::gpuName),
    text_field("gpuDriver", &RawHardwareSnapshot::gpuDriver),
    text_field("wddmVersion", &RawHardwareSnapshot::wddmVersion),
    u32_field("screenWidth", &RawHardwareSnapshot::screenWidth),
    u32_field("screenHeight", &RawHardwareSnapshot::screenHeight),
};

// The fields as the strict object reader takes them: each required, in the same order.
constexpr auto MEMBERS = [] {
  // The callback's index is a position in MEMBERS and is used unchanged to index FIELDS, so both
  // arrays must keep the same length and order.
  std::array<support::JsonMember, FIELDS.size()> members{};
  for (std::size_t i = 0; i < FIELDS.size(); ++i) members[i].key = FIELDS[i].key;
  return members;
}();

void read_field(JsonReader& reader, const Field& field, RawHardwareSnapshot& out) {
  switch (field.type) {
    case FieldType::boolean:
      reader.expect_kind(JsonKind::boolean, "a boolean");
      out.*field.boolean = reader.read_bool();
      return;
    case FieldType::text:
      reader.expect_kind(JsonKind::string, "a string");
      out.*field.text = reader.read_string();
      return;
    case FieldType::u32:
      // No expect_kind here, unlike the other cases. read_unsigned gets the largest uint32_t,
      // 4294967295, as its bound and NumberFaults::by_kind for kind faults, and the result is
      // narrowed to 32 bits only after that call.
      out.*field.u32 = static_cast<std::uint32_t>(
          reader.read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32", support::NumberFaults::by_kind));
      return;
    case FieldType::f64:
      // Only the kind is checked here; no range is imposed, so a zero or negative size is stored
      // as given.
      reader.expect_kind(JsonKind::number, "f64");
      out.*field.f64 = reader.read_double();
      return;
  }
}

}  // namespace

support::Result<RawHardwareSnapshot> read_snapshot(std::string_view text) {
  RawHardwareSnapshot snapshot;
  JsonReader reader(text);
  try {
    // Any other key is read over, whatever its value, as long as it is well-formed.
    reader.read_object("struct RawHardwareSnapshot", MEMBERS, support::UnknownKeys::skip,
                       [&](std::size_t index) { read_field(reader, FIELDS[index], snapshot); });
    // Anything after the closing brace other than JSON white space fails here, after every field
    // has already been read.
    reader.expect_end();
  } catch (const support::JsonError& error) {
    // The reader's message, position included, is the whole error. The partly filled snapshot is
    // discarded.
    return support::Unexpected(error.what());
  }
  return snapshot;
}

}  // namespace bq::engine
