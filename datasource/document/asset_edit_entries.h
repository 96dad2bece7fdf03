#pragma once
// What the media edits take from an asset's JSON element before they change it: snapshots of
// its offset and of its time fields, the member changes that an offset, time-zone or
// time-source entry makes, the entries of a move, and the move's lookup messages.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.h"
#include "datasource/document/addresses.h"

namespace datasource {

struct SourceChoice {
  std::string source_type;   // a source kind's name
  std::string start_or_end;  // "Start" or "End"
  bool operator==(const SourceChoice&) const = default;
};

struct OffsetEntry {
  EntityAddress asset;
  std::optional<base::json::JsonValue> time_offset_seconds;  // none: remove the member
  bool operator==(const OffsetEntry&) const = default;
};

struct TimeZoneEntry {
  EntityAddress asset;
  std::optional<base::json::JsonValue> file_time_zone;
  bool operator==(const TimeZoneEntry&) const = default;
};

// The time fields an edit writes to one asset. "startOrEnd" is carried as its own value, not
// rebuilt from the choice: an asset whose time marks the end of its recording keeps that
// reading through a change of its file time and through an undo, so it never moves by its
// duration.
struct TimeSourceEntry {
  EntityAddress asset;
  std::optional<SourceChoice> source;  // none: a custom time set by hand
  std::optional<base::json::JsonValue> file_start_time_components;
  std::optional<base::json::JsonValue> file_time_zone;
  std::optional<base::json::JsonValue> start_or_end;  // none: remove the member
  // The asset's member names in the order they had when the entry was taken (empty: members
  // that come back go to the end). Undoing a change that removed members puts them back where
  // they were, so the asset reads byte for byte as before.
  std::vector<std::string> member_order;

  // An entry that chooses a source: "startOrEnd" becomes the choice's reading.
  static TimeSourceEntry for_choice(EntityAddress asset, SourceChoice choice,
                                    std::optional<base::json::JsonValue> file_start_time_components,
                                    std::optional<base::json::JsonValue> file_time_zone);

  bool operator==(const TimeSourceEntry&) const = default;
};

// An asset's time fields as they stand in the body, with its candidate times.
struct AssetTimeSnapshot {
  std::vector<base::json::JsonValue> timestamps;
  EntityAddress asset;
  std::optional<SourceChoice> source;
  std::optional<base::json::JsonValue> file_start_time_components;
  std::optional<base::json::JsonValue> file_time_zone;
  std::optional<base::json::JsonValue> start_or_end;  // the member exactly as stored
  std::vector<std::string> member_order;              // the asset's member names as stored
  bool operator==(const AssetTimeSnapshot&) const = default;
};

struct FieldChange {
  std::string member;
  std::optional<base::json::JsonValue> value;  // none: remove the member
  bool operator==(const FieldChange&) const = default;
};

struct AssetFieldChanges {
  std::vector<FieldChange> changes;  // applied in order
  size_t asset = 0;                  // index in the group's "assets"
  // When not empty, the members end in this order (members it does not name follow, in their
  // own order).
  std::vector<std::string> member_order;
  bool operator==(const AssetFieldChanges&) const = default;
};

struct MoveEntry {
  AssetAddress asset;        // the asset and the group it is in now
  GroupAddress destination;
  size_t position = 0;       // index in the destination's "assets"
  bool operator==(const MoveEntry&) const = default;
};

// "preferredSourceType" when it is a text, with "startOrEnd" when that is a text, else "Start".
std::optional<SourceChoice> read_time_source_choice(const base::json::JsonValue& asset);

OffsetEntry asset_offset_snapshot(const base::json::JsonValue& asset, size_t position);
AssetTimeSnapshot asset_time_snapshot(const base::json::JsonValue& asset, size_t position);

// The entry that puts an asset's time fields back as the snapshot found them.
TimeSourceEntry time_entry_from_snapshot(const AssetTimeSnapshot& snapshot);

AssetFieldChanges offset_entry_changes(size_t asset_index, const OffsetEntry& entry);
AssetFieldChanges time_zone_entry_changes(size_t asset_index, const TimeZoneEntry& entry);
// "preferredSourceType" (the choice's source, removed without a choice), "startOrEnd" (the
// entry's own value), "fileStartTimeComponents", "fileTimeZone".
AssetFieldChanges time_source_entry_changes(size_t asset_index, const TimeSourceEntry& entry);

// The i-th selected asset goes to position base + i of the destination.
std::vector<MoveEntry> build_move_entries(const std::vector<AssetAddress>& selected,
                                          const GroupAddress& destination, size_t base);

std::string move_names_asset_twice_error(const EntityAddress& asset, size_t source_group_index);
std::string missing_group_error(const GroupAddress& group);

}  // namespace datasource
