/*
 * Lists the groups and assets an edit refers to and checks, against a body index, that each still
 * resolves to exactly one entity, so a stored edit can be tested before it is applied again.
 * Offset, time source and time zone edits are also checked asset by asset within their one group.
 * The LoadedDocument overload builds a fresh BodyIndex on each call, while the BodyIndex overload
 * lets one index serve many edits.
 */
#include "datasource/edit/edit_validity.h"

namespace datasource {

namespace {

template <class Entry>
FieldEditTargets targets_of(const GroupAddress& group, const std::vector<Entry>& entries) {
  FieldEditTargets t{group, {}};
  for (const Entry& e : entries) t.assets.emplace_back(e.asset);
  return t;
}

}  // namespace

EditTargets edit_targets(const DocumentEdit& edit) {
  EditTargets t;
  // Comment and AddGroup fall through with no targets: one names a boat by number, the other a
  // position.
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, DocumentEdit::Rotate>) {
          t.assets.emplace_back(e.asset);
        } else if constexpr (std::is_same_v<E, DocumentEdit::AdjustOffset> ||
                             std::is_same_v<E, DocumentEdit::TimeSource> ||
                             std::is_same_v<E, DocumentEdit::TimeZone> ||
                             std::is_same_v<E, DocumentEdit::RemoveGroup> ||
                             std::is_same_v<E, DocumentEdit::RenameGroup>) {
          t.groups.emplace_back(e.group);
        } else if constexpr (std::is_same_v<E, DocumentEdit::AddMedia>) {
          for (const AssetInsert& i : e.inserts) t.groups.emplace_back(i.group);
        } else if constexpr (std::is_same_v<E, DocumentEdit::RemoveMedia>) {
          for (const AssetAddress& a : e.assets) t.assets.emplace_back(a);
        } else if constexpr (std::is_same_v<E, DocumentEdit::MoveMedia>) {
          // A created destination exists only once the move runs.
          if (!e.create) {
            // With create set, all destinations are skipped, even those naming an existing group.
            for (const MoveEntry& m : e.moves) t.groups.emplace_back(m.destination);
          }
          if (e.discard) t.groups.emplace_back(*e.discard);
          for (const MoveEntry& m : e.moves) t.assets.emplace_back(m.asset);
        }
      },
      edit.kind);
  return t;
}

std::optional<FieldEditTargets> field_edit_targets(const DocumentEdit& edit) {
  if (const auto* e = std::get_if<DocumentEdit::AdjustOffset>(&edit.kind)) return targets_of(e->group, e->entries);
  if (const auto* e = std::get_if<DocumentEdit::TimeSource>(&edit.kind)) return targets_of(e->group, e->entries);
  if (const auto* e = std::get_if<DocumentEdit::TimeZone>(&edit.kind)) return targets_of(e->group, e->entries);
  return std::nullopt;
}

bool document_edit_still_resolves(const LoadedDocument& doc, const DocumentEdit& edit) {
  return document_edit_still_resolves(BodyIndex(doc), edit);
}

bool document_edit_still_resolves(const BodyIndex& index, const DocumentEdit& edit) {
  // A field edit needs each entry's asset to resolve inside its one named group; edit_targets then
  // checks that group again.
  if (const auto field = field_edit_targets(edit)) {
    const auto g = index.group(field->group);
    const EntityIndex* assets = g ? index.assets_of(*g) : nullptr;
    if (!assets) return false;
    for (const EntityAddress& a : field->assets) {
      if (!assets->find_unique(a)) return false;
    }
  }
  const EditTargets targets = edit_targets(edit);
  for (const GroupAddress& g : targets.groups) {
    if (!index.group(g)) return false;
  }
  for (const AssetAddress& a : targets.assets) {
    // Each asset address needs both its group and the asset within it to resolve uniquely.
    if (!index.asset(a)) return false;
  }
  return true;
}

}  // namespace datasource
