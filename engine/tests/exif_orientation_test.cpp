#include "engine/still/exif_orientation.h"
#include "engine/tests/still_fixtures.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes concat(Bytes head, const Bytes& tail) {
  head.reserve(head.size() + tail.size());
  for (std::uint8_t b : tail) head.push_back(b);
  return head;
}

// A TIFF-structured EXIF block: an unrelated entry (Make), then the one under test.
Bytes exif_block(bool little, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
  return still_fixtures::tiff_block(little, {{271, 2, 4, 0}, {tag, type, count, value}});
}

TEST(ExifOrientation, ReadsTag274OfTheFirstIfd) {
  struct Case {
    bool little;
    std::uint16_t tag, type;
    std::uint32_t count, value;
    std::optional<int> want;
  };
  const Case cases[] = {
      {true, 274, 3, 1, 6, 6},
      {false, 274, 3, 1, 8, 8},
      {true, 274, 4, 1, 3, 3},           // LONG
      {false, 274, 9, 1, 5, 5},          // SLONG
      {true, 274, 9, 1, 0xFFFFFFFA, {}}, // negative counts as 0
      {true, 274, 3, 1, 1, {}},          // upright
      {true, 274, 3, 1, 9, {}},          // out of range
      {true, 274, 1, 1, 6, {}},          // BYTE is not an accepted integer type
      {true, 274, 3, 0, 6, {}},          // no value
      {true, 275, 3, 1, 6, {}},          // another tag
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.little << " type " << c.type << " value " << c.value);
    EXPECT_EQ(engine::exif_orientation(exif_block(c.little, c.tag, c.type, c.count, c.value)), c.want);
  }
}

TEST(ExifOrientation, AcceptsTheExifPrefixAndSurvivesTruncation) {
  Bytes b = exif_block(true, 274, 3, 1, 6);
  EXPECT_EQ(engine::exif_orientation(concat({'E', 'x', 'i', 'f', 0, 0}, b)), 6);
  // Header (8), entry count (2), two entries of 12: every cut before the end of the
  // orientation entry gives none and reads nothing past the cut.
  for (std::size_t n = 0; n <= b.size(); ++n) {
    const Bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(engine::exif_orientation(cut), n < 34 ? std::nullopt : std::optional<int>(6)) << n;
  }
  Bytes bad_offset = b;
  bad_offset[4] = 0xF0;  // IFD offset beyond the block
  EXPECT_EQ(engine::exif_orientation(bad_offset), std::nullopt);
}

Bytes segment(std::uint8_t marker, const Bytes& payload) {
  const std::size_t length = payload.size() + 2;
  return concat({0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length)}, payload);
}

Bytes icc_chunk(int seq, int count, const Bytes& data) {
  return concat({'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, std::uint8_t(seq), std::uint8_t(count)},
                data);
}

Bytes jpeg_of(std::initializer_list<Bytes> segments) {
  Bytes j = {0xFF, 0xD8};
  for (const auto& s : segments) j.insert(j.end(), s.begin(), s.end());
  j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xE2, 0x00, 0x03, 0x00});  // scan, then noise
  return j;
}

TEST(ScanJpegMetadata, FindsExifAndJoinsIccChunksInSequenceOrder) {
  const Bytes exif = concat({'E', 'x', 'i', 'f', 0, 0}, exif_block(false, 274, 3, 1, 6));
  const Bytes j = jpeg_of({segment(0xE0, {'J', 'F', 'I', 'F', 0}), segment(0xE1, exif),
                           segment(0xE2, icc_chunk(2, 2, {3, 4})), segment(0xE2, icc_chunk(1, 2, {1, 2}))});
  const auto meta = engine::scan_jpeg_metadata(j);
  EXPECT_EQ(engine::exif_orientation(meta.exif), 6);
  EXPECT_EQ(meta.icc, (Bytes{1, 2, 3, 4}));
}

TEST(ScanJpegMetadata, DropsAnIncompleteOrInconsistentProfile) {
  EXPECT_TRUE(engine::scan_jpeg_metadata(jpeg_of({segment(0xE2, icc_chunk(1, 2, {1}))})).icc.empty());
  EXPECT_TRUE(engine::scan_jpeg_metadata(jpeg_of({segment(0xE2, icc_chunk(1, 1, {1})),
                                                  segment(0xE2, icc_chunk(1, 1, {2}))}))
                  .icc.empty());
  EXPECT_TRUE(engine::scan_jpeg_metadata(jpeg_of({segment(0xE2, icc_chunk(0, 1, {1}))})).icc.empty());
  // Segments after the first scan are not metadata of the picture.
  EXPECT_TRUE(engine::scan_jpeg_metadata(jpeg_of({})).icc.empty());
  // A length running past the end stops the walk without reading beyond it.
  Bytes cut = jpeg_of({segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I'})});
  cut.resize(8);
  EXPECT_TRUE(engine::scan_jpeg_metadata(cut).exif.empty());
}

}  // namespace
