#pragma once
// Which media group a media window shows: its target (the group's key and name as last
// seen) resolved among the document's groups, the first group standing in when it does not
// resolve; and which open window already shows a group.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datasource/document/media_group.h"
#include "tavio/app/core/action.h"

namespace tavio {

// The group a media window shows, as last seen.
using MediaWindowTarget = GroupReference;

// The position of the only group the reference names; none when none or several do.
std::optional<std::size_t> unique_group_position(const std::vector<datasource::MediaGroup>& groups,
                                                 const GroupReference& reference);

// The group a window with this target shows: its own when it resolves, else the first; none
// without groups.
std::optional<std::size_t> shown_group_position(const std::vector<datasource::MediaGroup>& groups,
                                                const std::optional<MediaWindowTarget>& target);

// The target naming the group at that position (its key and name).
MediaWindowTarget target_of_group(const datasource::MediaGroup& group);
std::optional<MediaWindowTarget> first_group_target(const std::vector<datasource::MediaGroup>& groups);
std::optional<MediaWindowTarget> last_group_target(const std::vector<datasource::MediaGroup>& groups);

// Whether any group matches the reference.
bool group_exists(const std::vector<datasource::MediaGroup>& groups, const GroupReference& reference);

// Whether a window with this target shows the group the reference names: keys equal when the
// reference has one; otherwise both keyless with equal names.
bool shows_group(const std::optional<MediaWindowTarget>& target, const GroupReference& reference);

// Of the open windows' targets (in opening order), the window that shows the requested
// group: first one whose own target names it, else the first that shows it by falling back
// to the first group; none when there are no groups or no such window.
std::optional<std::size_t> find_media_window_for_group(const std::vector<datasource::MediaGroup>& groups,
                                                       const std::vector<std::optional<MediaWindowTarget>>& windows,
                                                       const MediaWindowTarget& requested);

// Every group's label in document order.
std::vector<std::string> media_group_labels(const std::vector<datasource::MediaGroup>& groups);

}  // namespace tavio
