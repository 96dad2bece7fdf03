/*
 * Tests the reader that pulls camera metadata out of a protobuf message stored in an `mdat` box,
 * along with the varint and field walkers it rests on. The helpers build input from the inside
 * out. `lens` makes one lens record, and `video_stream` wraps lenses into a stream message with a
 * kind and a frame size. `camd` puts a message into an `mdat` box behind a `free` box, and `read`
 * runs the reader on the result. The cases pin down which stream is accepted, which fields fill a
 * lens record, and how truncated or malformed input ends the walk.
 */
#include "datasource/media/dji_metadata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasource/media/proto_wire.h"
#include "datasource/tests/support/proto_builder.h"

namespace datasource {
namespace {

using namespace testing;

// Fields 1 and 2 carry the focal value as 32-bit floats, so tests tell lenses apart through
// scalars[1] or scalars[2]. Fields 10 and 11 carry 4000 and 3000 as doubles.
Bytes lens(float focal = 800.f) { return Proto().f32(1, focal).f32(2, focal).f64(10, 4000).f64(11, 3000); }

// Field 1 is a header with the kind text in its field 3, field 3 is a 4000 by 3000 frame size, and
// field 6 is the lens list with one field 1 per lens. The default kind is the accepted "video".
Bytes video_stream(std::vector<Bytes> lenses, std::string_view kind = "video") {
  Proto lens_list;
  for (const auto& l : lenses) lens_list.bytes(1, l);
  return Proto().bytes(1, Proto().varint(1, 7).text(3, kind)).bytes(3, Proto().varint(1, 4000).varint(2, 3000))
      .bytes(6, lens_list);
}

// The `free` box in front means the reader must step over one box before it reaches `mdat`.
Bytes camd(const Bytes& message) { return concat(box("free", Be().u32(0)), box("mdat", message)); }

// In the top-level message, field 1 holds the names message and each field 2 holds one stream.
std::optional<DjiMetadata> read(const Bytes& message) { return read_dji_metadata(ByteView(camd(message))); }

// Each case pairs the input bytes with the decoded value and the count of bytes used. For example,
// 0xac 0x02 gives 0x2c + (2 << 7) = 300 in 2 bytes, and the trailing 0xff is left unread. The
// tenth byte lands at bit 63, so ten bytes is the longest accepted form.
TEST(ReadVarint, LengthsAndLimits) {
  struct Case {
    Bytes bytes;
    std::optional<std::pair<std::uint64_t, std::size_t>> result;
  };
  const std::vector<Case> cases = {
      {{0x00}, std::pair<std::uint64_t, std::size_t>{0, 1}},
      {{0xac, 0x02, 0xff}, std::pair<std::uint64_t, std::size_t>{300, 2}},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},
       std::pair<std::uint64_t, std::size_t>{UINT64_MAX, 10}},
      {{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
       std::pair<std::uint64_t, std::size_t>{(1ull << 63) | 1, 10}},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81, 0x00}, std::nullopt},  // 11 bytes
      {{0x80, 0x80}, std::nullopt},  // runs out
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_varint(ByteView(c.bytes)), c.result);
}

// `proto_fixed_values` turns only the 32- and 64-bit fixed fields into doubles and passes over the
// varint. The trailing group-typed key adds nothing. A length-delimited field one byte short is
// refused, and `pos` stays where it started.
TEST(ProtoFields, TruncatedLengthAndGroupsEndTheWalk) {
  const Bytes message = concat(Proto().f32(1, 1.5f).f64(2, 2.25).varint(3, 9), Proto().key(4, 3));
  EXPECT_EQ(proto_fixed_values(ByteView(message)), (std::vector<double>{1.5, 2.25}));
  Bytes cut = Proto().text(1, "abcdef");
  cut.pop_back();
  std::size_t pos = 0;
  EXPECT_FALSE(next_proto_field(ByteView(cut), pos));
  EXPECT_EQ(pos, 0u);
}

// Empty input gives nothing, as does input with no `mdat` box. So does a box declaring 400 bytes
// that runs past the end before `mdat` is reached.
TEST(DjiMetadata, NoMdatOrEmptyInputGivesNothing) {
  EXPECT_FALSE(read_dji_metadata(ByteView(Bytes{})));
  EXPECT_FALSE(read_dji_metadata(ByteView(box("free", Bytes(video_stream({lens(), lens()}))))));
  // A box before `mdat` that runs past the input.
  EXPECT_FALSE(read_dji_metadata(ByteView(concat(raw_box(400, "free"), box("mdat", Proto().bytes(2, video_stream({lens(), lens()})))))));
}

// The names message keeps the schema in field 1 and the model in field 10. Lens scalars are
// indexed by their field number.
TEST(DjiMetadata, VideoStreamWithTwoLensesIsAccepted) {
  const Bytes names = Proto().bytes(1, Proto().text(1, "dji.camd.v1").text(10, "Osmo 360"));
  auto meta = read(Proto().bytes(1, names).bytes(2, video_stream({lens(801), lens(802)})));
  ASSERT_TRUE(meta);
  ASSERT_EQ(meta->lenses.size(), 2u);
  EXPECT_EQ(meta->lenses[0].scalars[1], 801);
  EXPECT_EQ(meta->lenses[1].scalars[2], 802);
  EXPECT_EQ(meta->lenses[1].scalars[10], 4000);
  EXPECT_EQ(meta->schema, "dji.camd.v1");
  EXPECT_EQ(meta->model, "Osmo 360");
  EXPECT_EQ(meta->frame_size, (std::pair<std::uint32_t, std::uint32_t>{4000, 3000}));

  // A cut mdat still gives what it holds.
  Bytes cut = camd(Proto().bytes(2, video_stream({lens(), lens()})).text(9, "tail"));
  // Dropping two bytes cuts the trailing text field short, but the stream read before it is still
  // returned.
  cut.resize(cut.size() - 2);
  EXPECT_TRUE(read_dji_metadata(ByteView(cut)));
}

// A stream needs at least two lenses. The first stream that has them is taken: the one-lens stream
// is skipped, and the stream holding lens(4) and lens(5) is ignored.
TEST(DjiMetadata, OneLensIsNotEnoughAndALaterStreamMayBeAccepted) {
  EXPECT_FALSE(read(Proto().bytes(2, video_stream({lens()}))));
  auto meta = read(Proto().bytes(2, video_stream({lens(1)})).bytes(2, video_stream({lens(2), lens(3)}))
                       .bytes(2, video_stream({lens(4), lens(5)})));
  ASSERT_TRUE(meta);
  ASSERT_EQ(meta->lenses.size(), 2u);
  EXPECT_EQ(meta->lenses[0].scalars[1], 2);
}

// The kind matches only after leading and trailing spaces and NUL bytes are trimmed. Case
// differences, extra characters and embedded control bytes are all refused.
TEST(DjiMetadata, StreamKindText) {
  struct Case {
    std::string kind;
    bool video;
  };
  for (const auto& c : std::vector<Case>{{std::string(" video  \0\0", 10), true}, {"Video", false}, {"video1", false},
                                         {"vid\x01eo", false}}) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(read(Proto().bytes(2, video_stream({lens(), lens()}, c.kind))).has_value(), c.video);
  }
}

// A field 7 whose second value is nonzero abandons the stream, while zero keeps it. A later size
// with width 0 leaves the earlier 4000 by 3000 in place, and a stream whose only size has width 0
// reports no frame size.
TEST(DjiMetadata, AbandonedStreamsAndFrameSize) {
  const Bytes two = video_stream({lens(), lens()});
  EXPECT_FALSE(read(Proto().bytes(2, concat(two, Proto().bytes(7, Proto().varint(1, 0).varint(2, 1))))));
  EXPECT_TRUE(read(Proto().bytes(2, concat(two, Proto().bytes(7, Proto().varint(1, 0).varint(2, 0))))));
  // Width 0: the earlier frame size stays.
  auto meta = read(Proto().bytes(2, concat(two, Proto().bytes(3, Proto().varint(1, 0).varint(2, 1080)))));
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->frame_size, (std::pair<std::uint32_t, std::uint32_t>{4000, 3000}));
  Bytes no_size = Proto().bytes(1, Proto().text(3, "video")).bytes(3, Proto().varint(1, 0).varint(2, 1080))
                      .bytes(6, Proto().bytes(1, lens()).bytes(2, lens()));
  meta = read(Proto().bytes(2, no_size));
  ASSERT_TRUE(meta);
  EXPECT_FALSE(meta->frame_size);
}

// Only fixed-width fields fill scalars, so varint field 6 leaves 0. Field 9 sets xi, 24 sets
// lens_model and 25 sets scalar_25. `values_20` keeps the first two packed values. Fields 22 and
// 23 pair up into the outline, stopping at the shorter list, so 5 and 3 values give 3 points.
TEST(DjiMetadata, LensFields) {
  const Bytes ten_bytes = Proto().f32(1, 1).f32(2, 2);  // 10 bytes: re-read as fields
  const Bytes record = Proto().f32(5, 1.5f).varint(6, 7).f64(9, 0.25).f32(24, 3).f64(25, 4)
                           .packed(20, {1, 2, 3}).bytes(21, ten_bytes).packed(21, {5, 6, 7, 8}).packed(28, {9, 9, 9, 9})
                           .packed(22, {1, 2, 3, 4, 5}).packed(23, {10, 20, 30});
  // Several expectations below depend on this block being exactly 10 bytes, so the size is
  // asserted.
  ASSERT_EQ(Bytes(ten_bytes).size(), 10u);
  auto meta = read(Proto().bytes(2, video_stream({record, lens()})));
  ASSERT_TRUE(meta);
  const DjiLensRecord& l = meta->lenses[0];
  EXPECT_EQ(l.scalars[5], 1.5);
  EXPECT_EQ(l.scalars[6], 0.0);  // a varint is not a value
  EXPECT_EQ(l.xi, 0.25);
  EXPECT_EQ(l.lens_model, 3);
  EXPECT_EQ(l.scalar_25, 4);
  EXPECT_EQ(l.values_20, (std::array<double, 2>{1, 2}));
  // The re-read 10 bytes give two values, too few: the next field 21 sets the values, field 28 comes too late.
  EXPECT_EQ(l.values_21, (std::array<double, 4>{5, 6, 7, 8}));
  EXPECT_EQ(l.occlusion_outline, (std::vector<std::pair<double, double>>{{1, 10}, {2, 20}, {3, 30}}));

  // The block is 5 + 2 + 5 + 5 + 9 = 26 bytes. Re-read as fields, it skips the varint and yields
  // four values (1, 2, 3, 4), which is enough. The first field 21 therefore wins over the packed
  // one that follows.
  const Bytes four_in_fields = Proto().f32(1, 1).varint(9, 1).f32(2, 2).f32(3, 3).f64(4, 4);  // 26 bytes
  const Bytes first_wins = Proto().bytes(21, four_in_fields).packed(21, {5, 6, 7, 8}).packed(22, {1}).packed(23, {1})
                               .bytes(22, {});
  meta = read(Proto().bytes(2, video_stream({first_wins, lens()})));
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->lenses[0].values_21, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(meta->lenses[0].occlusion_outline.empty());  // the later empty field 22 empties it
}

// A schema alone makes a result, trimmed of surrounding spaces, with no lenses and no frame size.
TEST(DjiMetadata, SchemaWithoutStream) {
  auto meta = read(Proto().bytes(1, Proto().bytes(1, Proto().text(1, " schema "))));
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->schema, "schema");
  EXPECT_TRUE(meta->lenses.empty());
  EXPECT_FALSE(meta->frame_size);
  // A model alone is dropped.
  EXPECT_FALSE(read(Proto().bytes(1, Proto().bytes(1, Proto().text(10, "Osmo")))));
}

}  // namespace
}  // namespace datasource
