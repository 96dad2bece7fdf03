/*
 * Tests `walk_gpmf`, which visits each GPMF element depth-first with its key, depth and payload,
 * and `decode_gpmf_values`, which turns a payload into numbers by its type character. The walk
 * enters any nested payload whatever its key, and skips padding to four bytes. Within a range it
 * stops quietly at an element that overruns it, at a truncated header, or beyond kMaxGpmfDepth.
 * The outer range then goes on.
 */
#include "datasource/media/gpmf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "datasource/tests/support/gpmf_builder.h"

namespace datasource {
namespace {

using namespace testing;

// One visited element as walk_all records it: its key, depth and payload size without padding.
struct Seen {
  std::string key;
  int depth;
  std::size_t length;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> walk_all(const Bytes& bytes) {
  std::vector<Seen> seen;
  walk_gpmf(ByteView(bytes), [&](const GpmfElement& e) { seen.push_back({e.key.text(), e.depth, e.payload.size()}); });
  return seen;
}

TEST(GpmfWalk, NestedPayloadIsWalkedWhateverItsKeyAndThePaddingIsSkipped) {
  // "ABCD" is nested though its key names no container; "TXT1" has 5 bytes and 3 of padding.
  const Bytes bytes = concat(gpmf_nest("DEVC", gpmf_nest("ABCD", gpmf_text("TXT1", "hello")), gpsf(2)), gpsf(3));
  // ABCD's 16 bytes are TXT1's 8-byte header, 5 bytes of text and 3 of padding. DEVC's 36 bytes
  // are ABCD (8 + 16) plus GPSF (8 + 4).
  EXPECT_EQ(walk_all(bytes), (std::vector<Seen>{{"DEVC", 0, 36}, {"ABCD", 1, 16}, {"TXT1", 2, 5}, {"GPSF", 1, 4},
                                                {"GPSF", 0, 4}}));
}

TEST(GpmfWalk, OversizedElementEndsItsRangeButEarlierElementsStand) {
  // Inside DEVC the second element claims 200 bytes; the walk of DEVC stops there, the outer
  // walk goes on after DEVC.
  const Bytes inner = concat(gpsf(2), gpmf_raw("BIG1", 'B', 100, 2, Be().zeros(8)));
  const Bytes bytes = concat(gpmf_nest("DEVC", inner), gpsf(3));
  // DEVC's 28 bytes are GPSF (12) plus BIG1's header and 8 bytes. BIG1 claims 100 × 2 bytes, so it
  // is not reported.
  EXPECT_EQ(walk_all(bytes), (std::vector<Seen>{{"DEVC", 0, 28}, {"GPSF", 1, 4}, {"GPSF", 0, 4}}));
}

TEST(GpmfWalk, TruncatedHeaderAndMissingFinalPaddingEndQuietly) {
  Bytes bytes = concat(gpmf_text("TXT1", "abc"));
  bytes.pop_back();  // the padding byte is gone, the payload is whole
  append_part(bytes, Be().str("GPS"));
  // The three bytes "GPS" are too short for a header and are dropped. Empty input and seven zero
  // bytes also give nothing.
  EXPECT_EQ(walk_all(bytes), (std::vector<Seen>{{"TXT1", 0, 3}}));
  EXPECT_TRUE(walk_all(Bytes{}).empty());
  EXPECT_TRUE(walk_all(Bytes(7, 0)).empty());
}

TEST(GpmfWalk, NestingDeeperThanTheLimitIsNotEntered) {
  Bytes bytes = gpsf(2);
  for (int i = 0; i < 40; ++i) bytes = gpmf_nest("NEST", bytes);
  const auto seen = walk_all(bytes);
  // Of 40 nested levels, only kMaxGpmfDepth NEST elements are reported. The deepest is at depth
  // kMaxGpmfDepth − 1, and the GPSF inside is never reached.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kMaxGpmfDepth));
  EXPECT_EQ(seen.back().depth, kMaxGpmfDepth - 1);
  EXPECT_EQ(seen.back().key, "NEST");
}

TEST(GpmfValues, EveryTypeDecodesBigEndianAndIgnoresTrailingBytes) {
  struct Case {
    char type;
    Bytes payload;
    std::vector<double> values;
  };
  // Each type is read big-endian, and bytes short of a whole value are ignored. 'd' and a zero
  // type are not decoded at all.
  const std::vector<Case> cases = {
      {'b', Be().u8(0xff).u8(0x7f), {-1, 127}},
      {'B', Be().u8(0xff), {255}},
      {'s', Be().u16(0xfffe).u8(9), {-2}},  // odd length: the trailing byte is ignored
      {'S', Be().u16(0xfffe).u16(1).u8(9), {65534, 1}},
      {'l', Be().i32(-123456).u16(1), {-123456}},
      {'L', Be().u32(0xffffffff), {4294967295.0}},
      {'f', Be().u32(0x3fc00000).u8(0), {1.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto values = decode_gpmf_values(static_cast<std::uint8_t>(c.type), ByteView(c.payload));
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, c.values);
  }
  EXPECT_FALSE(decode_gpmf_values('d', ByteView(Bytes(8, 0))));
  EXPECT_FALSE(decode_gpmf_values(0, ByteView(Bytes(8, 0))));
}

}  // namespace
}  // namespace datasource
