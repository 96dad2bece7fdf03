#pragma once
// A change as the undo history keeps it: the edit that does it and the edit that takes it
// back. Builders of entries never touch the document; they return none when the command is
// refused or would change nothing.

#include <optional>
#include <vector>

#include "base/json/value.h"
#include "datasource/edit/document_edit.h"

namespace datasource {

struct HistoryEntry {
  DocumentEdit redo;
  DocumentEdit undo;

  // Two successive offset nudges of the same assets as one step: the shifts add up, the redo
  // keeps the newest values and the undo the values from before the first nudge.
  static std::optional<HistoryEntry> merge_offset_nudges(const HistoryEntry& earlier, const HistoryEntry& later);
  // A nudge entry that would leave every asset as it was.
  static bool cancels_out(const HistoryEntry& entry);

  bool operator==(const HistoryEntry&) const = default;
};

// Equality of JSON values as the builders decide "nothing would change": number kinds apart
// (5 is not 5.0), member order of objects ignored.
bool json_equal(const base::json::JsonValue& a, const base::json::JsonValue& b);
bool json_equal(const std::optional<base::json::JsonValue>& a, const std::optional<base::json::JsonValue>& b);

// A number as the edits write it: an integer when finite, whole and below 9e15 in magnitude,
// else a float.
base::json::JsonValue json_number(double v);

// Whether two addresses taken at different times name one entity: keys decide when both have
// one; keyless addresses need equal names and equal positions.
bool same_entity_address(const EntityAddress& a, const EntityAddress& b);

// Index by index: equal addresses (key, name, position) and equal values.
bool offset_changes_equal(const std::vector<OffsetEntry>& a, const std::vector<OffsetEntry>& b);
bool offset_changes_equal(const std::vector<TimeZoneEntry>& a, const std::vector<TimeZoneEntry>& b);
bool time_changes_equal(const std::vector<TimeSourceEntry>& a, const std::vector<TimeSourceEntry>& b);

}  // namespace datasource
