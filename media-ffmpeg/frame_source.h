#pragma once
// What readers of pictures code against: an opened media file (VideoDecoder) with its
// tracks, and a stream of decoded frames (FrameSource).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media-ffmpeg/frame.h"
#include "media-ffmpeg/mf_error.h"

namespace media {

enum class TrackKind : uint8_t { Video, Audio, Other };

// Whether something is available on this machine.
enum class Availability : uint8_t { Yes, No, Unknown };

struct TrackDuration {
  uint64_t ticks = 0;
  uint32_t timescale = 1;
  bool operator==(const TrackDuration&) const = default;
};

struct TrackInfo {
  uint32_t id = 0;  // stream index, from 0
  TrackKind kind = TrackKind::Other;
  // The subtype code: for video the four-character code with its first character in
  // the least significant byte ("H264" is 0x34363248).
  std::optional<uint32_t> codec;
  uint32_t width = 0;  // display size, 0 when unknown
  uint32_t height = 0;
  double frame_rate = 0.0;
  std::optional<double> bitrate;  // bit/s
  // Of the whole presentation, the same for every track: ticks at 10,000,000 per second,
  // or (0, 1) when the file states none.
  TrackDuration duration;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The next frame, none at the end of the stream (until a seek succeeds).
  virtual MfResult<std::optional<DecodedFrame>> next_frame() = 0;
  // Positions the source at value / timescale seconds.
  virtual MfStatus seek(int64_t value, int32_t timescale) = 0;
};

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  virtual const std::vector<TrackInfo>& tracks() const = 0;
  virtual MfResult<std::unique_ptr<FrameSource>> open_track_reader(uint32_t track_id) = 0;
  virtual Availability hardware_decoding(uint32_t track_id) const = 0;
};

// Opens a media file and probes its streams.
MfResult<std::unique_ptr<VideoDecoder>> open_decoder(const std::string& path);

}  // namespace media
