/*
 * Resolves which media group each media window shows, and which open window already shows a
 * requested group. unique_group_position refuses references that match several groups.
 * shown_group_position falls back to the first group, so a window whose target went stale still
 * shows something. find_media_window_for_group uses both of them to pick an existing window.
 */
#include "tavio/app/core/media_targets.h"

#include "present/media/key_or_name.h"
#include "present/media/media_plans.h"
#include "tavio/app/core/media_group_lookup.h"

namespace tavio {

std::optional<std::size_t> unique_group_position(const std::vector<datasource::MediaGroup>& groups,
                                                 const GroupReference& reference) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!group_reference_matches(groups[i], reference)) continue;
    // A second match makes the reference ambiguous, so no position is returned rather than the
    // first match.
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

std::optional<std::size_t> shown_group_position(const std::vector<datasource::MediaGroup>& groups,
                                                const std::optional<MediaWindowTarget>& target) {
  if (groups.empty()) return std::nullopt;
  if (target) {
    if (const auto position = unique_group_position(groups, *target)) return position;
  }
  // A target that is absent, ambiguous or matches nothing still shows group 0, as long as any
  // group exists.
  return 0;
}

MediaWindowTarget target_of_group(const datasource::MediaGroup& group) { return {group.key, group.name}; }

std::optional<MediaWindowTarget> first_group_target(const std::vector<datasource::MediaGroup>& groups) {
  if (groups.empty()) return std::nullopt;
  return target_of_group(groups.front());
}

std::optional<MediaWindowTarget> last_group_target(const std::vector<datasource::MediaGroup>& groups) {
  if (groups.empty()) return std::nullopt;
  return target_of_group(groups.back());
}

bool group_exists(const std::vector<datasource::MediaGroup>& groups, const GroupReference& reference) {
  for (const datasource::MediaGroup& group : groups) {
    if (group_reference_matches(group, reference)) return true;
  }
  return false;
}

bool shows_group(const std::optional<MediaWindowTarget>& target, const GroupReference& reference) {
  return target && present::key_or_name_matches(reference.key, reference.name, target->key, target->name);
}

std::optional<std::size_t> find_media_window_for_group(const std::vector<datasource::MediaGroup>& groups,
                                                       const std::vector<std::optional<MediaWindowTarget>>& windows,
                                                       const MediaWindowTarget& requested) {
  // The request goes through the same fallback, so a request that names no group resolves to group
  // 0 and can find a window that shows group 0 by falling back.
  const std::optional<std::size_t> wanted = shown_group_position(groups, requested);
  if (!wanted) return std::nullopt;
  // The first pass prefers a window whose own target names the wanted group; the second accepts
  // one that reaches it only through the fallback. E.g. windows [stale, group 0's target] with
  // group 0 wanted: window 0 gives no position and is skipped, so window 1 wins even though window
  // 0 also shows group 0.
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (windows[i] && unique_group_position(groups, *windows[i]) == wanted) return i;
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (shown_group_position(groups, windows[i]) == wanted) return i;
  }
  return std::nullopt;
}

std::vector<std::string> media_group_labels(const std::vector<datasource::MediaGroup>& groups) {
  std::vector<std::string> labels;
  labels.reserve(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) labels.push_back(present::group_label(groups[i], i));
  return labels;
}

}  // namespace tavio
