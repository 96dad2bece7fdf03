#pragma once
// Entries that move media files on the timeline ("timeOffsetSeconds") and turn them
// ("userRotation").

#include <optional>
#include <utility>
#include <vector>

#include "base/json/value.h"
#include "datasource/edit/history_entry.h"

namespace datasource {

// Moves the files by `delta` seconds; with `only_position`, only the file at that position.
std::optional<HistoryEntry> edit_shift_media_offset(GroupAddress group, std::vector<OffsetEntry> snapshots,
                                                    double delta, std::optional<size_t> only_position);
// Gives every file the offset `seconds`.
std::optional<HistoryEntry> edit_set_media_offset(GroupAddress group, std::vector<OffsetEntry> snapshots,
                                                  double seconds);

struct RotationEdit {
  HistoryEntry entry;
  double degrees = 0;  // the new rotation
};
// Turns a file by `step` degrees from its current rotation snapped to a quarter turn.
RotationEdit edit_rotate_media(AssetAddress asset, std::optional<base::json::JsonValue> current, int32_t step);

// 0, 90, 180 or 270: the nearest quarter turn (halves away from zero); 0 for NaN or infinity.
double quantize_rotation(double degrees);

}  // namespace datasource
