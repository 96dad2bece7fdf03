/*
 * Tests the helpers that decide whether a codec can be decoded or encoded here: HEVC
 * four-character codes in any case, the message and store link given when no HEVC decoder exists,
 * the swap of that message in for decoder refusals, the hardware answer and the list of encoders
 * that open. The ORVAN_MF_NO_HEVC variable makes the code act as if no HEVC decoder were
 * installed, and the test that sets it clears it again before its remaining checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "media-ffmpeg/availability.h"
#include "media-ffmpeg/codec_codes.h"

namespace media {
namespace {

TEST(Availability, HevcCodesInEitherCase) {
  struct Case {
    uint32_t code;
    bool hevc;
  } cases[] = {
      {fourcc('h', 'v', 'c', '1'), true}, {fourcc('H', 'V', 'C', '1'), true}, {fourcc('h', 'e', 'v', '1'), true},
      {fourcc('h', 'e', 'v', 'c'), true}, {fourcc('H', 'E', 'V', 'C'), true}, {fourcc('H', 'e', 'V', 's'), true},
      {fourcc('H', '2', '6', '4'), false}, {fourcc('a', 'v', 'c', '1'), false}, {fourcc('1', 'c', 'v', 'h'), false},
      {0, false},
  };
  // Codes print in hex on failure; a reversed HEVC code and 0 must not match.
  for (const auto& c : cases) EXPECT_EQ(is_hevc_fourcc(c.code), c.hevc) << std::hex << c.code;
}

TEST(Availability, HevcMissingMessageKeepsStatusAndHoldsTheLink) {
  // The status passed in must come back unchanged in the error.
  const MfError e = hevc_missing_message(-5);
  EXPECT_EQ(e.status, -5);
  EXPECT_EQ(e.message.rfind("this file is HEVC (H.265) and no HEVC decoder is installed. ", 0), 0u);
  EXPECT_NE(e.message.find("H.264 files are unaffected."), std::string::npos);
  EXPECT_TRUE(find_store_link(e.message));
  EXPECT_FALSE(find_store_link("decoder cannot output NV12 for this stream"));
  EXPECT_FALSE(find_store_link("APT://LIBAVCODEC-EXTRA"));  // exact, case and all
}

TEST(Availability, EnsureDecoderAvailableReplacesOnlyHevcRefusals) {
  const MfError refusal{"decoder cannot output NV12 for this stream: Invalid data", -22};
  // Cleared first so the real decoder check runs whatever environment the test starts in.
  unsetenv("ORVAN_MF_NO_HEVC");
  // Not HEVC, or no codec: unchanged.
  EXPECT_EQ(ensure_decoder_available(refusal, fourcc('H', '2', '6', '4')).message, refusal.message);
  EXPECT_EQ(ensure_decoder_available(refusal, std::nullopt).message, refusal.message);
  // HEVC with a decoder present: the decoder's own message stays.
  ASSERT_EQ(hevc_decoder_installed(), Availability::Yes);
  // A present decoder means the refusal is genuine and keeps its own message.
  EXPECT_EQ(ensure_decoder_available(refusal, fourcc('h', 'v', 'c', '1')).message, refusal.message);
  // Pretending there is none: replaced, with the refused call's status.
  setenv("ORVAN_MF_NO_HEVC", "", 1);
  // Only HEVC codes are affected while the switch is set, as the next line's H.264 case shows.
  const MfError replaced = ensure_decoder_available(refusal, fourcc('h', 'e', 'v', '1'));
  EXPECT_EQ(ensure_decoder_available(refusal, fourcc('H', '2', '6', '4')).message, refusal.message);
  // Unset before the remaining checks so later tests see the real decoder state.
  unsetenv("ORVAN_MF_NO_HEVC");
  EXPECT_EQ(replaced.message, hevc_missing_message(std::nullopt).message);
  // The replacement keeps the refused call's status, here -22.
  EXPECT_EQ(replaced.status, -22);
}

TEST(Availability, HardwareAnswer) {
  // Without hardware the answer is Unknown whatever the second flag; only with it does the second
  // flag choose Yes or No.
  EXPECT_EQ(hardware_answer(false, true), Availability::Unknown);
  EXPECT_EQ(hardware_answer(false, false), Availability::Unknown);
  EXPECT_EQ(hardware_answer(true, true), Availability::Yes);
  EXPECT_EQ(hardware_answer(true, false), Availability::No);
  // No codec gives Unknown rather than No.
  EXPECT_EQ(hardware_decoding_for(AV_CODEC_ID_NONE), Availability::Unknown);
}

// True when any entry's name equals the one given exactly.
bool listed(const std::vector<EncoderInfo>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const EncoderInfo& e) { return e.name == name; });
}

TEST(Availability, EncodersThatOpenAreListed) {
  auto h264 = enumerate_encoder_transforms(fourcc('H', '2', '6', '4'));
  auto hevc = enumerate_encoder_transforms(fourcc('H', 'E', 'V', 'C'));
  // A code no encoder handles gives an empty list, not an error.
  auto none = enumerate_encoder_transforms(fourcc('Z', 'Z', 'Z', 'Z'));
  ASSERT_TRUE(h264);
  ASSERT_TRUE(hevc);
  ASSERT_TRUE(none);
  EXPECT_TRUE(listed(*h264, "libx264"));
  EXPECT_FALSE(listed(*h264, "libx265"));
  EXPECT_TRUE(listed(*hevc, "libx265"));
  EXPECT_TRUE(none->empty());
  for (const auto& e : *h264) {
    EXPECT_FALSE(e.clsid.has_value());
    // Encoders listed here carry no class id.
    EXPECT_NE(e.hardware, std::optional<bool>(false));  // yes or absent, never no
  }
  const auto soft = std::find_if(h264->begin(), h264->end(), [](const EncoderInfo& e) { return e.name == "libx264"; });
  ASSERT_NE(soft, h264->end());
  // The software encoder has no hardware flag at all.
  EXPECT_FALSE(soft->hardware.has_value());
  // A hardware encoder without its device does not open, so it is not offered.
  if (hardware_decoding_for(AV_CODEC_ID_H264) == Availability::Unknown) {
    // Only checked when hardware decoding is Unknown for H.264, where a VAAPI encoder is expected
    // not to open.
    EXPECT_FALSE(listed(*h264, "h264_vaapi"));
  }
}

}  // namespace
}  // namespace media
