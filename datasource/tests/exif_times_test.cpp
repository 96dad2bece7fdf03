/*
 * Tests read_exif_times and exif_candidates. read_exif_times scans JPEG bytes for the first APP1
 * EXIF block and for IPTC data in APP13, recording the raw date strings and the orientation.
 * exif_candidates turns those strings into KnownTimestamp values with parsed components. Files are
 * built in memory with the jpeg_builder helpers, so each test controls exact bytes, offsets and
 * byte order. A broken EXIF structure makes read_exif_times return nothing, while absent data or a
 * bad IPTC block gives a result with exif_found or iptc_found false. The last test covers
 * read_image_metadata on real files, with its size and file-type refusals.
 */
#include "datasource/timestamps/exif_times.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasource/tests/support/jpeg_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

using namespace datasource::testing;
using test_support::TempFolder;

// The month is zero-based: "2024:06:01" is expected as mon0 5. ms defaults to 0.
base::TimeComponents tc(std::int64_t y, std::uint32_t mon0, std::uint32_t d, std::uint32_t h, std::uint32_t mi,
                        std::uint32_t s, std::uint32_t ms = 0) {
  return {y, mon0, d, h, mi, s, ms};
}

// Builds a JFIF APP0 followed by an EXIF APP1. The TIFF layout lists byte order, IFD0 tags, Exif
// IFD tags, GPS tags and thumbnail tags, and it is big-endian unless little is set.
Bytes exif_jpeg(std::vector<TiffTag> exif, std::vector<TiffTag> ifd0 = {}, bool little = false) {
  return jpeg(segment(0xE0, Be().str("JFIF").zeros(10)), app1_exif(tiff({little, ifd0, exif, {}, {}})));
}

// A failed read and a read with no dates both give an empty list. Tests that need to tell them
// apart call read_exif_times directly.
std::vector<KnownTimestamp> candidates_of(const Bytes& file) {
  auto times = read_exif_times(ByteView(file));
  if (!times) return {};
  return exif_candidates(*times);
}

// Sub-seconds are read as a decimal fraction: "5" gives 500 ms, "42" gives 420 ms, and "1234" is
// cut to 123 ms. Surrounding blanks, including 0xA0 bytes, are trimmed. An empty or non-numeric
// value gives 0 ms, and the date is still used.
TEST(ExifTimes, SubSecondsOfDateTimeOriginal) {
  const struct {
    std::string sub;
    std::uint32_t ms;
  } cases[] = {{"5", 500}, {"42", 420}, {"123", 123}, {"1234", 123}, {" 7 ", 700}, {"", 0},
               {"5a", 0},  {"\xA0" "8\xA0", 800}};
  for (const auto& c : cases) {
    auto cands = candidates_of(exif_jpeg({ascii_tag(36867, "2024:06:01 14:03:07"), ascii_tag(37521, c.sub)}));
    ASSERT_EQ(cands.size(), 1u) << c.sub;
    EXPECT_EQ(cands[0].source, SourceType::EXIF);
    EXPECT_EQ(cands[0].source_details, "2024:06:01 14:03:07");
    // An EXIF date string carries no zone, so the candidate has none.
    EXPECT_FALSE(cands[0].time_zone);
    EXPECT_EQ(cands[0].time_components, tc(2024, 5, 1, 14, 3, 7, c.ms)) << c.sub;
  }
}

// An empty sub-second value for the original time falls back to the digitized one: "25" gives 250
// ms.
TEST(ExifTimes, SubSecondsDigitizedWhenOriginalIsEmpty) {
  auto cands = candidates_of(exif_jpeg(
      {ascii_tag(36867, "2024:06:01 14:03:07"), ascii_tag(37521, ""), ascii_tag(37522, "25")}));
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_EQ(cands[0].time_components.millisecond, 250u);
}

// The order is DateTimeOriginal in the Exif IFD, then DateTime in IFD0, then DateTimeDigitized,
// and empty strings are skipped. In case a, the IFD0 date 2023 wins over the digitized 2022.
TEST(ExifTimes, DateFallsBackFromOriginalToDateTimeToDigitized) {
  auto a = candidates_of(exif_jpeg({ascii_tag(36867, ""), ascii_tag(36868, "2022:01:01 00:00:00")},
                                   {ascii_tag(306, "2023:02:03 04:05:06")}));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].time_components, tc(2023, 1, 3, 4, 5, 6));
  auto b = candidates_of(exif_jpeg({ascii_tag(36867, ""), ascii_tag(36868, "2022:01:01 00:00:09")},
                                   {ascii_tag(306, "")}));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].time_components, tc(2022, 0, 1, 0, 0, 9));
  // source_details holds the string that was actually used.
  EXPECT_EQ(b[0].source_details, "2022:01:01 00:00:09");
  EXPECT_TRUE(candidates_of(exif_jpeg({ascii_tag(36867, "")}, {})).empty());
}

// "24:00:00" rolls over to 00:00 on the next day (June 1 becomes June 2), but "24:00:01" is
// refused. Month 00, February 30 and second 60 are refused. Dashes are accepted, a date alone
// gives midnight, and two-digit years map 24 to 2024 and 69 to 1969. Year 0000 is accepted.
TEST(ExifTimes, DateChecks) {
  const struct {
    const char* text;
    std::optional<base::TimeComponents> expected;
  } cases[] = {
      {"2024:06:01 24:00:00", tc(2024, 5, 2, 0, 0, 0)},
      {"2024:06:01 24:00:01", std::nullopt},
      {"2024:00:01 10:00:00", std::nullopt},
      {"2024:02:30 10:00:00", std::nullopt},
      {"2024:02:29 10:00:60", std::nullopt},
      {"2024-06-01 14-03-07", tc(2024, 5, 1, 14, 3, 7)},
      {"2024:06:01", tc(2024, 5, 1, 0, 0, 0)},
      {"24:06:01 10:00:00", tc(2024, 5, 1, 10, 0, 0)},
      {"69:06:01 10:00:00", tc(1969, 5, 1, 10, 0, 0)},
      {"    :  :     :  :  ", std::nullopt},
      {"0000:01:01 00:00:00", tc(0, 0, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    auto cands = candidates_of(exif_jpeg({ascii_tag(36867, c.text)}));
    if (c.expected) {
      ASSERT_EQ(cands.size(), 1u) << c.text;
      EXPECT_EQ(cands[0].time_components, *c.expected) << c.text;
    } else {
      EXPECT_TRUE(cands.empty()) << c.text;
    }
  }
}

// Both byte orders are read the same way. Of two orientation tags the later one (6) wins, and a
// rational 16/2 is read as orientation 8.
TEST(ExifTimes, BothByteOrdersOrientationAndRepeatedTags) {
  for (bool little : {false, true}) {
    auto times = read_exif_times(ByteView(exif_jpeg({ascii_tag(36867, "2024:06:01 14:03:07")},
                                                    {short_tag(274, 3), short_tag(274, 6)}, little)));
    ASSERT_TRUE(times);
    EXPECT_TRUE(times->exif_found);
    EXPECT_EQ(times->orientation, 6.0) << little;
    EXPECT_EQ(times->date_time_original, "2024:06:01 14:03:07");
    EXPECT_FALSE(times->iptc_found);
  }
  auto rational = read_exif_times(ByteView(exif_jpeg({}, {rational_tag(274, 16, 2)})));
  EXPECT_EQ(rational->orientation, 8.0);
  // Two numbers are not an orientation.
  auto pair = read_exif_times(ByteView(exif_jpeg({}, {TiffTag{274, 3, 2, {6, 6}, {}, std::nullopt}})));
  ASSERT_TRUE(pair);
  EXPECT_FALSE(pair->orientation);
}

TEST(ExifTimes, FilesWithoutExif) {
  // Empty input and a lone 0xFF byte give no result.
  EXPECT_FALSE(read_exif_times({}));
  const Bytes ff = {0xFF};
  EXPECT_FALSE(read_exif_times(ByteView(ff)));
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  const Bytes tif = concat(tiff({true, {ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}}));
  // A PNG signature and a bare TIFF are not JPEG. They give a result with both flags false and no
  // candidates, so the TIFF's own date is not read.
  for (const Bytes& not_jpeg : {png, tif}) {
    auto t = read_exif_times(ByteView(not_jpeg));
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->exif_found);
    EXPECT_FALSE(t->iptc_found);
    EXPECT_TRUE(exif_candidates(*t).empty());
  }
  // A JPEG with only SOI has no segment to read.
  const Bytes soi = {0xFF, 0xD8};
  EXPECT_FALSE(read_exif_times(ByteView(soi)));
  // A plain JPEG without APP1.
  auto plain = read_exif_times(ByteView(jpeg(segment(0xE0, Be().str("JFIF").zeros(10)))));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->exif_found);
}

// An XMP APP1 comes first, and only the first APP1 is read, so the later EXIF date is ignored.
TEST(ExifTimes, OnlyTheFirstApp1Counts) {
  const Bytes xmp = segment(0xE1, Be().str("http://ns.adobe.com/xap/1.0/").u8(0).str("<x:xmpmeta/>"));
  const Bytes file = jpeg(xmp, app1_exif(tiff({false, {}, {ascii_tag(36867, "2024:06:01 14:03:07")}, {}, {}})));
  auto t = read_exif_times(ByteView(file));
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->exif_found);
  EXPECT_TRUE(exif_candidates(*t).empty());
}

TEST(ExifTimes, HeaderVariants) {
  // Unknown byte order, a number other than 42 and an IFD0 offset below 8 mean no EXIF.
  Bytes bad_order = tiff({false, {ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}});
  // Bytes 0 and 1 hold the byte order. Byte 3 is the low byte of the big-endian 42, and byte 7 is
  // the low byte of the IFD0 offset.
  bad_order[0] = bad_order[1] = 'X';
  Bytes bad_magic = tiff({false, {ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}});
  bad_magic[3] = 43;
  Bytes low_ifd = tiff({false, {ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}});
  low_ifd[7] = 4;
  for (const Bytes& t : {bad_order, bad_magic, low_ifd}) {
    auto times = read_exif_times(ByteView(jpeg(app1_exif(t))));
    ASSERT_TRUE(times);
    EXPECT_FALSE(times->exif_found);
  }
  // IFD0 pointing past the end gives nothing at all.
  Bytes far_ifd = tiff({false, {ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}});
  // Setting byte 6 makes the big-endian IFD0 offset huge. Unlike the header failures above, this
  // fails the whole read.
  far_ifd[6] = 0x7F;
  EXPECT_FALSE(read_exif_times(ByteView(jpeg(app1_exif(far_ifd)))));
  // The file ends inside the TIFF header.
  const Bytes cut = concat(Be().u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE1).u16(20).str("Exif").u16(0).str("MM").u8(0));
  // The declared segment length is 20, but the data stops one byte after "MM".
  EXPECT_FALSE(read_exif_times(ByteView(cut)));
}

TEST(ExifTimes, BrokenStructuresGiveNothing) {
  const TiffTag date = ascii_tag(36867, "2024:06:01 14:03:07");
  // Each of these fails the whole read rather than dropping one tag. The pointer cases cover an
  // Exif pointer that is negative, has a zero denominator, is too large, or points past the end,
  // and a GPS pointer past the end. The remaining cases are a value offset outside the data and a
  // compressed thumbnail whose data runs past the end or whose offset is negative.
  const std::vector<std::pair<const char*, TiffLayout>> cases = {
      {"value outside the data", {false, {raw_tag(306, 2, 20, 0x00FFFFFF)}, {date}, {}, {}}},
      {"negative Exif pointer", {false, {srational_tag(34665, -8, 1)}, {}, {}, {}}},
      {"infinite Exif pointer", {false, {rational_tag(34665, 8, 0)}, {}, {}, {}}},
      {"huge Exif pointer", {false, {TiffTag{34665, 5, 1, {0xFFFFFFFFu, 1}, {}, std::nullopt}}, {}, {}, {}}},
      {"Exif IFD past the end", {false, {long_tag(34665, 0x7FFFFFF)}, {}, {}, {}}},
      {"GPS IFD past the end", {false, {long_tag(34853, 0x7FFFFFF)}, {date}, {}, {}}},
      {"thumbnail past the end", {false, {}, {date}, {}, {short_tag(259, 6), long_tag(513, 8), long_tag(514, 100000)}}},
      {"invalid thumbnail offset", {false, {}, {date}, {}, {short_tag(259, 6), srational_tag(513, -1, 1)}}},
  };
  for (const auto& [name, layout] : cases) EXPECT_FALSE(read_exif_times(ByteView(jpeg(app1_exif(tiff(layout)))))) << name;
}

// In these cases the date still comes through: a zero or text Exif pointer is skipped so the IFD0
// date is used, and thumbnails that are missing a length, lie inside the data, or are uncompressed
// with an oversized length do not fail the read.
TEST(ExifTimes, AbsentPointersAndHarmlessThumbnails) {
  const TiffTag date = ascii_tag(36867, "2024:06:01 14:03:07");
  const std::vector<std::pair<const char*, TiffLayout>> cases = {
      {"zero Exif pointer", {false, {long_tag(34665, 0), ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}}},
      {"text Exif pointer", {false, {ascii_tag(34665, "x"), ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}}},
      {"thumbnail without length", {false, {}, {date}, {}, {short_tag(259, 6), long_tag(513, 8)}}},
      {"thumbnail inside", {false, {}, {date}, {}, {short_tag(259, 6), long_tag(513, 8), long_tag(514, 10)}}},
      {"uncompressed thumbnail", {false, {}, {date}, {}, {short_tag(259, 1), long_tag(513, 8), long_tag(514, 100000)}}},
      {"readable GPS IFD", {false, {}, {date}, {short_tag(1, 2)}, {}}},
  };
  for (const auto& [name, layout] : cases) {
    auto cands = candidates_of(jpeg(app1_exif(tiff(layout))));
    ASSERT_EQ(cands.size(), 1u) << name;
    EXPECT_EQ(cands[0].time_components, tc(2024, 5, 1, 14, 3, 7)) << name;
  }
}

// Date (dataset 55) and time (dataset 60) are combined. The "+0200" suffix is dropped, so there is
// no zone, and source_details joins the two raw strings with ", ".
TEST(IptcTimes, DateAndTimeWithZoneSuffix) {
  const Bytes iptc = concat(iptc_dataset(55, "20240601"), iptc_dataset(60, "140307+0200"));
  auto cands = candidates_of(jpeg(app13_iptc(iptc)));
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_EQ(cands[0].source, SourceType::IPTC);
  EXPECT_EQ(cands[0].time_components, tc(2024, 5, 1, 14, 3, 7));
  EXPECT_EQ(cands[0].source_details, "20240601, 140307+0200");
  EXPECT_FALSE(cands[0].time_zone);
}

// The IPTC time equals the EXIF time to the second, and EXIF's 500 ms does not stop IPTC being
// dropped. At 14:03:08 both are kept, with EXIF first.
TEST(IptcTimes, DroppedWhenEqualToExifToTheSecond) {
  const Bytes exif = app1_exif(tiff({false, {}, {ascii_tag(36867, "2024:06:01 14:03:07"), ascii_tag(37521, "5")}, {}, {}}));
  const Bytes same = app13_iptc(concat(iptc_dataset(55, "20240601"), iptc_dataset(60, "140307+0200")));
  auto a = candidates_of(jpeg(exif, same));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].source, SourceType::EXIF);
  const Bytes other = app13_iptc(concat(iptc_dataset(55, "20240601"), iptc_dataset(60, "140308")));
  auto b = candidates_of(jpeg(exif, other));
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].source, SourceType::EXIF);
  EXPECT_EQ(b[1].source, SourceType::IPTC);
}

// The cases are: digital creation date and time replace empty ones; repeated date datasets are
// joined with ","; the reference date is ignored; a date without a time gives no candidate; and a
// dataset of record 1 is not read. Each case still sets iptc_found.
TEST(IptcTimes, DatasetChoice) {
  const struct {
    const char* name;
    Bytes data;
    std::optional<std::string> details;
  } cases[] = {
      {"digital fallback", concat(iptc_dataset(55, ""), iptc_dataset(62, "20230101"), iptc_dataset(63, "010203")),
       "20230101, 010203"},
      {"repeated joined", concat(iptc_dataset(55, "20240601"), iptc_dataset(55, ""), iptc_dataset(60, "101010")),
       "20240601,, 101010"},
      {"reference date ignored", concat(iptc_dataset(47, "19990101"), iptc_dataset(55, "20240601"), iptc_dataset(60, "101010")),
       "20240601, 101010"},
      {"no time", concat(iptc_dataset(55, "20240601")), std::nullopt},
      {"other record", concat(Be().u8(0x1C).u8(1).u8(55).u16(8).str("20240601"), iptc_dataset(60, "101010")), std::nullopt},
  };
  for (const auto& c : cases) {
    auto t = read_exif_times(ByteView(jpeg(app13_iptc(c.data))));
    ASSERT_TRUE(t) << c.name;
    EXPECT_TRUE(t->iptc_found) << c.name;
    auto cands = exif_candidates(*t);
    if (c.details) {
      ASSERT_EQ(cands.size(), 1u) << c.name;
      EXPECT_EQ(cands[0].source_details, c.details) << c.name;
    } else {
      EXPECT_TRUE(cands.empty()) << c.name;
    }
  }
}

// Any damage inside the IPTC data drops IPTC alone, and the EXIF candidate survives.
TEST(IptcTimes, BadBlockDropsOnlyIptc) {
  const Bytes exif = app1_exif(tiff({false, {}, {ascii_tag(36867, "2024:06:01 14:03:07")}, {}, {}}));
  // Declared data size past the segment; a value past the data; a negative value size; a cut header.
  const Bytes too_long_block =
      segment(0xED, concat(Be().str("Photoshop 3.0").u8(0).str("8BIM").u16(0x0404).u16(0).u32(5000), iptc_dataset(55, "20240601")));
  // The dataset length 40 runs past the four bytes that follow.
  const Bytes value_past_data = app13_iptc(concat(iptc_dataset(60, "101010"), Be().u8(0x1C).u8(2).u8(55).u16(40).str("2024")));
  const Bytes negative = app13_iptc(concat(iptc_dataset(60, "101010"), Be().u8(0x1C).u8(2).u8(55).u16(0x8001)));
  const Bytes cut_header = app13_iptc(concat(iptc_dataset(60, "101010"), Be().u8(0x1C).u8(2)));
  for (const Bytes& bad : {too_long_block, value_past_data, negative, cut_header}) {
    auto t = read_exif_times(ByteView(jpeg(exif, bad)));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->exif_found);
    EXPECT_FALSE(t->iptc_found);
    auto cands = exif_candidates(*t);
    ASSERT_EQ(cands.size(), 1u);
    EXPECT_EQ(cands[0].source, SourceType::EXIF);
  }
}

TEST(IptcTimes, OnlyApp13SegmentsAreSearched) {
  const Bytes data = concat(iptc_dataset(55, "20240601"), iptc_dataset(60, "101010"));
  // The same resource in a comment segment and after the start of scan is not IPTC.
  const Bytes in_comment = jpeg(segment(0xFE, iptc_resource(data)));
  auto t = read_exif_times(ByteView(in_comment));
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->iptc_found);
  const Bytes after_scan = concat(jpeg(), iptc_resource(data));
  EXPECT_FALSE(read_exif_times(ByteView(after_scan))->iptc_found);
  // An APP13 without the resource, then one with it.
  const Bytes two = jpeg(segment(0xED, Be().str("Photoshop 3.0").u8(0)), app13_iptc(data));
  // An APP13 without the resource does not stop the search, so a later APP13 is still read.
  EXPECT_TRUE(read_exif_times(ByteView(two))->iptc_found);
}

// truncate extends the file to one byte over kMaxImageMetadataFileBytes, so it is refused by size
// with an error naming the path and the limit.
TEST(ReadImageMetadata, RefusesLargeAndSpecialFiles) {
  TempFolder dir;
  const auto big = dir.path() / "big.jpg";
  dir.write("big.jpg", as_file(jpeg(app1_exif(tiff({false, {ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}})))));
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxImageMetadataFileBytes + 1)), 0);
  auto r = read_image_metadata(big);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), big.string() + ": file is larger than 67108864 bytes");

  const auto fifo = dir.path() / "pipe.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO is refused as not a regular file, and the error names the open of that path.
  EXPECT_EQ(read_image_metadata(fifo).error(), "open " + fifo.string() + ": not a regular file");

  auto ok = read_image_metadata(dir.write("ok.jpg", as_file(jpeg(app1_exif(tiff({false, {ascii_tag(306, "2024:06:01 14:03:07")}, {}, {}, {}}))))));
  ASSERT_TRUE(ok.ok());
  ASSERT_TRUE(*ok);
  // date_time holds the IFD0 date string unchanged.
  EXPECT_EQ((*ok)->date_time, "2024:06:01 14:03:07");
}

}  // namespace
}  // namespace datasource
