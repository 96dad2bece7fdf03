/*
 * Pure walks over pane data: the starting layout of each window for a loaded document, pane
 * rectangles paired with their layout content and metric sets, and a resumable scan for the panes
 * showing one media key.
 */
#include "tavio/app/core/pane_collection.h"

namespace tavio {

std::vector<WindowLayoutChoice> window_layouts_for_document(const std::vector<platform::WindowId>& ids,
                                                            const std::vector<PersistedWindow>& remembered,
                                                            std::size_t start,
                                                            const std::vector<present::MediaRef>& media,
                                                            const std::map<platform::WindowId, DocumentWindow>& windows) {
  std::vector<WindowLayoutChoice> choices;
  std::vector<std::string> keys;
  for (const present::MediaRef& ref : media) keys.push_back(ref.key);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const auto window = windows.find(ids[k]);
    if (window == windows.end()) continue;
    // The remembered entry is chosen by start plus the index in ids, even when an earlier id was
    // skipped. For example, with start 2 and the second id missing, the third id uses
    // remembered[4].
    const std::size_t position = start + k;
    present::Layout layout = position < remembered.size() && remembered[position].layout
                                 ? present::Layout::from_persisted_with_media(*remembered[position].layout, media)
                                 : present::Layout::default_for_media(keys);
    // The all-empty-to-map rule applies to remembered and default layouts alike.
    choices.push_back({present::Layout::or_map_when_all_empty(std::move(layout)), ids[k], window->second.minimised});
  }
  return choices;
}

std::vector<LeafMetrics> collect_leaf_metric_sets(const std::vector<PaneRect>& panes, const present::Layout& layout) {
  std::vector<LeafMetrics> leaves;
  leaves.reserve(panes.size());
  for (const PaneRect& rect : panes) {
    // A null leaf means the layout holds no such pane; content_of is still asked, and it gives the
    // empty content.
    const present::PaneState* leaf = layout.leaf(rect.pane);
    leaves.push_back({layout.content_of(rect.pane), rect.pane, rect.min, rect.max,
                      leaf != nullptr ? leaf->metrics : present::MetricSet::default_pane()});
  }
  return leaves;
}

std::optional<std::uint64_t> find_pane_showing_media(const std::vector<present::PaneEntry>& panes,
                                                     const std::string& key, std::size_t& start) {
  while (start < panes.size()) {
    // start moves on before the test, so after a hit it already points past the hit and a repeated
    // call finds the next match. After a miss it ends at panes.size().
    const present::PaneEntry& entry = panes[start++];
    if (entry.content.is_media() && entry.content.media() == key) return entry.pane;
  }
  return std::nullopt;
}

}  // namespace tavio
