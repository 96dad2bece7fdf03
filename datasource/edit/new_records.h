#pragma once
// Keys and JSON records of entities the user creates. Keys are a prefix and a random
// version-4 UUID, so they stay unique across documents; records are written in a fixed
// member order, which the saved document keeps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.h"
#include "base/uuid.h"

namespace datasource {

std::string new_media_group_key(const base::RandomBytes& random = base::system_random_bytes);
std::string new_annotation_key(const base::RandomBytes& random = base::system_random_bytes);

// {"key", "name", "assets": [], "muted": true}.
base::json::JsonValue new_media_group_value(std::string key, std::string name);

// The media import's description of one probed file.
struct ImportedAssetRecord {
  std::string key;
  std::string name;
  std::string kind;
  std::string path;
  std::vector<base::json::JsonValue> timestamps;  // the candidate time objects
  std::optional<std::string> file_time_zone;
  std::optional<std::string> preferred_source_type;
  std::string start_or_end;
  std::optional<base::json::JsonValue> file_start_time_components;
  double time_offset_seconds = 0;
  std::optional<base::json::JsonValue> media_info;
  std::optional<double> duration_seconds;
  std::optional<int32_t> rotate_degrees;
  bool is_360_video = false;
};

base::json::JsonValue asset_value_from_import(const ImportedAssetRecord& record);

}  // namespace datasource
