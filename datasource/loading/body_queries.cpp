/*
 * Walks the JSON body by position through helpers that yield null when a member is missing, has
 * the wrong type or an index is past the end. Each query then answers empty, zero or nullopt
 * instead of failing. Values come back as copies of the body's JSON.
 */
#include "datasource/loading/body_queries.h"

namespace datasource {
namespace {

using base::json::JsonArray;
using base::json::JsonValue;

const JsonArray* array_member(const JsonValue& v, std::string_view name) {
  const JsonValue* m = v.find(name);
  return m && m->is_array() ? &m->as_array() : nullptr;
}

// A null list, or k at or past its size, gives null, so lookups chain without a check at each
// step.
const JsonValue* element(const JsonArray* list, size_t k) { return list && k < list->size() ? &(*list)[k] : nullptr; }

const JsonValue* group_at(const LoadedDocument& doc, size_t g) { return element(array_member(doc.body, "mediaGroups"), g); }

const JsonArray* assets_of(const LoadedDocument& doc, size_t g) {
  const JsonValue* group = group_at(doc, g);
  return group ? array_member(*group, "assets") : nullptr;
}

// A member present with JSON null yields that null value, while an absent member yields nullopt,
// so the two cases stay apart.
std::optional<JsonValue> member_copy(const JsonValue* v, std::string_view name) {
  if (!v || !v->is_object()) return std::nullopt;
  const JsonValue* m = v->find(name);
  if (!m) return std::nullopt;
  return *m;
}

}  // namespace

size_t media_group_count(const LoadedDocument& doc) {
  const JsonArray* groups = array_member(doc.body, "mediaGroups");
  return groups ? groups->size() : 0;
}

// Nullopt when the group is missing, is not an object or has no "assets" array; an empty array
// gives 0.
std::optional<size_t> group_asset_count(const LoadedDocument& doc, size_t g) {
  const JsonValue* group = group_at(doc, g);
  if (!group || !group->is_object()) return std::nullopt;
  const JsonArray* assets = array_member(*group, "assets");
  if (!assets) return std::nullopt;
  return assets->size();
}

std::optional<GroupAddress> group_identity(const LoadedDocument& doc, size_t g) {
  const JsonValue* group = group_at(doc, g);
  if (!group) return std::nullopt;
  return asset_identity(*group, g);
}

// Both the group and the asset at i must exist; the asset's identity is built from its own element
// and position.
std::optional<AssetAddress> asset_address_at(const LoadedDocument& doc, size_t g, size_t i) {
  auto group = group_identity(doc, g);
  const JsonValue* asset = element(assets_of(doc, g), i);
  if (!group || !asset) return std::nullopt;
  return AssetAddress{*group, asset_identity(*asset, i)};
}

std::optional<JsonValue> current_group_name(const LoadedDocument& doc, size_t g) {
  return member_copy(group_at(doc, g), "name");
}

std::optional<JsonValue> current_user_rotation(const LoadedDocument& doc, size_t g, size_t i) {
  return member_copy(element(assets_of(doc, g), i), "userRotation");
}

std::optional<JsonValue> current_annotations(const LoadedDocument& doc, size_t b) {
  return member_copy(element(array_member(doc.body, "boats"), b), "annotations");
}

std::vector<OffsetEntry> group_asset_offsets(const LoadedDocument& doc, size_t g) {
  std::vector<OffsetEntry> out;
  if (const JsonArray* assets = assets_of(doc, g)) {
    // Every element of "assets" gets an entry, in order and with its position, whatever its type;
    // a missing group or "assets" array gives an empty list.
    for (size_t i = 0; i < assets->size(); ++i) out.push_back(asset_offset_snapshot((*assets)[i], i));
  }
  return out;
}

std::vector<AssetTimeSnapshot> group_asset_time_sources(const LoadedDocument& doc, size_t g) {
  std::vector<AssetTimeSnapshot> out;
  if (const JsonArray* assets = assets_of(doc, g)) {
    for (size_t i = 0; i < assets->size(); ++i) out.push_back(asset_time_snapshot((*assets)[i], i));
  }
  return out;
}

}  // namespace datasource
