#pragma once
// Where a decode thread gets a file's sound: a reader opened at a position in the file that
// hands out interleaved float samples at the output's rate and channel count.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"

namespace audio {

class AudioChunkSource {
 public:
  virtual ~AudioChunkSource() = default;
  // The next decoded samples (whole frames), none at the end of the stream, or an error text.
  virtual base::Result<std::optional<std::vector<float>>> next_chunk() = 0;
};

// Opens a file's sound at `position` seconds into the file, for `rate` Hz and `channels`.
using OpenReader = std::function<base::Result<std::unique_ptr<AudioChunkSource>>(
    const std::filesystem::path& path, double rate, std::uint16_t channels, double position)>;

// The media layer's reader of the file's first audio stream, in 32-bit float samples. A rate
// below 1 Hz or not finite, or no channels, is refused; a file without sound is an error
// "{path}: no audio track to play".
base::Result<std::unique_ptr<AudioChunkSource>> open_audio_reader_callback(const std::filesystem::path& path,
                                                                           double rate, std::uint16_t channels,
                                                                           double position);

}  // namespace audio
