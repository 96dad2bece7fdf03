#pragma once
// Finding media files of the open document from the references a media window's selection
// holds: the group as `resolve_media_group` finds it, then inside it the one file whose key
// equals the reference's key, or, for a reference without a key, the one keyless file whose
// name equals its name (two absent names are equal).

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "datasource/document/document.h"
#include "present/media/media_plans.h"
#include "tavio/app/core/action.h"
#include "tavio/app/core/media_group_lookup.h"

namespace tavio {

// A file by its position: the group's index in the document, the file's in the group.
struct MediaFilePosition {
  std::size_t group = 0;
  std::size_t file = 0;
  bool operator==(const MediaFilePosition&) const = default;
};

// A missing document finds nothing.
std::variant<MediaFilePosition, GroupLookupError> resolve_file_ref(const datasource::Document* document,
                                                                   const MediaFileReference& reference);

// Every reference in order; the first one that fails decides the error.
std::variant<std::vector<MediaFilePosition>, GroupLookupError> resolve_selection(
    const datasource::Document* document, const MediaSelection& selection);

// The files of a resolved selection that lies in one group, in selection order.
struct GroupFiles {
  std::size_t group = 0;
  std::vector<std::size_t> files;
  bool operator==(const GroupFiles&) const = default;
};
// The one group and its files, or the number of distinct groups the selection names (0 when
// it is empty).
std::variant<GroupFiles, std::size_t> single_group_selection(const std::vector<MediaFilePosition>& files);

// Every file the selections name, as (group index, file index) pairs sorted ascending without
// duplicates; a reference that resolves to nothing is skipped.
present::SelectedFiles sort_dedup_timeline_items(const datasource::Document* document,
                                                 const std::vector<const MediaSelection*>& selections);

// "[(0, 1), (0, 2)]": the pairs as log lines print them.
std::string media_positions_text(const std::vector<MediaFilePosition>& files);

}  // namespace tavio
