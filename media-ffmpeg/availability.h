#pragma once
// What this machine can decode and encode: hardware decoding of a codec, whether an
// HEVC decoder exists, the message that replaces a decoder refusal on HEVC files, and
// the video encoders of an output format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "media-ffmpeg/frame_source.h"
#include "media-ffmpeg/ffmpeg_error.h"

namespace media {

// Where the user gets an HEVC decoder: the package manager's link to FFmpeg's codec
// package with every decoder.
inline constexpr std::string_view kHevcStoreLink = "apt://libavcodec-extra";

// Whether the code (first character in the least significant byte, letters in either
// case) is "hvc1", "hev1", "hevc" or "hevs".
bool is_hevc_fourcc(uint32_t code);

// The error shown when an HEVC file cannot be decoded, keeping the refused call's status.
MfError hevc_missing_message(std::optional<int32_t> status);

// Whether the text holds the HEVC decoder link exactly.
bool find_store_link(std::string_view text);

// Whether any HEVC decoder is available.
Availability hevc_decoder_installed();

// A decoder refusal on an HEVC track becomes the HEVC-missing message when no HEVC
// decoder exists (or ORVAN_MF_NO_HEVC is set); any other error comes back unchanged.
MfError ensure_decoder_available(MfError error, std::optional<uint32_t> codec);

// Hardware decoding is yes when a VAAPI device opens and the codec's decoder has a VAAPI
// configuration, no when the device opens but the codec has none, unknown without device.
Availability hardware_answer(bool device_opened, bool codec_has_hardware_config);
Availability hardware_decoding_for(AVCodecID codec);

struct EncoderInfo {
  std::string name;  // the encoder's FFmpeg name, which opens it again
  std::optional<std::string> clsid;  // FFmpeg encoders have no class id: always absent
  std::optional<bool> hardware;      // yes for hardware encoders, else absent
};

// The video encoders that produce the subtype (four-character code, first character in
// the least significant byte), in libavcodec's order; only those that open on this
// machine are listed.
MfResult<std::vector<EncoderInfo>> enumerate_encoder_transforms(uint32_t output_subtype);

}  // namespace media
