/*
 * Builds random keys and fresh JSON records for new media groups, annotations and imported assets.
 * Each record's members are set in a fixed order, and optional fields are omitted when absent.
 */
#include "datasource/edit/new_records.h"

#include <cmath>

#include "datasource/edit/history_entry.h"

namespace datasource {

using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

std::string new_media_group_key(const base::RandomBytes& random) { return "MediaGroup_" + base::uuid_v4(random); }

std::string new_annotation_key(const base::RandomBytes& random) { return "Annotation_" + base::uuid_v4(random); }

JsonValue new_media_group_value(std::string key, std::string name) {
  JsonObject o;
  o.set("key", std::move(key));
  o.set("name", std::move(name));
  o.set("assets", JsonArray{});
  // A new group starts muted, with no assets.
  o.set("muted", true);
  return o;
}

JsonValue asset_value_from_import(const ImportedAssetRecord& r) {
  JsonObject o;
  o.set("key", r.key);
  o.set("name", r.name);
  o.set("kind", r.kind);
  o.set("path", r.path);
  // An imported asset is recorded with its path marked as existing and a user rotation of 0.
  o.set("pathExists", true);
  if (r.media_info) o.set("mediaInfo", *r.media_info);
  if (r.file_start_time_components) o.set("fileStartTimeComponents", *r.file_start_time_components);
  if (r.file_time_zone) o.set("fileTimeZone", *r.file_time_zone);
  o.set("timestamps", JsonArray(r.timestamps));
  // startOrEnd is written only together with a preferred source type.
  if (r.preferred_source_type) {
    o.set("preferredSourceType", *r.preferred_source_type);
    o.set("startOrEnd", r.start_or_end);
  }
  // A non-finite offset is stored as a default JsonValue rather than a number; a whole offset such
  // as 12.0 is written as the integer 12.
  o.set("timeOffsetSeconds", std::isfinite(r.time_offset_seconds) ? json_number(r.time_offset_seconds) : JsonValue());
  // The duration is left out entirely when absent or non-finite.
  if (r.duration_seconds && std::isfinite(*r.duration_seconds)) o.set("durationSeconds", json_number(*r.duration_seconds));
  if (r.rotate_degrees) o.set("rotateDegrees", *r.rotate_degrees);
  o.set("userRotation", 0);
  o.set("is360Video", r.is_360_video);
  return o;
}

}  // namespace datasource
