#pragma once
// Applying one edit to a loaded document: the JSON body and the typed model change together,
// or, with an error text, not at all. The same routine does an edit, undoes it (applying the
// undo edit) and redoes it, so every address is resolved again and every check made again. The
// caller holds exclusive access to the document.

#include <cstddef>
#include <vector>

#include "base/json/value.h"
#include "base/result.h"
#include "datasource/document/addresses.h"
#include "datasource/document/asset_edit_entries.h"
#include "datasource/document/boat.h"
#include "datasource/document/media_group.h"
#include "datasource/edit/document_edit.h"
#include "datasource/loading/loaded_document.h"

namespace datasource {

base::Result<EditEffect> apply_document_edit(LoadedDocument& doc, const DocumentEdit& edit);

// Member changes of assets of group g, all or nothing.
base::Status apply_asset_field_changes(LoadedDocument& doc, size_t g, const std::vector<AssetFieldChanges>& items);

// The asset index of each address in group g's "assets", in order.
base::Result<std::vector<size_t>> resolve_group_asset_entries(const LoadedDocument& doc, size_t g,
                                                              const std::vector<EntityAddress>& assets);

// Typed records read again from edited JSON: an array by position, an object by member names.
base::Result<Asset> rederive_asset(const base::json::JsonValue& value);
base::Result<MediaGroup> rederive_media_group(const base::json::JsonValue& value);
base::Result<std::vector<Annotation>> rederive_annotations(const base::json::JsonValue& value);

// Inserting (AddMedia) or removing (RemoveMedia) assets of media groups.
base::Status apply_asset_set_edit(LoadedDocument& doc, const std::vector<AssetInsert>& inserts);
base::Status apply_asset_set_edit(LoadedDocument& doc, const std::vector<AssetAddress>& removals);
// Inserting a group value at a position, or, without a value, removing the group there.
base::Status apply_group_set_edit(LoadedDocument& doc, size_t position,
                                  const std::optional<base::json::JsonValue>& group);
base::Status apply_move_edit(LoadedDocument& doc, const DocumentEdit::MoveMedia& move);

}  // namespace datasource
