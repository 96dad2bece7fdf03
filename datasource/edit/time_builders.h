#pragma once
// Entries that change how media files are placed in time: the chosen candidate time (source
// and start or end), a custom time set by hand, the file time of custom files, and the zone
// their times are read in. An asset without a chosen source is called Custom.

#include <optional>
#include <string>
#include <vector>

#include "base/json/value.h"
#include "base/time/time_components.h"
#include "datasource/edit/history_entry.h"

namespace datasource {

std::optional<HistoryEntry> edit_set_time_source(GroupAddress group, std::vector<AssetTimeSnapshot> snapshots,
                                                 std::string source_type, std::string start_or_end,
                                                 std::optional<std::string> fallback_zone);
// Turns the files into Custom ones that keep the time they show now.
std::optional<HistoryEntry> edit_set_custom_time(GroupAddress group, std::vector<AssetTimeSnapshot> snapshots,
                                                 std::optional<std::string> fallback_zone);
std::optional<HistoryEntry> edit_set_file_time(GroupAddress group, std::vector<AssetTimeSnapshot> snapshots,
                                               base::TimeComponents components);
std::optional<HistoryEntry> edit_set_time_zone(GroupAddress group, std::vector<AssetTimeSnapshot> snapshots,
                                               std::string zone);

// The first candidate of that source: an object whose "source" text equals it.
const base::json::JsonValue* find_candidate(const AssetTimeSnapshot& snapshot, std::string_view source_type);
// The zone that goes with a chosen candidate: its own non-empty "timeZone", else the fallback.
std::optional<base::json::JsonValue> named_source_time_zone(const AssetTimeSnapshot& snapshot,
                                                            std::string_view source_type,
                                                            const std::optional<std::string>& fallback_zone);
// The zone in effect for an asset with a chosen source: the candidate's non-empty "timeZone";
// for a candidate without one (or no candidate), the asset's own non-empty zone; else the fallback.
std::optional<base::json::JsonValue> source_time_zone(const AssetTimeSnapshot& snapshot,
                                                      const std::optional<std::string>& fallback_zone);
// The time components in effect: the chosen candidate's "timeComponents", else the file time.
std::optional<base::json::JsonValue> effective_file_time(const AssetTimeSnapshot& snapshot);

}  // namespace datasource
