/*
 * Works out a pane's per-frame setup from its stored layout settings, falling back to defaults
 * when there is no layout. Only the fields for the pane's kind are set, and the others stay empty.
 * The map's bearing and colouring are left absent here.
 */
#include "tavio/app/panes/pane_setup.h"

#include <algorithm>

namespace tavio {
namespace {

using present::PaneKind;

// Only Map and Chart panes have a time window. Other kinds return a window with no `which`, which
// the header treats as having no window badge.
present::PaneTimeWindow time_window_of(const present::Layout* layout, std::uint64_t pane, PaneKind kind) {
  present::PaneTimeWindow window;
  present::TimeWindow values;
  if (kind == PaneKind::Map) {
    window.which = present::TimeWindowKind::MapTail;
    values = present::kDefaultMapTail;
  } else if (kind == PaneKind::Chart) {
    window.which = present::TimeWindowKind::ChartWindow;
    values = present::kDefaultChartWindow;
  } else {
    return window;
  }
  if (layout) {
    // A value stored for this pane and window kind replaces the default.
    if (auto stored = layout->time_window(pane, *window.which)) values = *stored;
  }
  window.before = values.before_secs;
  window.after = values.after_secs;
  return window;
}

}  // namespace

PaneSetup pane_setup(const present::Layout* layout, std::uint64_t pane, const present::PaneContent& content,
                     const PaneSetupLists& lists, bool free_view, std::optional<std::uint64_t> adjuster_pane) {
  PaneSetup setup;
  const PaneKind kind = content.kind();
  setup.window = time_window_of(layout, pane, kind);
  if (kind == PaneKind::Map) {
    // The overlay defaults to shown, with or without a layout.
    setup.show_overlay = layout ? layout->show_overlay_of(pane).value_or(true) : true;
    if (layout) {
      // Tracking is only set when a layout exists. A free view overrides the stored follow, which
      // is otherwise cast straight to MapTracking.
      const present::MapFollow follow = layout->map_follow_of(pane).value_or(present::MapFollow::BoatsAndCourse);
      setup.tracking = free_view ? present::MapTracking::Free : static_cast<present::MapTracking>(follow);
    }
  } else if (kind == PaneKind::Chart) {
    // The frame's sampling is paired with the pane's stored raw-samples flag, false by default.
    setup.chart_line = present::ChartLineState{lists.sampling, layout ? layout->chart_raw_of(pane).value_or(false) : false};
    setup.chart_avg = layout ? layout->chart_avg_of(pane).value_or(false) : false;
  } else if (kind == PaneKind::Media) {
    const std::string& key = content.media();
    setup.fit = layout ? layout->fit_of(pane).value_or(present::PaneFit::Fit) : present::PaneFit::Fit;
    // The speaker state is set only when the media's key appears among the audio groups. Otherwise
    // `audible` stays absent and the header lists no speaker toggle.
    const auto audio = std::find_if(lists.audio_groups.begin(), lists.audio_groups.end(),
                                    [&](const AudioGroupEntry& entry) { return entry.key == key; });
    if (audio != lists.audio_groups.end()) setup.audible = AudibleState{audio->key, audio->audible};
    setup.has_files =
        std::find(lists.groups_with_files.begin(), lists.groups_with_files.end(), key) != lists.groups_with_files.end();
    // False when no adjuster is attached, since an empty optional never equals a pane.
    setup.adjuster_here = adjuster_pane == pane;
  }
  return setup;
}

}  // namespace tavio
