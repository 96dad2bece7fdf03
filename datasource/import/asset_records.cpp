/*
 * Turns the probed files of an import scan into asset records. Every file's candidate start times
 * are expanded first, because one batch-wide check decides whether encoded dates collide, and that
 * flag feeds each file's default candidate. Each record then gets a fresh random key.
 * `build_imported_assets` keeps only records whose asset reads back and reports the rest as
 * skipped files with a fixed reason.
 */
#include "datasource/import/asset_records.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "base/unicode_space.h"
#include "base/utf8.h"
#include "datasource/document/asset.h"
#include "datasource/document/time_values.h"

namespace datasource {
namespace {

std::string_view kind_text(MediaKind kind) {
  switch (kind) {
    case MediaKind::Image:
      return "Image";
    case MediaKind::Audio:
      return "Audio";
    case MediaKind::Video:
      break;
  }
  // A kind outside the enumeration also falls to "Video".
  return "Video";
}

// A track dimension: a number, or a text holding a decimal number.
std::optional<double> dimension(const base::json::JsonValue* value) {
  if (!value) return std::nullopt;
  if (value->is_number()) return value->as_double();
  if (!value->is_string()) return std::nullopt;
  std::string_view text = base::trim_unicode_white_space(value->as_string());
  // A single leading '+' is dropped so that "+1920" parses. "+-5", "++5" and a lone "+" keep it
  // and are rejected.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The whole trimmed text must be consumed, so "1920px" gives nothing.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return parsed;
}

// Whether two files of the batch have encoded dates in the same whole second.
bool shared_encoded_date(const std::vector<std::vector<TimestampCandidate>>& candidates, const std::string& zone) {
  std::unordered_set<double> seconds;
  for (const auto& list : candidates) {
    const std::optional<double> time = encoded_date_unix_time(list, zone);
    // Files without an encoded date are skipped. One collision anywhere in the batch sets the flag
    // for every file; for example, 12:00:00.2 and 12:00:00.9 share the second.
    if (time && !seconds.insert(std::floor(*time)).second) return true;
  }
  return false;
}

std::string path_text(const std::filesystem::path& path) { return base::utf8_lossy(path.native()); }

}  // namespace

ImportedAssetRecord build_asset_record(const ProbedFile& file, const std::vector<TimestampCandidate>& candidates,
                                       std::optional<std::size_t> default_index, const std::string& zone_name,
                                       std::string key) {
  const MediaFileAnalysis& analysis = file.analysis;
  ImportedAssetRecord record;
  // An index past the expanded list leaves the preferred source and start-or-end fields at their
  // defaults.
  if (default_index && *default_index < candidates.size()) {
    const TimestampCandidate& chosen = candidates[*default_index];
    record.preferred_source_type = std::string(source_type_name(chosen.timestamp.source));
    record.start_or_end = std::string(start_or_end_name(chosen.start_or_end));
  }
  record.key = std::move(key);
  const std::filesystem::path name = file.path.filename();
  // A path without a file name, such as one ending in a separator, uses the whole path as the
  // name.
  record.name = path_text(name.empty() ? file.path : name);
  record.kind = std::string(kind_text(analysis.kind));
  record.path = path_text(file.path);
  record.media_info = analysis.media_info;
  record.file_start_time_components = base::TimeComponents::to_json_value(analysis.time_components);
  record.file_time_zone = analysis.time_zone.value_or(zone_name);
  // The stored timestamps are the file's own candidates, not the expanded list used to choose the
  // default.
  for (const KnownTimestamp& t : analysis.candidates) record.timestamps.push_back(Timestamp::to_json_value(t));
  record.time_offset_seconds = 0;
  record.duration_seconds = analysis.duration_seconds;
  // A rotation from the analysis takes precedence; otherwise the probed track value is truncated
  // to a whole number of degrees.
  if (analysis.rotation) {
    record.rotate_degrees = *analysis.rotation;
  } else if (file.video_track_value) {
    record.rotate_degrees = static_cast<std::int32_t>(*file.video_track_value);
  }
  record.is_360_video = looks_like_360_video(analysis.media_info);
  return record;
}

std::vector<ImportedAssetRecord> build_asset_records(const std::vector<ProbedFile>& files,
                                                     const std::string& zone_name, const base::RandomBytes& random) {
  std::vector<std::vector<TimestampCandidate>> candidates;
  candidates.reserve(files.size());
  for (const ProbedFile& file : files) {
    candidates.push_back(expand_start_end_candidates(file.analysis.candidates, file.analysis.kind));
  }
  // Computed only after every file's candidates exist, since the flag depends on the whole batch.
  const bool shared = shared_encoded_date(candidates, zone_name);
  std::vector<std::optional<std::size_t>> defaults;
  for (std::size_t i = 0; i < files.size(); ++i) {
    defaults.push_back(default_candidate_index(candidates[i], files[i].analysis.duration_seconds, shared, zone_name));
  }
  std::vector<ImportedAssetRecord> records;
  records.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    records.push_back(
        build_asset_record(files[i], candidates[i], defaults[i], zone_name, "Asset_" + base::uuid_v4(random)));
  }
  return records;
}

bool looks_like_360_video(const base::json::JsonValue& media_info) {
  const base::json::JsonValue* tracks = media_info.find("tracks");
  if (!tracks || !tracks->is_array()) return false;
  for (const base::json::JsonValue& track : tracks->as_array()) {
    const base::json::JsonValue* type = track.find("@type");
    // Non-video tracks are passed over, and the first video track alone decides the result.
    if (!type || !type->is_string() || type->as_string() != "Video") continue;
    const std::optional<double> width = dimension(track.find("Width"));
    const base::json::JsonValue* height_value = track.find("Height");
    // A missing Height rejects at once; a missing or unparsable Width makes `dimension` give
    // nothing, which also rejects.
    if (!height_value) return false;
    const std::optional<double> height = dimension(height_value);
    // Example: 3840×1920 gives a ratio of 2.0 and counts, while 1920×1080 gives about 1.78 and
    // does not.
    return width && height && *height > 0 && *width / *height >= 2.0;
  }
  return false;
}

ImportedAssets build_imported_assets(const ImportScanResult& result, const std::string& zone_name,
                                     const base::RandomBytes& random) {
  std::vector<ImportedAssetRecord> records = build_asset_records(result.probed, zone_name, random);
  ImportedAssets out;
  out.skipped = result.skipped;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The record only counts when the asset it makes reads back; the asset read is discarded.
    if (Asset::from_json_value(asset_value_from_import(records[i]))) {
      out.records.push_back(std::move(records[i]));
    } else {
      out.skipped.push_back({result.probed[i].path, SkipReason::unreadable(std::string(kRecordNotUsable))});
    }
  }
  return out;
}

}  // namespace datasource
