#pragma once
// Converts decoded audio frames into interleaved PCM of one requested format. The
// resampler is set up for what the frames actually carry: when a stream changes its sample
// format, channel layout or rate mid-way (a damaged or cut recording, or concatenated
// broadcasts), what the old set-up still holds is drained first and a new one is made, so
// no sample is lost or doubled and libswresample never reads a frame it was not set up for.

#include <cstdint>
#include <string>
#include <vector>

#include "media-ffmpeg/ffmpeg_error.h"
#include "media-ffmpeg/ffmpeg_ptr.h"

namespace media {

enum class SampleType : uint8_t { Int16, Float32 };

struct PcmFormat {
  uint32_t sample_rate = 48000;
  uint32_t channels = 2;
  SampleType sample_type = SampleType::Float32;

  uint32_t bytes_per_frame() const { return channels * (sample_type == SampleType::Int16 ? 2 : 4); }
};

// Why a decoded audio frame cannot be converted at all (no channels, no rate, an unknown
// sample format, missing or short planes); empty when it can.
std::string unconvertible_reason(const AVFrame& frame);

class PcmConverter {
 public:
  explicit PcmConverter(PcmFormat format) : format_(format) {}
  ~PcmConverter();
  PcmConverter(const PcmConverter&) = delete;
  PcmConverter& operator=(const PcmConverter&) = delete;

  // Appends the frame's samples to out, preceded by what a set-up made for earlier frames
  // of another input still held. The frame must be convertible (see unconvertible_reason).
  MfStatus convert(const AVFrame& frame, std::vector<uint8_t>& out);
  // Appends what the resampler still holds; at the end of the stream.
  MfStatus drain(std::vector<uint8_t>& out);
  // Forgets what the resampler holds, after a seek.
  void reset();

  const PcmFormat& format() const { return format_; }

 private:
  MfStatus set_up(const AVFrame& frame, const AVChannelLayout& layout);
  // Runs the resampler on count input samples (none flushes) and appends what it gives.
  MfStatus run(const uint8_t* const* planes, int count, std::vector<uint8_t>& out);

  PcmFormat format_;
  SwrPtr swr_;
  // The input the resampler was set up for.
  AVSampleFormat in_format_ = AV_SAMPLE_FMT_NONE;
  AVChannelLayout in_layout_{};
  int in_rate_ = 0;
};

}  // namespace media
