#pragma once
// Moves every boat's data segments of a .tvd3 archive into one ".cols" file per boat in the
// document's store folder, gathering each boat's race information on the way.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json/value.h"
#include "base/result.h"
#include "datasource/colstore/column_store.h"
#include "datasource/document/boat.h"
#include "datasource/document/race_info.h"
#include "datasource/zip/zip_reader.h"

namespace datasource {

struct ExtractedSegments {
  std::shared_ptr<const ColumnStore> store;
  std::map<std::string, RaceInfo> race_info;
  std::map<std::string, base::json::JsonValue> race_info_values;
};

// `prefixes` sorted ascending by bytes. Any failure ends the whole extraction with one text.
base::Result<ExtractedSegments> extract_data_segments(const ZipArchive& archive, const std::vector<Boat>& boats,
                                                      const std::vector<std::string>& prefixes,
                                                      const std::filesystem::path& store_folder);

// The segments of a boat among sorted prefixes: those that start with "data/<key>/".
std::vector<std::string> boat_segments(const std::vector<std::string>& prefixes, std::string_view boat_key);

}  // namespace datasource
