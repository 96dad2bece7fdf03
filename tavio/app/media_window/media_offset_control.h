#pragma once
// What the media offset adjuster reads of the document: the offset line of a group and the
// name of one of its files. The panel itself is `media_offset_control` (chrome/panel_seams.h).

#include <cstddef>
#include <optional>
#include <string>

#include "datasource/loading/loaded_document.h"

namespace tavio {

// "Offset: +1.500 s" or the mixed line from the group's stored offsets (a member that is not a
// number counts as 0); none without a document.
std::optional<std::string> group_offset_summary(const datasource::LoadedDocument* document, std::size_t group);

// The stored name of that asset; none when the positions are out of range or it has none.
std::optional<std::string> asset_name_at(const datasource::LoadedDocument* document, std::size_t group,
                                         std::size_t asset);

}  // namespace tavio
