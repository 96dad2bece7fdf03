/*
 * Builds hash indexes of a list's entities by key, else by name, and nests them for a body's media
 * groups and each group's assets. Each text records its first position and whether any later
 * entity shares it. Entities with neither key nor name share one slot. A lookup answers with a
 * position only when exactly one entity matches.
 */
#include "datasource/edit/address_index.h"

#include "datasource/edit/resolve.h"

namespace datasource {

EntityIndex::EntityIndex(const base::json::JsonArray& list) {
  keyed_.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    // A value that is not an object has neither member, as `asset_identity` reads it.
    EntityAddress identity = asset_identity(list[i], i);
    // A keyed entity goes only into the key map, so an address carrying just a name never matches
    // an entity that has a key.
    if (identity.key) {
      add(keyed_, std::move(*identity.key), i);
    } else if (identity.name) {
      add(named_, std::move(*identity.name), i);
    } else if (nameless_) {
      nameless_->unique = false;
    } else {
      nameless_ = Found{i, true};
    }
  }
}

void EntityIndex::add(std::unordered_map<std::string, Found>& map, std::string text, size_t index) {
  // try_emplace keeps the first index and a repeat only clears unique; for example, key "a" at
  // positions 2 and 5 ends as {2, false}.
  const auto [it, fresh] = map.try_emplace(std::move(text), Found{index, true});
  if (!fresh) it->second.unique = false;
}

std::optional<size_t> EntityIndex::find_unique(const EntityAddress& address) const {
  // An address with neither key nor name falls back to the nameless slot.
  const Found* found = nameless_ ? &*nameless_ : nullptr;
  if (address.key || address.name) {
    const auto& map = address.key ? keyed_ : named_;
    const auto it = map.find(address.key ? *address.key : *address.name);
    found = it == map.end() ? nullptr : &it->second;
  }
  if (found == nullptr || !found->unique) return std::nullopt;
  return found->first;
}

BodyIndex::BodyIndex(const LoadedDocument& doc) {
  const base::json::JsonArray* groups = media_groups_array(doc.body);
  if (!groups) return;
  groups_.emplace(*groups);
  assets_.reserve(groups->size());
  for (const base::json::JsonValue& group : *groups) {
    const base::json::JsonArray* assets = assets_array(group);
    // One slot per group keeps assets_ aligned with group indices; an empty slot marks a group
    // without an assets array.
    assets_.push_back(assets ? std::optional<EntityIndex>(std::in_place, *assets) : std::nullopt);
  }
}

std::optional<size_t> BodyIndex::group(const GroupAddress& address) const {
  return groups_ ? groups_->find_unique(address) : std::nullopt;
}

std::optional<std::pair<size_t, size_t>> BodyIndex::asset(const AssetAddress& address) const {
  const std::optional<size_t> g = group(address.group);
  const EntityIndex* assets = g ? assets_of(*g) : nullptr;
  if (!assets) return std::nullopt;
  const std::optional<size_t> a = assets->find_unique(address.asset);
  if (!a) return std::nullopt;
  return std::pair{*g, *a};
}

const EntityIndex* BodyIndex::assets_of(size_t group) const {
  return group < assets_.size() && assets_[group] ? &*assets_[group] : nullptr;
}

}  // namespace datasource
