/*
 * Moves decoded frames from each playback session's channel onto the GPU once per turn.
 * take_due_frame picks the newest due frame of the current seek, and show_frame imports it and
 * updates the session's shown state. pump_frames runs both over every active session and drains
 * the inactive ones. It asks every window to repaint when any picture changed.
 */
#include "tavio/app/core/frame_pump.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/window_bookkeeping.h"

namespace tavio {
namespace {

base::Result<present::FramePlanes> import_picture(present::FrameImporter& importer,
                                                  const std::shared_ptr<const engine::FrameStorage>& storage,
                                                  present::FrameSize size) {
  // A frame with no storage is an error, which show_frame logs as a failed import.
  if (!storage) return base::make_error("the frame carries no picture");
  return importer.import(*storage, size.width, size.height);
}

void replace_planes(TrackPlanes& track, std::optional<present::FramePlanes> planes) {
  // The older planes stay as previous; passing none clears current but still keeps the last planes
  // as previous.
  track.previous = std::move(track.current);
  track.current = std::move(planes);
}

// Frames can be taken when some document window is drawn.
bool any_window_seen(const App& app) {
  return std::any_of(app.windows.begin(), app.windows.end(), [](const auto& entry) {
    const DocumentWindow& window = entry.second;
    // A window counts only when it is not minimised, not occluded and its surface was not skipped.
    return !window.minimised && !window.occluded && !window.surface_skipped;
  });
}

}  // namespace

void drain_frames(PlaybackSession& session) {
  session.pending_frame.reset();
  present::FrameMessage frame;
  // Receives until the channel is empty or closed, discarding each frame.
  while (session.frames.try_recv(frame) == base::RecvStatus::Received) {
  }
}

std::optional<present::FrameMessage> take_due_frame(PlaybackSession& session, double playhead,
                                                    std::uint64_t seek_generation) {
  std::optional<present::FrameMessage> candidate;
  while (true) {
    present::FrameMessage frame;
    // The frame held back by the last call is looked at before the channel, so frames keep their
    // order.
    if (session.pending_frame) {
      frame = std::move(*session.pending_frame);
      session.pending_frame.reset();
    } else {
      const base::RecvStatus status = session.frames.try_recv(frame);
      if (status == base::RecvStatus::Closed) session.ended = true;
      if (status != base::RecvStatus::Received) break;
    }
    if (frame.generation < seek_generation) continue;
    // With playhead 2.0 and frames at 1.9, 1.95 and 2.05, the 1.9 candidate is replaced by 1.95,
    // which is returned, and 2.05 waits as the pending frame.
    if (frame.time > playhead) {
      session.pending_frame = std::move(frame);
      break;
    }
    candidate = std::move(frame);
  }
  return candidate;
}

bool show_frame(PlaybackSession& session, present::FrameMessage frame, present::FrameImporter& importer,
                double arrival) {
  auto main = import_picture(importer, frame.storage, frame.size);
  // Returning before any change leaves the session exactly as it was.
  if (!main) {
    base::log("tavio", "frame import failed ({}): {}", session.label, main.error());
    return false;
  }
  std::optional<present::FramePlanes> second;
  if (frame.storage2) {
    auto planes = import_picture(importer, frame.storage2, frame.size2);
    if (planes) {
      second = std::move(*planes);
    } else {
      base::log("tavio", "track-2 import failed ({}): {}", session.label, planes.error());
    }
  }
  // The first frame after a seek starts the horizon's damping afresh.
  if (!session.shown_frame || frame.generation != session.shown_generation) session.levelling = {};
  if (frame.gravity) session.levelling.update(frame.time, *frame.gravity);
  replace_planes(session.tracks[0], std::move(*main));
  // A frame without a second picture, or whose second import failed, clears track 2's current
  // planes.
  replace_planes(session.tracks[1], std::move(second));
  session.shown_time = frame.time;
  session.shown_generation = frame.generation;
  session.shown_asset = std::pair{frame.group_index, frame.asset_index};
  session.shown_frame = std::move(frame);
  ++session.presented;
  session.waiting_for_first_frame = false;
  session.arrivals.push(arrival);
  return true;
}

void pump_frames(App& app) {
  if (!app.document || !app.gpu || !app.gpu->importer || !any_window_seen(app)) return;
  OpenDocument& document = *app.document;
  // One instant gives both the playhead and the arrival time, so every session in this turn is
  // judged at the same moment.
  const platform::Instant now = platform::Clock::now();
  const double playhead = document.clock.now(now);
  const double arrival = std::chrono::duration<double>(now - document.frame_stats_epoch).count();
  bool shown = false;
  bool device_current = false;
  for (PlaybackSession& session : document.sessions) {
    if (!session.active) {
      drain_frames(session);
      continue;
    }
    std::optional<present::FrameMessage> frame = take_due_frame(session, playhead, document.clock.seek_generation);
    if (!frame) continue;
    // Imports upload through the shared context, which a window's drawing may have left bound
    // elsewhere.
    if (!device_current) {
      app.gpu->gl->device()->make_current();
      device_current = true;
    }
    // Once any session has shown a frame the result stays true; a later failed import does not
    // undo it.
    shown |= show_frame(session, std::move(*frame), *app.gpu->importer, arrival);
  }
  if (shown) request_repaint_all(app);
}

}  // namespace tavio
