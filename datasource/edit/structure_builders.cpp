/*
 * Builds history entries for media groups, media files, moves and a boat's comments, each as a
 * pair whose first edit applies the change and whose second undoes it. Every builder checks its
 * input first and returns nothing when the edit is refused or would change nothing. Groups and
 * assets that are added or created must carry a non-empty key. The undo side's addresses come from
 * asset_identity on the same value at the position the redo uses.
 */
#include "datasource/edit/structure_builders.h"

#include <algorithm>
#include <cmath>

#include "base/time/utc.h"
#include "base/unicode_space.h"

namespace datasource {

using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

namespace {

// Only the key of the identity is read, so the position passed is 0.
bool has_non_empty_key(const JsonValue& v) {
  const auto key = asset_identity(v, 0).key;
  return key && !key->empty();
}

// The new list of a comment edit: the current array, or an empty one for null or nothing.
std::optional<JsonArray> current_comments(const std::optional<JsonValue>& current) {
  // Null or nothing means there are no comments yet. Any other non-array value refuses the edit.
  if (!current || current->is_null()) return JsonArray{};
  if (!current->is_array()) return std::nullopt;
  return current->as_array();
}

}  // namespace

std::optional<HistoryEntry> edit_add_media_group(size_t position, JsonValue group) {
  // A group without a non-empty key is refused. The undo's RemoveGroup address is read from the
  // same value at the insert position.
  if (!has_non_empty_key(group)) return std::nullopt;
  GroupAddress address = asset_identity(group, position);
  return HistoryEntry{DocumentEdit::AddGroup{std::move(group), position},
                      DocumentEdit::RemoveGroup{std::move(address)}};
}

std::optional<HistoryEntry> edit_remove_media_group(GroupAddress group, JsonValue current) {
  // The undo re-adds the current value at the position recorded in the group's address, so it must
  // be an object.
  if (!current.is_object()) return std::nullopt;
  const size_t position = group.position;
  return HistoryEntry{DocumentEdit::RemoveGroup{std::move(group)},
                      DocumentEdit::AddGroup{std::move(current), position}};
}

std::optional<HistoryEntry> edit_rename_media_group(GroupAddress group, std::optional<JsonValue> current,
                                                    std::string name) {
  // A name of only white space is refused, but the stored name keeps its spaces as given.
  if (base::trim_unicode_white_space(name).empty()) return std::nullopt;
  JsonValue value(name);
  // Renaming to the name the group already has gives no entry. A missing current name is restored
  // as missing by the undo.
  if (current && json_equal(*current, value)) return std::nullopt;
  // After the redo a keyed group is still found by its key, a keyless one by its new name.
  GroupAddress renamed = group;
  if (!renamed.key) renamed.name = name;
  return HistoryEntry{DocumentEdit::RenameGroup{std::move(group), std::move(value)},
                      DocumentEdit::RenameGroup{std::move(renamed), std::move(current)}};
}

std::optional<HistoryEntry> edit_add_media(std::vector<AssetInsert> inserts) {
  // The batch is all or nothing: one insert without a key refuses every insert.
  if (inserts.empty()) return std::nullopt;
  std::vector<AssetAddress> undo;
  for (const AssetInsert& i : inserts) {
    if (!has_non_empty_key(i.asset)) return std::nullopt;
    undo.push_back(AssetAddress{i.group, asset_identity(i.asset, i.position)});
  }
  return HistoryEntry{DocumentEdit::AddMedia{std::move(inserts)}, DocumentEdit::RemoveMedia{std::move(undo)}};
}

std::optional<HistoryEntry> edit_remove_media(std::vector<AssetRemoval> removals) {
  if (removals.empty()) return std::nullopt;
  std::vector<AssetInsert> undo;
  std::vector<AssetAddress> redo;
  for (AssetRemoval& r : removals) {
    // Each removed value must be an object. The undo puts it back in its own group at the position
    // it had.
    if (!r.value.is_object()) return std::nullopt;
    undo.push_back(AssetInsert{r.asset.group, std::move(r.value), r.asset.asset.position});
    redo.push_back(std::move(r.asset));
  }
  // Putting the assets back in ascending position order restores every group's order.
  std::stable_sort(undo.begin(), undo.end(),
                   [](const AssetInsert& a, const AssetInsert& b) { return a.position < b.position; });
  // Example: removing positions 3 and 1 gives undo inserts ordered 1 then 3. Re-inserting at 1
  // first shifts the later items, so position 3 lands where it was.
  return HistoryEntry{DocumentEdit::RemoveMedia{std::move(redo)}, DocumentEdit::AddMedia{std::move(undo)}};
}

std::optional<HistoryEntry> edit_move_media(std::vector<AssetAddress> selection, MoveDestination destination) {
  if (selection.empty()) return std::nullopt;
  GroupAddress target;
  size_t first = 0;
  std::optional<JsonValue> create;
  // When the destination is an existing group, moved assets start at its `position`. When the move
  // creates a group, `first` stays 0 and the group's address comes from its value at
  // `created.position`.
  if (auto* existing = std::get_if<ExistingGroupDestination>(&destination)) {
    target = existing->group;
    first = existing->position;
  } else {
    auto& created = std::get<NewGroupDestination>(destination);
    if (!has_non_empty_key(created.group)) return std::nullopt;
    target = asset_identity(created.group, created.position);
    create = std::move(created.group);
  }
  for (const AssetAddress& a : selection) {
    // Moving any asset into the group it is already in refuses the whole move.
    if (same_entity_address(a.group, target)) return std::nullopt;
  }
  std::vector<MoveEntry> redo = build_move_entries(selection, target, first);
  std::vector<MoveEntry> undo;
  // Each undo entry addresses the asset in the target at the position the redo gave it. It sends
  // the asset back to its old group and position.
  for (const MoveEntry& m : redo) {
    undo.push_back(MoveEntry{AssetAddress{target, EntityAddress{m.asset.asset.key, m.asset.asset.name, m.position}},
                             m.asset.group, m.asset.asset.position});
  }
  std::stable_sort(undo.begin(), undo.end(),
                   [](const MoveEntry& a, const MoveEntry& b) { return a.position < b.position; });
  // Only a move that created its group gives the undo that group's address. The redo carries the
  // value to create.
  std::optional<GroupAddress> discard;
  if (create) discard = target;
  return HistoryEntry{DocumentEdit::MoveMedia{std::move(redo), std::nullopt, std::move(create)},
                      DocumentEdit::MoveMedia{std::move(undo), std::move(discard), std::nullopt}};
}

std::optional<HistoryEntry> edit_add_comment(size_t boat, std::optional<JsonValue> current, std::string key,
                                             double time, std::string comment) {
  // A non-finite time or a blank comment refuses the edit.
  if (!std::isfinite(time) || base::trim_unicode_white_space(comment).empty()) return std::nullopt;
  auto list = current_comments(current);
  if (!list) return std::nullopt;
  JsonObject annotation;
  annotation.set("key", std::move(key));
  annotation.set("type", "Comment");
  annotation.set("timestamp", base::format_iso_utc(time));
  annotation.set("comment", std::move(comment));
  list->push_back(JsonValue(std::move(annotation)));
  // The redo sets the whole new list. The undo sets `current` back exactly, including a missing or
  // null value.
  return HistoryEntry{DocumentEdit::Comment{JsonValue(std::move(*list)), boat, false},
                      DocumentEdit::Comment{std::move(current), boat, false}};
}

std::optional<HistoryEntry> edit_delete_comment(size_t boat, std::optional<JsonValue> current, size_t index) {
  auto list = current_comments(current);
  // An index past the end, including any index into an empty list, refuses the delete.
  if (!list || index >= list->size()) return std::nullopt;
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
  return HistoryEntry{DocumentEdit::Comment{JsonValue(std::move(*list)), boat, true},
                      DocumentEdit::Comment{std::move(current), boat, true}};
}

}  // namespace datasource
