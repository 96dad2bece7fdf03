#pragma once
// The platform media layer's codes for codecs and colour descriptions, worked out from
// what FFmpeg knows of a stream.

#include <cstdint>
#include <optional>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavcodec/codec_par.h>
}

#include "media-ffmpeg/mf_cpu_frame.h"

namespace media {

// A four-character code with its first character in the least significant byte.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The subtype code of a stream (the four-character code for video, the wave format tag
// for audio), or the container's own tag for codecs without one; none when neither exists.
std::optional<uint32_t> subtype_code(const AVCodecParameters& par);

// The FFmpeg codec of a subtype code; AV_CODEC_ID_NONE when the code names none.
AVCodecID codec_of_subtype(uint32_t code);

// The native colour description of a stream (is_10bit false).
MfColorInfo color_info_of(const AVCodecParameters& par);

// Whether the stream's samples are full range (0-255).
bool is_full_range(AVColorRange range, int pixel_format);

inline constexpr uint32_t kTransferPq = 15;
inline constexpr uint32_t kTransferHlg = 16;

}  // namespace media
