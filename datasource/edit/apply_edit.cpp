/*
 * Dispatches each kind of document edit to a routine that resolves the edit's addresses against
 * the JSON body, checks every target, and only then writes the body and the typed model. Asset
 * field edits go through apply_asset_field_changes. It edits copies, reads each back as a typed
 * Asset, and commits both sides only after every item has succeeded. Insertions, removals and
 * moves go to apply_asset_set_edit, apply_group_set_edit and apply_move_edit, whose status becomes
 * a MediaStructure effect. The returned EditEffect tells the caller what to refresh.
 */
#include "datasource/edit/apply_edit.h"

#include <fmt/format.h>

#include <algorithm>

#include "datasource/edit/address_index.h"
#include "datasource/edit/resolve.h"

namespace datasource {

using base::make_error;
using base::json::JsonArray;
using base::json::JsonValue;

namespace {

template <class T>
base::Result<T> rederived(base::Result<T> r) {
  // Prefixes a failure with the context of re-reading an edited value; a success passes through
  // unchanged.
  if (!r) return make_error(fmt::format("re-deriving the edited entity: {}", r.error()));
  return r;
}

// Sets a member in place (appending a new one), or removes it for no value.
void set_or_remove(JsonValue& object, std::string_view member, const std::optional<JsonValue>& value) {
  if (value) {
    object.as_object().set(member, *value);
  } else {
    object.as_object().erase(member);
  }
}

// Members named in `order` take that order; the others follow in their own order.
void restore_member_order(base::json::JsonObject& object, const std::vector<std::string>& order) {
  const auto rank = [&](const base::json::JsonMember& m) {
    // Members absent from order rank as order.size(), after all listed ones; for example, order
    // {b, a} on members a, c, b gives b, a, c.
    return static_cast<size_t>(std::find(order.begin(), order.end(), m.name) - order.begin());
  };
  // stable_sort keeps members of equal rank, such as all unlisted ones, in their existing order.
  std::stable_sort(object.members().begin(), object.members().end(),
                   [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
}

base::Result<size_t> resolve_edit_group(const LoadedDocument& doc, const GroupAddress& group) {
  const auto g = resolve_group_address(doc, group);
  if (!g) return make_error(missing_group_error(group));
  return *g;
}

template <class Entry>
std::vector<EntityAddress> entry_addresses(const std::vector<Entry>& entries) {
  std::vector<EntityAddress> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) out.push_back(e.asset);
  return out;
}

// The asset-field kinds that carry entries within one group.
template <class Edit, class MakeChanges>
base::Result<size_t> apply_group_entries(LoadedDocument& doc, const Edit& edit, std::vector<size_t>& indices,
                                         MakeChanges make_changes) {
  auto g = resolve_edit_group(doc, edit.group);
  if (!g) return std::move(g).take_error();
  // All entry addresses are resolved first, so a single unresolved asset fails the whole edit
  // before anything is written.
  auto found = resolve_group_asset_entries(doc, *g, entry_addresses(edit.entries));
  if (!found) return std::move(found).take_error();
  std::vector<AssetFieldChanges> items;
  items.reserve(edit.entries.size());
  // make_changes turns each resolved asset index and its entry into that asset's member changes;
  // items keep entry order.
  for (size_t k = 0; k < edit.entries.size(); ++k) items.push_back(make_changes((*found)[k], edit.entries[k]));
  if (auto s = apply_asset_field_changes(doc, *g, items); !s) return std::move(s).take_error();
  // indices is filled only on success and gives the asset positions in entry order for the effect.
  indices = std::move(*found);
  return *g;
}

EditEffect asset_timing(size_t g, const std::vector<size_t>& indices) {
  EditEffect::AssetTiming t;
  for (size_t i : indices) t.assets.emplace_back(g, i);
  return t;
}

base::Result<EditEffect> apply_rotate(LoadedDocument& doc, const DocumentEdit::Rotate& e) {
  const auto where = resolve_asset_address(doc, e.asset);
  if (!where) return make_error(fmt::format("no asset named {} in the body", describe_asset_in_group(e.asset)));
  auto s = apply_asset_field_changes(doc, where->first,
                                     {AssetFieldChanges{{FieldChange{"userRotation", e.user_rotation}}, where->second, {}}});
  if (!s) return std::move(s).take_error();
  return EditEffect{EditEffect::Redraw{}};
}

base::Result<EditEffect> apply_offsets(LoadedDocument& doc, const DocumentEdit::AdjustOffset& e) {
  std::vector<size_t> indices;
  auto g = apply_group_entries(doc, e, indices, offset_entry_changes);
  if (!g) return std::move(g).take_error();
  // With a common shift, the effect carries the amount and the asset positions; otherwise it lists
  // (group, asset) pairs.
  if (e.shift) return EditEffect{EditEffect::OffsetsShifted{std::move(indices), *g, *e.shift}};
  return asset_timing(*g, indices);
}

base::Result<EditEffect> apply_comment(LoadedDocument& doc, const DocumentEdit::Comment& e) {
  std::vector<Annotation> annotations;
  // The annotations are read into typed form before any boat check, so a malformed value fails
  // without touching the document; an absent or JSON null value gives an empty typed list.
  if (e.annotations && !e.annotations->is_null()) {
    auto read = rederive_annotations(*e.annotations);
    if (!read) return std::move(read).take_error();
    annotations = std::move(*read);
  }
  // The boat must exist in the model and be an object in the body before either side is written.
  if (e.boat >= doc.document.boats.size()) return make_error(fmt::format("no boats[{}] in the model", e.boat));
  JsonValue* boats = doc.body.find("boats");
  if (!boats || !boats->is_array() || e.boat >= boats->as_array().size() ||
      !boats->as_array()[e.boat].is_object()) {
    return make_error(fmt::format("boats[{}] is not a JSON object in the body", e.boat));
  }
  // Body and model are written only after every check has passed, which keeps them in step.
  set_or_remove(boats->as_array()[e.boat], "annotations", e.annotations);
  doc.document.boats[e.boat].annotations = std::move(annotations);
  return EditEffect{EditEffect::Comments{}};
}

base::Result<EditEffect> apply_rename(LoadedDocument& doc, const DocumentEdit::RenameGroup& e) {
  auto g = resolve_edit_group(doc, e.group);
  if (!g) return std::move(g).take_error();
  std::optional<std::string> name;
  // A string sets the typed name, while JSON null or an absent value leaves it empty; any other
  // JSON type is refused.
  if (e.name && e.name->is_string()) {
    name = e.name->as_string();
  } else if (e.name && !e.name->is_null()) {
    return make_error(fmt::format("mediaGroups[{}].name must be a string or null", *g));
  }
  JsonArray& groups = *media_groups_array(doc.body);
  const JsonValue* key = groups[*g].find("key");
  // Only a keyless group is addressed by name, so only then can a rename collide; a keyed group
  // may take any name.
  if (!key || !key->is_string()) {
    // Two keyless groups with one name (or both without) could no longer be told apart.
    const EntityAddress renamed{std::nullopt, name, *g};
    for (size_t other = 0; other < groups.size(); ++other) {
      if (other != *g && entity_matches_address(groups[other], renamed)) {
        return make_error(fmt::format(
            "renaming the keyless mediaGroups[{}] to {} would make it and another keyless group unaddressable", *g,
            describe_group_address(renamed)));
      }
    }
  }
  // The model and object checks come after the collision check and before both writes.
  if (*g >= doc.document.media_groups.size()) return make_error(fmt::format("no mediaGroups[{}] in the model", *g));
  if (!groups[*g].is_object()) return make_error(fmt::format("mediaGroups[{}] is not a JSON object in the body", *g));
  set_or_remove(groups[*g], "name", e.name);
  doc.document.media_groups[*g].name = std::move(name);
  return EditEffect{EditEffect::MediaStructure{}};
}

template <class Result>
base::Result<EditEffect> structure_effect(Result r) {
  if (!r) return std::move(r).take_error();
  return EditEffect{EditEffect::MediaStructure{}};
}

}  // namespace

base::Result<Asset> rederive_asset(const JsonValue& value) { return rederived(Asset::from_json_value(value)); }

base::Result<MediaGroup> rederive_media_group(const JsonValue& value) {
  return rederived(MediaGroup::from_json_value(value));
}

base::Result<std::vector<Annotation>> rederive_annotations(const JsonValue& value) {
  return rederived(annotations_from_json_value(value));
}

base::Result<std::vector<size_t>> resolve_group_asset_entries(const LoadedDocument& doc, size_t g,
                                                              const std::vector<EntityAddress>& assets) {
  const JsonArray* groups = media_groups_array(doc.body);
  // A missing groups array, an out-of-range g and a group without assets all give the same error.
  const JsonArray* list = groups && g < groups->size() ? assets_array((*groups)[g]) : nullptr;
  if (!list) return make_error(fmt::format("mediaGroups[{}].assets is not an array in the body", g));
  // One index per call, so n addresses cost one pass over the assets plus n lookups.
  const EntityIndex index(*list);
  std::vector<size_t> out;
  out.reserve(assets.size());
  for (const EntityAddress& a : assets) {
    const auto i = index.find_unique(a);
    // The first address with no match, or with several matches, fails the whole resolution.
    if (!i) return make_error(fmt::format("no asset named {} in mediaGroups[{}]", describe_asset_address(a), g));
    out.push_back(*i);
  }
  return out;
}

base::Status apply_asset_field_changes(LoadedDocument& doc, size_t g, const std::vector<AssetFieldChanges>& items) {
  const std::string names_none = fmt::format("an edit on mediaGroups[{}] names no assets to change", g);
  // An edit that names no items, or any item with no changes, is refused before anything is read.
  if (items.empty()) return make_error(names_none);
  for (const AssetFieldChanges& item : items) {
    if (item.changes.empty()) return make_error(names_none);
  }
  // Pairwise check for an asset named by two items; for example, items for assets 3, 5, 3 fail at
  // the third with "assets[3] twice".
  for (size_t k = 0; k < items.size(); ++k) {
    for (size_t j = 0; j < k; ++j) {
      if (items[j].asset == items[k].asset) {
        return make_error(fmt::format("an edit on mediaGroups[{}] names assets[{}] twice", g, items[k].asset));
      }
    }
  }

  // Every change is made on copies first; the document changes only when all of them hold.
  struct Prepared {
    JsonValue value;
    Asset typed;
    size_t index;
  };
  std::vector<Prepared> prepared;
  prepared.reserve(items.size());
  JsonArray* groups = media_groups_array(doc.body);
  JsonArray* list = groups && g < groups->size() ? assets_array((*groups)[g]) : nullptr;
  for (const AssetFieldChanges& item : items) {
    if (!list || item.asset >= list->size()) {
      return make_error(fmt::format("no asset at mediaGroups[{}].assets[{}] in the body", g, item.asset));
    }
    // Changes are made on a copy, so a failure further on leaves the body's asset untouched.
    JsonValue copy = (*list)[item.asset];
    if (!copy.is_object()) {
      return make_error(fmt::format("mediaGroups[{}].assets[{}] is not a JSON object", g, item.asset));
    }
    for (const FieldChange& change : item.changes) set_or_remove(copy, change.member, change.value);
    // Reordering comes after the changes, because set appends new members at the end.
    if (!item.member_order.empty()) restore_member_order(copy.as_object(), item.member_order);
    // Reading the edited copy back checks that it still forms a valid Asset; the typed result is
    // what the model will store.
    auto typed = rederive_asset(copy);
    if (!typed) return std::move(typed).take_error();
    // The model must have the same asset slot; this is checked per item, before any write.
    if (g >= doc.document.media_groups.size() || item.asset >= doc.document.media_groups[g].assets.size()) {
      return make_error(fmt::format("no asset at mediaGroups[{}].assets[{}] in the model", g, item.asset));
    }
    prepared.push_back(Prepared{std::move(copy), std::move(*typed), item.asset});
  }
  // Both loops only move prepared values, so once they are reached, the body and the model change
  // together.
  for (Prepared& p : prepared) (*list)[p.index] = std::move(p.value);
  for (Prepared& p : prepared) doc.document.media_groups[g].assets[p.index] = std::move(p.typed);
  return base::Status{};
}

base::Result<EditEffect> apply_document_edit(LoadedDocument& doc, const DocumentEdit& edit) {
  // Each alternative of the variant has its own branch; the final else covers RenameGroup, the
  // only kind left.
  return std::visit(
      [&](const auto& e) -> base::Result<EditEffect> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, DocumentEdit::Rotate>) {
          return apply_rotate(doc, e);
        } else if constexpr (std::is_same_v<E, DocumentEdit::AdjustOffset>) {
          return apply_offsets(doc, e);
        } else if constexpr (std::is_same_v<E, DocumentEdit::Comment>) {
          return apply_comment(doc, e);
        } else if constexpr (std::is_same_v<E, DocumentEdit::AddMedia>) {
          // AddMedia and RemoveMedia pick their overload of apply_asset_set_edit by argument type:
          // inserts or addresses.
          return structure_effect(apply_asset_set_edit(doc, e.inserts));
        } else if constexpr (std::is_same_v<E, DocumentEdit::RemoveMedia>) {
          return structure_effect(apply_asset_set_edit(doc, e.assets));
        } else if constexpr (std::is_same_v<E, DocumentEdit::MoveMedia>) {
          return structure_effect(apply_move_edit(doc, e));
        } else if constexpr (std::is_same_v<E, DocumentEdit::AddGroup>) {
          return structure_effect(apply_group_set_edit(doc, e.position, e.group));
        } else if constexpr (std::is_same_v<E, DocumentEdit::RemoveGroup>) {
          // A group removal resolves its address here and passes the position with no value, which
          // means removal.
          auto g = resolve_edit_group(doc, e.group);
          if (!g) return std::move(g).take_error();
          return structure_effect(apply_group_set_edit(doc, *g, std::nullopt));
        } else if constexpr (std::is_same_v<E, DocumentEdit::TimeSource>) {
          std::vector<size_t> indices;
          // Time source and time zone edits share the entry path with offsets but always report
          // asset timing.
          auto g = apply_group_entries(doc, e, indices, time_source_entry_changes);
          if (!g) return std::move(g).take_error();
          return asset_timing(*g, indices);
        } else if constexpr (std::is_same_v<E, DocumentEdit::TimeZone>) {
          std::vector<size_t> indices;
          auto g = apply_group_entries(doc, e, indices, time_zone_entry_changes);
          if (!g) return std::move(g).take_error();
          return asset_timing(*g, indices);
        } else {
          return apply_rename(doc, e);
        }
      },
      edit.kind);
}

}  // namespace datasource
