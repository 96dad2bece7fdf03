#pragma once
// Maneuver clips: one short clip around every tack or gybe of a chosen range that has footage,
// named after the group, the maneuver's local time and its kind. The dialog keeps the plans of
// all three range choices and recomputes them only when their inputs change.

#include <string>
#include <string_view>

#include "present/export/export_dialog_state.h"

namespace present {

// The plan of one range choice; empty without a clip source or without that range.
ClipPlan plan_maneuver_clips(const ExportDialogState& state, ClipRangeSource source);

// Recomputes the three plans when the selection, the visible range, the lengths or the kinds
// changed since the last time (or were never planned); otherwise leaves them.
void maneuver_clip_plans(ExportDialogState& state);

// The start of every clip's file name: the group's name made safe, trimmed and without
// trailing dots; "Export" when nothing is left.
std::string clip_file_stem(std::string_view group_name);

// The plan the dialog shows (its chosen range).
inline const ClipPlan& chosen_clip_plan(const ExportDialogState& state) {
  return state.clip_plans[static_cast<std::size_t>(state.clip_range)];
}

}  // namespace present
