/*
 * Resolves a group reference to the single matching group of the open document, or reports Missing
 * or Ambiguous. Matching is delegated to key_or_name_matches, and a successful lookup also carries
 * the group's display label, its index and its asset count.
 */
#include "tavio/app/core/media_group_lookup.h"

#include <fmt/format.h>

#include <optional>

#include "present/media/key_or_name.h"

namespace tavio {

bool group_reference_matches(const datasource::MediaGroup& group, const GroupReference& reference) {
  return present::key_or_name_matches(reference.key, reference.name, group.key, group.name);
}

std::string_view group_lookup_error_word(GroupLookupError error) {
  return error == GroupLookupError::Missing ? "Missing" : "Ambiguous";
}

std::variant<ResolvedGroup, GroupLookupError> resolve_media_group(const datasource::Document* document,
                                                                  const GroupReference& reference) {
  if (document == nullptr) return GroupLookupError::Missing;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < document->media_groups.size(); ++i) {
    if (!group_reference_matches(document->media_groups[i], reference)) continue;
    // Any second match fails the whole lookup rather than taking the first group found.
    if (found) return GroupLookupError::Ambiguous;
    found = i;
  }
  if (!found) return GroupLookupError::Missing;
  const datasource::MediaGroup& group = document->media_groups[*found];
  ResolvedGroup resolved;
  // The label falls back from name to key to position: the third group, with neither name nor key,
  // becomes "Group 3".
  resolved.label = group.name ? *group.name : group.key ? *group.key : fmt::format("Group {}", *found + 1);
  resolved.index = *found;
  resolved.assets = group.assets.size();
  return resolved;
}

}  // namespace tavio
