/*
 * Resolves media file references against the open document into (group index, file index)
 * positions, one reference at a time or a whole selection at once. Each file lookup first resolves
 * the group through resolve_media_group, then scans that group's assets for exactly one match. A
 * selection resolves all-or-nothing, while the timeline collection skips references that fail. The
 * results can then be split by group, printed for logs, or sorted and deduplicated.
 */
#include "tavio/app/core/media_file_lookup.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "present/media/key_or_name.h"

namespace tavio {
namespace {

bool matches(const datasource::Asset& asset, const MediaFileReference& reference) {
  return present::key_or_name_matches(reference.key, reference.name, asset.key, asset.name);
}

}  // namespace

std::variant<MediaFilePosition, GroupLookupError> resolve_file_ref(const datasource::Document* document,
                                                                   const MediaFileReference& reference) {
  // A null document fails here as Missing, so `document` is dereferenced below only after the
  // group lookup has succeeded.
  const auto group = resolve_media_group(document, reference.group);
  if (const auto* error = std::get_if<GroupLookupError>(&group)) return *error;
  const std::size_t g = std::get<ResolvedGroup>(group).index;
  const std::vector<datasource::Asset>& assets = document->media_groups[g].assets;
  std::optional<std::size_t> found;
  // The scan goes on past the first match so that a second match reports Ambiguous instead of
  // quietly taking the first.
  for (std::size_t i = 0; i < assets.size(); ++i) {
    if (!matches(assets[i], reference)) continue;
    if (found) return GroupLookupError::Ambiguous;
    found = i;
  }
  if (!found) return GroupLookupError::Missing;
  return MediaFilePosition{g, *found};
}

std::variant<std::vector<MediaFilePosition>, GroupLookupError> resolve_selection(
    const datasource::Document* document, const MediaSelection& selection) {
  std::vector<MediaFilePosition> files;
  files.reserve(selection.size());
  for (const MediaFileReference& reference : selection) {
    const auto file = resolve_file_ref(document, reference);
    // One failing reference discards every position found so far.
    if (const auto* error = std::get_if<GroupLookupError>(&file)) return *error;
    files.push_back(std::get<MediaFilePosition>(file));
  }
  return files;
}

std::variant<GroupFiles, std::size_t> single_group_selection(const std::vector<MediaFilePosition>& files) {
  std::vector<std::size_t> groups;
  for (const MediaFilePosition& file : files) {
    // Collects the distinct groups in first-seen order: positions (2,0), (2,3), (5,1) give groups
    // [2, 5], and the count 2 is returned.
    if (std::find(groups.begin(), groups.end(), file.group) == groups.end()) groups.push_back(file.group);
  }
  if (groups.size() != 1) return groups.size();
  GroupFiles one{groups.front(), {}};
  for (const MediaFilePosition& file : files) one.files.push_back(file.file);
  return one;
}

std::string media_positions_text(const std::vector<MediaFilePosition>& files) {
  std::string text = "[";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // An empty list prints as "[]"; the separator is skipped only before the first pair.
    text += fmt::format("{}({}, {})", i == 0 ? "" : ", ", files[i].group, files[i].file);
  }
  return text + "]";
}

present::SelectedFiles sort_dedup_timeline_items(const datasource::Document* document,
                                                 const std::vector<const MediaSelection*>& selections) {
  present::SelectedFiles files;
  if (document == nullptr) return files;
  for (const MediaSelection* selection : selections) {
    for (const MediaFileReference& reference : *selection) {
      const auto found = resolve_file_ref(document, reference);
      // References that are Missing or Ambiguous are dropped here, unlike in resolve_selection,
      // where they abort the whole result.
      if (const auto* position = std::get_if<MediaFilePosition>(&found)) files.emplace_back(position->group, position->file);
    }
  }
  // The sort is needed before std::unique, which removes only adjacent duplicates; a file named in
  // two selections ends up listed once.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

}  // namespace tavio
