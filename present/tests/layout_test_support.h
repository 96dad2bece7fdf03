/*
 * Builders that let layout tests write trees literally. pane and media_pane make leaves, split
 * makes an inner node, and layout_of installs a root with a caller-chosen next_id without checking
 * ids.
 */
#pragma once
// Builders of small layouts for the layout tests.

#include <cstdint>
#include <string>

#include "present/layout/layout.h"

namespace present::testing_support {

inline LayoutNode pane(std::uint64_t id, PaneContent content = PaneKind::Empty) {
  return PaneState(id, std::move(content));
}

inline LayoutNode media_pane(std::uint64_t id, std::string key) { return pane(id, PaneContent::media(std::move(key))); }

inline LayoutNode split(std::uint64_t id, SplitDir dir, float ratio, LayoutNode a, LayoutNode b) {
  return LayoutNode::Split{id, dir, ratio, std::move(a), std::move(b)};
}

// Callers pass next_id one past the largest id in the tree, so ids handed out by later splits or
// replacements match the expected layouts.
inline Layout layout_of(LayoutNode root, std::uint64_t next_id) {
  Layout layout;
  layout.root = std::move(root);
  layout.next_id = next_id;
  return layout;
}

}  // namespace present::testing_support
