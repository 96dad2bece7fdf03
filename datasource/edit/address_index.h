#pragma once
// Finding many addresses in one body: a list of entities (the media groups, a group's assets)
// indexed once by what an address matches an entity by (its key, else its name), so that
// resolving a whole edit or a whole history costs a lookup per address instead of a pass over
// the list per address. Answers as `find_unique_index` does.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json/value.h"
#include "datasource/document/addresses.h"
#include "datasource/loading/loaded_document.h"

namespace datasource {

class EntityIndex {
 public:
  explicit EntityIndex(const base::json::JsonArray& list);

  // The one entity the address matches; none for no match or several.
  std::optional<size_t> find_unique(const EntityAddress& address) const;

 private:
  struct Found {
    size_t first = 0;
    bool unique = true;
  };
  static void add(std::unordered_map<std::string, Found>& map, std::string text, size_t index);

  std::unordered_map<std::string, Found> keyed_;
  std::unordered_map<std::string, Found> named_;  // entities without a key
  std::optional<Found> nameless_;  // without key or name, and values that are not objects
};

// The media groups of a body and each group's assets, indexed.
class BodyIndex {
 public:
  explicit BodyIndex(const LoadedDocument& doc);

  std::optional<size_t> group(const GroupAddress& address) const;
  // (group index, asset index).
  std::optional<std::pair<size_t, size_t>> asset(const AssetAddress& address) const;
  // The index of the group's assets; null when the group has no "assets" array.
  const EntityIndex* assets_of(size_t group) const;

 private:
  std::optional<EntityIndex> groups_;
  std::vector<std::optional<EntityIndex>> assets_;
};

}  // namespace datasource
