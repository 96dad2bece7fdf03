/*
 * Adapts the media layer's audio reader to AudioChunkSource. The open callback checks the output
 * format, asks for 32-bit float PCM at the rate rounded to whole hertz, and wraps the reader,
 * whose byte chunks then become float vectors.
 */
#include "audio/chunk_source.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/number_text.h"
#include "media-ffmpeg/audio_reader.h"

namespace audio {
namespace {

class MfAudioChunkSource final : public AudioChunkSource {
 public:
  explicit MfAudioChunkSource(std::unique_ptr<media::MfAudioReader> reader) : reader_(std::move(reader)) {}

  base::Result<std::optional<std::vector<float>>> next_chunk() override {
    auto chunk = reader_->next_chunk();
    if (!chunk) return base::make_error(chunk.error().display());
    // An empty result from the reader means end of stream and is passed on as none.
    if (!*chunk) return std::optional<std::vector<float>>{};
    const std::vector<std::uint8_t>& bytes = **chunk;
    // The reader's float samples are in the machine's own byte order, little-endian here.
    std::vector<float> samples(bytes.size() / sizeof(float));
    // Any trailing bytes short of a whole float are dropped: 10 bytes give 2 samples.
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return std::optional<std::vector<float>>(std::move(samples));
  }

 private:
  std::unique_ptr<media::MfAudioReader> reader_;
};

}  // namespace

base::Result<std::unique_ptr<AudioChunkSource>> open_audio_reader_callback(const std::filesystem::path& path,
                                                                           double rate, std::uint16_t channels,
                                                                           double position) {
  // Written as !(rate >= 1.0) so that a NaN rate is refused too; isfinite then refuses infinity.
  if (channels == 0 || !(rate >= 1.0) || !std::isfinite(rate)) {
    return base::make_error(fmt::format("audio decode: {} Hz / {} channel(s) is not a usable output format",
                                        base::plain_number(rate), channels));
  }
  // Rounds to whole hertz and clamps into the 32-bit range before the cast, so 44099.6 becomes
  // 44100.
  const double hz = std::clamp(std::round(rate), 0.0, 4294967295.0);
  const media::PcmFormat format{static_cast<std::uint32_t>(hz), channels, media::SampleType::Float32};
  auto reader = media::open_audio_reader(path.string(), format, position);
  if (!reader) return base::make_error(reader.error().display());
  // A successful open that returns no reader means the file has no audio stream.
  if (!*reader) return base::make_error(fmt::format("{}: no audio track to play", path.string()));
  return std::unique_ptr<AudioChunkSource>(std::make_unique<MfAudioChunkSource>(std::move(*reader)));
}

}  // namespace audio
