/*
 * Implements the Asset methods that derive a start time, known timestamps, file paths and audio
 * presence from the stored fields. start_time picks components by the preferred source and
 * converts them in the asset's own zone or else the fallback. It then adds the offset, and for an
 * end-marked time it subtracts the duration. The path methods pass the local file system to the
 * asset_location functions, so cached and direct callers share one set of rules.
 */
#include <cmath>

#include "base/time/stored_components.h"
#include "datasource/document/asset.h"
#include "datasource/document/asset_location.h"

namespace datasource {
namespace {

// The first timestamp from `source` decides: its components when present, nothing when
// null, the fallback when absent. Without a match the fallback stands.
std::optional<TimeComponents> choose_components(const std::optional<std::string>& source,
                                                const std::vector<Timestamp>& timestamps,
                                                const std::optional<TimeComponents>& fallback) {
  if (source && !timestamps.empty()) {
    // The scan stops at the first timestamp whose source matches; later matches are never looked
    // at.
    for (const Timestamp& t : timestamps) {
      if (t.source != source) continue;
      switch (t.time_components.state) {
        case TimestampComponents::State::Present: return t.time_components.value;
        case TimestampComponents::State::Null: return std::nullopt;
        case TimestampComponents::State::Absent: return fallback;
      }
    }
  }
  return fallback;
}

}  // namespace

std::optional<double> Asset::start_time(std::optional<std::string_view> fallback_zone) const {
  const auto components =
      choose_components(preferred_source_type, timestamps, file_start_time_components);
  // A matching timestamp with null components gives no time, even when file start components
  // exist.
  if (!components) return std::nullopt;
  std::optional<std::string_view> zone = fallback_zone;
  // The asset's "fileTimeZone", when set, wins over the caller's fallback zone.
  if (file_time_zone) zone = *file_time_zone;
  auto t = base::unix_time_from_stored_components(*components, zone);
  if (!t) return std::nullopt;
  *t += time_offset_seconds;
  // The stored time marks the end of the recording.
  if (start_or_end == "End") *t -= duration_seconds.value_or(0.0);
  // Example: stored 1000, offset 5, "End", duration 60 gives 945. A non-finite result, such as one
  // from an infinite or NaN offset or duration, gives nothing.
  if (!std::isfinite(*t)) return std::nullopt;
  return t;
}

std::optional<TimeComponents> Asset::time_components_for_source(
    const std::optional<std::string>& source, const std::vector<Timestamp>& timestamps,
    const std::optional<TimeComponents>& fallback) {
  return choose_components(source, timestamps, fallback);
}

std::optional<KnownTimestamp> timestamp_to_known_source(const Timestamp& t) {
  // Sourceless timestamps, null or absent components, and names source_type_from_name does not
  // know are all dropped.
  if (!t.source || !t.time_components.is_present()) return std::nullopt;
  const auto kind = source_type_from_name(*t.source);
  if (!kind) return std::nullopt;
  return KnownTimestamp{*kind, t.source_details, t.time_components.value, t.time_zone};
}

std::vector<KnownTimestamp> Asset::known_timestamps() const {
  std::vector<KnownTimestamp> out;
  // Keeps the order of the stored timestamps.
  for (const Timestamp& t : timestamps) {
    if (auto known = timestamp_to_known_source(t)) out.push_back(std::move(*known));
  }
  return out;
}

std::optional<std::filesystem::path> Asset::existing_file_path(
    const std::filesystem::path& document_folder) const {
  return existing_asset_file(*this, document_folder, local_file_system());
}

std::optional<std::filesystem::path> Asset::candidate_file_path(
    const std::filesystem::path& document_folder) const {
  // Unlike existing_file_path, this never checks that the file exists, and it falls back to the
  // name. Example: no path or components and name "a.mp4" gives document_folder/"a.mp4".
  if (path && !path->empty()) return std::filesystem::path(*path);
  if (!relative_path_components.empty()) {
    return join_components(document_folder, relative_path_components);
  }
  if (name && !name->empty()) return document_folder / *name;
  return std::nullopt;
}

std::optional<std::filesystem::path> Asset::locate_file(
    const std::filesystem::path& document_folder, const RelinkMap& relinks) const {
  return locate_asset_file(*this, document_folder, relinks, local_file_system());
}

bool Asset::has_audio() const {
  // The kind "Audio" alone is enough; otherwise any media track of type "Audio" counts.
  if (kind == "Audio") return true;
  if (!media_info) return false;
  for (const MediaTrack& track : media_info->tracks) {
    if (track.type == "Audio") return true;
  }
  return false;
}

}  // namespace datasource
