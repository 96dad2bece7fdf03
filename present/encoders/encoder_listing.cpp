/*
 * Builds the export dialog's encoder list by asking an enumerator for each codec in kCodecRows and
 * turning every media-layer entry into an EncoderInfo tagged with that codec's label and FourCC. A
 * codec whose enumeration fails is logged and collected, not fatal. list_video_encoders plugs in
 * the media layer's enumerator, video_encoder_choices narrows a listing to pointers into it, and
 * fourcc_text prints a code.
 */
#include "present/encoders/encoder_listing.h"

#include <fmt/format.h>

#include "base/log.h"
#include "media-ffmpeg/codec_codes.h"
#include "present/export/export_settings.h"

namespace present {
namespace {

struct CodecRow {
  std::string_view label;
  std::uint32_t subtype;  // the media layer's code, first character in the lowest byte
  std::uint32_t fourcc;
};

// Each codec carries two codes in opposite byte orders: subtype is what the enumerator is queried
// with, fourcc is what lands in EncoderInfo::codec.
constexpr CodecRow kCodecRows[] = {
    {"H.264", media::fourcc('H', '2', '6', '4'), kFourccAvc1},
    {"HEVC", media::fourcc('H', 'E', 'V', 'C'), kFourccHvc1},
};

}  // namespace

base::Result<std::vector<EncoderInfo>> enumerate_video_encoders(const EncoderEnumerator& enumerate) {
  std::vector<EncoderInfo> found;
  std::vector<std::string> failures;
  for (const CodecRow& row : kCodecRows) {
    auto transforms = enumerate(row.subtype);
    if (!transforms) {
      const std::string error = transforms.error().display();
      base::log("encoders", "enumerating {} encoders failed: {}", row.label, error);
      failures.push_back(fmt::format("{}: {}", row.label, error));
      continue;
    }
    for (media::EncoderInfo& t : *transforms) {
      // A hardware flag of true is kept; false and unknown both become none.
      found.push_back(EncoderInfo{std::move(t.name), std::move(t.clsid), std::string(row.label), row.fourcc,
                                  t.hardware == std::optional<bool>(true) ? std::optional<bool>(true) : std::nullopt});
    }
  }
  // A listing that found nothing but also had no failures is still a success, just an empty one.
  if (found.empty() && !failures.empty()) {
    return base::make_error(fmt::format("encoder listing failed for every codec ({})", fmt::join(failures, "; ")));
  }
  return found;
}

base::Result<std::vector<EncoderInfo>> list_video_encoders() {
  return enumerate_video_encoders(media::enumerate_encoder_transforms);
}

std::vector<const EncoderInfo*> video_encoder_choices(const std::vector<EncoderInfo>& listing) {
  std::vector<const EncoderInfo*> choices;
  // The pointers point into listing, so they stay valid only while that vector is neither
  // destroyed nor reallocated.
  for (const EncoderInfo& e : listing) {
    if (e.codec == kFourccAvc1 || e.codec == kFourccHvc1) choices.push_back(&e);
  }
  return choices;
}

std::string fourcc_text(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<unsigned char>((code >> shift) & 0xFF);
    // Example: 'a','v','c','1' with 'a' in the highest byte gives "avc1"; a single byte outside
    // space to tilde switches the whole result to hex.
    if (c < 0x20 || c > 0x7E) return fmt::format("0x{:08x}", code);
    text += static_cast<char>(c);
  }
  return text;
}

}  // namespace present
