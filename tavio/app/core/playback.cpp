/*
 * Drives the open document's playback sessions and the audio output from the document's clock. A
 * seek or resume sends a decode command on each session's channel and records it in the session's
 * seek slot. It then opens a one-second settling period, during which playback_settling reports
 * true while any active group has not shown the current seek generation or its first frame.
 * sync_playback_sessions starts and parks sessions to match the media keys on screen.
 * refresh_audio_output builds the sources from the audible groups, and the clock goes to audio
 * after each seek or abandoned scrub.
 */
#include "tavio/app/core/playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "audio/output.h"
#include "base/log.h"
#include "present/timeline/timeline_gestures.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/core/document_install.h"
#include "tavio/app/core/frame_pump.h"
#include "tavio/app/core/window_bookkeeping.h"

namespace tavio {
namespace {

constexpr std::chrono::seconds kSeekSettle{1};

// A parked group shows nothing: a later start must not bring back a stale picture.
void forget_shown_frame(PlaybackSession& session) {
  // Queued frames, timing and end state are cleared, so a resumed group shows and measures only
  // frames decoded after it restarts.
  drain_frames(session);
  session.shown_frame.reset();
  session.shown_time = std::numeric_limits<double>::quiet_NaN();
  session.shown_asset.reset();
  session.tracks = {};
  session.arrivals = FrameTimes{1.0};
  session.ended = false;
  session.waiting_for_first_frame = false;
}

// The playback start or seek just made: windows redraw until the groups caught up.
void start_settling(App& app) {
  request_repaint_all(app);
  // playback_settling clears this deadline once it passes or once every group has caught up.
  app.seek_settle_deadline = platform::Clock::now() + kSeekSettle;
}

}  // namespace

void seek_playback(App& app, double t) {
  if (!app.document) return;
  OpenDocument& document = *app.document;
  const present::TimeSpan span = document.model.timeline.data_span;
  const std::optional<double> destination = present::seek_destination(t, span.lo, span.hi);
  // When seek_destination gives no time, nothing changes: no generation, clock or command.
  if (!destination) return;
  // The generation is raised first so that sessions and playback_settling can tell frames of this
  // seek from older ones.
  const std::uint64_t generation = ++document.clock.seek_generation;
  document.clock.base = *destination;
  document.clock.anchor = platform::Clock::now();
  const present::DecodeCommand seek = present::SeekCommand{*destination, generation};
  for (PlaybackSession& session : document.sessions) {
    // Every session drops its pending frame and ended flag, but only active ones get the command.
    // A parked session starts from the clock's playhead when it resumes.
    session.pending_frame.reset();
    session.ended = false;
    if (!session.active) continue;
    if (session.seek_slot) present::record_in_seek_slot(*session.seek_slot, seek);
    // A full or closed channel loses the command; the seek slot still holds the target.
    session.commands.try_send(seek);
  }
  start_settling(app);
  hand_clock_to_audio(app);
}

void hand_clock_to_audio(App& app) {
  if (app.audio && app.document) app.audio->set_clock(app.document->clock);
}

void end_timeline_gestures(App& app, DocumentWindow& window) {
  if (!app.document) return;
  if (present::end_abandoned_scrub(window.timeline, app.document->clock, platform::Clock::now())) {
    hand_clock_to_audio(app);
  }
}

void send_decode_command(PlaybackSession& session, const present::DecodeCommand& command) {
  if (session.seek_slot) present::record_in_seek_slot(*session.seek_slot, command);
  // Unlike seek_playback, this logs a dropped command with the session's label; the seek slot was
  // already updated.
  switch (session.commands.try_send(command)) {
    case base::SendResult::Sent: return;
    case base::SendResult::Full:
      base::log("tavio", "decode command dropped ({}): sending on a full channel", session.label);
      return;
    case base::SendResult::Closed:
      base::log("tavio", "decode command dropped ({}): sending on a closed channel", session.label);
      return;
  }
}

void sync_playback_sessions(App& app) {
  const std::vector<std::string> shown = shown_media_keys(app);
  if (!app.document) return;
  OpenDocument& document = *app.document;
  const double playhead = document.clock.now();
  const std::uint64_t generation = document.clock.seek_generation;
  bool started = false;
  for (PlaybackSession& session : document.sessions) {
    const bool is_shown = std::find(shown.begin(), shown.end(), session.key) != shown.end();
    // A newly shown session resumes at the current playhead and generation and is marked as
    // waiting, so settling holds until its first frame arrives.
    if (is_shown && !session.active) {
      session.active = true;
      session.ended = false;
      session.waiting_for_first_frame = true;
      send_decode_command(session, present::ResumeCommand{playhead, generation});
      started = true;
    } else if (!is_shown && session.active) {
      session.active = false;
      send_decode_command(session, present::ParkCommand{});
      forget_shown_frame(session);
    }
  }
  // Settling starts only when a session started; parking alone needs no catch-up.
  if (started) start_settling(app);
}

void refresh_audio_output(App& app) {
  // The device is opened on first need and never when headless; a failed open is tried again, and
  // logged again, on each call.
  if (!app.headless && !app.audio) {
    app.audio = audio::AudioOutput::open_default();
    if (!app.audio) base::log("tavio", "no audio output device — running without audio");
  }
  if (!app.audio) return;
  if (!app.document) {
    app.audio->set_sources({});
    return;
  }
  const OpenDocument& document = *app.document;
  std::vector<audio::AudioSource> sources;
  for (const present::AudioGroupPlan& group : document.model.audio_sources) {
    if (std::find(document.audible_groups.begin(), document.audible_groups.end(), group.key) ==
        document.audible_groups.end()) {
      continue;
    }
    const auto session = std::find_if(document.sessions.begin(), document.sessions.end(),
                                      [&](const PlaybackSession& s) { return s.key == group.key; });
    // Shared with the session, so that later offset nudges reach the sound too.
    present::SharedOffsets offsets =
        session != document.sessions.end() ? session->offsets : present::new_shared_offsets(0);
    sources.emplace_back(group.label, group.files, std::move(offsets));
  }
  app.audio->set_sources(std::move(sources));
  app.audio->set_clock(document.clock);
}

bool playback_settling(App& app, platform::Instant now) {
  if (!app.document || !app.seek_settle_deadline) return false;
  const OpenDocument& document = *app.document;
  const bool behind = std::any_of(document.sessions.begin(), document.sessions.end(), [&](const PlaybackSession& s) {
    return s.active && !s.ended &&
           (s.shown_generation != document.clock.seek_generation || s.waiting_for_first_frame);
  });
  // Settling ends, and the deadline is cleared, at the deadline or once no group is behind,
  // whichever comes first.
  if (now < *app.seek_settle_deadline && behind) return true;
  app.seek_settle_deadline.reset();
  return false;
}

void queue_scrub_test_seek(App& app, platform::Instant now) {
  if (!app.document || !app.scrub_test) return;
  const ScrubTest& scrub = *app.scrub_test;
  const double elapsed = app.seconds_since_start(now);
  // Seeks are counted as whole steps of hz since start, and a new seek is queued only when the
  // count passes the last one sent, so each call queues at most one. For example, hz 4 and 2.6 s
  // elapsed give step 10.
  const double steps = std::floor(scrub.hz * elapsed);
  std::uint64_t n = 0;
  // A step count at or beyond the largest uint64 value is clamped to it.
  if (steps >= 18446744073709551615.0) {
    n = std::numeric_limits<std::uint64_t>::max();
  } else if (steps > 0) {
    n = static_cast<std::uint64_t>(steps);
  }
  if (n <= app.scrub_seeks) return;
  app.scrub_seeks = n;
  double time = scrub.from;
  // With a period, the target follows a triangle wave: from `from` to `to` over the first half
  // period and back over the second. For example, period 4 and elapsed 5 give cycles 1.25, f 0.25
  // and w 0.5, which is halfway. Without a period the target is always `from`.
  if (scrub.period > 0) {
    const double cycles = elapsed / scrub.period;
    const double f = cycles - std::floor(cycles);
    const double w = f < 0.5 ? 2 * f : 2 - 2 * f;
    time = scrub.from + w * (scrub.to - scrub.from);
  }
  queue_command_for_document_window(app, action::SeekTo{time});
}

}  // namespace tavio
