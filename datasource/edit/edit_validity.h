#pragma once
// Whether a recorded edit still names entities the document can find: after a media change
// made outside the undo history, an edit may name groups or assets that are gone or can no
// longer be told apart. Addressing alone is tested; an edit that still resolves may yet be
// refused when applied (positions, counts, duplicates).

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "datasource/edit/address_index.h"
#include "datasource/edit/document_edit.h"
#include "datasource/loading/loaded_document.h"

namespace datasource {

struct EditTargets {
  std::vector<std::reference_wrapper<const GroupAddress>> groups;
  std::vector<std::reference_wrapper<const AssetAddress>> assets;
};

// The group and asset addresses an edit names (not the entries of the asset-field kinds).
EditTargets edit_targets(const DocumentEdit& edit);

// For AdjustOffset, TimeSource and TimeZone: the group and the entries' asset addresses.
struct FieldEditTargets {
  std::reference_wrapper<const GroupAddress> group;
  std::vector<std::reference_wrapper<const EntityAddress>> assets;
};
std::optional<FieldEditTargets> field_edit_targets(const DocumentEdit& edit);

bool document_edit_still_resolves(const LoadedDocument& doc, const DocumentEdit& edit);
// The same against an index of the body, for checking many edits.
bool document_edit_still_resolves(const BodyIndex& index, const DocumentEdit& edit);

}  // namespace datasource
