/*
 * Runs the playback actions against the open document's clock. Play/pause and rate changes alter
 * the clock and then hand it to the audio through hand_clock_to_audio; both seeks go through
 * seek_playback.
 */
#include "tavio/app/commands/playback_actions.h"

#include "tavio/app/core/app.h"
#include "tavio/app/core/menu_sync.h"
#include "tavio/app/core/playback.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {

void execute(ActionContext& context, action::TogglePlayPause&) {
  App& app = context.app;
  if (!app.document) return;
  present::PlaybackClock& clock = app.document->clock;
  // The clock's state is flipped first, so the breadcrumb below reads the new state: a paused
  // clock starts playing and is logged as "play".
  if (clock.paused) {
    clock.play();
  } else {
    clock.pause();
  }
  telemetry::add_breadcrumb("playback", "user", telemetry::BreadcrumbLevel::Info, clock.paused ? "pause" : "play",
                            {{"clock", base::json::JsonValue(clock.now())}, {"rate", base::json::JsonValue(clock.rate)}});
  hand_clock_to_audio(app);
}

void execute(ActionContext& context, action::SeekBy& seek) {
  if (!context.app.document) return;
  // A relative seek from the current clock time, e.g. now 10 with delta -4 seeks to 6.
  seek_playback(context.app, context.app.document->clock.now() + seek.delta_secs);
}

// There is no document check here; seek_playback gets the time as given.
void execute(ActionContext& context, action::SeekTo& seek) { seek_playback(context.app, seek.time); }

void execute(ActionContext& context, action::SetPlaybackRate& rate) {
  App& app = context.app;
  mark_menu_rate(app, rate.rate);
  if (!app.document) return;
  app.document->clock.set_rate(rate.rate);
  hand_clock_to_audio(app);
}

}  // namespace tavio
