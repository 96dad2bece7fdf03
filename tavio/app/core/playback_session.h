#pragma once
// One media group's playback on the UI side: the two channel ends to its decoding pipeline,
// the state shared with it, whether some visible pane shows it, and what it last delivered,
// with that picture's planes on the GPU.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "datasource/geometry/level_rotation.h"
#include "present/interop/frame_planes.h"
#include "present/media/media_plans.h"
#include "present/pipeline/decode_messages.h"
#include "present/pipeline/shared_offsets.h"
#include "present/pipeline/span_failures.h"
#include "tavio/app/core/frame_stats.h"

namespace tavio {

// One picture track's planes: the shown frame's, and the frame's before it.
struct TrackPlanes {
  std::optional<present::FramePlanes> current;
  std::optional<present::FramePlanes> previous;
};

struct PlaybackSession {
  std::string key;    // the media group's key, as media panes name it
  std::string label;  // the group's display label

  base::Sender<present::DecodeCommand> commands;
  base::Receiver<present::FrameMessage> frames;
  // A frame taken from `frames` that is not due yet.
  std::optional<present::FrameMessage> pending_frame;
  present::SeekSlot seek_slot;
  present::SharedOffsets offsets;
  present::SharedSpanFailures span_failures;
  std::vector<present::MediaSpan> spans;  // the plan's, kept in step with it

  bool active = false;  // a media pane of a visible document window shows the group
  bool ended = false;   // the pipeline closed its frame channel
  bool waiting_for_first_frame = false;

  // The last frame shown: its media time (not a number before the first), seek generation,
  // the (group index, asset index) it came from and what it was drawn as.
  double shown_time = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t shown_generation = 0;
  std::optional<std::pair<std::size_t, std::size_t>> shown_asset;
  std::optional<present::FrameMessage> shown_frame;
  std::uint64_t presented = 0;

  // The main picture's planes and, for a two-track source, the second track's.
  std::array<TrackPlanes, 2> tracks;
  // The damped gravity direction levelling the shown pictures.
  datasource::LevelState levelling;

  // Arrival times of recently shown frames (seconds since the document's frame-statistics
  // epoch), kept for a second: the session's recent rate of shown frames.
  FrameTimes arrivals{1.0};
};

}  // namespace tavio
