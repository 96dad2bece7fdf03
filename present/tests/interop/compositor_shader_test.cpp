// The compositor shader's own edge cases, drawn on the GPU.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gpu/readback.h"
#include "present/interop/compositor_pipeline.h"
#include "present/interop/compositor_shader.h"
#include "present/interop/export_compositor.h"
#include "present/tests/support/compose_support.h"
#include "present/tests/support/frame_fixtures.h"

namespace present {
namespace {
namespace compositor_shader_test {

using testing::flat_pattern;
using testing::make_video_frame;

using testing::pixel;
using testing::Rgb;

// True when each of the three channels differs by at most `tolerance`, so a GPU result that rounds
// one code away from the reference still passes.
bool near(Rgb a, Rgb b, int tolerance = 1) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Each test gets its own export GPU from SetUp, and a failed creation ends the test before `gpu_`
// is read.
class CompositorShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto gpu = create_export_gpu();
    ASSERT_TRUE(gpu.ok()) << gpu.error();
    gpu_ = std::move(*gpu);
  }

  // The 100000 × 100000 display size asks for no cut, because the importer trims a larger request
  // to the frame's own size. A failure is recorded but does not stop the test: empty planes come
  // back instead.
  FramePlanes import(const engine::FrameStorage& storage) {
    auto planes = gpu_->compositor.importer->import(storage, 100000, 100000);
    EXPECT_TRUE(planes.ok()) << planes.error();
    return planes.ok() ? *planes : FramePlanes{};
  }

  // One pixel-wide colour of a constant video frame.
  Rgb constant_colour(media::MfColorInfo color, double y, double cb, double cr) {
    // A flat 8 × 8 frame is drawn into a 4 × 4 pane with its own colour id, and pixel (2, 2) is
    // read. Every pixel of a constant frame should match, so one pixel stands for the colour.
    const auto frame = make_video_frame(8, 8, color, flat_pattern(y, cb, cr));
    const FramePlanes planes = import(*frame);
    const auto pixels = testing::compose(gpu_->compositor, planes, nullptr, PaneUniform::fresh(4, 4, planes.color_id), 4, 4);
    return pixel(pixels, 4, 2, 2);
  }

  std::optional<ExportGpu> gpu_;
};

// The uniform buffer must be 464 bytes. For every program key, each member's offset in the
// compiled program must equal the offset the CPU record writes to, so a shader edit that moves a
// member fails here.
TEST_F(CompositorShaderTest, ThePipelinesBlockHasTheUniformsLayout) {
  const ExportCompositor& c = gpu_->compositor;
  EXPECT_EQ(c.pipeline->label(), "export-compositor");
  EXPECT_EQ(c.layout.label, "export-pane");
  EXPECT_EQ(c.uniform->label(), "export-pane-uniform");
  EXPECT_EQ(c.uniform->size(), 464u);
  // Each member where the CPU record puts it, in every program (checked again here, beside the
  // pipeline's own check).
  for (const CompositorProgramKey& key : compositor_program_keys()) {
    auto program = c.pipeline->program(key);
    ASSERT_TRUE(program.ok()) << program.error();
    for (const PaneUniformMember& member : pane_uniform_members()) {
      EXPECT_EQ(pane_uniform_offset(**program, member.name), member.offset) << member.name;
    }
  }
  // Both stages come from one text.
  EXPECT_NE(compositor_shader_text().find("void vs_main("), std::string_view::npos);
  // The vertex and fragment entry points are both looked up in the single shader text.
  EXPECT_NE(compositor_shader_text().find("vec4 fs_main("), std::string_view::npos);
}

// Video-range luma 16 and 235 with neutral chroma 128 must map exactly to black and white. A
// full-range still frame with luma 1.0 must reach white as well.
TEST_F(CompositorShaderTest, VideoRangeBlackAndWhiteAndAFullRangePhotoWhite) {
  EXPECT_EQ(constant_colour(testing::bt709_video(), 16 / 255.0, 128 / 255.0, 128 / 255.0), (Rgb{0, 0, 0}));
  EXPECT_EQ(constant_colour(testing::bt709_video(), 235 / 255.0, 128 / 255.0, 128 / 255.0), (Rgb{255, 255, 255}));
  const auto still = testing::make_still_frame(4, 4, true, flat_pattern(1.0, 128 / 255.0, 128 / 255.0));
  const FramePlanes planes = import(*still);
  const auto pixels = testing::compose(gpu_->compositor, planes, nullptr, PaneUniform::fresh(4, 4, planes.color_id), 4, 4);
  EXPECT_EQ(pixel(pixels, 4, 1, 1), (Rgb{255, 255, 255}));
}

TEST_F(CompositorShaderTest, PqReferenceWhiteComesOutAtAbout0947) {
  // The PQ signal of 203 cd/m², as a 10-bit video-range code.
  const double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
  // This is the PQ inverse EOTF for 203 cd/m², using the constants above: `l` is the normalised
  // luminance raised to m1, and `signal` is the resulting non-linear value in 0..1.
  const double l = std::pow(203.0 / 10000.0, m1);
  const double signal = std::pow((c1 + c2 * l) / (1 + c3 * l), m2);
  // 10-bit video-range luma spans codes 64 to 940, so the signal is scaled by 876 and offset by
  // 64.
  const double code = 64 + 876 * signal;
  const double neutral = 512.0 / 1023.0;
  // The reference takes 16-bit normalised samples: a 10-bit code held in the top bits of a 16-bit
  // word is code × 64 / 65535. 0x64 is the colour id the importer gives BT.2020 PQ.
  const auto reference = testing::reference_colour(std::round(code) * 64 / 65535.0, 512 * 64 / 65535.0,
                                                   512 * 64 / 65535.0, 0x64);
  EXPECT_NEAR(reference[0], 0.947, 0.004);
  EXPECT_NEAR(reference[1], 0.947, 0.004);
  // The fixture takes values in 0..1 and stores them as 10-bit codes, so the same rounded code is
  // passed as code / 1023.
  const Rgb drawn = constant_colour(testing::bt2020_pq(), std::round(code) / 1023.0, neutral, neutral);
  // The expected 8-bit grey comes from the reference's red channel. `near` then allows one code of
  // difference on each channel.
  const int expected = static_cast<int>(std::lround(reference[0] * 255));
  EXPECT_TRUE(near(drawn, {expected, expected, expected})) << drawn.r << " " << drawn.g << " " << drawn.b;
}

// A 64 × 32 frame turned a quarter fills a 32 × 64 pane. The source's bright top-left quarter must
// land in the pane's top-right quarter, probed at (24, 8), while the other three quarters stay
// dark.
TEST_F(CompositorShaderTest, AFlatPictureTurnedAQuarterShowsItsTopLeftAtTheTopRight) {
  // Bright top-left quarter, dark elsewhere.
  const testing::Pattern quarter = [](double u, double v) -> std::array<double, 3> {
    return {u < 0.5 && v < 0.5 ? 200 / 255.0 : 40 / 255.0, 0.5, 0.5};
  };
  const auto frame = make_video_frame(64, 32, testing::bt709_video(), quarter);
  const FramePlanes planes = import(*frame);
  PaneUniform pane = PaneUniform::fresh(32, 64, planes.color_id);
  pane.set_user_rotation(90);
  auto pixels = testing::compose(gpu_->compositor, planes, nullptr, pane, 32, 64);
  // Green is the test channel because grey carries the same value in all three channels, and
  // 200/255 against 40/255 lies far on either side of 150.
  const auto bright = [&](std::uint32_t x, std::uint32_t y) { return pixel(pixels, 32, x, y).g > 150; };
  EXPECT_TRUE(bright(24, 8));
  EXPECT_FALSE(bright(8, 8));
  EXPECT_FALSE(bright(24, 40));
  EXPECT_FALSE(bright(8, 40));
  // The crop is taken in the turned picture: its top-right quarter is the source's top-left.
  pane.uv_rect = {0.5f, 0.0f, 0.5f, 0.5f};
  // The crop selects the turned picture's top-right quarter, which is the whole bright area, so
  // points near every edge of the pane must be bright.
  pixels = testing::compose(gpu_->compositor, planes, nullptr, pane, 32, 64);
  for (std::uint32_t y : {2u, 30u, 61u}) {
    for (std::uint32_t x : {2u, 29u}) EXPECT_TRUE(bright(x, y)) << x << "," << y;
  }
}

// The lens covers an 80-degree cone. Yaw 180 looks directly behind the lens axis, so every pixel
// must be exactly black; `ASSERT_EQ` stops at the first one that is not.
TEST_F(CompositorShaderTest, AFisheyeLookingAwayFromItsLensIsBlack) {
  const auto frame = make_video_frame(64, 64, testing::bt709_video(), flat_pattern(0.8, 0.5, 0.5));
  const FramePlanes planes = import(*frame);
  datasource::FisheyeLens lens;
  lens.projection = datasource::EquidistantLaw{32, 90, 32, 32};
  lens.coverage = {80, datasource::CoverageSource::Assumed};
  PaneUniform pane = PaneUniform::fresh(48, 32, planes.color_id);
  pane.set_lens(lens);
  pane.set_view(3, 180, 0, 60);
  auto pixels = testing::compose(gpu_->compositor, planes, nullptr, pane, 48, 32);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 48; ++x) ASSERT_EQ(pixel(pixels, 48, x, y), (Rgb{0, 0, 0})) << x << "," << y;
  }
  // Looking into the lens shows the picture.
  pane.set_view(3, 0, 0, 60);
  // Turning to yaw 0 looks along the axis, and the centre pixel must show the bright flat frame.
  pixels = testing::compose(gpu_->compositor, planes, nullptr, pane, 48, 32);
  EXPECT_GT(pixel(pixels, 48, 24, 16).g, 150);
}

// A lens pair ignores the 60-degree coverage. With 31 pixels at 95 degrees, any direction at most
// 90 degrees from one axis lands within 31 pixels of the centre (32, 32), inside the 64-pixel
// frame. So no pixel may be black at any of the five yaws.
TEST_F(CompositorShaderTest, ALensPairHasNoConeAndIsBlackOnlyOutsideItsFrames) {
  const auto first = make_video_frame(64, 64, testing::bt709_video(), flat_pattern(0.8, 0.5, 0.5));
  const auto second = make_video_frame(64, 64, testing::bt709_video(), flat_pattern(0.5, 0.5, 0.5));
  const FramePlanes a = import(*first);
  const FramePlanes b = import(*second);
  datasource::FisheyeLens lens;
  lens.coverage = {60, datasource::CoverageSource::Assumed};  // a cone the pair ignores
  // 31 pixels at 95 degrees: every direction, at most 90 degrees from the nearer axis, lands inside.
  lens.projection = datasource::EquidistantLaw{31, 95, 32, 32};
  PaneUniform pane = PaneUniform::fresh(64, 32, a.color_id);
  pane.set_lens_pair({lens, lens});
  for (float yaw : {0.0f, 60.0f, 90.0f, 135.0f, 180.0f}) {
    // `ASSERT_NE` stops on the first black pixel and reports the yaw that produced it.
    pane.set_view(4, yaw, 20, 120);
    const auto pixels = testing::compose(gpu_->compositor, a, &b, pane, 64, 32);
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x < 64; ++x) ASSERT_NE(pixel(pixels, 64, x, y), (Rgb{0, 0, 0})) << yaw;
    }
  }
  // A lens whose image circle is larger than its frame leaves the corners outside it black.
  lens.projection = datasource::EquidistantLaw{60, 95, 32, 32};
  pane.set_lens_pair({lens, lens});
  pane.set_view(4, 0, 0, 120);
  const auto pixels = testing::compose(gpu_->compositor, a, &b, pane, 64, 32);
  EXPECT_EQ(pixel(pixels, 64, 0, 0), (Rgb{0, 0, 0}));
  EXPECT_NE(pixel(pixels, 64, 32, 16), (Rgb{0, 0, 0}));
}

// Three faces of 16 pixels and four margins of 4 make the 64-pixel row: 3 × 16 + 4 × 4. Looking
// straight ahead with a 30-degree field must sample only inside the second track's first face, so
// both pixels around the pane's centre are bright.
TEST_F(CompositorShaderTest, EacForwardSamplesTheMiddleOfTheSecondTracksLeftFace) {
  // Faces of 16 with margins of 4; the second track's first face is bright, all else dark.
  const auto first = make_video_frame(64, 16, testing::bt709_video(), flat_pattern(0.2, 0.5, 0.5));
  const testing::Pattern left_face = [](double u, double) -> std::array<double, 3> {
    const double x = u * 64;
    // `u` runs over the frame width, so x = u × 64 is the column. Columns 4 to 19 are the first
    // face, just after the leading margin.
    return {x >= 4 && x < 20 ? 0.9 : 0.2, 0.5, 0.5};
  };
  const auto second = make_video_frame(64, 16, testing::bt709_video(), left_face);
  const FramePlanes a = import(*first);
  const FramePlanes b = import(*second);
  PaneUniform pane = PaneUniform::fresh(32, 32, a.color_id);
  pane.set_view(2, 0, 0, 30);
  const auto pixels = testing::compose(gpu_->compositor, a, &b, pane, 32, 32);
  EXPECT_GT(pixel(pixels, 32, 16, 16).g, 200);
  EXPECT_GT(pixel(pixels, 32, 15, 15).g, 200);
}

// The level rows must have no effect unless `levelled` is set. A permuted matrix gives
// byte-identical output while `levelled` is 0, and a different picture once it is 1.
TEST_F(CompositorShaderTest, LevelRowsAreIgnoredUnlessLevelled) {
  const auto frame = make_video_frame(256, 128, testing::bt709_video(), testing::smooth_pattern(4));
  const FramePlanes planes = import(*frame);
  PaneUniform plain = PaneUniform::fresh(64, 48, planes.color_id);
  plain.set_view(1, 30, 10, 90);
  PaneUniform odd = plain;
  odd.level = {Vec4f{0, 0, 1, 0}, Vec4f{1, 0, 0, 0}, Vec4f{0, 1, 0, 0}};
  const auto a = testing::compose(gpu_->compositor, planes, nullptr, plain, 64, 48);
  const auto b = testing::compose(gpu_->compositor, planes, nullptr, odd, 64, 48);
  EXPECT_EQ(a, b);
  odd.levelled = 1;
  EXPECT_NE(testing::compose(gpu_->compositor, planes, nullptr, odd, 64, 48), a);
}

// A 40 × 30 target is cleared to blue, and the pane is drawn into the 20 × 10 rectangle at (10,
// 5). Video-range 235 must turn exactly that rectangle white and leave every other pixel at the
// clear colour.
TEST_F(CompositorShaderTest, ADrawIntoPartOfATargetLeavesTheRestAlone) {
  const auto frame = make_video_frame(16, 16, testing::bt709_video(), flat_pattern(235 / 255.0, 0.5, 0.5));
  const FramePlanes planes = import(*frame);
  const ExportCompositor& c = gpu_->compositor;
  auto target = gpu::Texture::create(*c.device, {"target", 40, 30, gpu::TextureFormat::BGRA8, true});
  ASSERT_TRUE(target.ok());
  auto pass = gpu::RenderPass::begin(*c.device, **target, gpu::Color{0, 0, 1, 1});
  ASSERT_TRUE(pass.ok());
  // Colour id 0 is what the importer gives BT.709 video range, which matches the frame.
  ASSERT_TRUE(c.draw_pane(*pass, make_plane_views(planes), nullptr, PaneUniform::fresh(20, 10, 0), 10, 5, 20, 10).ok());
  auto pixels = gpu::read_pixels(*c.device, **target);
  ASSERT_TRUE(pixels.ok());
  for (std::uint32_t y = 0; y < 30; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
      EXPECT_EQ(pixel(*pixels, 40, x, y), inside ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 255})) << x << "," << y;
    }
  }
}

}  // namespace compositor_shader_test
}  // namespace
}  // namespace present
