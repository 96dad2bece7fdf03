#pragma once
// Copies a decoded FFmpeg picture into an MfCpuFrame: NV12 (8-bit) or P010 (10-bit in
// the high bits). Pictures already in that layout, or in its planar form, are repacked
// directly; any other layout goes through one swscale pass. The converter is set up for
// one picture size and layout at a time (its swscale context and the pools of plane
// memory): a picture that differs, from a stream that changes size mid-way, gets a set-up
// of its own and is never read with the old one.

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

#include "media-ffmpeg/ffmpeg_ptr.h"
#include "media-ffmpeg/mf_cpu_frame.h"
#include "media-ffmpeg/ffmpeg_error.h"

namespace media {

class FrameConverter {
 public:
  // format is Nv12, Nv12FullRange or P010; the picture keeps its range.
  MfResult<std::shared_ptr<MfCpuFrame>> convert(const AVFrame& src, PixelFormat format, const MfColorInfo& color);

 private:
  // What the converter is set up for: the decoded pictures' size and layout and whether
  // the output has 16-bit samples.
  struct Shape {
    int width = 0;
    int height = 0;
    int in_format = -1;
    bool ten_bit = false;
    bool operator==(const Shape&) const = default;
  };
  void set_up(const Shape& shape);

  Shape shape_;
  std::shared_ptr<FrameBytesPool> y_pool_;
  std::shared_ptr<FrameBytesPool> cbcr_pool_;
  SwsPtr sws_;  // made on the first picture that needs it
};

}  // namespace media
