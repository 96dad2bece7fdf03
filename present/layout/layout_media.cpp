// The layouts a window starts with and the repairs of media panes after media changes.
#include <algorithm>
#include <utility>

#include "present/layout/layout.h"

namespace present {
namespace {

bool contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// Ids are fixed here: the split takes 0 and the panes 1 and 2, so `next_id` must be 3 to keep new
// ids unused; with keys {"a","b","c"}, "c" gets no pane.
Layout Layout::default_for_media(const std::vector<std::string>& media_keys) {
  if (media_keys.empty()) return single_pane(PaneKind::Empty);
  if (media_keys.size() == 1) return single_pane(PaneContent::media(media_keys[0]));
  Layout layout;
  layout.root = LayoutNode::Split{0, SplitDir::H, 0.5f, LayoutNode(PaneState(1, PaneContent::media(media_keys[0]))),
                                  LayoutNode(PaneState(2, PaneContent::media(media_keys[1])))};
  layout.next_id = 3;
  return layout;
}

Layout Layout::single_pane(PaneContent content) {
  Layout layout;
  // Id 0 is the lone pane, so the next free id is 1.
  layout.root = PaneState(0, std::move(content));
  layout.next_id = 1;
  return layout;
}

Layout Layout::or_map_when_all_empty(Layout layout) {
  bool all_empty = true;
  for_each_leaf(layout.root, [&](const PaneState& pane) { all_empty = all_empty && pane.content.is_empty(); });
  return all_empty ? single_pane(PaneKind::Map) : layout;
}

std::vector<DroppedMedia> Layout::drop_missing_media(const std::vector<std::string>& present_keys) {
  std::vector<DroppedMedia> dropped;
  // `apply_content` both empties the pane and, for panes whose metrics follow content, resets the
  // metrics to the empty content's defaults.
  for_each_leaf(root, [&](PaneState& pane) {
    if (pane.content.is_media() && !contains(present_keys, pane.content.media())) {
      dropped.push_back(DroppedMedia{pane.id, pane.content.media()});
      apply_content(pane, PaneKind::Empty);
    }
  });
  return dropped;
}

bool Layout::restore_media(std::map<std::uint64_t, std::string>& remembered,
                           const std::vector<std::string>& present_keys) {
  // The caller's map is emptied before the loop, so entries skipped below are forgotten rather
  // than kept for a later call.
  std::map<std::uint64_t, std::string> entries = std::exchange(remembered, {});
  bool restored = false;
  for (auto& [pane, key] : entries) {
    if (!contains(present_keys, key)) continue;
    const PaneState* state = leaf(pane);
    // A pane that was closed or given other content since it was dropped keeps what it has.
    if (!state || !state->content.is_empty()) continue;
    set_content(pane, PaneContent::media(std::move(key)));
    restored = true;
  }
  return restored;
}

}  // namespace present
