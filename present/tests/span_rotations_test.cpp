/*
 * Checks the quarter turn each media span is drawn with. span_rotation adds the track header's
 * turn to the user's, snapped to a quarter and wrapped into 0 to 270, but only for pictures drawn
 * flat, as cube maps or as dual hemispheres. scan_span_projections then probes every span's file
 * and fills a SpanRotations map keyed by group and asset index. It takes user rotations from the
 * document when the document holds that asset.
 */
#include "present/media/span_rotations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "datasource/tests/support/box_builder.h"
#include "datasource/tests/temp_folder.h"

namespace present {
namespace {

using datasource::ProjectionInfo;
using datasource::ProjectionKind;
using namespace datasource::testing;

ProjectionInfo info(ProjectionKind kind, std::optional<std::uint32_t> track, bool lens = false) {
  ProjectionInfo i;
  i.kind = kind;
  i.track_rotation = track;
  if (lens) i.first_lens = datasource::FisheyeLens{};
  return i;
}

TEST(SpanRotation, FlatPicturesTurnBy) {
  struct Case {
    const char* name;
    ProjectionInfo info;
    bool is_360;
    std::optional<double> user;
    std::uint32_t rotation;
  };
  // Header 90 plus user 46, which snaps to 90, gives 180, while 44 snaps to 0 and gives 90. A user
  // turn of -90 wraps to 270, and a NaN user turn is ignored. A flat file marked 360 is drawn
  // equirectangular and never turns, yet a fisheye pair without lenses still turns when marked
  // 360.
  const Case cases[] = {
      {"360 span the decision calls flat", info(ProjectionKind::Flat, 90), true, 270, 0},
      {"header 90 plus user 270 wraps", info(ProjectionKind::Flat, 90), false, 270, 0},
      {"user 44 snaps to 0", info(ProjectionKind::Flat, 90), false, 44, 90},
      {"user 46 snaps to 90", info(ProjectionKind::Flat, 90), false, 46, 180},
      {"user only", info(ProjectionKind::Flat, std::nullopt), false, 180, 180},
      {"negative user quarter", info(ProjectionKind::Flat, 0), false, -90, 270},
      {"user not finite", info(ProjectionKind::Flat, 270), false, std::nan(""), 270},
      {"no user rotation", info(ProjectionKind::Flat, 180), false, std::nullopt, 180},
      {"cubemap turns", info(ProjectionKind::Cubemap, 180), true, 90, 270},
      {"dual-hemisphere turns", info(ProjectionKind::DualHemisphere, 90), false, 0, 90},
      {"equirectangular never turns", info(ProjectionKind::Equirectangular, 90), false, 90, 0},
      {"gopro-eac never turns", info(ProjectionKind::GoproEac, 90), false, 90, 0},
      {"fisheye with a lens never turns", info(ProjectionKind::Fisheye, 90, true), false, 90, 0},
      {"fisheye pair with lenses never turns", info(ProjectionKind::FisheyePair, 90, true), false, 90, 0},
      {"fisheye without a lens is flat", info(ProjectionKind::Fisheye, 90), false, 90, 180},
      {"fisheye pair without a lens is flat", info(ProjectionKind::FisheyePair, std::nullopt), true, 90, 90},
  };
  for (const Case& c : cases) EXPECT_EQ(span_rotation(c.info, c.is_360, c.user), c.rotation) << c.name;
}

// A movie of one 1920 × 1080 video track whose header turns it by `degrees`.
std::string turned_movie(int degrees) {
  // The turn lives in the track header's matrix, which is where the scan reads it.
  return as_file(concat(ftyp(), box("moov", mvhd_v0(0, 0, 600, 600),
                                    trak_box(tkhd_v0(0, 0, rotation_matrix(degrees)), mdhd_v0(600, 600),
                                             hdlr("vide", "VideoHandler"), stsd(visual_entry("avc1", 1920, 1080))))));
}

MediaSpan span(std::filesystem::path path, std::size_t group, std::size_t asset, bool is_360 = false) {
  MediaSpan s;
  s.path = std::move(path);
  s.group_index = group;
  s.asset_index = asset;
  s.is_360 = is_360;
  return s;
}

TEST(ScanSpanProjections, ReadsEachFileAndTheDocumentsUserRotation) {
  test_support::TempFolder folder;
  const auto turned = folder.write("turned.mp4", turned_movie(90));
  const auto plain = folder.write("plain.mp4", turned_movie(0));

  datasource::Document document;
  document.media_groups.resize(1);
  document.media_groups[0].assets.resize(4);
  document.media_groups[0].assets[0].user_rotation = 90;
  document.media_groups[0].assets[2].user_rotation = 270;
  document.media_groups[0].assets[3].user_rotation = 270;

  const std::vector<MediaSpan> spans = {
      span(turned, 0, 0),                      // 90 + 90
      span(plain, 0, 1),                       // no user rotation
      span(plain, 0, 2, true),                 // a flat file marked 360 is drawn equirectangular
      span(folder.path() / "gone.mp4", 0, 3),  // unreadable: flat, user rotation only
      span(turned, 0, 7),                      // asset outside the document
      span(turned, 3, 0),                      // group outside the document
  };
  SpanRotations rotations;
  // A stale entry for a span in the list is overwritten, not kept.
  rotations[{0, 1}] = 45;  // replaced
  scan_span_projections(spans, &document, rotations);
  // The unreadable gone.mp4 keeps only its user 270, and spans whose group or asset lie outside
  // the document keep the header's 90 alone.
  const SpanRotations expected = {{{0, 0}, 180}, {{0, 1}, 0}, {{0, 2}, 0}, {{0, 3}, 270}, {{0, 7}, 90}, {{3, 0}, 90}};
  EXPECT_EQ(rotations, expected);

  SpanRotations without_document;
  // Without a document no user rotation applies: the turned file keeps 90 and the unreadable one
  // gets 0.
  scan_span_projections({spans[0], spans[3]}, nullptr, without_document);
  EXPECT_EQ(without_document, (SpanRotations{{{0, 0}, 90}, {{0, 3}, 0}}));
}

}  // namespace
}  // namespace present
