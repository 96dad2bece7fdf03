#pragma once
// The records from which the new assets of an import are made: one per probed file, with its
// key, name, kind, path, candidate start times and the preferred one, its zone, duration,
// rotation, media description and whether it looks like 360-degree video. Every record is
// checked by reading its asset back with the document model's reader before it is used.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.h"
#include "base/uuid.h"
#include "datasource/edit/new_records.h"
#include "datasource/import/media_scan.h"
#include "datasource/timestamps/candidates.h"

namespace datasource {

// A record from one probed file: its expanded candidates, the index of the default one, the
// import's zone and the new asset key.
ImportedAssetRecord build_asset_record(const ProbedFile& file, const std::vector<TimestampCandidate>& candidates,
                                       std::optional<std::size_t> default_index, const std::string& zone_name,
                                       std::string key);

// One record per file, in order, each with a fresh "Asset_{uuid}" key. Files of one scan whose
// encoded dates fall in the same second are placed by another rule than lone files.
std::vector<ImportedAssetRecord> build_asset_records(const std::vector<ProbedFile>& files,
                                                     const std::string& zone_name,
                                                     const base::RandomBytes& random = base::system_random_bytes);

// A first video track at least twice as wide as it is high.
bool looks_like_360_video(const base::json::JsonValue& media_info);

inline constexpr std::string_view kRecordNotUsable = "the import could not build a usable record for this file";

struct ImportedAssets {
  std::vector<ImportedAssetRecord> records;  // accepted, in the order of the scan's probed files
  std::vector<SkippedFile> skipped;          // the scan's, then one per record that did not read back
};

ImportedAssets build_imported_assets(const ImportScanResult& result, const std::string& zone_name,
                                     const base::RandomBytes& random = base::system_random_bytes);

}  // namespace datasource
