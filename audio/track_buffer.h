#pragma once
// The decoded sound of one audible media group around the playhead: interleaved float samples
// at the output's rate and channel count, starting at a media time. Its decode thread writes
// it; the device callback reads it while mixing. Both hold its lock while they do.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace audio {

struct AudioTrackBuffer {
  std::vector<float> samples;  // interleaved
  double start = 0.0;          // media time of the first frame, absolute UTC epoch seconds
  double rate = 0.0;           // frames per second
  std::uint16_t channels = 0;

  std::size_t channel_step() const { return std::max<std::size_t>(channels, 1); }
  std::size_t frames() const { return samples.size() / channel_step(); }
  double end() const { return start + static_cast<double>(frames()) / rate; }
};

// A buffer with its lock, shared by reference count between its decode thread and the mixer.
struct SharedTrackBuffer {
  SharedTrackBuffer(double rate, std::uint16_t channels) {
    buffer.rate = rate;
    buffer.channels = channels;
  }

  std::mutex mutex;
  AudioTrackBuffer buffer;
};

}  // namespace audio
