#pragma once
// The probe record as a JSON object with its 27 keys, for the tests and
// engine-harness: the program reads records (engine/snapshot.hpp) but never
// writes one. nlohmann::json(snapshot) gives the object.

#include <nlohmann/json.hpp>

#include "engine/snapshot.hpp"

namespace bq::engine {

// In the record's own namespace, where nlohmann/json looks for it.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RawHardwareSnapshot, isAdmin, manufacturer, model, osCaption, osVersion, osBuild,
                                   osArch, cpuName, cpuCores, cpuThreads, cpuMaxMhz, cpuAddressWidth, ramGb,
                                   diskTotalGb, diskFreeGb, partitionStyle, firmwareType, secureBoot, tpmPresent,
                                   tpmReady, tpmEnabled, tpmSpecVersion, gpuName, gpuDriver, wddmVersion, screenWidth,
                                   screenHeight)

}  // namespace bq::engine
