/*
 * Decides when two JSON values or two lists of field changes count as equal, turns doubles into
 * the numbers the edits write, and folds successive offset nudges into one history entry.
 * json_equal recurses through arrays index by index and through objects by member name.
 * entries_equal walks two entry lists in step, comparing address fields exactly and values through
 * a per-kind lambda. shift_form selects AdjustOffset edits that carry a shift; merge_offset_nudges
 * and cancels_out accept only such edits.
 */
#include "datasource/edit/history_entry.h"

#include <cmath>

namespace datasource {

using base::json::JsonKind;
using base::json::JsonValue;

bool json_equal(const JsonValue& a, const JsonValue& b) {
  // Differing kinds are never equal, so an unsigned 5 and a float 5.0 differ, and so do a UInt and
  // a NegInt.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case JsonKind::Null: return true;
    case JsonKind::Bool: return a.as_bool() == b.as_bool();
    case JsonKind::UInt: return a.as_uint() == b.as_uint();
    case JsonKind::NegInt: return a.as_negint() == b.as_negint();
    // Plain double comparison, so 0.0 and -0.0 count as equal.
    case JsonKind::Float: return a.as_float() == b.as_float();
    case JsonKind::String: return a.as_string() == b.as_string();
    case JsonKind::Array: {
      const auto& x = a.as_array();
      const auto& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!json_equal(x[i], y[i])) return false;
      }
      return true;
    }
    case JsonKind::Object: {
      const auto& x = a.as_object();
      const auto& y = b.as_object();
      // With equal sizes, every member of `a` must be found by name in `b` with an equal value;
      // the order of members is not looked at.
      if (x.size() != y.size()) return false;
      for (const auto& m : x) {
        const JsonValue* other = y.find(m.name);
        if (!other || !json_equal(m.value, *other)) return false;
      }
      return true;
    }
  }
  // Reached only for a kind outside the cases above.
  return false;
}

bool json_equal(const std::optional<JsonValue>& a, const std::optional<JsonValue>& b) {
  // Two absent values are equal; one absent and one present are not.
  if (!a || !b) return !a && !b;
  return json_equal(*a, *b);
}

JsonValue json_number(double v) {
  // 3.0 becomes the integer 3, while 2.5 stays a float. 1e16 also stays a float because it is not
  // below 9e15, and NaN or infinity fail the finiteness test. Below 9e15, whole doubles are exact
  // integers, so the cast loses nothing.
  if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9e15) {
    // Add 0.0 so that -0.0 is written as the integer 0.
    return JsonValue(static_cast<long long>(v + 0.0));
  }
  return JsonValue(v);
}

bool same_entity_address(const EntityAddress& a, const EntityAddress& b) {
  // As soon as either address has a key, only the keys are compared; name and position then play
  // no part.
  if (a.key || b.key) return a.key == b.key;
  return a.name == b.name && a.position == b.position;
}

namespace {

// Stricter than same_entity_address: key, name and position must all match, even when both
// addresses have keys.
bool same_address_fields(const EntityAddress& a, const EntityAddress& b) {
  return a.key == b.key && a.name == b.name && a.position == b.position;
}

template <class Entry, class ValuesEqual>
bool entries_equal(const std::vector<Entry>& a, const std::vector<Entry>& b, ValuesEqual values_equal) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Comparison is by index, so the same changes listed in a different order count as unequal.
    if (!same_address_fields(a[i].asset, b[i].asset) || !values_equal(a[i], b[i])) return false;
  }
  return true;
}

const DocumentEdit::AdjustOffset* shift_form(const DocumentEdit& edit) {
  const auto* e = std::get_if<DocumentEdit::AdjustOffset>(&edit.kind);
  // An AdjustOffset without a shift (an absolute set) gives nullptr, so it can neither merge nor
  // cancel out.
  return e && e->shift ? e : nullptr;
}

}  // namespace

bool offset_changes_equal(const std::vector<OffsetEntry>& a, const std::vector<OffsetEntry>& b) {
  return entries_equal(a, b, [](const OffsetEntry& x, const OffsetEntry& y) {
    return json_equal(x.time_offset_seconds, y.time_offset_seconds);
  });
}

bool offset_changes_equal(const std::vector<TimeZoneEntry>& a, const std::vector<TimeZoneEntry>& b) {
  return entries_equal(a, b, [](const TimeZoneEntry& x, const TimeZoneEntry& y) {
    return json_equal(x.file_time_zone, y.file_time_zone);
  });
}

bool time_changes_equal(const std::vector<TimeSourceEntry>& a, const std::vector<TimeSourceEntry>& b) {
  return entries_equal(a, b, [](const TimeSourceEntry& x, const TimeSourceEntry& y) {
    return x.source == y.source && json_equal(x.file_start_time_components, y.file_start_time_components) &&
           json_equal(x.file_time_zone, y.file_time_zone) && json_equal(x.start_or_end, y.start_or_end);
  });
}

std::optional<HistoryEntry> HistoryEntry::merge_offset_nudges(const HistoryEntry& earlier, const HistoryEntry& later) {
  const auto* first = shift_form(earlier.redo);
  const auto* second = shift_form(later.redo);
  if (!first || !second) return std::nullopt;
  if (!same_entity_address(first->group, second->group)) return std::nullopt;
  // Both nudges must cover the same number of assets, naming the same entity at each index;
  // otherwise they stay separate steps.
  if (first->entries.size() != second->entries.size()) return std::nullopt;
  for (size_t i = 0; i < first->entries.size(); ++i) {
    if (!same_entity_address(first->entries[i].asset, second->entries[i].asset)) return std::nullopt;
  }
  const auto* first_undo = shift_form(earlier.undo);
  const auto* second_undo = shift_form(later.undo);
  if (!first_undo || !second_undo) return std::nullopt;
  // Nudges of +2 and +3 give a redo shift of 5 and an undo shift of -2 + -3 = -5. The redo takes
  // the later entries' offsets and the undo takes the earlier undo's entries, which hold the
  // values from before the first nudge.
  return HistoryEntry{
      DocumentEdit::AdjustOffset{*first->shift + *second->shift, second->entries, first->group},
      DocumentEdit::AdjustOffset{*first_undo->shift + *second_undo->shift, first_undo->entries, first->group}};
}

bool HistoryEntry::cancels_out(const HistoryEntry& entry) {
  const auto* redo = shift_form(entry.redo);
  const auto* undo = std::get_if<DocumentEdit::AdjustOffset>(&entry.undo.kind);
  // Only a net shift of exactly 0 qualifies. The entry then cancels out when the redo offsets
  // equal the undo offsets, as after merging +1.5 and -1.5.
  if (!redo || !undo || *redo->shift != 0.0) return false;
  return offset_changes_equal(redo->entries, undo->entries);
}

}  // namespace datasource
