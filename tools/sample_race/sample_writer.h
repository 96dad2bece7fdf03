#pragma once
// Writes a simulated regatta as a .tvd3 archive (document.json plus data segments) and as a
// .tvd2 document (inline logs), through the project's own JSON and zip writers.

#include <filesystem>

#include "base/json/value.h"
#include "base/result.h"
#include "datasource/zip/zip_writer.h"
#include "tools/sample_race/race_simulation.h"

namespace tools {

// The document body; with `inline_logs` the boats carry their samples as .tvd2 log files.
base::json::JsonValue sample_document_body(const SimRegatta& regatta, bool inline_logs);

base::Status write_sample_tvd3(const SimRegatta& regatta, const std::filesystem::path& path);
base::Status write_sample_tvd2(const SimRegatta& regatta, const std::filesystem::path& path);

// The version the boat's data segments carry.
uint32_t sample_segment_version(size_t boat_index);

// One boat's samples, written as data segments of 4-hour windows.
struct BoatSeries {
  std::string key;
  uint32_t version = 0;
  const std::vector<double>* times = nullptr;  // seconds since 1970, ascending
  const std::vector<std::string>* names = nullptr;
  const std::vector<std::vector<double>>* channels = nullptr;  // one per name
  std::vector<bool> f64;                                         // per name
  base::json::JsonValue race_info;                               // null: no "_raceinfo.json"
  int seconds_window = -1;  // the window whose index is stored in seconds (else milliseconds)
};

base::Status add_boat_segments(datasource::ZipWriter& zip, const BoatSeries& boat);

}  // namespace tools
