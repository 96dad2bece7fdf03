#pragma once
// Copies a decoded FFmpeg picture into an MfCpuFrame: NV12 (8-bit) or P010 (10-bit in
// the high bits). Pictures already in that layout, or in its planar form, are repacked
// directly; any other layout goes through one swscale pass.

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
  SwsPtr sws_;
};

}  // namespace media
