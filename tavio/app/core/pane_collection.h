#pragma once
// Small walks over a document window's panes that the pane area and the video export ask for.
// Pure functions: they draw nothing and append no action.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include <map>

#include "present/layout/layout.h"
#include "present/metric.h"
#include "tavio/app/core/document_window.h"
#include "tavio/platform/event_loop.h"
#include "tavio/state/app_state.h"

namespace tavio {

struct WindowLayoutChoice {
  present::Layout layout;
  platform::WindowId window = 0;
  bool minimised = false;  // the window's media are not counted as shown
};

// The layouts of the document windows `ids` (in order) for a newly loaded document: the k-th
// window, counting from `start`, takes the k-th remembered window's layout bound to the
// document's media, else the default layout for the media; a layout of only empty panes
// becomes one map pane. An id the window map does not hold is skipped.
std::vector<WindowLayoutChoice> window_layouts_for_document(const std::vector<platform::WindowId>& ids,
                                                            const std::vector<PersistedWindow>& remembered,
                                                            std::size_t start,
                                                            const std::vector<present::MediaRef>& media,
                                                            const std::map<platform::WindowId, DocumentWindow>& windows);

struct PaneRect {
  std::uint64_t pane = 0;
  ImVec2 min;
  ImVec2 max;
};

struct LeafMetrics {
  std::optional<present::PaneContent> content;  // none for an id the layout does not hold
  std::uint64_t pane = 0;
  ImVec2 min;
  ImVec2 max;
  present::MetricSet metrics;  // the default pane set for an id the layout does not hold
};

// Per pane rectangle, in order: the pane's content and metric set from `layout`.
std::vector<LeafMetrics> collect_leaf_metric_sets(const std::vector<PaneRect>& panes, const present::Layout& layout);

// The first pane from `start` on whose content is media with `key` (compared byte-wise); `start`
// is left just after the hit, so a caller may go on scanning.
std::optional<std::uint64_t> find_pane_showing_media(const std::vector<present::PaneEntry>& panes,
                                                     const std::string& key, std::size_t& start);

}  // namespace tavio
