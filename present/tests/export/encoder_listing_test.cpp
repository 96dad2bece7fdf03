// The encoder listing over stand-in enumerations, then over this machine's FFmpeg.

#include <gtest/gtest.h>

#include <map>

#include "media-ffmpeg/codec_codes.h"
#include "present/encoders/encoder_listing.h"
#include "present/export/export_settings.h"

namespace present {
namespace {

using Outcome = media::MfResult<std::vector<media::EncoderInfo>>;

// Answers per codec: the encoders' names, or the failure's text.
EncoderEnumerator scripted(std::optional<std::vector<std::string>> h264, std::optional<std::vector<std::string>> hevc) {
  // The subtype decides the answer: the H.264 fourcc picks the first list, any other subtype the
  // second. A missing list fails with a label that the listing quotes in its error, and an encoder
  // named hw is reported as hardware.
  return [=](std::uint32_t subtype) -> Outcome {
    const auto& answer = subtype == media::fourcc('H', '2', '6', '4') ? h264 : hevc;
    const char* label = subtype == media::fourcc('H', '2', '6', '4') ? "no H.264 here" : "no HEVC here";
    if (!answer) return media::fail(std::string(label));
    std::vector<media::EncoderInfo> found;
    for (const std::string& name : *answer) found.push_back({name, std::nullopt, name == "hw" ? std::optional(true) : std::nullopt});
    return found;
  };
}

TEST(EncoderListing, AFailingCodecIsSkipped) {
  // H.264 fails and is skipped. The HEVC names come back labelled HEVC with kFourccHvc1, and hw
  // keeps its hardware flag.
  auto listing = enumerate_video_encoders(scripted(std::nullopt, std::vector<std::string>{"x265", "hw"}));
  ASSERT_TRUE(listing.ok()) << listing.error();
  ASSERT_EQ(listing->size(), 2u);
  EXPECT_EQ((*listing)[0], (EncoderInfo{"x265", std::nullopt, "HEVC", kFourccHvc1, std::nullopt}));
  EXPECT_EQ((*listing)[1].hardware, std::optional(true));
}

TEST(EncoderListing, FailsOnlyWhenNothingWasFound) {
  // A failing codec next to one that finds nothing still fails, and only failures are named. Two
  // empty answers succeed with an empty list.
  auto one = enumerate_video_encoders(scripted(std::nullopt, std::vector<std::string>{}));
  EXPECT_EQ(one.error(), "encoder listing failed for every codec (H.264: no H.264 here)");
  auto both = enumerate_video_encoders(scripted(std::nullopt, std::nullopt));
  EXPECT_EQ(both.error(), "encoder listing failed for every codec (H.264: no H.264 here; HEVC: no HEVC here)");
  auto none = enumerate_video_encoders(scripted(std::vector<std::string>{}, std::vector<std::string>{}));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST(EncoderListing, ThisMachineOffersH264ForMp4) {
  // Runs against this machine's real encoders. The first choice must be H.264 with avc1, and no
  // choice may have its hardware flag explicitly false.
  auto listing = list_video_encoders();
  ASSERT_TRUE(listing.ok()) << listing.error();
  const auto choices = video_encoder_choices(*listing);
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices[0]->codec_label, std::optional<std::string>("H.264"));
  EXPECT_EQ(choices[0]->codec, kFourccAvc1);
  for (const EncoderInfo* e : choices) EXPECT_NE(e->hardware, std::optional(false));
}

TEST(EncoderListing, ChoicesKeepMp4CodecsInOrder) {
  // The entry whose codec is neither the H.264 nor the HEVC fourcc is dropped, and the other two
  // keep their order.
  const std::vector<EncoderInfo> listing{{"a", {}, "H.264", kFourccAvc1, {}},
                                         {"b", {}, {}, 0x76703039, {}},
                                         {"c", {}, "HEVC", kFourccHvc1, {}}};
  const auto choices = video_encoder_choices(listing);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0]->name, "a");
  EXPECT_EQ(choices[1]->name, "c");
}

TEST(FourccText, PrintableOrHexadecimal) {
  // Four printable bytes are shown as text, most significant byte first (0x61 is 'a'). A value
  // with an unprintable byte, such as a leading 0x00 or 0x7F, is shown as eight lowercase hex
  // digits.
  EXPECT_EQ(fourcc_text(0x61766331), "avc1");
  EXPECT_EQ(fourcc_text(kFourccHvc1), "hvc1");
  EXPECT_EQ(fourcc_text(1), "0x00000001");
  EXPECT_EQ(fourcc_text(0x7F766331), "0x7f766331");
}

}  // namespace
}  // namespace present
