/*
 * Reads an asset's JSON object into entries that record its offset and time fields, and turns such
 * entries back into ordered member changes for one asset index. Snapshots copy members exactly as
 * stored, and an absent member becomes an empty value. Applying the changes built from a
 * snapshot's entry therefore removes members that were absent and rewrites those that were
 * present. The member order taken by asset_time_snapshot passes through time_entry_from_snapshot
 * into time_source_entry_changes. Move entries get consecutive destination positions.
 */
#include "datasource/document/asset_edit_entries.h"

#include <fmt/format.h>

namespace datasource {

using base::json::JsonValue;

namespace {

// Gives nothing when find returns null; in a FieldChange that nothing means removal, so an absent
// member stays absent when the entry is applied back.
std::optional<JsonValue> member_copy(const JsonValue& v, std::string_view name) {
  const JsonValue* m = v.find(name);
  if (!m) return std::nullopt;
  return *m;
}

// Reads one text field of the choice through the member pointer. No choice gives nothing, so
// time_source_entry_changes removes "preferredSourceType" for a custom time.
std::optional<JsonValue> text_value(const std::optional<SourceChoice>& choice,
                                    std::string SourceChoice::*field) {
  if (!choice) return std::nullopt;
  return JsonValue((*choice).*field);
}

}  // namespace

std::optional<SourceChoice> read_time_source_choice(const JsonValue& asset) {
  const JsonValue* type = asset.find("preferredSourceType");
  // Without a text "preferredSourceType" there is no choice at all, whatever "startOrEnd" holds.
  if (!type || !type->is_string()) return std::nullopt;
  const JsonValue* start_or_end = asset.find("startOrEnd");
  // Example: {"preferredSourceType":"X","startOrEnd":5} gives {"X","Start"}, since 5 is not a
  // text.
  return SourceChoice{type->as_string(),
                      start_or_end && start_or_end->is_string() ? start_or_end->as_string() : "Start"};
}

OffsetEntry asset_offset_snapshot(const JsonValue& asset, size_t position) {
  return OffsetEntry{asset_identity(asset, position), member_copy(asset, "timeOffsetSeconds")};
}

AssetTimeSnapshot asset_time_snapshot(const JsonValue& asset, size_t position) {
  AssetTimeSnapshot s;
  s.asset = asset_identity(asset, position);
  // Only an array is taken; otherwise timestamps stays empty.
  if (const JsonValue* list = asset.find("timestamps"); list && list->is_array()) {
    s.timestamps = list->as_array();
  }
  s.source = read_time_source_choice(asset);
  s.file_start_time_components = member_copy(asset, "fileStartTimeComponents");
  s.file_time_zone = member_copy(asset, "fileTimeZone");
  // Copied as stored, apart from the source's defaulted reading, so a missing "startOrEnd" stays
  // missing instead of becoming "Start".
  s.start_or_end = member_copy(asset, "startOrEnd");
  // A non-object leaves member_order empty.
  if (asset.is_object()) {
    for (const auto& m : asset.as_object()) s.member_order.push_back(m.name);
  }
  return s;
}

TimeSourceEntry TimeSourceEntry::for_choice(EntityAddress asset, SourceChoice choice,
                                            std::optional<JsonValue> file_start_time_components,
                                            std::optional<JsonValue> file_time_zone) {
  // The stored reading comes from the choice. member_order is left empty, so members that come
  // back go to the end.
  JsonValue start_or_end(choice.start_or_end);
  return TimeSourceEntry{std::move(asset), std::move(choice), std::move(file_start_time_components),
                         std::move(file_time_zone), std::move(start_or_end), {}};
}

// The candidate timestamps are not carried into the entry.
TimeSourceEntry time_entry_from_snapshot(const AssetTimeSnapshot& s) {
  return TimeSourceEntry{s.asset, s.source, s.file_start_time_components, s.file_time_zone,
                         s.start_or_end, s.member_order};
}

AssetFieldChanges offset_entry_changes(size_t asset_index, const OffsetEntry& entry) {
  return AssetFieldChanges{{FieldChange{"timeOffsetSeconds", entry.time_offset_seconds}}, asset_index, {}};
}

AssetFieldChanges time_zone_entry_changes(size_t asset_index, const TimeZoneEntry& entry) {
  return AssetFieldChanges{{FieldChange{"fileTimeZone", entry.file_time_zone}}, asset_index, {}};
}

// Four changes in this order, with the entry's member order, so an undo restores the members in
// place.
AssetFieldChanges time_source_entry_changes(size_t asset_index, const TimeSourceEntry& entry) {
  return AssetFieldChanges{
      {FieldChange{"preferredSourceType", text_value(entry.source, &SourceChoice::source_type)},
       FieldChange{"startOrEnd", entry.start_or_end},
       FieldChange{"fileStartTimeComponents", entry.file_start_time_components},
       FieldChange{"fileTimeZone", entry.file_time_zone}},
      asset_index, entry.member_order};
}

std::vector<MoveEntry> build_move_entries(const std::vector<AssetAddress>& selected,
                                          const GroupAddress& destination, size_t base) {
  std::vector<MoveEntry> out;
  out.reserve(selected.size());
  for (size_t i = 0; i < selected.size(); ++i) {
    // Example: three selected assets with base 4 get positions 4, 5 and 6 in selection order; an
    // empty selection gives no entries.
    out.push_back(MoveEntry{selected[i], destination, base + i});
  }
  return out;
}

std::string move_names_asset_twice_error(const EntityAddress& asset, size_t source_group_index) {
  return fmt::format(
      "no asset named {} in mediaGroups[{}] — a move that names one asset twice has nothing to "
      "move the second time",
      describe_asset_address(asset), source_group_index);
}

std::string missing_group_error(const GroupAddress& group) {
  return fmt::format("no media group named {} in the body", describe_group_address(group));
}

}  // namespace datasource
