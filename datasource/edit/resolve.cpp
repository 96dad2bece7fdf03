/*
 * Locates media groups and the assets inside them in the JSON body by address, requiring that
 * exactly one entry matches. Group lookups search the body's mediaGroups array; asset lookups then
 * search the resolved group's assets array. Results are indices, or copies of the JSON values
 * found.
 */
#include "datasource/edit/resolve.h"

#include <fmt/format.h>

namespace datasource {

using base::json::JsonArray;
using base::json::JsonValue;

UniqueMatch find_unique_entity(const JsonArray& list, const EntityAddress& address) {
  UniqueMatch m;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!entity_matches_address(list[i], address)) continue;
    // Scanning stops at a second match, leaving unique false and first at the earlier index.
    if (m.first) {
      m.unique = false;
      return m;
    }
    m.first = i;
    m.unique = true;
  }
  return m;
}

std::optional<size_t> find_unique_index(const JsonArray& list, const EntityAddress& address) {
  const UniqueMatch m = find_unique_entity(list, address);
  // No match and several matches both give nullopt.
  if (!m.unique) return std::nullopt;
  return m.first;
}

bool any_entity_matches(const JsonArray& list, const EntityAddress& address) {
  for (const JsonValue& v : list) {
    if (entity_matches_address(v, address)) return true;
  }
  return false;
}

const JsonArray* media_groups_array(const JsonValue& body) {
  const JsonValue* groups = body.find("mediaGroups");
  // A missing member or a non-array value gives nullptr.
  return groups && groups->is_array() ? &groups->as_array() : nullptr;
}

JsonArray* media_groups_array(JsonValue& body) {
  JsonValue* groups = body.find("mediaGroups");
  return groups && groups->is_array() ? &groups->as_array() : nullptr;
}

const JsonArray* assets_array(const JsonValue& group) {
  const JsonValue* assets = group.find("assets");
  return assets && assets->is_array() ? &assets->as_array() : nullptr;
}

JsonArray* assets_array(JsonValue& group) {
  JsonValue* assets = group.find("assets");
  return assets && assets->is_array() ? &assets->as_array() : nullptr;
}

std::optional<size_t> resolve_group_address(const LoadedDocument& doc, const GroupAddress& address) {
  const JsonArray* groups = media_groups_array(doc.body);
  if (!groups) return std::nullopt;
  return find_unique_index(*groups, address);
}

std::optional<std::pair<size_t, size_t>> resolve_asset_address(const LoadedDocument& doc,
                                                               const AssetAddress& address) {
  const auto g = resolve_group_address(doc, address.group);
  if (!g) return std::nullopt;
  // Index g came from a successful search of this same array, so it is in range.
  const JsonArray* assets = assets_array((*media_groups_array(doc.body))[*g]);
  if (!assets) return std::nullopt;
  // The asset address is searched only inside the resolved group.
  const auto a = find_unique_index(*assets, address.asset);
  if (!a) return std::nullopt;
  return std::pair{*g, *a};
}

std::string describe_asset_in_group(const AssetAddress& address) {
  return fmt::format("{} in media group {}", describe_asset_address(address.asset),
                     describe_group_address(address.group));
}

std::optional<JsonValue> media_group_value(const LoadedDocument& doc, size_t group) {
  const JsonArray* groups = media_groups_array(doc.body);
  if (!groups || group >= groups->size()) return std::nullopt;
  // Returns a copy, so later edits to the document do not show in it; an index out of range gives
  // nullopt.
  return (*groups)[group];
}

std::optional<JsonValue> asset_value(const LoadedDocument& doc, size_t group, size_t asset) {
  const JsonArray* groups = media_groups_array(doc.body);
  if (!groups || group >= groups->size()) return std::nullopt;
  const JsonArray* assets = assets_array((*groups)[group]);
  // An asset index past the end, or a group without an assets array, gives nullopt.
  if (!assets || asset >= assets->size()) return std::nullopt;
  return (*assets)[asset];
}

}  // namespace datasource
