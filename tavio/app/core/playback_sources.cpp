#include "tavio/app/core/playback_sources.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "present/media/shifted_plans.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/playback.h"

namespace tavio {

void rebuild_playback_sources(App& app, const std::string& key, double seconds, const std::vector<std::size_t>& assets) {
  if (seconds == 0 || !std::isfinite(seconds) || !app.document || !app.document->model.analysis.document) return;
  OpenDocument& document = *app.document;
  present::PresentationModel& model = document.model;
  double playhead = document.clock.now();
  // Following the frame on screen moves the playhead with the media.
  if (app.state.media_offset_maintain == MediaOffsetAnchor::CurrentFrame) playhead += seconds;

  const auto plan = std::find_if(model.plans.begin(), model.plans.end(),
                                 [&](const present::MediaGroupPlan& p) { return p.key == key; });
  if (plan == model.plans.end()) {
    seek_playback(app, playhead);
    return;
  }
  present::shift_plan_assets(*plan, assets, seconds);

  // The decoders and the sound compare the shared offsets with what they applied and move
  // their own copies of the spans; the UI's copy is the plan's.
  for (PlaybackSession& session : document.sessions) {
    if (session.key != key) continue;
    session.spans = plan->spans;
    if (!session.offsets) continue;
    std::lock_guard lock(session.offsets->mutex);
    std::vector<double>& offsets = session.offsets->offsets;
    for (const std::size_t asset : assets) {
      if (asset < offsets.size()) offsets[asset] += seconds;
    }
  }
  for (present::AudioGroupPlan& group : model.audio_sources) {
    if (group.key == key) present::shift_audio_files(group, assets, seconds);
  }

  if (std::optional<present::CoverageBand> band = present::coverage_band_of(*plan)) {
    model.timeline.upsert_coverage_band(std::move(*band));
  }
  if (std::isfinite(playhead)) {
    // A bound that is not a number stays so (both comparisons are false).
    present::TimeSpan& span = model.timeline.data_span;
    span.lo = std::min(span.lo, playhead);
    span.hi = std::max(span.hi, playhead);
  }
  seek_playback(app, playhead);
}

}  // namespace tavio
