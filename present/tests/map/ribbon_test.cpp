// Ribbon meshes of coloured tracks and the thinning of their points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "present/map/ribbon.h"

namespace present {
namespace {

RibbonPoint point(float x, float y, float width = 4) { return {x, y, width, 10, 20, 30}; }

void expect_valid(const RibbonMesh& mesh) {
  EXPECT_EQ(mesh.indices.size() % 3, 0u);
  for (const std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
  for (const RibbonVertex& v : mesh.vertices) {
    EXPECT_EQ(v.u, 0);
    EXPECT_EQ(v.v, 0);
  }
  EXPECT_EQ(mesh.texture, 0u);
}

TEST(TrackRibbon, TwoPointsMakeOneSegmentWithEndCaps) {
  const std::vector<RibbonPoint> pts{point(0, 0), point(10, 0)};
  const RibbonMesh mesh = build_track_ribbon(pts, 1);
  expect_valid(mesh);
  ASSERT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.indices.size(), 3u * 10);
  // Normal (dy, -dx) = (0, -1); outer (1 + 4) / 2 = 2.5, inner 1.5; caps one feather long.
  const RibbonVertex& v0 = mesh.vertices[0];
  EXPECT_FLOAT_EQ(v0.x, -1);
  EXPECT_FLOAT_EQ(v0.y, -2.5);
  EXPECT_EQ(v0.a, 0);
  const RibbonVertex& v1 = mesh.vertices[1];
  EXPECT_FLOAT_EQ(v1.x, 0);
  EXPECT_FLOAT_EQ(v1.y, -1.5);
  EXPECT_EQ(v1.r, 10);
  EXPECT_EQ(v1.g, 20);
  EXPECT_EQ(v1.b, 30);
  EXPECT_EQ(v1.a, 255);
  EXPECT_FLOAT_EQ(mesh.vertices[2].y, 1.5);
  EXPECT_FLOAT_EQ(mesh.vertices[3].y, 2.5);
  EXPECT_FLOAT_EQ(mesh.vertices[7].x, 11);
  EXPECT_EQ(mesh.vertices[7].a, 0);
  const std::vector<std::uint32_t> expected{0, 1, 2, 0, 2, 3, 0, 1, 4, 1, 4, 5, 1, 2, 5, 2, 5, 6,
                                            2, 3, 6, 3, 6, 7, 4, 5, 6, 4, 6, 7};
  EXPECT_EQ(mesh.indices, expected);
}

TEST(TrackRibbon, NothingToDraw) {
  const std::vector<RibbonPoint> one{point(0, 0)};
  EXPECT_TRUE(build_track_ribbon(one, 1).vertices.empty());
  const std::vector<RibbonPoint> two{point(0, 0), point(1, 1)};
  EXPECT_TRUE(build_track_ribbon(two, 0).indices.empty());
  EXPECT_TRUE(build_track_ribbon(two, -1).vertices.empty());
  EXPECT_TRUE(build_track_ribbon({}, 1).vertices.empty());
}

TEST(TrackRibbon, RightAngleJoinIsMitred) {
  const std::vector<RibbonPoint> pts{point(0, 0), point(10, 0), point(10, 10)};
  const RibbonMesh mesh = build_track_ribbon(pts, 1);
  expect_valid(mesh);
  ASSERT_EQ(mesh.vertices.size(), 12u);
  EXPECT_EQ(mesh.indices.size(), 3u * (4 + 2 * 6));
  // m = ((0, -1) + (1, 0)) / 2, |m|² = 0.5: offset m / |m|² = (1, -1).
  EXPECT_FLOAT_EQ(mesh.vertices[5].x, 11.5);
  EXPECT_FLOAT_EQ(mesh.vertices[5].y, -1.5);
  EXPECT_FLOAT_EQ(mesh.vertices[6].x, 8.5);
  EXPECT_FLOAT_EQ(mesh.vertices[6].y, 1.5);
}

TEST(TrackRibbon, ReversalSplitsTheJoin) {
  const std::vector<RibbonPoint> pts{point(0, 0), point(10, 0), point(0, 0)};
  const RibbonMesh mesh = build_track_ribbon(pts, 1);
  expect_valid(mesh);
  ASSERT_EQ(mesh.vertices.size(), 16u);  // four entries: the turning point has two
  EXPECT_EQ(mesh.indices.size(), 3u * (4 + 3 * 6));
  // Both entries sit at the turning point, one on each side: with no mean normal, e = p / 2
  // and c / 2, so the offsets are (0, -2) and (0, 2).
  EXPECT_FLOAT_EQ(mesh.vertices[5].x, 10);
  EXPECT_FLOAT_EQ(mesh.vertices[5].y, -3);
  EXPECT_FLOAT_EQ(mesh.vertices[9].x, 10);
  EXPECT_FLOAT_EQ(mesh.vertices[9].y, 3);
  // A turn sharper than a right angle splits too; a gentler one does not.
  const std::vector<RibbonPoint> sharp{point(0, 0), point(10, 0), point(0, 1)};
  EXPECT_EQ(build_track_ribbon(sharp, 1).vertices.size(), 16u);
  // The split point stands in two runs: the next point's run is one further on.
  EXPECT_EQ(build_track_ribbon(sharp, 1).point_runs, (std::vector<std::uint32_t>{0, 1, 3}));
  const std::vector<RibbonPoint> gentle{point(0, 0), point(10, 0), point(20, 9)};
  EXPECT_EQ(build_track_ribbon(gentle, 1).vertices.size(), 12u);
  EXPECT_EQ(build_track_ribbon(gentle, 1).point_runs, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(TrackRibbon, RepeatedPointKeepsThePreviousNormal) {
  const std::vector<RibbonPoint> pts{point(0, 0), point(10, 0), point(10, 0), point(20, 0)};
  const RibbonMesh mesh = build_track_ribbon(pts, 1);
  expect_valid(mesh);
  ASSERT_EQ(mesh.vertices.size(), 16u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(mesh.vertices[4 * k + 1].y, -1.5) << k;
    EXPECT_FLOAT_EQ(mesh.vertices[4 * k + 2].y, 1.5) << k;
  }
}

TEST(TrackRibbon, WidthBelowTheFeatherIsTheFeather) {
  const std::vector<RibbonPoint> pts{point(0, 0, 0.5f), point(10, 0, 0.5f)};
  const RibbonMesh mesh = build_track_ribbon(pts, 2);
  // w = 2: no opaque core, the fringes reach 2 px either side.
  EXPECT_FLOAT_EQ(mesh.vertices[1].y, 0);
  EXPECT_FLOAT_EQ(mesh.vertices[2].y, 0);
  EXPECT_FLOAT_EQ(mesh.vertices[0].y, -2);
  EXPECT_FLOAT_EQ(mesh.vertices[3].y, 2);
}

std::vector<ScreenPoint> cluster(size_t n) {
  std::vector<ScreenPoint> pts;
  for (size_t i = 0; i < n; ++i) pts.push_back({100 + 0.1f * static_cast<float>(i), 50});
  return pts;
}

TEST(TrackDecimation, KeepsColourChangesAndDropsSameStyleClusters) {
  const auto pts = cluster(6);
  std::vector<PointStyle> changing;
  for (std::uint8_t i = 0; i < 6; ++i) changing.push_back({3, i, 0, 0});
  EXPECT_EQ(decimate_track(pts, changing, 1), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  const std::vector<PointStyle> same(6, PointStyle{3, 1, 2, 3});
  EXPECT_EQ(decimate_track(pts, same, 1), (std::vector<std::uint32_t>{0, 5}));
  EXPECT_EQ(decimate_track(std::span(pts).first(2), std::span(same).first(2), 1), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_TRUE(decimate_track({}, {}, 1).empty());
}

TEST(TrackDecimation, DistanceAndWidthDecide) {
  const std::vector<ScreenPoint> pts{{0, 0}, {0.5f, 0}, {1.2f, 0}, {1.5f, 0}, {1.6f, 0}, {1.7f, 0}, {5, 0}};
  const std::vector<PointStyle> styles{{3.0f, 0, 0, 0}, {3.4f, 0, 0, 0}, {3.0f, 0, 0, 0}, {3.6f, 0, 0, 0},
                                       {4.4f, 0, 0, 0}, {NAN, 0, 0, 0},  {3.0f, 0, 0, 0}};
  // 1: too close, width rounds to 3 (dropped); 2: 1.2 px away (kept); 3: width 4 (kept);
  // 4: width 4 (dropped); 5: NaN counts as 0 (kept); 6: the last, always kept.
  EXPECT_EQ(decimate_track(pts, styles, 1), (std::vector<std::uint32_t>{0, 2, 3, 5, 6}));
}

}  // namespace
}  // namespace present
