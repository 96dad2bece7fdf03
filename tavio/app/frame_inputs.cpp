/*
 * Gathers, once per frame, what a document window's GUI pass reads: the document's clock and title
 * from the App, the window's timeline and frame timing, and the playhead as text, which falls back
 * to UTC.
 */
#include "tavio/app/frame_inputs.h"

#include <algorithm>

#include "base/time/utc.h"
#include "base/time/zones.h"
#include "tavio/app/app.h"

namespace tavio {
namespace {

// While a document loads, the window shows the layout remembered for its place among the
// windows, else one empty pane.
present::Layout loading_layout(const App& app, const DocumentWindow& window) {
  // The window's index in windows_in_order picks its entry in the saved window list, so the second
  // window in order uses state.windows[1].
  const std::vector<WindowId> order = app.windows_in_order();
  const auto position = static_cast<std::size_t>(
      std::find_if(order.begin(), order.end(), [&](WindowId id) { return &app.windows.at(id) == &window; }) -
      order.begin());
  if (position < app.state.windows.size() && app.state.windows[position].layout) {
    return present::Layout::from_persisted(*app.state.windows[position].layout);
  }
  return present::Layout::single_pane(present::PaneContent{});
}

}  // namespace

std::string playhead_text(double media_time, const std::optional<std::string>& zone) {
  if (zone) {
    // A zone name the formatter cannot use yields no text, so the playhead is shown in UTC, as it
    // is when no zone is set.
    if (auto text = base::format_date_time_zone(media_time, *zone)) return *text;
  }
  return base::format_utc_tenths(media_time);
}

FrameInputs build_frame_inputs(App& app, DocumentWindow& window, platform::Instant now) {
  FrameInputs inputs;
  inputs.document_open = app.document.has_value();
  // The layout is computed only while a loader runs; otherwise it keeps its default.
  if (app.loader) inputs.loading_layout = loading_layout(app, window);
  inputs.timeline_visibility = window.timeline.visibility;
  inputs.timeline_shown = window.timeline.visibility != TimelineVisibility::Hidden;
  if (app.document) {
    const OpenDocument& document = *app.document;
    inputs.playback_rate = document.clock.rate;
    inputs.playing = !document.clock.paused;
    inputs.playhead_text = playhead_text(document.clock.now(), document.model.timeline.zone);
    inputs.document_title = document.model.title;
  }
  inputs.missing_media = app.unresolved_media;
  // `now` is set first because the refresh rate query is given it.
  inputs.now = app.seconds_since_start(now);
  inputs.display_refresh = window_refresh_hz(window, inputs.now);
  inputs.presented_rate = window.frame_times.rate();
  return inputs;
}

}  // namespace tavio
