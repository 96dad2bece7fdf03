#pragma once
// Entries for the structural changes of the media side (groups, media files, moves) and for
// a boat's comments.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/value.h"
#include "datasource/edit/history_entry.h"

namespace datasource {

// One asset to remove and its current value, which the undo puts back.
struct AssetRemoval {
  AssetAddress asset;
  base::json::JsonValue value;
};

// Where a move goes: an existing group, the first moved asset at `position` ...
struct ExistingGroupDestination {
  GroupAddress group;
  size_t position = 0;
};
// ... or a group the move creates, whose address records `position`.
struct NewGroupDestination {
  base::json::JsonValue group;
  size_t position = 0;
};
using MoveDestination = std::variant<ExistingGroupDestination, NewGroupDestination>;

std::optional<HistoryEntry> edit_add_media_group(size_t position, base::json::JsonValue group);
std::optional<HistoryEntry> edit_remove_media_group(GroupAddress group, base::json::JsonValue current);
std::optional<HistoryEntry> edit_rename_media_group(GroupAddress group, std::optional<base::json::JsonValue> current,
                                                    std::string name);
std::optional<HistoryEntry> edit_add_media(std::vector<AssetInsert> inserts);
std::optional<HistoryEntry> edit_remove_media(std::vector<AssetRemoval> removals);
std::optional<HistoryEntry> edit_move_media(std::vector<AssetAddress> selection, MoveDestination destination);
// `time` in seconds since 1970.
std::optional<HistoryEntry> edit_add_comment(size_t boat, std::optional<base::json::JsonValue> current,
                                             std::string key, double time, std::string comment);
std::optional<HistoryEntry> edit_delete_comment(size_t boat, std::optional<base::json::JsonValue> current,
                                                size_t index);

}  // namespace datasource
