#pragma once
// Which video encoders this machine offers for the two codecs an MP4 export carries, as the
// export dialog lists them, and the text form of a codec's four-character code.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "media-ffmpeg/availability.h"

namespace present {

struct EncoderInfo {
  std::string name;
  std::optional<std::string> class_id;  // FFmpeg encoders have none
  std::optional<std::string> codec_label;  // "H.264" or "HEVC"
  std::uint32_t codec = 0;  // FourCC, first character in the highest byte
  std::optional<bool> hardware;  // yes, or unknown (never no)

  bool operator==(const EncoderInfo&) const = default;
};

// The media layer's encoders of one output subtype (first character in the lowest byte).
using EncoderEnumerator = std::function<media::MfResult<std::vector<media::EncoderInfo>>(std::uint32_t subtype)>;

// Both codecs in order, H.264 then HEVC. A codec whose enumeration fails is logged and skipped;
// the listing fails only when nothing was found and something failed.
base::Result<std::vector<EncoderInfo>> enumerate_video_encoders(const EncoderEnumerator& enumerate);

// The same over the media layer.
base::Result<std::vector<EncoderInfo>> list_video_encoders();

// The encoders an MP4 can carry ("avc1" or "hvc1"), in listing order.
std::vector<const EncoderInfo*> video_encoder_choices(const std::vector<EncoderInfo>& listing);

// The four characters, highest byte first, when all are printable ASCII; else "0x" and eight
// lower-case hexadecimal digits.
std::string fourcc_text(std::uint32_t code);

}  // namespace present
