// Every projection and colour case of the compositor, drawn on the GPU at 320 × 180 from
// generated frames and compared with the CPU reference.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "datasource/geometry/level_rotation.h"
#include "present/interop/export_compositor.h"
#include "present/tests/support/compose_support.h"
#include "present/tests/support/frame_fixtures.h"

namespace present {
namespace {
namespace compositor_reference_test {

using datasource::FisheyeLens;
using testing::make_still_frame;
using testing::make_video_frame;
using testing::smooth_pattern;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;

// The camera tilted by about 17 degrees, partly about each horizontal axis.
datasource::LevelRotation tilted() {
  return datasource::level_rotation_for_gravity(datasource::normalised({0.25, -0.95, 0.15}));
}

FisheyeLens lens_with(datasource::LensProjection law, double coverage_degrees = 95) {
  FisheyeLens lens;
  lens.projection = law;
  lens.coverage = {coverage_degrees, datasource::CoverageSource::Assumed};
  return lens;
}

// Three laws for a 640 × 640 lens picture, each reaching about 95 degrees off the axis near the
// frame's edge.
FisheyeLens mei_lens() {
  datasource::MeiLaw law;
  law.xi = 1.2;
  law.fx = law.fy = 330;
  law.cx = law.cy = 320;
  law.k1 = -0.05;
  law.k2 = 0.01;
  law.p1 = 0.001;
  law.p2 = -0.0005;
  return lens_with(law);
}

FisheyeLens kannala_brandt_lens() {
  datasource::KannalaBrandtLaw law;
  law.fx = law.fy = 190;
  law.cx = 318;
  law.cy = 322;
  law.k1 = -0.02;
  law.k2 = 0.003;
  return lens_with(law);
}

FisheyeLens equidistant_lens() { return lens_with(datasource::EquidistantLaw{310, 95, 320, 320}); }

class CompositorReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto gpu = create_export_gpu();
    ASSERT_TRUE(gpu.ok()) << gpu.error();
    gpu_ = std::move(*gpu);
  }

  // Draws `first` (and `second`) with `pane` into `width` × `height` and compares the result
  // with the reference.
  void check(const std::string& what, const PaneUniform& pane, const engine::FrameStorage& first,
             const engine::FrameStorage* second = nullptr, std::uint32_t width = kWidth,
             std::uint32_t height = kHeight) {
    SCOPED_TRACE(what);
    const ExportCompositor& c = gpu_->compositor;
    auto planes = c.importer->import(first, 100000, 100000);
    ASSERT_TRUE(planes.ok()) << planes.error();
    std::optional<FramePlanes> second_planes;
    if (second != nullptr) {
      auto imported = c.importer->import(*second, 100000, 100000);
      ASSERT_TRUE(imported.ok()) << imported.error();
      second_planes = std::move(*imported);
    }
    PaneUniform drawn = pane;
    drawn.color_id = planes->color_id;
    const auto pixels = testing::compose(c, *planes, second_planes ? &*second_planes : nullptr, drawn, width, height);
    ASSERT_EQ(pixels.size(), std::size_t{width} * height * 4);
    const testing::RefTrack first_track = track_of(first);
    std::optional<testing::RefTrack> second_track;
    if (second != nullptr) second_track = track_of(*second);
    const auto reference = testing::reference_composite(drawn, first_track, second_track ? &*second_track : nullptr,
                                                        width, height);
    testing::expect_matches_reference(testing::compare_bgra(reference, pixels, width), what);
  }

  static testing::RefTrack track_of(const engine::FrameStorage& storage) {
    if (const auto* still = dynamic_cast<const engine::StillFrame*>(&storage)) return testing::reference_track(*still);
    return testing::reference_track(dynamic_cast<const media::MfCpuFrame&>(storage), 100000, 100000);
  }

  static PaneUniform sphere(ShaderProjection projection, float yaw, float pitch, float fov, bool levelled) {
    PaneUniform pane = PaneUniform::fresh(kWidth, kHeight, 0);
    pane.set_view(std::uint32_t(projection), yaw, pitch, fov);
    if (levelled) pane.set_levelling(tilted());
    return pane;
  }

  std::optional<ExportGpu> gpu_;
};

TEST_F(CompositorReferenceTest, FlatPicturesInEveryQuarterTurnWithAndWithoutACrop) {
  const auto frame = make_video_frame(400, 240, testing::bt709_video(), smooth_pattern(1), 16);
  for (double turn : {0.0, 90.0, 180.0, 270.0}) {
    for (bool crop : {false, true}) {
      PaneUniform pane = PaneUniform::fresh(kWidth, kHeight, 0);
      pane.set_user_rotation(turn);
      if (crop) pane.uv_rect = {0.1f, 0.25f, 0.6f, 0.5f};
      check("turn " + std::to_string(int(turn)) + (crop ? " cropped" : ""), pane, *frame);
    }
  }
}

TEST_F(CompositorReferenceTest, EquirectangularViewsLevelledAndNot) {
  const auto frame = make_video_frame(1024, 512, testing::bt709_video(), smooth_pattern(2));
  for (bool levelled : {false, true}) {
    // Straight ahead, up towards the zenith, and looking back across the wrap.
    check("ahead", sphere(ShaderProjection::Equirectangular, 20, -10, 90, levelled), *frame);
    check("zenith", sphere(ShaderProjection::Equirectangular, 0, 70, 100, levelled), *frame);
    check("behind", sphere(ShaderProjection::Equirectangular, 180, 5, 120, levelled), *frame);
  }
}

TEST_F(CompositorReferenceTest, GoproEacOverTwoTracksFacingEveryFace) {
  // Faces of 192 pixels with margins of 8: 3 × 192 + 4 × 8 = 608.
  const auto first = make_video_frame(608, 192, testing::bt709_video(), smooth_pattern(3));
  const auto second = make_video_frame(608, 192, testing::bt709_video(), smooth_pattern(4));
  struct View {
    const char* name;
    float yaw, pitch;
  };
  // Slightly off the axes: looking exactly along one, a face edge runs through pixel centres,
  // where the choice between two faces is a tie that rounding settles either way.
  const View views[] = {{"ahead", 3, 2}, {"right", -87, -3}, {"left", 93, 2}, {"back", 177, -2},
                        {"up", 30, 80}, {"down", -30, -80}, {"corner", 45, 35}};
  for (bool levelled : {false, true}) {
    for (const View& v : views) {
      check(std::string(v.name) + (levelled ? " levelled" : ""),
            sphere(ShaderProjection::GoproEac, v.yaw, v.pitch, 110, levelled), *first, second.get());
    }
  }
}

TEST_F(CompositorReferenceTest, OneFisheyeLensInEachOfItsLaws) {
  const auto frame = make_video_frame(640, 640, testing::bt709_video(), smooth_pattern(5));
  const std::pair<const char*, FisheyeLens> lenses[] = {
      {"mei", mei_lens()}, {"kannala-brandt", kannala_brandt_lens()}, {"equidistant", equidistant_lens()}};
  for (const auto& [name, lens] : lenses) {
    for (bool levelled : {false, true}) {
      // Across the middle of the lens, and out at its cone's edge.
      for (float yaw : {10.0f, 75.0f}) {
        PaneUniform pane = sphere(ShaderProjection::Fisheye, yaw, -5, 100, levelled);
        pane.set_lens(lens);
        check(std::string(name) + " yaw " + std::to_string(int(yaw)) + (levelled ? " levelled" : ""), pane, *frame);
      }
    }
  }
}

TEST_F(CompositorReferenceTest, FisheyePairAcrossItsSeam) {
  const auto first = make_video_frame(640, 640, testing::bt709_video(), smooth_pattern(6));
  const auto second = make_video_frame(640, 640, testing::bt709_video(), smooth_pattern(7));
  const datasource::LensPair pairs[] = {{equidistant_lens(), equidistant_lens()}, {mei_lens(), kannala_brandt_lens()}};
  for (const auto& pair : pairs) {
    for (bool levelled : {false, true}) {
      for (float yaw : {20.0f, 95.0f}) {
        PaneUniform pane = sphere(ShaderProjection::FisheyePair, yaw, 10, 120, levelled);
        pane.set_lens_pair(pair);
        check("yaw " + std::to_string(int(yaw)) + (levelled ? " levelled" : ""), pane, *first, second.get());
      }
    }
  }
}

TEST_F(CompositorReferenceTest, EveryColourCase) {
  struct Case {
    const char* name;
    media::MfColorInfo color;
  };
  // primaries, transfer, matrix, nominal range (1 full, 2 video), 10-bit.
  const Case cases[] = {
      {"601 video", {5, 5, 2, 2, false}},       {"601 full", {5, 5, 2, 1, false}},
      {"709 video", {2, 5, 1, 2, false}},       {"709 full", {2, 5, 1, 1, false}},
      {"2020 video 8-bit", {9, 13, 4, 2, false}}, {"2020 full 8-bit", {9, 13, 4, 1, false}},
      {"2020 SDR 10-bit", {9, 13, 4, 2, true}}, {"709 10-bit", {2, 5, 1, 2, true}},
      {"2020 PQ", testing::bt2020_pq()},        {"2020 HLG", testing::bt2020_hlg()},
      {"601 PQ", {5, 15, 2, 2, true}},
  };
  for (const Case& c : cases) {
    check(c.name, PaneUniform::fresh(kWidth, kHeight, 0), *make_video_frame(480, 270, c.color, smooth_pattern(8)));
  }
  // Photos: full-range BT.709, with half or full chroma.
  check("photo half chroma", PaneUniform::fresh(kWidth, kHeight, 0), *make_still_frame(500, 300, true, smooth_pattern(9)));
  check("photo full chroma", PaneUniform::fresh(kWidth, kHeight, 0), *make_still_frame(301, 171, false, smooth_pattern(10)));
}

TEST_F(CompositorReferenceTest, HdrFramesOverEveryCode) {
  // Luma sweeps every 10-bit code across the picture, below black and above white included,
  // while the chroma pair traces a curve through the whole square of codes down it: dark and
  // over-range signals, saturated colours whose other primaries cancel, and the curves' toes.
  const testing::Pattern sweep = [](double u, double v) -> std::array<double, 3> {
    constexpr double kTwoPi = 6.28318530717958647692;
    return {u, 0.5 + 0.5 * std::sin(kTwoPi * 4 * v), 0.5 + 0.5 * std::sin(kTwoPi * 5 * v + 1)};
  };
  const std::pair<const char*, media::MfColorInfo> cases[] = {
      {"2020 PQ", testing::bt2020_pq()}, {"601 PQ", {5, 15, 2, 2, true}}, {"2020 HLG", testing::bt2020_hlg()}};
  for (const auto& [name, color] : cases) {
    // Drawn at the picture's own size, so every code is drawn as it is stored.
    check(name, PaneUniform::fresh(1024, 512, 0), *make_video_frame(1024, 512, color, sweep), nullptr, 1024, 512);
  }
}

TEST_F(CompositorReferenceTest, SphericalHdrFrames) {
  const auto frame = make_video_frame(1024, 512, testing::bt2020_hlg(), smooth_pattern(11));
  check("equirectangular HLG", sphere(ShaderProjection::Equirectangular, -40, 15, 90, true), *frame);
  const auto lens_frame = make_video_frame(640, 640, testing::bt2020_pq(), smooth_pattern(12));
  PaneUniform pane = sphere(ShaderProjection::Fisheye, 30, 0, 90, false);
  pane.set_lens(kannala_brandt_lens());
  check("fisheye PQ", pane, *lens_frame);
}

TEST_F(CompositorReferenceTest, TheComparisonNoticesSmallMistakes) {
  // A view half a degree off, and the wrong matrix, are far outside what the comparison allows.
  const auto frame = make_video_frame(1024, 512, testing::bt709_video(), smooth_pattern(2));
  auto planes = gpu_->compositor.importer->import(*frame, 1024, 512);
  ASSERT_TRUE(planes.ok());
  PaneUniform drawn = sphere(ShaderProjection::Equirectangular, 20.5f, -10, 90, false);
  const auto pixels = testing::compose(gpu_->compositor, *planes, nullptr, drawn, kWidth, kHeight);
  const auto track = track_of(*frame);
  PaneUniform expected = sphere(ShaderProjection::Equirectangular, 20, -10, 90, false);
  EXPECT_LT(testing::compare_bgra(testing::reference_composite(expected, track, nullptr, kWidth, kHeight), pixels,
                                  kWidth)
                .within_share(),
            0.9);
  expected = drawn;
  expected.color_id = 0x02;  // BT.601
  EXPECT_LT(testing::compare_bgra(testing::reference_composite(expected, track, nullptr, kWidth, kHeight), pixels,
                                  kWidth)
                .within_share(),
            0.9);
  expected.color_id = 0;
  EXPECT_EQ(testing::compare_bgra(testing::reference_composite(expected, track, nullptr, kWidth, kHeight), pixels,
                                  kWidth)
                .within,
            std::size_t{kWidth} * kHeight);
}

}  // namespace compositor_reference_test
}  // namespace
}  // namespace present
