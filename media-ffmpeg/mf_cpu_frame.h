#pragma once
// The storage of a decoded video picture and the colour description it carries. Frames
// are immutable once made and share their storage by reference count, so they can be
// handed to another thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/frame.h"
#include "media-ffmpeg/frame_bytes.h"

namespace media {

using engine::DecodedFrame;
using engine::FrameStorage;
using engine::MediaTime;
using engine::PixelFormat;
using engine::PixelFormatKind;

// Decoded video carries times in ticks of 100 ns.
inline constexpr uint32_t kTicksPerSecond = 10'000'000;

// Seconds as ticks of 100 ns, rounded to the nearest (halves away from zero) and clamped
// to the signed 64-bit range; NaN gives 0.
int64_t seconds_to_ticks(double seconds);

// A video stream's native colour description, as the enumeration values of the
// platform media layer: primaries, transfer function, YUV matrix and nominal range
// (0 where the stream states nothing).
struct MfColorInfo {
  uint32_t primaries = 0;
  uint32_t transfer = 0;
  uint32_t matrix = 0;
  uint32_t nominal_range = 0;
  bool is_10bit = false;

  std::string debug_text() const;
  bool operator==(const MfColorInfo&) const = default;
};

// A decoded video picture in memory: a luma plane and an interleaved CbCr plane at half
// resolution in both directions, rows top first and tightly packed. A chroma row holds
// ceil(width / 2) Cb, Cr pairs, so odd widths keep their last column's colour.
class MfCpuFrame final : public engine::FrameStorage {
 public:
  static constexpr std::string_view kTypeName = "MfCpuFrame";
  std::string_view type_name() const override { return kTypeName; }

  FrameBytes y;
  FrameBytes cbcr;
  PixelFormat format;  // Nv12, Nv12FullRange or P010 (16-bit little-endian, high 10 bits)
  uint64_t y_stride = 0;
  uint64_t cbcr_stride = 0;
  MfColorInfo color;
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace media
