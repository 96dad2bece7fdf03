/*
 * Builds the per-frame inputs of a document window's GUI pass from the application, the window
 * and, when open, the document. Window facts such as timeline visibility, refresh rate, GUI rate
 * and pane paints are filled on every pass; the readout, rate, boats, selection, audio groups,
 * source rates and missing media only with a document. The helpers copy model lists into plain
 * choice records.
 */
#include "tavio/app/chrome/window_pass_inputs.h"

#include <algorithm>

#include "base/time/utc.h"
#include "base/time/zones.h"
#include "present/panes/pane_header_layout.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/list_steps.h"

namespace tavio {
namespace {

std::vector<BoatChoice> boat_choices(const present::AnalysisModel& analysis) {
  std::vector<BoatChoice> boats;
  for (const present::AnalysisBoat& boat : analysis.boat_list()) boats.push_back({boat.key, boat.name, boat.color});
  return boats;
}

std::vector<AudioGroupChoice> audio_group_choices(const OpenDocument& document) {
  std::vector<AudioGroupChoice> groups;
  for (const present::AudioGroupPlan& group : document.model.audio_sources) {
    // A group is heard when its key is among the document's audible keys.
    const bool audible = std::find(document.audible_groups.begin(), document.audible_groups.end(), group.key) !=
                         document.audible_groups.end();
    groups.push_back({group.key, group.label, audible});
  }
  return groups;
}

// Per media source: the rate its frames reach the screen (none while parked) and the rate its
// file declares.
std::vector<SourceRate> source_rates(const OpenDocument& document) {
  std::vector<SourceRate> rates;
  for (const PlaybackSession& session : document.sessions) {
    SourceRate rate;
    rate.name = session.label;
    // presented_fps stays unset for a parked session, and declared_fps when no frame is shown or
    // its rate is zero or less.
    if (session.active) rate.presented_fps = session.arrivals.rate();
    if (session.shown_frame && session.shown_frame->frame_rate > 0) rate.declared_fps = session.shown_frame->frame_rate;
    rates.push_back(std::move(rate));
  }
  return rates;
}

}  // namespace

std::string playhead_text(double media_time, const std::optional<std::string>& zone) {
  if (zone) {
    // A zone the formatter gives no text for falls back to UTC, as no zone does.
    if (auto text = base::format_date_time_zone(media_time, *zone)) return *text;
  }
  return base::format_utc_tenths(media_time);
}

WindowPassInputs build_window_pass_inputs(App& app, platform::WindowId id, platform::Instant now) {
  DocumentWindow& window = app.windows.at(id);
  WindowPassInputs inputs{app};
  inputs.window = id;
  inputs.document_open = app.document.has_value();
  inputs.palette = app.state.settings.boat_colors;
  inputs.timeline_visibility = window.timeline.visibility;
  inputs.timeline_shown = window.timeline.visibility != TimelineVisibility::Hidden;
  if (app.loader) inputs.pending_load = app.loader->path;

  FrameStatistics& statistics = inputs.statistics;
  // The refresh rate counts as known only when window_refresh_hz gives one; otherwise
  // refresh_known keeps its default.
  if (const std::optional<double> refresh = window_refresh_hz(window, app.seconds_since_start(now))) {
    statistics.refresh_known = true;
    statistics.refresh_hz = *refresh;
  }
  statistics.ui_fps = window.frame_times.rate();
  statistics.pane_paints = pane_paint_rows(present::collect_pane_kind_labels(window.layout.leaves()),
                                           window.paint_history, app.seconds_since_start(now));

  if (app.document) {
    const OpenDocument& document = *app.document;
    inputs.readout = playhead_text(document.clock.now(), document.model.timeline.zone);
    inputs.rate = document.clock.rate;
    const present::AnalysisModel& analysis = document.model.analysis;
    inputs.boats = boat_choices(analysis);
    // Without a selection of its own, the window uses the analysis's primary boats.
    inputs.selection = window.boat_selection.value_or(analysis.primary_boats);
    inputs.audio_groups = audio_group_choices(document);
    statistics.sources = source_rates(document);
    statistics.playing = !document.clock.paused;
    for (const present::UnresolvedAsset& asset : app.unresolved_media) {
      // The path is shown as recorded, so both fields hold the same text.
      inputs.missing_media.push_back({asset.path.string(), asset.path.string(), asset.is_audio});
    }
  }
  return inputs;
}

}  // namespace tavio
