/*
 * Tests encode_jpeg on flat four-colour pictures and checks the bytes three ways: by walking the
 * markers directly, through the tags exiftool reports, and by decoding the result again with
 * decode_still and scan_jpeg_metadata. The helpers encoded and error_of each wrap one encode and
 * record a failure when the result is not the expected success or error, so the test bodies only
 * compare values. Refused inputs are checked by their exact display text.
 */
#include "engine/still/decode_still.h"
#include "engine/still/encode_jpeg.h"
#include "engine/still/exif_orientation.h"
#include "datasource/tests/temp_folder.h"
#include "engine/tests/still_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace still_fixtures;
namespace fs = std::filesystem;

// A picture of four flat quadrants aligned to 16-pixel blocks: red | green over blue | white.
std::vector<std::uint8_t> quadrants(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255) {
  // Four bytes per pixel, RGBA, with one alpha value everywhere, so a test can vary the alpha
  // alone.
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // The halves split at w / 2 and h / 2: for 64 × 32, red is x < 32 and y < 16.
      const bool right = x >= w / 2, bottom = y >= h / 2;
      const Rgb c = !bottom ? (right ? Rgb{0, 255, 0} : Rgb{255, 0, 0}) : (right ? Rgb{255, 255, 255} : Rgb{0, 0, 255});
      std::uint8_t* p = &rgba[(std::size_t{y} * w + x) * 4];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      p[3] = alpha;
    }
  }
  return rgba;
}

// After a failed encode this yields an empty vector, which the failed EXPECT_TRUE has already
// reported, so callers can carry on.
std::vector<std::uint8_t> encoded(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h, float quality,
                                  const std::optional<std::string>& stamp) {
  auto bytes = engine::encode_jpeg(rgba, w, h, quality, stamp);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().display());
  return bytes ? std::move(bytes).value() : std::vector<std::uint8_t>{};
}

// Encodes at quality 0.9 and returns the error's display text; if the encode succeeds, it records
// a failure and returns an empty string.
std::string error_of(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h,
                     const std::optional<std::string>& stamp = std::nullopt) {
  auto bytes = engine::encode_jpeg(rgba, w, h, 0.9f, stamp);
  EXPECT_FALSE(bytes);
  return bytes ? std::string() : bytes.error().display();
}

// Whether the file carries an APP1 segment at all (walking the segments before the scan).
bool has_app1(const std::vector<std::uint8_t>& jpeg) {
  // Starts after the two SOI bytes. Each segment's length field counts itself but not the marker,
  // hence the extra 2. The walk ends at the scan marker 0xDA, at a byte that is not 0xFF, or when
  // fewer than 4 bytes remain for a marker and length.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    if (jpeg[at + 1] == 0xE1) return true;
    at += 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  }
  return false;
}

TEST(JpegEncode, StampedPictureDecodesAndExiftoolReadsOnlyTheTimeTaken) {
  test_support::TempFolder folder;
  const auto rgba = quadrants(64, 32);
  const auto jpeg = encoded(rgba, 64, 32, 0.9f, std::string("2024:06:01 14:03:07"));
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[3], 0xE1) << "the EXIF segment takes the JFIF one's place";

  const fs::path file = folder.path() / "stamped.jpg";
  write_bytes(file, jpeg);
  const auto tags = exiftool_tags(file);
  ASSERT_FALSE(tags.empty());
  EXPECT_EQ(tags.at("ExifIFD:DateTimeOriginal"), "2024:06:01 14:03:07");
  EXPECT_EQ(tags.at("File:ImageWidth"), "64");
  EXPECT_EQ(tags.at("File:ImageHeight"), "32");
  EXPECT_EQ(tags.at("File:YCbCrSubSampling"), "YCbCr4:2:0 (2 2)");
  // Only the stamp may be added: no orientation tag, no JFIF group and no warning about a
  // malformed block.
  for (const auto& [name, value] : tags) {
    EXPECT_EQ(name.find("Orientation"), std::string::npos) << name;
    EXPECT_EQ(name.find("Warning"), std::string::npos) << name << ": " << value;
    EXPECT_EQ(name.rfind("JFIF:", 0), std::string::npos) << name;
  }
  // Our own reader finds the block and no orientation in it.
  const engine::JpegMetadata meta = engine::scan_jpeg_metadata(jpeg);
  EXPECT_FALSE(meta.exif.empty());
  EXPECT_FALSE(engine::exif_orientation(meta.exif));

  auto frame = engine::decode_still(jpeg);
  ASSERT_TRUE(frame) << frame.error().display();
  EXPECT_EQ(frame->width, 64u);
  EXPECT_EQ(frame->height, 32u);
  // Pixel (8, 8) lies in the red quadrant. The expected luma comes from converting pure red the
  // way the decoder does, with 4 allowed for JPEG loss.
  const auto red = engine::rgb8_to_ycbcr(std::array<std::uint8_t, 3>{255, 0, 0}.data(), 1, 1, false);
  EXPECT_NEAR(frame->y[8 * 64 + 8], red.y[0], 4);
}

TEST(JpegEncode, WithoutAStampTheCompressorsFileIsKeptAsItIs) {
  const auto rgba = quadrants(32, 32);
  const auto jpeg = encoded(rgba, 32, 32, 0.9f, std::nullopt);
  ASSERT_GE(jpeg.size(), 10u);
  // Without a stamp, the first segment after SOI is APP0 carrying JFIF, and no APP1 appears before
  // the scan.
  EXPECT_EQ(jpeg[3], 0xE0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&jpeg[6]), 4), "JFIF");
  EXPECT_FALSE(has_app1(jpeg));
}

TEST(JpegEncode, EmptyAndShortStampsSitInTheEntryAndLongOnesFitOneSegment) {
  test_support::TempFolder folder;
  const auto rgba = quadrants(16, 16);
  const std::string longest(engine::kMaxExifStampLength, 'x');
  // In TIFF, a value of at most four bytes sits in the entry and a longer one at an offset. Empty,
  // three and four characters try both sides, and the longest stamp allowed tries the largest
  // segment.
  for (const std::string& stamp : {std::string(), std::string("abc"), std::string("abcd"), longest}) {
    SCOPED_TRACE(stamp.size());
    const fs::path file = folder.path() / "s.jpg";
    write_bytes(file, encoded(rgba, 16, 16, 0.9f, stamp));
    const auto tags = exiftool_tags(file);
    ASSERT_TRUE(tags.count("ExifIFD:DateTimeOriginal"));
    EXPECT_EQ(tags.at("ExifIFD:DateTimeOriginal"), stamp);
    EXPECT_FALSE(tags.count("ExifTool:Warning"));
  }
  // One character past kMaxExifStampLength is refused, not cut short.
  EXPECT_EQ(error_of(rgba, 16, 16, longest + "x"), "still: the EXIF timestamp is too long");
}

TEST(JpegEncode, AStampWithANulIsRefused) {
  const auto rgba = quadrants(16, 16);
  // The explicit length 20 keeps the embedded NUL; the literal alone would end at it.
  EXPECT_EQ(error_of(rgba, 16, 16, std::string("2024:06:01\0 14:03:07", 20)), "still: the EXIF timestamp contains a NUL");
}

TEST(JpegEncode, SizesAreCheckedBeforeEncoding) {
  const std::vector<std::uint8_t> twelve(12, 0);
  // 2 × 2 RGBA needs 16 bytes, so 12 is refused. A zero side is refused with the same message,
  // although 12 bytes exceed the 0 it names.
  EXPECT_EQ(error_of(twelve, 2, 2), "still: encode wants 16 bytes of 2x2 RGBA, got 12");
  EXPECT_EQ(error_of(twelve, 0, 3), "still: encode wants 0 bytes of 0x3 RGBA, got 12");
  // Both oversized cases also have too few bytes, yet the size refusal is reported, so that check
  // comes first. For 2^31 × 2^31, the RGBA byte count 2^64 would wrap to 0 in 64 bits.
  EXPECT_EQ(error_of(twelve, 1431655766, 1), "still: 1431655766x1 is too large to encode");
  EXPECT_EQ(error_of(twelve, 1u << 31, 1u << 31), "still: 2147483648x2147483648 is too large to encode");
  // A JPEG side is at most 65,500 pixels: the compressor's own refusal.
  const std::vector<std::uint8_t> row(70000 * 4, 0);
  EXPECT_EQ(error_of(row, 70000, 1).rfind("still: could not encode the JPEG: ", 0), 0u);
}

// Eight bytes for one pixel: the four extra bytes cause no refusal, and the result decodes to 1 ×
// 1.
TEST(JpegEncode, OnePixelEncodesAndExtraBytesAreIgnored) {
  std::vector<std::uint8_t> rgba = {10, 200, 30, 255, 99, 99, 99, 99};
  auto jpeg = encoded(rgba, 1, 1, 1.0f, std::nullopt);
  auto frame = engine::decode_still(jpeg);
  ASSERT_TRUE(frame) << frame.error().display();
  EXPECT_EQ(frame->width, 1u);
  EXPECT_EQ(frame->height, 1u);
}

TEST(JpegEncode, QualityIsClampedAndAlphaHasNoInfluence) {
  const auto rgba = quadrants(48, 32);
  // Quality outside 0 to 1 is clamped, so the files are byte-identical, and NaN encodes like 0.
  EXPECT_EQ(encoded(rgba, 48, 32, 1.5f, std::nullopt), encoded(rgba, 48, 32, 1.0f, std::nullopt));
  EXPECT_EQ(encoded(rgba, 48, 32, -1.0f, std::nullopt), encoded(rgba, 48, 32, 0.0f, std::nullopt));
  EXPECT_EQ(encoded(rgba, 48, 32, std::nanf(""), std::nullopt), encoded(rgba, 48, 32, 0.0f, std::nullopt));
  // Quality 0 still encodes (as the lowest quality, 1), smaller than 0.9.
  EXPECT_LT(encoded(rgba, 48, 32, 0.0f, std::nullopt).size(), encoded(rgba, 48, 32, 0.9f, std::nullopt).size());
  // Alpha 0 and 255 give byte-identical files, stamp included, so alpha never reaches the output.
  EXPECT_EQ(encoded(quadrants(48, 32, 0), 48, 32, 0.9f, std::string("x")),
            encoded(quadrants(48, 32, 255), 48, 32, 0.9f, std::string("x")));
}

}  // namespace
