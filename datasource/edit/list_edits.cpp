// The edits that change lists rather than members: inserting and removing assets and media
// groups, and moving assets between groups. Each is planned completely on working copies of
// the lists it touches, every step checked against the lists as the earlier steps leave them;
// only a plan that holds as a whole is carried out, and carrying it out cannot fail.

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "datasource/edit/apply_edit.h"
#include "datasource/edit/resolve.h"

namespace datasource {

using base::make_error;
using base::json::JsonArray;
using base::json::JsonValue;

namespace {

// Planned insert: the JSON value for the body and the typed Asset for the model, both going to the
// same group index and position.
struct InsertAssetStep {
  size_t group;
  size_t position;
  JsonValue value;
  Asset typed;
};
// Position is the asset's index in the list as the earlier steps of the plan leave it.
struct RemoveAssetStep {
  size_t group;
  size_t position;
};
struct InsertGroupStep {
  size_t position;
  JsonValue value;
  MediaGroup typed;
};
struct RemoveGroupStep {
  size_t position;
};
using EditStep = std::variant<InsertAssetStep, RemoveAssetStep, InsertGroupStep, RemoveGroupStep>;

template <class T>
auto at(std::vector<T>& list, size_t i) {
  return list.begin() + static_cast<std::ptrdiff_t>(i);
}

// Carries out a plan whose every place the planning established.
void execute(LoadedDocument& doc, std::vector<EditStep>& plan) {
  // Each step is applied to the body and to the model at the same index, so the two stay the same
  // length. Steps run in plan order because every position was computed against the lists left by
  // the earlier steps.
  JsonArray& groups = *media_groups_array(doc.body);
  std::vector<MediaGroup>& typed = doc.document.media_groups;
  for (EditStep& step : plan) {
    if (auto* s = std::get_if<InsertAssetStep>(&step)) {
      JsonArray& assets = *assets_array(groups[s->group]);
      // The value and typed object are moved out of the plan, so a plan is consumed by one run.
      assets.insert(at(assets, s->position), std::move(s->value));
      auto& typed_assets = typed[s->group].assets;
      typed_assets.insert(at(typed_assets, s->position), std::move(s->typed));
    } else if (auto* s = std::get_if<RemoveAssetStep>(&step)) {
      JsonArray& assets = *assets_array(groups[s->group]);
      assets.erase(at(assets, s->position));
      auto& typed_assets = typed[s->group].assets;
      typed_assets.erase(at(typed_assets, s->position));
    } else if (auto* s = std::get_if<InsertGroupStep>(&step)) {
      groups.insert(at(groups, s->position), std::move(s->value));
      typed.insert(at(typed, s->position), std::move(s->typed));
    } else if (auto* s = std::get_if<RemoveGroupStep>(&step)) {
      groups.erase(at(groups, s->position));
      typed.erase(at(typed, s->position));
    }
  }
}

std::string assets_not_array(size_t g) { return fmt::format("mediaGroups[{}].assets is not an array in the body", g); }

std::string count_mismatch(size_t g, size_t body, size_t model) {
  return fmt::format("mediaGroups[{}] has {} assets in the body and {} in the model", g, body, model);
}

// The asset-set edits' check of one named group; gives the body's "assets" array.
base::Result<const JsonArray*> checked_group_assets(const LoadedDocument& doc, size_t g) {
  const JsonArray* assets = assets_array((*media_groups_array(doc.body))[g]);
  if (!assets) return make_error(assets_not_array(g));
  if (g >= doc.document.media_groups.size()) return make_error(fmt::format("no mediaGroups[{}] in the model", g));
  const size_t typed = doc.document.media_groups[g].assets.size();
  // The body and model counts must agree so that execute's indices fit both lists; 4 body assets
  // against 3 in the model is refused.
  if (assets->size() != typed) return make_error(count_mismatch(g, assets->size(), typed));
  return assets;
}

// The groups named by the entries, in order of first mention, copied into a working map.
base::Status copy_named_groups(const LoadedDocument& doc, const std::vector<size_t>& groups,
                               std::map<size_t, JsonArray>& working) {
  for (size_t g : groups) {
    // A group named by several entries is copied only once, so later entries see the earlier
    // entries' changes to it.
    if (working.count(g)) continue;
    auto assets = checked_group_assets(doc, g);
    if (!assets) return std::move(assets).take_error();
    // Planning mutates these copies only; the document stays untouched until execute.
    working.emplace(g, **assets);
  }
  return base::Status{};
}

base::Status plan_insert(size_t g, const AssetInsert& insert, JsonArray& working, std::vector<EditStep>& plan) {
  // A value that cannot be read as a typed Asset refuses the whole edit before any placement
  // check.
  auto typed = rederive_asset(insert.asset);
  if (!typed) return std::move(typed).take_error();
  // The position may equal the size, which appends. With 3 entries (earlier inserts included),
  // position 3 appends and position 4 is refused.
  if (insert.position > working.size()) {
    return make_error(fmt::format(
        "mediaGroups[{}].assets has {} entries with this edit's earlier inserts already in it, and the edit names "
        "position {}",
        g, working.size(), insert.position));
  }
  // The identity is taken from the value at its planned position. Any existing match would leave
  // the address matching two entries, and no lookup requires a unique match could find either.
  const EntityAddress identity = asset_identity(insert.asset, insert.position);
  if (any_entity_matches(working, identity)) {
    return make_error(fmt::format("mediaGroups[{}] already has an asset named {} — inserting a second would make "
                                  "both unaddressable",
                                  g, describe_asset_address(identity)));
  }
  // Inserted into the working list so that later entries' positions and duplicate checks count it.
  working.insert(at(working, insert.position), insert.asset);
  plan.push_back(InsertAssetStep{g, insert.position, insert.asset, std::move(*typed)});
  return base::Status{};
}

base::Status plan_remove(size_t g, const AssetAddress& removal, JsonArray& working, std::vector<EditStep>& plan) {
  // Exactly one match is required. An asset removed by an earlier entry is gone from the working
  // list, so naming it again finds nothing.
  const auto i = find_unique_index(working, removal.asset);
  if (!i) {
    return make_error(fmt::format("no asset named {} in mediaGroups[{}] — an edit that names one asset twice has "
                                  "nothing to remove the second time",
                                  describe_asset_address(removal.asset), g));
  }
  working.erase(at(working, *i));
  // The index in the working list at this moment is the index execute will meet after the earlier
  // steps.
  plan.push_back(RemoveAssetStep{g, *i});
  return base::Status{};
}

base::Result<size_t> resolve_entry_group(const LoadedDocument& doc, const AssetInsert& insert) {
  const auto g = resolve_group_address(doc, insert.group);
  // Groups are resolved against the document, not the working copies; only the body's group list
  // is consulted.
  if (!g) return make_error(missing_group_error(insert.group));
  return *g;
}

base::Result<size_t> resolve_entry_group(const LoadedDocument& doc, const AssetAddress& removal) {
  const auto where = resolve_asset_address(doc, removal);
  // Only the group index is kept; the asset's position is looked up again in the working list
  // during planning.
  if (!where) return make_error(fmt::format("no asset named {} in the body", describe_asset_in_group(removal)));
  return where->first;
}

template <class Entry>
base::Status apply_set_edit(LoadedDocument& doc, const std::vector<Entry>& entries) {
  std::vector<size_t> groups;
  for (const Entry& e : entries) {
    auto g = resolve_entry_group(doc, e);
    if (!g) return std::move(g).take_error();
    groups.push_back(*g);
  }
  // With no entries the loop above never ran, so an empty edit is refused here.
  if (entries.empty()) return make_error("an asset-set edit that names no assets");
  std::map<size_t, JsonArray> working;
  // Every named group is checked and copied before any step is planned.
  if (auto s = copy_named_groups(doc, groups, working); !s) return s;
  std::vector<EditStep> plan;
  for (size_t k = 0; k < entries.size(); ++k) {
    base::Status s;
    if constexpr (std::is_same_v<Entry, AssetInsert>) {
      // The map entry exists because copy_named_groups added every index in `groups`.
      s = plan_insert(groups[k], entries[k], working[groups[k]], plan);
    } else {
      s = plan_remove(groups[k], entries[k], working[groups[k]], plan);
    }
    if (!s) return s;
  }
  // Reached only when every entry planned without error, so the document is changed completely or
  // not at all.
  execute(doc, plan);
  return base::Status{};
}

// "mediaGroups" as an array as long as the typed list.
base::Result<JsonArray*> checked_media_groups(LoadedDocument& doc) {
  JsonArray* groups = media_groups_array(doc.body);
  if (!groups) return make_error("mediaGroups is not an array in the body");
  // Equal lengths let one group index address both the body and the model.
  if (groups->size() != doc.document.media_groups.size()) {
    return make_error(fmt::format("the body has {} media groups and the model has {}", groups->size(),
                                  doc.document.media_groups.size()));
  }
  return groups;
}

base::Result<size_t> working_group(const JsonArray& working, const GroupAddress& address) {
  // Resolved in the working list, so a group created earlier in the same move can be found.
  const auto g = find_unique_index(working, address);
  if (!g) return make_error(missing_group_error(address));
  return *g;
}

}  // namespace

base::Status apply_asset_set_edit(LoadedDocument& doc, const std::vector<AssetInsert>& inserts) {
  return apply_set_edit(doc, inserts);
}

base::Status apply_asset_set_edit(LoadedDocument& doc, const std::vector<AssetAddress>& removals) {
  return apply_set_edit(doc, removals);
}

base::Status apply_group_set_edit(LoadedDocument& doc, size_t position, const std::optional<JsonValue>& group) {
  std::optional<MediaGroup> typed;
  if (group) {
    auto read = rederive_media_group(*group);
    if (!read) return std::move(read).take_error();
    typed = std::move(*read);
  }
  auto groups = checked_media_groups(doc);
  if (!groups) return std::move(groups).take_error();
  const size_t count = (*groups)->size();
  // With a group present this is an insert, whose position may equal count; without one it is a
  // removal, which needs position < count. For count 2, an insert at 2 is allowed and a removal at
  // 2 is refused.
  if (group ? position > count : position >= count) {
    return make_error(fmt::format("mediaGroups has {} entries and the edit names position {}", count, position));
  }
  std::vector<EditStep> plan;
  if (group) {
    // The new group's identity is taken at its insert position, and any existing group matching it
    // refuses the edit.
    const EntityAddress identity = asset_identity(*group, position);
    if (any_entity_matches(**groups, identity)) {
      return make_error(fmt::format(
          "mediaGroups already has a group named {} — inserting a second would make both unaddressable",
          describe_group_address(identity)));
    }
    plan.push_back(InsertGroupStep{position, *group, std::move(*typed)});
  } else {
    plan.push_back(RemoveGroupStep{position});
  }
  execute(doc, plan);
  return base::Status{};
}

base::Status apply_move_edit(LoadedDocument& doc, const DocumentEdit::MoveMedia& move) {
  if (move.moves.empty()) return make_error("a move that names no assets");
  // Refused because create makes the created group the only destination while discard demands one
  // source; the code plans them as separate acts.
  if (move.create && move.discard) return make_error("a move creates a media group or discards one, and this op does both");
  auto groups = checked_media_groups(doc);
  if (!groups) return std::move(groups).take_error();
  // A full copy of the group list, including each group's assets array; every move is planned
  // against it.
  JsonArray working = **groups;
  const size_t count = working.size();
  std::vector<EditStep> plan;

  std::optional<size_t> created;
  if (move.create) {
    auto typed = rederive_media_group(*move.create);
    if (!typed) return std::move(typed).take_error();
    // A created group is always appended, so its index is the old count.
    const EntityAddress identity = asset_identity(*move.create, count);
    if (any_entity_matches(working, identity)) {
      return make_error(fmt::format(
          "mediaGroups already has a group named {} — a move that created a second could never be undone",
          describe_group_address(identity)));
    }
    const JsonArray* assets = assets_array(*move.create);
    // The created group must arrive empty; its assets come only from this move's entries.
    if (!assets || !assets->empty()) {
      return make_error("a move can only create a media group whose `assets` is an empty array");
    }
    working.push_back(*move.create);
    plan.push_back(InsertGroupStep{count, *move.create, std::move(*typed)});
    created = count;
  }

  std::vector<std::pair<size_t, size_t>> ends;  // (source, destination) per move
  std::set<size_t> named;
  for (const MoveEntry& m : move.moves) {
    auto s = working_group(working, m.asset.group);
    if (!s) return std::move(s).take_error();
    auto d = working_group(working, m.destination);
    if (!d) return std::move(d).take_error();
    // Removing the asset from its own list before inserting it would shift the positions the move
    // names.
    if (*s == *d) {
      return make_error(fmt::format("mediaGroups[{}] is both the source and the destination of a move, which would "
                                    "take the asset out of the list it is being put into",
                                    *s));
    }
    if (created && *d != *created) {
      return make_error(fmt::format("a move that creates mediaGroups[{}] names mediaGroups[{}] as a destination, and "
                                    "a created group is the only destination such a move may have",
                                    *created, *d));
    }
    ends.emplace_back(*s, *d);
    named.insert(*s);
    named.insert(*d);
  }
  // Each named group is checked once. The created group is skipped because the model has no group
  // at that index yet; the other indices lie below count and so match the model.
  for (size_t g : named) {
    if (g == created) continue;
    const JsonArray* assets = assets_array(working[g]);
    if (!assets) return make_error(assets_not_array(g));
    const size_t typed = doc.document.media_groups[g].assets.size();
    if (assets->size() != typed) return make_error(count_mismatch(g, assets->size(), typed));
  }

  for (size_t k = 0; k < move.moves.size(); ++k) {
    const MoveEntry& m = move.moves[k];
    const auto [s, d] = ends[k];
    JsonArray& source = *assets_array(working[s]);
    // The source is searched as the earlier moves left it, so an asset already moved out is not
    // found again.
    const auto i = find_unique_index(source, m.asset.asset);
    if (!i) return make_error(move_names_asset_twice_error(m.asset.asset, s));
    // The value is moved out first, and the erase then drops the emptied slot.
    JsonValue value = std::move(source[*i]);
    source.erase(at(source, *i));
    plan.push_back(RemoveAssetStep{s, *i});
    auto typed = rederive_asset(value);
    if (!typed) return std::move(typed).take_error();
    JsonArray& destination = *assets_array(working[d]);
    // The destination size counts earlier arrivals; a position equal to it appends.
    if (m.position > destination.size()) {
      return make_error(fmt::format("mediaGroups[{}].assets has {} entries with this move's earlier arrivals already "
                                    "in it, and the move names position {}",
                                    d, destination.size(), m.position));
    }
    // The identity is taken at the destination position, against the destination as earlier
    // arrivals left it.
    const EntityAddress identity = asset_identity(value, m.position);
    if (any_entity_matches(destination, identity)) {
      return make_error(fmt::format("mediaGroups[{}] already has an asset named {} — moving a second one in would "
                                    "make both unaddressable",
                                    d, describe_asset_address(identity)));
    }
    destination.insert(at(destination, m.position), value);
    plan.push_back(InsertAssetStep{d, m.position, std::move(value), std::move(*typed)});
  }

  if (move.discard) {
    auto g = working_group(working, *move.discard);
    if (!g) return std::move(g).take_error();
    for (const auto& [s, d] : ends) {
      // Every move must come out of the discarded group. A move from groups 1 and 2 that discards
      // group 1 is refused.
      if (s != *g) {
        return make_error(fmt::format("a move names mediaGroups[{}] to be discarded and does not take every asset it "
                                      "moves out of it, so it is not the inverse of a move that made that group",
                                      *g));
      }
    }
    const JsonArray* left = assets_array(working[*g]);
    if (!left) return make_error(assets_not_array(*g));
    // The group must be empty after the planned moves, so discarding removes no asset.
    if (!left->empty()) {
      return make_error(fmt::format("mediaGroups[{}] still holds {} assets and a move does not delete files", *g,
                                    left->size()));
    }
    // Group removal is planned last, so the asset steps before it keep their indices.
    working.erase(at(working, *g));
    plan.push_back(RemoveGroupStep{*g});
  }
  execute(doc, plan);
  return base::Status{};
}

}  // namespace datasource
