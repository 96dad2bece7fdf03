/*
 * Tests for parse_insta360_trailer, which reads a byte buffer that ends in an Insta360 trailer and
 * yields the trailer size, the count before the magic, a model name and lens calibration records.
 * The helpers build calibration text. lens_list makes one lens's numbers ending in a frame triple,
 * join concatenates lists, and parse_texts wraps the texts in a body and trailer through the
 * sphere_builder support. Each test feeds one crafted buffer and checks which number layouts the
 * parser turns into records and which it refuses.
 */
#include "datasource/sphere/insta360_trailer.h"

#include <gtest/gtest.h>

#include "datasource/tests/support/sphere_builder.h"

namespace datasource {
namespace {
namespace insta360_trailer_test {

using namespace datasource::testing;

// One lens list of `f` values ending in the calibration frame (w, x) and y.
std::vector<double> lens_list(std::size_t f, double seed, double w = 6080, double x = 3040, double y = 0) {
  // Gives f-3 ramp values followed by the 3 frame values, for example lens_list(5, 1) is {1, 1.25,
  // 6080, 3040, 0}. The test "i + 3 < f" avoids the unsigned wrap that "i < f - 3" would hit for f
  // below 3; such calls give just the frame triple.
  std::vector<double> v;
  for (std::size_t i = 0; i + 3 < f; ++i) v.push_back(seed + 0.25 * static_cast<double>(i));
  v.insert(v.end(), {w, x, y});
  return v;
}

// Concatenates in order, so a leading {2} puts the lens type first and a trailing list becomes the
// extras.
std::vector<double> join(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::optional<InstaTrailer> parse(const Bytes& bytes) { return parse_insta360_trailer(bytes); }

std::optional<InstaTrailer> parse_texts(std::initializer_list<std::string_view> texts) {
  return parse(insta_lens_trailer(insta_body(texts)));
}

// A truncated magic or an empty buffer gives no trailer. The bare magic parses with size 0, no
// records and no model name.
TEST(InstaTrailer, NeedsTheMagic) {
  EXPECT_FALSE(parse(Be().str("no trailer here at all, only text")).has_value());
  EXPECT_FALSE(parse(Be().str(kInstaMagic.substr(0, 31))).has_value());
  EXPECT_FALSE(parse(Bytes{}).has_value());
  auto bare = parse(Be().str(kInstaMagic));
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->trailer_size, 0u);
  EXPECT_TRUE(bare->lens_records.empty());
  EXPECT_FALSE(bare->model_name.has_value());
}

// Of two complete trailers, the later one is taken (2222 and 2), even with padding between them
// and three stray bytes after the last magic.
TEST(InstaTrailer, UsesTheMagicNearestTheEnd) {
  const Bytes first = insta_lens_trailer(insta_body({}), 1111, 1);
  const Bytes second = insta_lens_trailer(insta_body({}), 2222, 2);
  auto trailer = parse(concat(first, Be().zeros(5), second, Be().str("xyz")));
  ASSERT_TRUE(trailer.has_value());
  EXPECT_EQ(trailer->trailer_size, 2222u);
  EXPECT_EQ(trailer->before_magic, 2u);
}

// Only four bytes precede the magic, so both size fields read as 0 instead of taking 0x01020304.
TEST(InstaTrailer, SizeFieldsNeedEightBytesBeforeTheMagic) {
  auto trailer = parse(Be().u32(0x01020304).str(kInstaMagic));
  ASSERT_TRUE(trailer.has_value());
  EXPECT_EQ(trailer->trailer_size, 0u);
  EXPECT_EQ(trailer->before_magic, 0u);
}

TEST(InstaTrailer, ModelName) {
  // The trailing blank is trimmed. With two candidates, the first text in order wins, even when
  // the name sits after a "camera:" prefix.
  EXPECT_EQ(parse_texts({"Insta360 X3 "})->model_name, "Insta360 X3");
  EXPECT_EQ(parse_texts({"camera:Insta360 ONE RS", "Insta360 X4"})->model_name, "Insta360 ONE RS");
  // Runs shorter than 9 characters are noise, even when they start like the name.
  EXPECT_FALSE(parse_texts({"Insta360"})->model_name.has_value());
  // A long run without the space after the prefix also yields no name.
  EXPECT_FALSE(parse_texts({"Insta360X3 camera"})->model_name.has_value());
}

TEST(InstaTrailer, CalibrationWithLensTypeAsFirstNumber) {
  const auto l0 = lens_list(19, 1.5), l1 = lens_list(19, 2.5);
  // 41 numbers: lens type 2, two lenses of 19 values, then 7 and 8 left over as extras.
  const std::string text = underscore_join(join({{2}, l0, l1, {7, 8}}));
  auto trailer = parse_texts({text});
  ASSERT_TRUE(trailer.has_value());
  ASSERT_EQ(trailer->lens_records.size(), 1u);
  const auto& record = trailer->lens_records[0];
  EXPECT_EQ(record.lens_type, 2u);
  EXPECT_EQ(record.values_per_lens, 19u);
  EXPECT_EQ(record.per_lens, (std::vector<std::vector<double>>{l0, l1}));
  EXPECT_EQ(record.extra, (std::vector<double>{7, 8}));
}

TEST(InstaTrailer, LensTypeFromTheDigitEndingThePrecedingField) {
  const auto l0 = lens_list(16, 1), l1 = lens_list(16, 2);
  // No number precedes the lenses, so the type comes from the digit in "v2". The 32 numbers divide
  // exactly into two lenses of 16, which leaves no extras.
  const std::string text = "calib_v2_" + underscore_join(join({l0, l1}));
  auto trailer = parse_texts({text});
  ASSERT_EQ(trailer->lens_records.size(), 1u);
  EXPECT_EQ(trailer->lens_records[0].lens_type, 2u);
  EXPECT_EQ(trailer->lens_records[0].values_per_lens, 16u);
  EXPECT_TRUE(trailer->lens_records[0].extra.empty());
  // A digit outside 2 to 4 gives no record.
  EXPECT_TRUE(parse_texts({"calib_v5_" + underscore_join(join({l0, l1}))})->lens_records.empty());
}

TEST(InstaTrailer, StretchStartingWithThreeLosesItsFirstNumber) {
  const auto l0 = lens_list(16, 10), l1 = lens_list(16, 20), l2 = lens_list(16, 30);
  // The leading 3 becomes the lens type, not lens data, so the first lens starts at its seed 10
  // and there are 3 lenses of 16.
  auto trailer = parse_texts({"calib_x_" + underscore_join(join({{3}, l0, l1, l2}))});
  ASSERT_EQ(trailer->lens_records.size(), 1u);
  EXPECT_EQ(trailer->lens_records[0].lens_type, 3u);
  EXPECT_EQ(trailer->lens_records[0].per_lens.front().front(), 10);
  EXPECT_EQ(trailer->lens_records[0].per_lens.size(), 3u);
}

TEST(InstaTrailer, TakesTwentySevenOnlyWhenEveryLensEndsAlike) {
  const auto l0 = lens_list(27, 1), l1 = lens_list(27, 2);
  // 55 numbers, type then 2 × 27, and each lens ends in the same 6080, 3040, 0 frame.
  auto wide = parse_texts({underscore_join(join({{2}, l0, l1}))});
  ASSERT_EQ(wide->lens_records.size(), 1u);
  EXPECT_EQ(wide->lens_records[0].values_per_lens, 27u);

  // The same count of numbers, laid out as two 19-value lenses and 16 extras.
  auto numbers = join({{2}, lens_list(19, 1), lens_list(19, 2), lens_list(16, 9, 1, 2, 3)});
  // Also 55 numbers. Read as 27s, the lenses would not end in matching frames, because the tail
  // ends 1, 2, 3. So the parser takes 19-value lenses and leaves 16 extras.
  auto narrow = parse_texts({underscore_join(numbers)});
  ASSERT_EQ(narrow->lens_records.size(), 1u);
  EXPECT_EQ(narrow->lens_records[0].values_per_lens, 19u);
  EXPECT_EQ(narrow->lens_records[0].extra.size(), 16u);
}

TEST(InstaTrailer, FrameTailMustBePlausible) {
  // Each tail breaks one rule a frame needs: height at least 500, width at least the height and at
  // least 1000, integer values, and a small third value.
  const std::pair<const char*, std::vector<double>> refused[] = {
      {"height below 500", {6080, 499, 0}},
      {"width below height", {3000, 3040, 0}},
      {"width below 1000", {999, 600, 0}},
      {"not integers", {6080.5, 3040, 0}},
      {"huge third value", {6080, 3040, 1e9}},
  };
  for (const auto& [name, tail] : refused) {
    // Both lenses carry the same bad tail, so only the tail's plausibility is being tested.
    auto l0 = lens_list(16, 1, tail[0], tail[1], tail[2]), l1 = lens_list(16, 2, tail[0], tail[1], tail[2]);
    EXPECT_TRUE(parse_texts({underscore_join(join({{2}, l0, l1}))})->lens_records.empty()) << name;
  }
  // Lenses that disagree on the frame fit no shape with a frame.
  EXPECT_TRUE(parse_texts({underscore_join(join({{2}, lens_list(16, 1), lens_list(16, 2, 6080, 3040, 1)}))})
                  ->lens_records.empty());
}

TEST(InstaTrailer, SimpleRecord) {
  // Two lenses of six values; the second centre lies R = 1520 to the right of the first.
  const std::vector<double> l0 = {1500, 760, 760, 0, 0, 0}, l1 = {1500, 2280, 760, 0, 0, 0};
  // 1 + 6 + 6 + 3 numbers. Frame 3040 is twice the spacing 1520 = 2280 - 760 between the centres,
  // so the three extras are accepted as the frame.
  auto ok = parse_texts({"lens_x_" + underscore_join(join({{2}, l0, l1, {3040, 1520, 0}}))});
  ASSERT_EQ(ok->lens_records.size(), 1u);
  EXPECT_EQ(ok->lens_records[0].values_per_lens, 6u);
  EXPECT_EQ(ok->lens_records[0].extra, (std::vector<double>{3040, 1520, 0}));

  // Each case breaks one of those checks. For example, "centres too far apart" puts the second
  // centre at 2400, a spacing of 1640, not the 1520 that half of 3040 gives.
  const std::pair<const char*, std::vector<double>> refused[] = {
      {"four extras", join({{2}, l0, l1, {3040, 1520, 0, 0}})},
      {"frame not twice the spacing", join({{2}, l0, l1, {3040, 1500, 0}})},
      {"frame below 1000", join({{2}, l0, l1, {998, 499, 0}})},
      {"centres too far apart", join({{2}, l0, {1500, 2400, 760, 0, 0, 0}, {3040, 1520, 0}})},
  };
  for (const auto& [name, numbers] : refused)
    EXPECT_TRUE(parse_texts({"lens_x_" + underscore_join(numbers)})->lens_records.empty()) << name;
}

TEST(InstaTrailer, NumericFieldsDropTrailingUnits) {
  const auto l0 = lens_list(16, 1), l1 = lens_list(16, 2);
  // The last field of the stretch is the final frame value 0, so the appended unit lands on it.
  std::string text = underscore_join(join({{2}, l0, l1}));
  text += "px";  // "0px" still reads as 0
  auto trailer = parse_texts({text});
  ASSERT_EQ(trailer->lens_records.size(), 1u);
  EXPECT_EQ(trailer->lens_records[0].per_lens[1].back(), 0);
}

TEST(InstaTrailer, LongestStretchWins) {
  const auto l0 = lens_list(16, 1), l1 = lens_list(16, 2);
  // A shorter numeric stretch before a word does not hide the calibration after it.
  auto trailer = parse_texts({"1_2_3_x_" + underscore_join(join({{2}, l0, l1}))});
  ASSERT_EQ(trailer->lens_records.size(), 1u);
  // Runs under 40 characters are not calibrations.
  EXPECT_TRUE(parse_texts({"2_1_2_3_4_5_6_7_8_9_10_11_12_13"})->lens_records.empty());
}

TEST(InstaTrailer, RepeatedCalibrationGivesOneRecord) {
  const std::string text = underscore_join(join({{2}, lens_list(19, 1), lens_list(19, 2)}));
  const std::string other = underscore_join(join({{2}, lens_list(16, 1), lens_list(16, 2)}));
  // The same text seen twice gives one record. Records keep first-seen order (19 then 16), and the
  // model name text between them does not interrupt the scan.
  auto trailer = parse_texts({text, "Insta360 X3", text, other});
  ASSERT_TRUE(trailer.has_value());
  ASSERT_EQ(trailer->lens_records.size(), 2u);
  EXPECT_EQ(trailer->lens_records[0].values_per_lens, 19u);
  EXPECT_EQ(trailer->lens_records[1].values_per_lens, 16u);
  EXPECT_EQ(trailer->model_name, "Insta360 X3");
}

}  // namespace insta360_trailer_test
}  // namespace
}  // namespace datasource
