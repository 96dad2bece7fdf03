#pragma once
// Decodes the first audio stream of a media file into interleaved PCM at the caller's
// sample rate, channel count and sample type. After each positioning the first chunk is
// trimmed, or preceded by silence, so that it begins exactly at the target time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media-ffmpeg/ffmpeg_ptr.h"
#include "media-ffmpeg/ffmpeg_error.h"
#include "media-ffmpeg/pcm_convert.h"

namespace media {

class MfAudioReader {
 public:
  // The next block of whole frames (little-endian samples), none at the end of the stream.
  MfResult<std::optional<std::vector<uint8_t>>> next_chunk();
  // Positions the reader; a negative time counts as 0.
  MfStatus seek(double seconds);

  const PcmFormat& format() const { return converter_.format(); }

 private:
  friend MfResult<std::unique_ptr<MfAudioReader>> open_audio_reader(const std::string&, PcmFormat, double);
  explicit MfAudioReader(PcmFormat format) : converter_(format) {}
  // Converts a decoded frame, or drains the converter at the end (null); false when the
  // frame could not be converted at all and was skipped.
  MfResult<bool> convert(const AVFrame* frame, std::vector<uint8_t>& out);
  // Trims or pads a chunk so that it starts at the pending target; false when the whole
  // chunk lies before the target.
  bool align(std::vector<uint8_t>& chunk, int64_t produced_frames);

  std::string path_;
  FormatContextPtr fmt_;
  CodecContextPtr dec_;
  PcmConverter converter_;
  PacketPtr packet_;
  int stream_ = 0;
  AVRational time_base_{1, 1};
  int64_t start_ = 0;  // the container's start time, in the stream's time base
  std::optional<int64_t> target_;  // ticks of 100 ns
  // Time of the first picture decoded since the last seek and the frames put out since.
  std::optional<int64_t> base_ticks_;
  int64_t emitted_ = 0;
  bool flushed_ = false;
  bool end_ = false;
};

// How many frames to drop from the front of a chunk starting at chunk_start so that it
// begins at target (both in ticks of 100 ns), rounded to the nearest frame with halves
// upward; negative means that many frames of silence go in front.
int64_t alignment_offset(int64_t target, int64_t chunk_start, uint32_t sample_rate);

// Opens the first audio stream of a file positioned at start seconds; a null reader when
// the file has no audio stream.
MfResult<std::unique_ptr<MfAudioReader>> open_audio_reader(const std::string& path, PcmFormat format, double start);

}  // namespace media
