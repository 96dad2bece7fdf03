#pragma once
// Read-only accessors of a loaded document's JSON body for the commands that build edits: they
// read what the body holds now, so that an edit can record the exact previous value for undo.
// Groups are named by position g in "mediaGroups", assets by position i in the group's
// "assets", boats by position b in "boats".

#include <cstddef>
#include <optional>
#include <vector>

#include "base/json/value.h"
#include "datasource/document/addresses.h"
#include "datasource/document/asset_edit_entries.h"
#include "datasource/loading/loaded_document.h"

namespace datasource {

size_t media_group_count(const LoadedDocument& doc);
std::optional<size_t> group_asset_count(const LoadedDocument& doc, size_t g);
std::optional<GroupAddress> group_identity(const LoadedDocument& doc, size_t g);
std::optional<AssetAddress> asset_address_at(const LoadedDocument& doc, size_t g, size_t i);
std::optional<base::json::JsonValue> current_group_name(const LoadedDocument& doc, size_t g);
std::optional<base::json::JsonValue> current_user_rotation(const LoadedDocument& doc, size_t g, size_t i);
std::optional<base::json::JsonValue> current_annotations(const LoadedDocument& doc, size_t b);
std::vector<OffsetEntry> group_asset_offsets(const LoadedDocument& doc, size_t g);
std::vector<AssetTimeSnapshot> group_asset_time_sources(const LoadedDocument& doc, size_t g);

}  // namespace datasource
