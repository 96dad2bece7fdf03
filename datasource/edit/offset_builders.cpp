/*
 * Builds history entries that shift or set media offsets and turn media files. They work only from
 * snapshot values passed in and return nothing when the command is unusable or would change
 * nothing. Shift entries carry a shift, which lets them merge; set entries carry none, so they
 * never merge.
 */
#include "datasource/edit/offset_builders.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace datasource {

using base::json::JsonValue;

std::optional<HistoryEntry> edit_shift_media_offset(GroupAddress group, std::vector<OffsetEntry> snapshots,
                                                    double delta, std::optional<size_t> only_position) {
  // A zero, NaN or infinite delta is refused outright.
  if (snapshots.empty() || delta == 0.0 || !std::isfinite(delta)) return std::nullopt;
  std::vector<OffsetEntry> redo, undo;
  for (OffsetEntry& s : snapshots) {
    // With only_position, the other files are left out of both redo and undo. If no file has that
    // position, redo stays empty and nothing is returned.
    if (only_position && s.asset.position != *only_position) continue;
    // A current offset of 1e16 with a delta of 0.5 gives next == current, so the command is
    // refused.
    double next = delta;  // a missing offset counts as 0
    if (s.time_offset_seconds && s.time_offset_seconds->is_number()) {
      const double current = s.time_offset_seconds->as_double();
      next = current + delta;
      // A delta too small to move this file, or one that overflows, refuses the whole command.
      if (next == current || !std::isfinite(next)) return std::nullopt;
    }
    // For a current offset of 10 and a delta of 2.5, redo writes 12.5 and undo keeps the
    // snapshot's own value.
    redo.push_back(OffsetEntry{s.asset, json_number(next)});
    undo.push_back(std::move(s));
  }
  if (redo.empty()) return std::nullopt;
  return HistoryEntry{DocumentEdit::AdjustOffset{delta, std::move(redo), group},
                      DocumentEdit::AdjustOffset{-delta, std::move(undo), group}};
}

std::optional<HistoryEntry> edit_set_media_offset(GroupAddress group, std::vector<OffsetEntry> snapshots,
                                                  double seconds) {
  if (snapshots.empty() || !std::isfinite(seconds)) return std::nullopt;
  // Every file gets the same number. json_number(5.0) writes the integer 5, so a snapshot holding
  // the float 5.0 still counts as a change.
  const JsonValue value = json_number(seconds);
  std::vector<OffsetEntry> redo;
  redo.reserve(snapshots.size());
  for (const OffsetEntry& s : snapshots) redo.push_back(OffsetEntry{s.asset, value});
  // Nothing is returned when every file already holds exactly this value.
  if (offset_changes_equal(redo, snapshots)) return std::nullopt;
  return HistoryEntry{DocumentEdit::AdjustOffset{std::nullopt, std::move(redo), group},
                      DocumentEdit::AdjustOffset{std::nullopt, std::move(snapshots), group}};
}

RotationEdit edit_rotate_media(AssetAddress asset, std::optional<JsonValue> current, int32_t step) {
  double c = 0;
  // A missing, non-numeric or non-finite rotation counts as 0; undo restores `current` as given,
  // absent included.
  if (current && current->is_number() && std::isfinite(current->as_double())) c = current->as_double();
  // Current 100 snaps to 90, and a step of 90 gives 180. Current 270 with a step of 90 gives 360,
  // which snaps to 0.
  const double next = quantize_rotation(step + quantize_rotation(c));
  return RotationEdit{HistoryEntry{DocumentEdit::Rotate{asset, json_number(next)},
                                   DocumentEdit::Rotate{asset, std::move(current)}},
                      next};
}

double quantize_rotation(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  // 135 gives 1.5, which rounds to 2 for 180. -45 gives -0.5, which rounds to -1 for 270 after the
  // mask.
  const double r = std::round(degrees / 90.0);  // halves away from zero
  int64_t quarter;
  // Converting a double outside the int64 range is undefined, so huge values are clamped first.
  if (r >= 9223372036854775807.0) {
    quarter = std::numeric_limits<int64_t>::max();
  } else if (r <= -9223372036854775808.0) {
    quarter = std::numeric_limits<int64_t>::min();
  } else {
    quarter = static_cast<int64_t>(r);
  }
  // In two's complement, masking with 3 maps negatives into 0..3; -1 & 3 is 3.
  return static_cast<double>(quarter & 3) * 90.0;
}

}  // namespace datasource
