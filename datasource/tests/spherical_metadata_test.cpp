/*
 * Tests how spherical-video metadata is read from MP4 track and movie boxes: track rotation from
 * the track header matrix, handler and sample entry facts, version 2 sv3d and st3d boxes, version
 * 1 XML carried in uuid boxes, and per-track records collected from a moov payload. Every input is
 * assembled byte by byte with the test builders. The readers are handed box payloads, so the whole
 * boxes the builders return are stripped of their header first.
 */
#include "datasource/sphere/spherical_metadata.h"

#include <gtest/gtest.h>

#include "datasource/tests/support/sphere_builder.h"

namespace datasource {
namespace {

using namespace datasource::testing;
using namespace std::string_view_literals;

// 1.0 in the 16.16 fixed point used by the track header matrix, so kOne and -kOne are the only
// entries a quarter turn has.
constexpr std::int32_t kOne = 0x10000;

// The builders give whole boxes; the readers take payloads.
ByteView payload_of(const Bytes& whole_box) { return ByteView(whole_box).subspan(8); }
// Skipping 8 bytes drops the 32-bit size and the four-character type, which fits boxes built by
// box() but not the 16-byte header of large_box().
TrackSphericalInfo read_trak(const Bytes& trak) { return read_spherical_v2(payload_of(trak)); }

// One tkhd to read, with the expected rotation; rotation is only meaningful when recognised is
// true.
struct RotationCase {
  const char* name;
  Bytes tkhd;
  bool recognised;
  std::uint32_t rotation;
};

// Only exact quarter turns are recognised, and a translation does not matter. Scaling, mirroring,
// a version 2 header, or a version 0 header whose 56 payload bytes stop before the matrix ends at
// 72 bytes (36 fixed bytes, then 36 for the matrix) all leave the rotation unrecognised.
TEST(TrackRotation, RecognisesOnlyTheFourTurns) {
  const RotationCase cases[] = {
      {"identity", tkhd_matrix(0, kOne, 0, 0, kOne), true, 0},
      {"identity with a translation", tkhd_matrix(0, kOne, 0, 0, kOne, 100 * kOne, -50 * kOne), true, 0},
      {"90", tkhd_matrix(0, 0, kOne, -kOne, 0), true, 90},
      {"180", tkhd_matrix(0, -kOne, 0, 0, -kOne), true, 180},
      {"270 in a version 1 header", tkhd_matrix(1, 0, -kOne, kOne, 0), true, 270},
      {"scaled by 2", tkhd_matrix(0, 2 * kOne, 0, 0, 2 * kOne), false, 0},
      {"mirrored", tkhd_matrix(0, -kOne, 0, 0, kOne), false, 0},
      {"version 2 is not read", full_box("tkhd", 2, 0, Be().zeros(80)), false, 0},
      {"too short to reach the matrix's end", full_box("tkhd", 0, 0, Be().zeros(56)), false, 0},
  };
  for (const auto& c : cases) {
    // Each case sits in a video track with one 64×48 avc1 entry, so only the header differs
    // between runs.
    const auto info = read_trak(track_with_entries("vide", {visual_entry("avc1", 64, 48)}, c.tkhd));
    EXPECT_EQ(info.rotation_recognised, c.recognised) << c.name;
    // The rotation value is not checked for unrecognised matrices.
    if (c.recognised) EXPECT_EQ(info.rotation, c.rotation) << c.name;
  }
}

// The first entry has a zero size, so width and height come from the second entry. The sample
// entry type still comes from the first.
TEST(TrackFacts, FrameComesFromTheFirstEntryWithASizeButTheTypeFromTheFirstEntry) {
  const auto info = read_trak(
      track_with_entries("vide", {visual_entry("avc1", 0, 0), visual_entry("hvc1", 1920, 1080)}, tkhd_v0(0, 0)));
  EXPECT_TRUE(info.sample_entry_present);
  EXPECT_EQ(info.sample_entry_type, FourCC("avc1"));
  EXPECT_TRUE(info.frame_known);
  EXPECT_EQ(info.width, 1920u);
  EXPECT_EQ(info.height, 1080u);
  EXPECT_EQ(info.handler_type, FourCC("vide"));
  EXPECT_EQ(info.handler_name, "VideoHandler");
}

// Under a handler that is not video, the entry counts as present, but neither its picture size nor
// its sv3d child is read.
TEST(TrackFacts, OnlyVideoHandlersHaveVisualEntriesRead) {
  const auto info = read_trak(track_with_entries("meta", {visual_entry_with("avc1", 64, 48, sv3d())}, tkhd_v0(0, 0)));
  EXPECT_EQ(info.handler_type, FourCC("meta"));
  EXPECT_TRUE(info.sample_entry_present);
  EXPECT_FALSE(info.frame_known);
  EXPECT_FALSE(info.sv3d_present);
}

// The hdlr payload here is four bytes of version and flags, four reserved bytes, the handler code,
// 12 reserved bytes, then the name. The name loses its surrounding spaces and trailing NULs. In
// the cut payload only 10 bytes are present, fewer than the 12 needed to reach the end of the
// code, so the type stays four spaces.
TEST(TrackFacts, HandlerNameAndTypeNeedTheirBytes) {
  auto with_hdlr_payload = [](const Bytes& payload) { return read_trak(box("trak", box("mdia", box("hdlr", payload)))); };
  const auto named = with_hdlr_payload(concat(Be().u32(0).u32(0).fourcc("vide").zeros(12).str(" GoPro AVC \0\0"sv)));
  EXPECT_EQ(named.handler_name, "GoPro AVC");
  EXPECT_EQ(named.handler_type, FourCC("vide"));
  const auto unnamed = with_hdlr_payload(concat(Be().u32(0).u32(0).fourcc("vide").zeros(12)));
  EXPECT_EQ(unnamed.handler_name, "");
  EXPECT_EQ(unnamed.handler_type, FourCC("vide"));
  const auto cut = with_hdlr_payload(concat(Be().u32(0).u32(0).u16(0)));
  EXPECT_EQ(cut.handler_type, FourCC("    "));
}

// With no mdia the handler fields keep their defaults. The default tkhd_v0 matrix is the identity,
// so rotation is still recognised.
TEST(TrackFacts, TrakWithoutMdiaHasNoHandlerEntryOrFrame) {
  const auto info = read_trak(box("trak", tkhd_v0(0, 0)));
  EXPECT_EQ(info.handler_type, FourCC("    "));
  EXPECT_EQ(info.handler_name, "");
  EXPECT_FALSE(info.sample_entry_present);
  EXPECT_FALSE(info.frame_known);
  EXPECT_TRUE(info.rotation_recognised);
}

// A child declaring size zero stops the walk. The tkhd before it is read (90 degrees), but the
// mdia after it is never reached, so the handler stays blank.
TEST(TrackFacts, ABoxOfSizeZeroEndsTheWalkOfTheTrak) {
  const Bytes trak = box("trak", tkhd_matrix(0, 0, kOne, -kOne, 0), raw_box(0, "free"),
                         box("mdia", mdhd_v0(600, 600), hdlr("vide", "v")));
  const auto info = read_trak(trak);
  EXPECT_TRUE(info.rotation_recognised);
  EXPECT_EQ(info.rotation, 90u);
  EXPECT_EQ(info.handler_type, FourCC("    "));
}

// The source comes from svhd, the projection code from the box after prhd inside proj, and the
// presence of st3d is recorded on its own.
TEST(SphericalV2, ReadsSourceProjectionAndStereo) {
  const auto info =
      read_trak(video_trak(3840, 1920, sv3d(svhd("Spatial Media"), proj(prhd(), cbmp())), st3d(0)));
  EXPECT_TRUE(info.sv3d_present);
  EXPECT_EQ(info.svhd_source, "Spatial Media");
  EXPECT_EQ(info.projection_box_code, FourCC("cbmp"));
  EXPECT_TRUE(info.stereo_box_present);
}

// A proj holding only the prhd pose leaves the code as four spaces. With no st3d, stereo is
// reported absent.
TEST(SphericalV2, ProjWithOnlyAPoseHasNoProjectionCode) {
  const auto info = read_trak(video_trak(3840, 1920, sv3d(svhd("x"), proj(prhd()))));
  EXPECT_TRUE(info.sv3d_present);
  EXPECT_EQ(info.projection_box_code, FourCC("    "));
  EXPECT_FALSE(info.stereo_box_present);
}

// Leading spaces are trimmed, and the trailing NULs and the 0x07 control byte are cut away,
// leaving only the printable text.
TEST(SphericalV2, SourceKeepsPrintableAsciiAndIsTrimmed) {
  const auto info = read_trak(video_trak(
      3840, 1920, sv3d(svhd("  AMBA Spherical Video\0\0\x07\0"sv), proj(prhd(), equi()))));
  EXPECT_EQ(info.svhd_source, "AMBA Spherical Video");
  EXPECT_EQ(info.projection_box_code, FourCC("equi"));
}

// A two-byte svhd payload is too short to hold a source, so sv3d is present while the source stays
// empty.
TEST(SphericalV2, ShortSvhdGivesNoSource) {
  const auto info = read_trak(video_trak(3840, 1920, sv3d(box("svhd", Be().u16(0)), proj(prhd(), equi()))));
  EXPECT_TRUE(info.sv3d_present);
  EXPECT_FALSE(info.svhd_source.has_value());
}

// The second entry's sv3d replaces the whole earlier record, so the first entry's source is not
// carried over.
TEST(SphericalV2, ALaterSv3dReplacesAnEarlierOne) {
  const auto info = read_trak(track_with_entries(
      "vide",
      {visual_entry_with("hvc1", 64, 32, sv3d(svhd("first"), proj(prhd(), cbmp()))),
       visual_entry_with("hvc1", 64, 32, sv3d(proj(prhd(), equi())))},
      tkhd_v0(0, 0)));
  EXPECT_FALSE(info.svhd_source.has_value());
  EXPECT_EQ(info.projection_box_code, FourCC("equi"));
}

// The uuid box whose 16 identifier bytes are zeros is not the spherical one and is passed over. A
// video track with no spherical uuid box gives no XML.
TEST(SphericalV1, XmlOfTheTraksSphericalUuidBox) {
  const std::string xml = v1_xml("true", "equirectangular", "Stitcher");
  const Bytes other_uuid = box("uuid", Be().zeros(16).str("not this"));
  const auto info = read_trak(track_with_entries("vide", {visual_entry("hvc1", 64, 32)}, tkhd_v0(0, 0),
                                                 other_uuid, v1_uuid_box(xml)));
  EXPECT_EQ(info.v1_xml, xml);
  EXPECT_FALSE(read_trak(video_trak(64, 32)).v1_xml.has_value());
}

// At movie level the reader also skips a foreign uuid box. It finds nothing inside a trak, and a
// payload one byte short of the 16-byte identifier gives no XML.
TEST(SphericalV1, XmlInTheMoov) {
  const Bytes moov = box("moov", mvhd_v0(0, 0, 600, 600), box("uuid", Be().zeros(20)), v1_uuid_box("<a>b</a>"));
  EXPECT_EQ(moov_spherical_v1_xml(payload_of(moov)), "<a>b</a>");
  EXPECT_FALSE(moov_spherical_v1_xml(payload_of(box("moov", video_trak(64, 32)))).has_value());
  EXPECT_FALSE(spherical_v1_xml(ByteView(spherical_uuid()).first(15)).has_value());
}

// The byte 0xFF is not valid UTF-8 and becomes U+FFFD, encoded as EF BF BD.
TEST(SphericalV1, InvalidUtf8IsReplaced) {
  const Bytes payload = concat(spherical_uuid(), Be().str("<a>").u8(0xff).str("</a>"));
  EXPECT_EQ(spherical_v1_xml(payload), "<a>\xEF\xBF\xBD</a>");
}

// One XML fragment and the value expected for the spherical key, or nullopt when none should be
// found.
struct KeyCase {
  const char* name;
  std::string_view xml;
  std::optional<std::string> value;
};

// The element form is tried first and its value is trimmed. The double-quoted attribute form is
// tried only when no opening tag is found. An opening tag with no closing tag after it gives no
// value at all, even when a valid attribute follows.
TEST(SphericalV1, ReadsElementThenAttributeForm) {
  const KeyCase cases[] = {
      {"element", "<GSpherical:Spherical> TRUE </GSpherical:Spherical>", "TRUE"},
      {"attribute", "<rdf:Description GSpherical:Spherical=\" true \"/>", "true"},
      {"element wins over attribute",
       "<x GSpherical:Spherical=\"false\"/><GSpherical:Spherical>true</GSpherical:Spherical>", "true"},
      {"opening tag without closing tag: no attribute tried",
       "<GSpherical:Spherical>true <x GSpherical:Spherical=\"true\"/>", std::nullopt},
      {"closing tag before the opening one", "</GSpherical:Spherical><GSpherical:Spherical>x", std::nullopt},
      {"attribute without closing quote", "GSpherical:Spherical=\"true", std::nullopt},
      {"absent", "<GSpherical:Stitched>true</GSpherical:Stitched>", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_spherical_v1(c.xml, kV1SphericalKey), c.value) << c.name;
}

// Values are trimmed for every key, as the padded stitching software name shows.
TEST(SphericalV1, ReadsTheKeysCamerasWrite) {
  const std::string xml = v1_xml("true", "CubeMap", " AMBA Spherical Video ");
  EXPECT_EQ(read_spherical_v1(xml, kV1SphericalKey), "true");
  EXPECT_EQ(read_spherical_v1(xml, kV1ProjectionTypeKey), "CubeMap");
  EXPECT_EQ(read_spherical_v1(xml, kV1StitchingSoftwareKey), "AMBA Spherical Video");
}

// One record is made per trak, in file order, and the udta box adds none. Of the four tracks, only
// the two video ones pass the filter, keeping their order by width.
TEST(CollectTracks, OneRecordPerTrakInFileOrderAndTheVideoOnesOfThem) {
  const Bytes moov = box("moov", mvhd_v0(0, 0, 600, 600), video_trak(4096, 1344), audio_trak(), gpmd_trak(),
                         box("udta"), video_trak(2048, 1024));
  const auto tracks = collect_track_spherical_info(payload_of(moov));
  ASSERT_EQ(tracks.size(), 4u);
  EXPECT_EQ(tracks[1].handler_type, FourCC("soun"));
  EXPECT_EQ(tracks[2].sample_entry_type, FourCC("gpmd"));
  EXPECT_EQ(tracks[2].handler_name, "GoPro MET");
  const auto video = collect_video_tracks(tracks);
  ASSERT_EQ(video.size(), 2u);
  EXPECT_EQ(video[0].width, 4096u);
  EXPECT_EQ(video[1].width, 2048u);
}

// A trak declaring 4000 bytes with only 16 present ends the walk, keeping the earlier good track.
// A declared size of 3 is below the 8-byte header, so nothing is returned.
TEST(CollectTracks, MalformedMoovGivesWhatCameBeforeTheBadBox) {
  const Bytes good = video_trak(64, 32);
  Bytes moov_payload = concat(good, raw_box(4000, "trak", Be().zeros(8)));
  EXPECT_EQ(collect_track_spherical_info(moov_payload).size(), 1u);
  EXPECT_TRUE(collect_track_spherical_info(raw_box(3, "trak")).empty());
}

}  // namespace
}  // namespace datasource
