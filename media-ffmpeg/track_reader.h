#pragma once
// The FrameSource of one video stream: decodes with FFmpeg and hands out each picture
// once copied into an MfCpuFrame. Presentation times start at 0 (the container's start
// time is subtracted); a seek lands on the frame that covers its target.

#include <cstdint>
#include <memory>
#include <optional>

#include "media-ffmpeg/ffmpeg_ptr.h"
#include "media-ffmpeg/frame_convert.h"
#include "media-ffmpeg/frame_source.h"

namespace media {

struct TrackReaderSetup {
  FormatContextPtr fmt;
  uint32_t stream = 0;
  bool want_p010 = false;
  MfColorInfo color;  // is_10bit set when P010 is wanted
  std::optional<uint32_t> codec;
};

class MfTrackReader final : public FrameSource {
 public:
  static MfResult<std::unique_ptr<MfTrackReader>> open(TrackReaderSetup setup);

  MfResult<std::optional<DecodedFrame>> next_frame() override;
  MfStatus seek(int64_t value, int32_t timescale) override;

 private:
  MfTrackReader() = default;
  // The next decoded picture in presentation order; null at the end of the stream.
  MfResult<FramePtr> decode_next();
  MfResult<std::optional<DecodedFrame>> deliver(FramePtr frame);
  int64_t presentation_ticks(const AVFrame& frame) const;
  PixelFormat format_for(const AVFrame& frame) const;
  // Moves the demuxer to the key frame at or before position (stream time base) and
  // forgets what was decoded.
  MfStatus reposition(int64_t position);
  // Whether a seek that went wrong can still be retried from further back, and the retry.
  bool can_back_off() const;
  MfStatus back_off();
  // Lets the decoder skip the pictures no other picture refers to while the packets read lie
  // well before a seek's target, and decodes everything again near it.
  void choose_skipping(const AVPacket& packet);

  FormatContextPtr fmt_;
  CodecContextPtr dec_;
  PacketPtr packet_;
  FrameConverter converter_;
  int stream_ = 0;
  AVRational time_base_{1, 1};
  int64_t start_ = 0;  // the container's start time, in the stream's time base
  bool want_p010_ = false;
  bool debug_ = false;
  PixelFormat format_;
  uint32_t width_ = 0, height_ = 0;  // display size
  uint32_t coded_width_ = 0, coded_height_ = 0;
  MfColorInfo color_;
  AVRational frame_rate_{0, 1};
  std::optional<double> duration_seconds_;
  bool end_ = false;
  // After a seek: the target in the stream's time base, the latest picture at or before
  // it, and a picture read ahead to find out that the held one covers the target.
  std::optional<int64_t> target_;
  FramePtr held_;
  FramePtr queued_;
  int64_t seek_position_ = 0;
  int seek_retries_ = 0;
  bool await_key_frame_ = false;  // the first packet after a seek is checked for a key frame
  // How far before a seek's target pictures may be skipped: a few frames, in the stream's
  // time base, so that the picture shown at the target is always decoded.
  int64_t skip_margin_ = 0;
};

}  // namespace media
