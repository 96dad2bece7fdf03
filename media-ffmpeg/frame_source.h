#pragma once
// An opened media file (VideoDecoder) with its tracks; its track readers are the frame
// sources of the pictures they decode.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "media-ffmpeg/ffmpeg_error.h"
#include "media-ffmpeg/mf_cpu_frame.h"

namespace media {

using engine::FrameSource;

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
