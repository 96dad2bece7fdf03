/*
 * Builds entries that change how assets are placed in time, from one snapshot per asset. The redo
 * edits come from the requested change, and the undo edits come from each snapshot as it is now.
 * An entry whose redo equals its undo is dropped. The helpers find a candidate time by its source
 * type and work out the zone and time components in effect for an asset.
 */
#include "datasource/edit/time_builders.h"

#include "base/unicode_space.h"

namespace datasource {

using base::json::JsonValue;

namespace {

// No fallback zone gives no value, not an empty text.
std::optional<JsonValue> fallback_value(const std::optional<std::string>& fallback_zone) {
  if (!fallback_zone) return std::nullopt;
  return JsonValue(*fallback_zone);
}

// A null pointer, a non-string value and an empty string are all false.
bool non_empty_text(const JsonValue* v) { return v && v->is_string() && !v->as_string().empty(); }

std::optional<HistoryEntry> time_source_entry(GroupAddress group, const std::vector<AssetTimeSnapshot>& snapshots,
                                              std::vector<TimeSourceEntry> redo) {
  std::vector<TimeSourceEntry> undo;
  undo.reserve(snapshots.size());
  for (const AssetTimeSnapshot& s : snapshots) undo.push_back(time_entry_from_snapshot(s));
  // The undo holds one entry per snapshot, in snapshot order. When it equals the redo, the change
  // would do nothing, so no entry is made.
  if (time_changes_equal(redo, undo)) return std::nullopt;
  return HistoryEntry{DocumentEdit::TimeSource{std::move(redo), group},
                      DocumentEdit::TimeSource{std::move(undo), group}};
}

}  // namespace

const JsonValue* find_candidate(const AssetTimeSnapshot& snapshot, std::string_view source_type) {
  // Candidates are scanned in order and the first match wins. Entries without a text "source" are
  // skipped. The returned pointer points into the snapshot's timestamps.
  for (const JsonValue& t : snapshot.timestamps) {
    const JsonValue* source = t.find("source");
    if (source && source->is_string() && source->as_string() == source_type) return &t;
  }
  return nullptr;
}

std::optional<JsonValue> named_source_time_zone(const AssetTimeSnapshot& snapshot, std::string_view source_type,
                                                const std::optional<std::string>& fallback_zone) {
  const JsonValue* candidate = find_candidate(snapshot, source_type);
  if (candidate) {
    const JsonValue* zone = candidate->find("timeZone");
    // An empty or non-text "timeZone" on the candidate falls through to the fallback.
    if (non_empty_text(zone)) return *zone;
  }
  return fallback_value(fallback_zone);
}

std::optional<JsonValue> source_time_zone(const AssetTimeSnapshot& snapshot,
                                          const std::optional<std::string>& fallback_zone) {
  // An asset with no chosen source has no candidate, so only the fallback can apply.
  const JsonValue* candidate = snapshot.source ? find_candidate(snapshot, snapshot.source->source_type) : nullptr;
  const JsonValue* zone = candidate ? candidate->find("timeZone") : nullptr;
  if (non_empty_text(zone)) return *zone;
  // The asset's own zone is used only when the candidate has no "timeZone" member at all. For
  // example, a candidate whose "timeZone" is "" goes straight to the fallback.
  if (!zone && snapshot.file_time_zone && non_empty_text(&*snapshot.file_time_zone)) return snapshot.file_time_zone;
  return fallback_value(fallback_zone);
}

std::optional<JsonValue> effective_file_time(const AssetTimeSnapshot& snapshot) {
  if (snapshot.source) {
    if (const JsonValue* candidate = find_candidate(snapshot, snapshot.source->source_type)) {
      // The components are returned as found, without checking that they are an object.
      if (const JsonValue* components = candidate->find("timeComponents")) return *components;
    }
  }
  return snapshot.file_start_time_components;
}

std::optional<HistoryEntry> edit_set_time_source(GroupAddress group, std::vector<AssetTimeSnapshot> snapshots,
                                                 std::string source_type, std::string start_or_end,
                                                 std::optional<std::string> fallback_zone) {
  if (snapshots.empty()) return std::nullopt;
  // Only the exact texts "Start" and "End" are accepted.
  if (start_or_end != "Start" && start_or_end != "End") return std::nullopt;
  // Subtitle and GoPro telemetry times mark the start of a recording only.
  if (start_or_end == "End" && (source_type == "SRT" || source_type == "GPMF")) return std::nullopt;
  std::vector<TimeSourceEntry> redo;
  for (const AssetTimeSnapshot& s : snapshots) {
    const JsonValue* candidate = find_candidate(s, source_type);
    // Every asset must have a candidate of that source with object "timeComponents". One that
    // lacks it refuses the whole change.
    if (!candidate) return std::nullopt;
    const JsonValue* components = candidate->find("timeComponents");
    if (!components || !components->is_object()) return std::nullopt;
    redo.push_back(TimeSourceEntry::for_choice(s.asset, SourceChoice{source_type, start_or_end}, *components,
                                               named_source_time_zone(s, source_type, fallback_zone)));
  }
  return time_source_entry(std::move(group), snapshots, std::move(redo));
}

std::optional<HistoryEntry> edit_set_custom_time(GroupAddress group, std::vector<AssetTimeSnapshot> snapshots,
                                                 std::optional<std::string> fallback_zone) {
  if (snapshots.empty()) return std::nullopt;
  std::vector<TimeSourceEntry> redo;
  for (const AssetTimeSnapshot& s : snapshots) {
    // "startOrEnd" stays as it is, so the custom time reads the same as the chosen one did.
    redo.push_back(TimeSourceEntry{s.asset, std::nullopt, effective_file_time(s),
                                   s.source ? source_time_zone(s, fallback_zone) : s.file_time_zone,
                                   s.start_or_end, {}});
  }
  return time_source_entry(std::move(group), snapshots, std::move(redo));
}

std::optional<HistoryEntry> edit_set_file_time(GroupAddress group, std::vector<AssetTimeSnapshot> snapshots,
                                               base::TimeComponents components) {
  if (snapshots.empty()) return std::nullopt;
  for (const AssetTimeSnapshot& s : snapshots) {
    // Any asset with a chosen source refuses the change, so only Custom files take a file time.
    // Each of them gets the same components.
    if (s.source) return std::nullopt;
  }
  const JsonValue value = base::TimeComponents::to_json_value(components);
  std::vector<TimeSourceEntry> redo;
  for (const AssetTimeSnapshot& s : snapshots) {
    redo.push_back(TimeSourceEntry{s.asset, std::nullopt, value, s.file_time_zone, s.start_or_end, {}});
  }
  return time_source_entry(std::move(group), snapshots, std::move(redo));
}

std::optional<HistoryEntry> edit_set_time_zone(GroupAddress group, std::vector<AssetTimeSnapshot> snapshots,
                                               std::string zone) {
  // A blank zone is refused, but the stored zone keeps its spaces.
  if (snapshots.empty() || base::trim_unicode_white_space(zone).empty()) return std::nullopt;
  const JsonValue value(zone);
  std::vector<TimeZoneEntry> redo, undo;
  for (const AssetTimeSnapshot& s : snapshots) {
    redo.push_back(TimeZoneEntry{s.asset, value});
    // The undo restores each asset's own zone, which may be missing.
    undo.push_back(TimeZoneEntry{s.asset, s.file_time_zone});
  }
  // When every asset already has this zone, no entry is made.
  if (offset_changes_equal(redo, undo)) return std::nullopt;
  return HistoryEntry{DocumentEdit::TimeZone{std::move(redo), group},
                      DocumentEdit::TimeZone{std::move(undo), group}};
}

}  // namespace datasource
