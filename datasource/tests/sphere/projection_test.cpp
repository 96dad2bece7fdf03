// The projection decision, driven end to end from generated files: every source in its order of
// precedence, the lens acceptance rules, dual-file recordings and the final frame-shape rules.
#include "datasource/sphere/projection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasource/tests/support/proto_builder.h"
#include "datasource/tests/support/sphere_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

using namespace datasource::testing;
using test_support::TempFolder;

// --- fixtures ---------------------------------------------------------------------------------

// The file alone in a folder of its own, so no partner is found.
ProjectionInfo probe(const Bytes& file, const std::string& name = "clip.mp4") {
  // A fresh folder per call, so the partner search finds nothing. The name matters, because
  // extensions such as .360 or .insv count as maker evidence.
  TempFolder folder;
  return probe_projection(folder.write(name, as_file(file)));
}

// Just the kind, for the tests that check nothing else.
ProjectionKind kind_of(const Bytes& file, const std::string& name = "clip.mp4") { return probe(file, name).kind; }

// A track of any handler with that handler name and one sample entry.
Bytes named_trak(std::string_view handler, std::string_view name, const Bytes& entry) {
  // A non-video track whose handler name and sample entry type are what the maker checks read, for
  // example "GoPro TCD", "INS.META", djmd or dbgi.
  return box("trak", tkhd_v0(0, 0), box("mdia", mdhd_v0(600, 600), hdlr(handler, name),
                                        box("minf", box("stbl", stsd(entry)))));
}

// The spherical flag and projection strings go into V1 spherical XML inside a uuid box. The
// software name is what identifies the AMBA stitcher, whose metadata is set aside.
Bytes v1_movie_box(std::string_view spherical, std::string_view projection, std::string_view software = "Stitcher") {
  return v1_uuid_box(v1_xml(spherical, projection, software));
}

// Insta360 calibration text: the lens type, then every lens list and the extra values.
std::string calibration_text(const std::vector<std::vector<double>>& lenses, const std::vector<double>& extra = {}) {
  // The leading number is lenses.size(), which is 2 for every helper here. It is followed by each
  // lens list in order, then the extra values, all joined with underscores.
  std::vector<double> numbers{static_cast<double>(lenses.size())};
  for (const auto& l : lenses) numbers.insert(numbers.end(), l.begin(), l.end());
  numbers.insert(numbers.end(), extra.begin(), extra.end());
  return underscore_join(numbers);
}

// Mei lens lists of 19 values over a 5760 × 2880 calibration frame, one 2880-wide image per lens.
std::vector<double> mei19(double cx, double yaw) {
  // Only cx and yaw vary. Lens 1 defaults to cx 4320 = 2880 + 1440, the centre of the right half
  // of the 5760-wide calibration frame.
  return {1.6, 1200, 1201, cx, 1440, yaw, 1.5, 0, 0, 0, 0, -0.2, 0.08, -0.01, 0.0005, -0.0003, 5760, 2880, 7};
}
// By default both lenses sit at their image centres. Moving cx by 100 px makes a lens miss the
// frame centre, and the probe then rejects it.
std::string mei19_text(double cx0 = 1440, double cx1 = 4320) {
  return calibration_text({mei19(cx0, 0), mei19(cx1, 180)});
}
// Sixteen values per lens. The probe reads these but never builds a drawable lens from them.
std::string mei16_text() {
  auto l = [](double cx) {
    return std::vector<double>{900, cx, 1440, 0, 0, 0, 0, 0, 0, 1.1, -0.3, 0.1, -0.02, 5760, 2880, 0};
  };
  return calibration_text({l(1440), l(4320)});
}
// Six values per lens, followed by three shared values: the 5760 × 2880 frame and a 0.
std::string simple_text() {
  return calibration_text({{1400, 1440, 1440, 0, 0, 0}, {1400, 4320, 1440, 180, 0, 0}}, {5760, 2880, 0});
}

Bytes trailer_of(std::initializer_list<std::string_view> texts) { return insta_lens_trailer(insta_body(texts)); }

// DJI camd payload with Kannala-Brandt lens records over a 4000 × 3000 calibration frame.
Bytes dji_lens(float lens_model = 8, float cx = 2000) {
  // Fields 1 to 6 are read as intrinsics and distortion, and fields 10 and 11 as the 4000 × 3000
  // calibration frame. Field 24 is the lens model: 8 is accepted and 7 is rejected in the tests
  // below. cx 2000 is the centre of the 4000-wide frame.
  return Proto().f32(1, 1000).f32(2, 1000).f32(3, cx).f32(4, 1500).f32(5, 0.02f).f32(6, -0.004f).f64(10, 4000)
      .f64(11, 3000).f32(24, lens_model);
}
Bytes camd_box(std::vector<Bytes> lenses) {
  Proto list;
  for (const auto& l : lenses) list.bytes(1, l);
  // The lens list sits in field 6 of the stream message, beside a video description in field 1 and
  // the 4000 × 3000 size in field 3, all wrapped in camd/mdat.
  const Bytes stream = Proto().bytes(1, Proto().varint(1, 7).text(3, "video"))
                           .bytes(3, Proto().varint(1, 4000).varint(2, 3000)).bytes(6, list);
  return box("camd", box("mdat", Proto().bytes(2, stream)));
}

// Only ANGY varies between calls. Values within a few degrees of ±180 are taken as the second
// lens, turned half around.
Bytes gopro_geometry(double angy) {
  return gpmf_udta(gpmf_nest("DEVC", gpmf_text("DVNM", "Geometry Calibrations"), gpmf_angle("ANGX", 0.5),
                             gpmf_angle("ANGY", angy), gpmf_angle("ANGZ", -0.3)));
}

// --- frame shape and spherical metadata ----------------------------------------------------------

struct KindCase {
  const char* name;
  Bytes file;
  ProjectionKind kind;
  std::string file_name = "clip.mp4";
};

void expect_kinds(const std::vector<KindCase>& cases) {
  for (const KindCase& c : cases) {
    // Compares words rather than enum values, so a failure prints readable kinds next to the case
    // name.
    EXPECT_EQ(projection_word(kind_of(c.file, c.file_name)), projection_word(c.kind)) << c.name;
  }
}

TEST(ProjectionDecision, FrameShapeDecidesWithoutMetadata) {
  expect_kinds({
      {"one 2:1 track", movie(video_trak(3840, 1920)), ProjectionKind::Equirectangular},
      {"ratio 1.979", movie(video_trak(3840, 1940)), ProjectionKind::Flat},
      {"ratio 2.009", movie(video_trak(2009, 1000)), ProjectionKind::Equirectangular},
      {"ratio 1.989", movie(video_trak(1989, 1000)), ProjectionKind::Flat},
      {"two 2:1 tracks, no maker", movie(video_trak(3840, 1920), video_trak(3840, 1920)), ProjectionKind::Flat},
      {"no video track", movie(audio_trak()), ProjectionKind::Flat},
      {"zero height", movie(video_trak(3840, 0)), ProjectionKind::Flat},
  });
}

TEST(ProjectionDecision, SphericalXmlDecidesBeforeTheBoxes) {
  const Bytes cube_v2 = sv3d(proj(prhd(), cbmp()));
  // V1 XML is matched case-insensitively. "false" and "mesh" give flat even on a 2:1 frame. An
  // unknown projection counts as equirectangular even on 16:9. XML found in a later non-video
  // track still counts, and it outranks an sv3d cubemap.
  expect_kinds({
      {"capitals and mixed case", movie(v1_movie_box("TRUE", "CubeMap"), video_trak(1920, 1080)),
       ProjectionKind::Cubemap},
      {"not spherical", movie(v1_movie_box("false", "cubemap"), video_trak(3840, 1920)), ProjectionKind::Flat},
      {"mesh", movie(v1_movie_box("true", "mesh"), video_trak(3840, 1920)), ProjectionKind::Flat},
      {"any other projection", movie(v1_movie_box("true", "fisheye"), video_trak(1920, 1080)),
       ProjectionKind::Equirectangular},
      {"xml of a later track", movie(video_trak(1920, 1080), track_with_entries("meta", {box("mett")}, tkhd_v0(0, 0),
                                                                               v1_movie_box("true", "cubemap"))),
       ProjectionKind::Cubemap},
      {"xml before sv3d", movie(v1_movie_box("true", "equirectangular"), video_trak(1920, 1080, cube_v2)),
       ProjectionKind::Equirectangular},
  });
}

TEST(ProjectionDecision, SphericalBoxesDecideBeforeTheFrameShape) {
  // sv3d: cbmp gives cubemap, mshp gives flat even on a 2:1 frame, and prhd alone gives
  // equirectangular. The first video track that carries sv3d is used even when it is not the first
  // track.
  expect_kinds({
      {"cbmp", movie(video_trak(1920, 1080, sv3d(svhd("Stitcher"), proj(prhd(), cbmp())))), ProjectionKind::Cubemap},
      {"mshp on a 2:1 frame", movie(video_trak(3840, 1920, sv3d(proj(prhd(), box("mshp"))))), ProjectionKind::Flat},
      {"only prhd", movie(video_trak(1920, 1080, sv3d(proj(prhd())))), ProjectionKind::Equirectangular},
      {"first video track with sv3d",
       movie(video_trak(1920, 1080), video_trak(1920, 1080, sv3d(proj(prhd(), cbmp())))), ProjectionKind::Cubemap},
  });
}

TEST(ProjectionDecision, AmbaStitcherMetadataIsSetAside) {
  const Bytes amba_v1 = v1_movie_box("true", "cubemap", "  amba spherical video ");
  // The stitcher name is matched without regard to case or surrounding spaces, and in svhd also
  // with a trailing NUL and a further byte.
  const Bytes amba_sv3d = sv3d(svhd(std::string("AMBA Spherical Video\0\x01", 22)), proj(prhd(), cbmp()));
  // When set aside, the frame shape decides: 2:1 gives equirectangular, anything else flat. An
  // AMBA svhd in any track sets every sv3d aside. An AMBA V1 box does not stop a non-AMBA sv3d
  // mshp from giving flat on a 2:1 frame.
  expect_kinds({
      {"2:1 track", movie(amba_v1, video_trak(3840, 1920, amba_sv3d)), ProjectionKind::Equirectangular},
      {"other frame", movie(amba_v1, video_trak(3840, 1800, amba_sv3d)), ProjectionKind::Flat},
      {"AMBA in any video track sets every sv3d aside",
       movie(video_trak(3840, 1800, sv3d(proj(prhd(), cbmp()))), video_trak(3840, 1800, amba_sv3d)),
       ProjectionKind::Flat},
      {"V1 aside, V2 decides", movie(amba_v1, video_trak(3840, 1920, sv3d(proj(prhd(), box("mshp"))))),
       ProjectionKind::Flat},
  });
}

// --- the final step: camera makers with two video tracks ------------------------------------------

TEST(ProjectionDecision, TwoTracksOfARecognisedMakerAreDualHemisphere) {
  // Two 2:1 tracks. Without maker evidence they stay flat (the last case).
  const Bytes a = video_trak(1920, 960), b = video_trak(1920, 960);
  // Any one of these marks a camera maker: an inst or camd box, the trailer magic in the tail, the
  // VIRB model, a gpmd or djmd or dbgi entry, a GoPro or INS. handler name, or the extension .360,
  // .insv or .insp in either case.
  expect_kinds({
      {"inst box", concat(movie(a, b), box("inst", Be().u32(0))), ProjectionKind::DualHemisphere},
      {"camd box without lenses", concat(movie(a, b), box("camd", Be().u32(0))), ProjectionKind::DualHemisphere},
      {"trailer magic in the tail", concat(movie(a, b), Be().str("..."), Be().str(kInstaMagic), Be().u32(0)),
       ProjectionKind::DualHemisphere},
      {"VIRB model", movie(a, b, box("udta", virb_model_box(kVirbModel))), ProjectionKind::DualHemisphere},
      {"gpmd entry", movie(a, b, gpmd_trak()), ProjectionKind::DualHemisphere},
      {"djmd entry", movie(a, b, named_trak("meta", "", box("djmd", Be().zeros(8)))), ProjectionKind::DualHemisphere},
      {"dbgi entry", movie(a, b, named_trak("meta", "", box("dbgi", Be().zeros(8)))), ProjectionKind::DualHemisphere},
      {"GoPro handler name", movie(a, b, named_trak("meta", "GoPro TCD", box("tmcd", Be().zeros(8)))),
       ProjectionKind::DualHemisphere},
      {"INS. handler name", movie(a, b, named_trak("meta", "INS.META", box("camm", Be().zeros(8)))),
       ProjectionKind::DualHemisphere},
      {"extension 360", movie(a, b), ProjectionKind::DualHemisphere, "GS010042.360"},
      {"extension insv", movie(a, b), ProjectionKind::DualHemisphere, "clip.INSV"},
      {"extension insp", movie(a, b), ProjectionKind::DualHemisphere, "clip.insp"},
      {"no maker", movie(a, b), ProjectionKind::Flat},
  });
}

TEST(ProjectionDecision, GoProEquiAngularCubemap) {
  // Face 1344 = P1 - 2·P0; 2·P2 + face = 4096; margins (4096 - 3·1344) / 4 = 16.
  const Bytes eac = gpmf_udta(prjt("EACO"), pmod(16, 1376, 1376));
  auto two = [](std::uint16_t w, std::uint16_t h) { return std::pair{video_trak(w, h), video_trak(w, h)}; };
  // A 4096 × 1344 frame matches the PMOD layout, and a height of 1350 does not. At 2800 wide with
  // faces of 1000, the margin is (2800 − 3·1000) / 4 = −50, so the faces overlap.
  const auto [a, b] = two(4096, 1344);
  const auto [c, d] = two(4096, 1350);
  const auto [e, f] = two(2800, 1000);
  // Without the .360 extension, the gpmd telemetry track still names the maker.
  expect_kinds({
      {"layout matches", movie(a, b, eac), ProjectionKind::GoproEac, "GS010042.360"},
      {"height disagrees with the face", movie(c, d, eac), ProjectionKind::DualHemisphere, "GS010042.360"},
      {"faces overlap: negative margin", movie(e, f, gpmf_udta(prjt("EACO"), pmod(0, 1000, 900))),
       ProjectionKind::DualHemisphere, "GS010042.360"},
      {"EACO without PMOD", movie(a, b, gpmf_udta(prjt("EACO"))), ProjectionKind::DualHemisphere, "GS010042.360"},
      {"PRJT compared case-sensitively", movie(a, b, gpmf_udta(prjt("eaco"), pmod(16, 1376, 1376))),
       ProjectionKind::DualHemisphere, "GS010042.360"},
      {"maker from telemetry", movie(a, b, gpmd_trak(), eac), ProjectionKind::GoproEac},
  });
}

// --- lens sources ---------------------------------------------------------------------------------

TEST(ProjectionDecision, InstaTrailerLensesOfOneAndTwoTracks) {
  // Two tracks: lens 0 on the first, lens 1 on the second frame.
  const ProjectionInfo pair = probe(concat(movie(video_trak(2880, 2880), video_trak(2880, 2880)),
                                           trailer_of({"Insta360 ONE RS", mei19_text()})));
  // Lens 0 keeps tx 0. Lens 1 gets tx −2880, which moves its cx from 4320 to 1440 in the second
  // frame. Its yaw of 180 carries into the orientation.
  ASSERT_EQ(pair.kind, ProjectionKind::FisheyePair);
  ASSERT_TRUE(pair.first_lens && pair.second_lens);
  EXPECT_EQ(pair.first_lens->record_kind, LensRecordKind::Mei19);
  EXPECT_DOUBLE_EQ(pair.first_lens->affine.tx, 0);
  EXPECT_DOUBLE_EQ(pair.second_lens->affine.tx, -2880);
  EXPECT_EQ(pair.second_lens->orientation.yaw, 180);
  EXPECT_FALSE(pair.partner);

  // One track and no partner: no second frame, so one lens.
  const ProjectionInfo single = probe(concat(movie(video_trak(2880, 2880)), trailer_of({mei19_text()})));
  EXPECT_EQ(single.kind, ProjectionKind::Fisheye);
  ASSERT_TRUE(single.first_lens);
  EXPECT_FALSE(single.second_lens);

  // The second lens misses its centre: a single fisheye.
  const ProjectionInfo first_only = probe(concat(movie(video_trak(2880, 2880), video_trak(2880, 2880)),
                                                 trailer_of({mei19_text(1440, 4320 + 100)})));
  EXPECT_EQ(first_only.kind, ProjectionKind::Fisheye);
  EXPECT_TRUE(first_only.first_lens);
  EXPECT_FALSE(first_only.second_lens);
}

TEST(ProjectionDecision, InstaLensThatMissesTheFrameCentre) {
  // Lens 0 at 1540 misses the 1440 centre of a 2880-wide frame.
  const Bytes off_centre = trailer_of({mei19_text(1440 + 100)});
  // One track: the trailer still decides, with no lens (drawn flat).
  const ProjectionInfo one = probe(concat(movie(video_trak(2880, 2880)), off_centre));
  EXPECT_EQ(one.kind, ProjectionKind::Fisheye);
  EXPECT_FALSE(one.first_lens);
  // Two tracks: the trailer is dropped and the metadata steps go on (the magic names the maker).
  EXPECT_EQ(kind_of(concat(movie(video_trak(2880, 2880), video_trak(2880, 2880)), off_centre)),
            ProjectionKind::DualHemisphere);
  // The cubemap XML still wins once the trailer is dropped. This shows that the metadata steps run
  // after the rejected lens step.
  EXPECT_EQ(kind_of(concat(movie(v1_movie_box("true", "cubemap"), video_trak(2880, 2880), video_trak(2880, 2880)),
                           off_centre)),
            ProjectionKind::Cubemap);
}

TEST(ProjectionDecision, InstaRecordShapesAndPreference) {
  // The order in which records appear does not matter: 19-value Mei records are taken over
  // 16-value ones. Six values give an equidistant lens whose coverage is assumed rather than
  // measured.
  const Bytes one_track = movie(video_trak(2880, 2880));
  // Mei16 records are never drawn.
  const ProjectionInfo mei16 = probe(concat(one_track, trailer_of({mei16_text()})));
  EXPECT_EQ(mei16.kind, ProjectionKind::Fisheye);
  EXPECT_FALSE(mei16.first_lens);
  // 19 values per lens win over 16 even when found later.
  const ProjectionInfo both = probe(concat(one_track, trailer_of({mei16_text(), mei19_text()})));
  ASSERT_TRUE(both.first_lens);
  EXPECT_EQ(both.first_lens->record_kind, LensRecordKind::Mei19);
  // Six values per lens: equidistant at the assumed half-angle.
  const ProjectionInfo simple = probe(concat(one_track, trailer_of({simple_text()})));
  EXPECT_EQ(simple.kind, ProjectionKind::Fisheye);
  ASSERT_TRUE(simple.first_lens);
  EXPECT_EQ(simple.first_lens->record_kind, LensRecordKind::Simple);
  EXPECT_EQ(simple.first_lens->coverage.source, CoverageSource::Assumed);
}

TEST(ProjectionDecision, DualFileInstaRecordingUsesThePartnersTrailer) {
  // The two names differ only in the _00_ and _01_ lens field. Equal frame sizes let either file
  // find the other.
  TempFolder folder;
  // Lens 0's file has no trailer of its own; lens 1's file carries it. Equal frames pair them.
  const auto lens0 = folder.write("VID_20230715_101530_00_012.insv", as_file(movie(video_trak(2880, 2880))));
  const auto lens1 = folder.write("VID_20230715_101530_01_012.insv",
                                  as_file(concat(movie(video_trak(2880, 2880)), trailer_of({mei19_text()}))));

  const ProjectionInfo from0 = probe_projection(lens0);
  EXPECT_EQ(from0.kind, ProjectionKind::FisheyePair);
  ASSERT_TRUE(from0.first_lens && from0.second_lens);
  // These match the single-file pair: lens 1 is always shifted by −2880 onto its own image.
  EXPECT_DOUBLE_EQ(from0.first_lens->affine.tx, 0);        // lens 0 on its own frame
  EXPECT_DOUBLE_EQ(from0.second_lens->affine.tx, -2880);   // lens 1 on the partner's frame
  ASSERT_TRUE(from0.partner);
  EXPECT_EQ(from0.partner->path, lens1);
  EXPECT_EQ(from0.partner->lens_index, 1);

  // From the other side the own lens is lens 1.
  const ProjectionInfo from1 = probe_projection(lens1);
  EXPECT_EQ(from1.kind, ProjectionKind::FisheyePair);
  ASSERT_TRUE(from1.first_lens && from1.second_lens);
  EXPECT_DOUBLE_EQ(from1.first_lens->affine.tx, -2880);
  EXPECT_DOUBLE_EQ(from1.second_lens->affine.tx, 0);
  ASSERT_TRUE(from1.partner);
  EXPECT_EQ(from1.partner->path, lens0);
  EXPECT_EQ(from1.partner->lens_index, 0);
}

TEST(ProjectionDecision, DjiCamdLenses) {
  // 3840-wide frames over a 4000-wide calibration give a scale of 3840 / 4000 = 0.96, which shows
  // up as affine.a.
  const Bytes tracks = movie(video_trak(3840, 2880), video_trak(3840, 2880));
  const ProjectionInfo pair = probe(concat(tracks, camd_box({dji_lens(), dji_lens()})));
  EXPECT_EQ(pair.kind, ProjectionKind::FisheyePair);
  ASSERT_TRUE(pair.first_lens && pair.second_lens);
  EXPECT_EQ(pair.first_lens->record_kind, LensRecordKind::KannalaBrandt5);
  EXPECT_DOUBLE_EQ(pair.first_lens->affine.a, 0.96);

  // One lens record: the camd is ignored, and the camd box names the maker.
  EXPECT_EQ(kind_of(concat(tracks, camd_box({dji_lens()}))), ProjectionKind::DualHemisphere);
  // Records of another lens model give no lens: two tracks go on to the metadata steps ...
  EXPECT_EQ(kind_of(concat(tracks, camd_box({dji_lens(7), dji_lens(7)}))), ProjectionKind::DualHemisphere);
  // ... one track ends as a fisheye without a lens.
  const ProjectionInfo one = probe(concat(movie(video_trak(3840, 2880)), camd_box({dji_lens(7), dji_lens(7)})));
  EXPECT_EQ(one.kind, ProjectionKind::Fisheye);
  EXPECT_FALSE(one.first_lens);
  // An Insta360 record comes first.
  const ProjectionInfo insta_first =
      probe(concat(movie(video_trak(2880, 2880)), camd_box({dji_lens(), dji_lens()}), trailer_of({mei19_text()})));
  ASSERT_TRUE(insta_first.first_lens);
  EXPECT_EQ(insta_first.first_lens->record_kind, LensRecordKind::Mei19);
}

TEST(ProjectionDecision, GarminVirbLensFiles) {
  // calp holds the field of view followed by six affine values. vrin gives the lens side.
  auto virb = [](std::vector<double> calp, std::uint32_t vrin) {
    return movie(video_trak(3840, 2160), box("udta", virb_model_box(kVirbModel), vrin_box(vrin), calp_box(calp)));
  };
  const std::vector<double> affine{1, 0, 0, 0, 1, 0};
  auto with_fov = [&](double fov) {
    std::vector<double> calp{fov};
    calp.insert(calp.end(), affine.begin(), affine.end());
    return calp;
  };
  // Fields of view from 90 to 360 inclusive are accepted. vrin 1, 3 and 4 are accepted, and 0
  // (stitched) is not. A calp count beyond its values, or a missing vrin, gives flat. A stitched
  // file falls back to the frame shape.
  expect_kinds({
      {"front lens", virb(with_fov(180), 3), ProjectionKind::Fisheye},
      {"back lens, 90 degrees", virb(with_fov(90), 4), ProjectionKind::Fisheye},
      {"360 degrees", virb(with_fov(360), 3), ProjectionKind::Fisheye},
      {"numbered side", virb(with_fov(180), 1), ProjectionKind::Fisheye},
      {"89.9 degrees", virb(with_fov(89.9), 3), ProjectionKind::Flat},
      {"360.1 degrees", virb(with_fov(360.1), 3), ProjectionKind::Flat},
      {"stitched", virb(with_fov(180), 0), ProjectionKind::Flat},
      {"calp count beyond its values",
       movie(video_trak(3840, 2160), box("udta", virb_model_box(kVirbModel), vrin_box(3), calp_box(with_fov(180), 9))),
       ProjectionKind::Flat},
      {"no vrin", movie(video_trak(3840, 2160), box("udta", virb_model_box(kVirbModel), calp_box(with_fov(180)))),
       ProjectionKind::Flat},
      {"stitched sphere on 2:1",
       movie(video_trak(3840, 1920), box("udta", virb_model_box(kVirbModel), vrin_box(0), calp_box(with_fov(180)))),
       ProjectionKind::Equirectangular},
  });
  // VIRB files become fisheye without a drawable lens.
  EXPECT_FALSE(probe(virb(with_fov(180), 3)).first_lens);
}

TEST(ProjectionDecision, GoProSecondLensHalfATurnAround) {
  // ANGY 179.5 and −175 pass and 170 does not. An EACO projection, or a second video track, keeps
  // the geometry from deciding, and both cases stay flat.
  expect_kinds({
      {"ANGY 179.5", movie(video_trak(3000, 3000), gopro_geometry(179.5)), ProjectionKind::Fisheye},
      {"ANGY -175", movie(video_trak(3000, 3000), gopro_geometry(-175)), ProjectionKind::Fisheye},
      {"ANGY 170", movie(video_trak(3000, 3000), gopro_geometry(170)), ProjectionKind::Flat},
      {"EAC projection",
       movie(video_trak(3000, 3000),
             gpmf_udta(prjt("EACO"), pmod(16, 1376, 1376),
                       gpmf_nest("DEVC", gpmf_text("DVNM", "Geometry Calibrations"), gpmf_angle("ANGX", 0),
                                 gpmf_angle("ANGY", 180), gpmf_angle("ANGZ", 0)))),
       ProjectionKind::Flat},
      {"two tracks skip the lens-file steps",
       movie(video_trak(3000, 3000), video_trak(3000, 3000), gopro_geometry(180)), ProjectionKind::Flat},
  });
}

// --- the rest of the result -----------------------------------------------------------------------

TEST(ProjectionDecision, FirstVideoTrackRotation) {
  // An audio track comes first, so the rotation is read from the second trak, which is the first
  // video track.
  auto turned = [](const Bytes& tkhd) {
    return movie(audio_trak(), track_with_entries("vide", {visual_entry_with("avc1", 1920, 1080)}, tkhd));
  };
  EXPECT_EQ(probe(turned(tkhd_v0(0, 0, rotation_matrix(270)))).track_rotation, 270u);
  // 0x10000 is 1.0 in 16.16 fixed point, so the entries 1.0 and −1.0 make a quarter turn. A scale
  // of 2 is no pure rotation and gives no value.
  EXPECT_EQ(probe(turned(tkhd_matrix(1, 0, 0x10000, -0x10000, 0))).track_rotation, 90u);
  EXPECT_EQ(probe(turned(tkhd_matrix(0, 0x20000, 0, 0, 0x20000))).track_rotation, std::nullopt);
  EXPECT_EQ(probe(movie(audio_trak())).track_rotation, std::nullopt);
}

// A missing path, a file with no moov box and a directory all give the default result.
TEST(ProjectionDecision, UnreadableFilesAreFlatWithNothingElse) {
  TempFolder folder;
  EXPECT_EQ(probe_projection(folder.path() / "missing.mp4"), ProjectionInfo{});
  EXPECT_EQ(probe_projection(folder.write("no-moov.mp4", as_file(concat(ftyp(), box("mdat", Be().zeros(8)))))),
            ProjectionInfo{});
  EXPECT_EQ(probe_projection(folder.path()), ProjectionInfo{});
}

// The words are fixed strings, and they are what expect_kinds compares.
TEST(ProjectionDecision, WordsOfTheKinds) {
  EXPECT_EQ(projection_word(ProjectionKind::Flat), "flat");
  EXPECT_EQ(projection_word(ProjectionKind::Equirectangular), "equirectangular");
  EXPECT_EQ(projection_word(ProjectionKind::Cubemap), "cubemap");
  EXPECT_EQ(projection_word(ProjectionKind::DualHemisphere), "dual-hemisphere");
  EXPECT_EQ(projection_word(ProjectionKind::GoproEac), "gopro-eac");
  EXPECT_EQ(projection_word(ProjectionKind::Fisheye), "fisheye");
  EXPECT_EQ(projection_word(ProjectionKind::FisheyePair), "fisheye-pair");
}

}  // namespace
}  // namespace datasource
