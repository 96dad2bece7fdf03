#pragma once
// One media group's playback on the UI side: whether some visible pane shows it, what its
// decoding pipeline last delivered and how often. The pipeline's channel ends and shared
// state join it when the group gets a media worker.

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace tavio {

struct PlaybackSession {
  std::string key;    // the media group's key, as media panes name it
  std::string label;  // the group's display label

  bool active = false;  // a media pane of a visible document window shows the group
  bool ended = false;   // the pipeline closed its frame channel
  bool waiting_for_first_frame = false;

  // The last frame shown: its media time (not a number before the first), seek generation
  // and the (group index, asset index) it came from.
  double shown_time = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t shown_generation = 0;
  std::optional<std::pair<std::size_t, std::size_t>> shown_asset;
  std::uint64_t presented = 0;

  // Arrival times of recently shown frames (seconds since the document's frame-statistics
  // epoch), kept for `arrival_window` seconds.
  std::deque<double> arrival_times;
  double arrival_window = 1.0;
};

}  // namespace tavio
