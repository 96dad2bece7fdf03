#pragma once
// Finding the entities that addresses name in a loaded document's JSON body, and deep copies of
// the values the edit commands read before they build an edit.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "base/json/value.h"
#include "datasource/document/addresses.h"
#include "datasource/loading/loaded_document.h"

namespace datasource {

struct UniqueMatch {
  std::optional<size_t> first;  // the first matching entity
  bool unique = false;          // no later entity matches too
};

UniqueMatch find_unique_entity(const base::json::JsonArray& list, const EntityAddress& address);
// The index of the one entity that matches, or none for no match or several.
std::optional<size_t> find_unique_index(const base::json::JsonArray& list, const EntityAddress& address);
bool any_entity_matches(const base::json::JsonArray& list, const EntityAddress& address);

// The body's "mediaGroups" array, or null when missing or not an array.
const base::json::JsonArray* media_groups_array(const base::json::JsonValue& body);
base::json::JsonArray* media_groups_array(base::json::JsonValue& body);
// The "assets" array of a group value, or null.
const base::json::JsonArray* assets_array(const base::json::JsonValue& group);
base::json::JsonArray* assets_array(base::json::JsonValue& group);

std::optional<size_t> resolve_group_address(const LoadedDocument& doc, const GroupAddress& address);
// (group index, asset index).
std::optional<std::pair<size_t, size_t>> resolve_asset_address(const LoadedDocument& doc,
                                                               const AssetAddress& address);

// "{asset} in media group {group}".
std::string describe_asset_in_group(const AssetAddress& address);

std::optional<base::json::JsonValue> media_group_value(const LoadedDocument& doc, size_t group);
std::optional<base::json::JsonValue> asset_value(const LoadedDocument& doc, size_t group, size_t asset);

}  // namespace datasource
