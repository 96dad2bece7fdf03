#pragma once
// Generated decoded frames: Y'CbCr planes filled from a smooth pattern, as the video decoder
// and the photo decoder hand them on.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/still/still_frame.h"
#include "media-ffmpeg/mf_cpu_frame.h"

namespace present::testing {

// Y, Cb and Cr at a point (u, v) of the picture (0..1 from the top-left corner), each 0..1 of
// the code range.
using Pattern = std::function<std::array<double, 3>(double u, double v)>;

// Slow waves of luma and colour, different for each `seed`: smooth enough that a sample a
// fraction of a texel away differs by far less than one code.
Pattern smooth_pattern(int seed);

// A constant sample everywhere.
Pattern flat_pattern(double y, double cb, double cr);

// An NV12 frame (P010 when `color.is_10bit`), each row `padding` bytes longer than it needs.
std::shared_ptr<media::MfCpuFrame> make_video_frame(std::uint32_t width, std::uint32_t height,
                                                    media::MfColorInfo color, const Pattern& pattern,
                                                    std::uint32_t padding = 0);

// A photo's planes; `half_chroma` as JPEG and HEIF photos carry them.
std::shared_ptr<engine::StillFrame> make_still_frame(std::uint32_t width, std::uint32_t height, bool half_chroma,
                                                     const Pattern& pattern);

// Media-layer colour values of common streams.
media::MfColorInfo bt709_video();   // BT.709, video range, SDR, 8-bit
media::MfColorInfo bt2020_pq();     // BT.2020, video range, PQ, 10-bit
media::MfColorInfo bt2020_hlg();    // BT.2020, video range, HLG, 10-bit

}  // namespace present::testing
