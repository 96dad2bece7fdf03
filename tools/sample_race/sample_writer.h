#pragma once
// Writes a simulated regatta as a .tvd3 archive (document.json plus data segments) and as a
// .tvd2 document (inline logs), through the project's own JSON and zip writers.

#include <filesystem>

#include "base/json/value.h"
#include "base/result.h"
#include "tools/sample_race/race_simulation.h"

namespace tools {

// The document body; with `inline_logs` the boats carry their samples as .tvd2 log files.
base::json::JsonValue sample_document_body(const SimRegatta& regatta, bool inline_logs);

base::Status write_sample_tvd3(const SimRegatta& regatta, const std::filesystem::path& path);
base::Status write_sample_tvd2(const SimRegatta& regatta, const std::filesystem::path& path);

// The version the boat's data segments carry.
uint32_t sample_segment_version(size_t boat_index);

}  // namespace tools
