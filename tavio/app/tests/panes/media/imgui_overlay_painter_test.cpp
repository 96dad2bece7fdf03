// The GUI's back-end of the metrics overlay: colours turned from premultiplied to straight
// alpha, the overlay's own font once the atlas has it, and the table where it was asked for.

#include <gtest/gtest.h>

#include <cfloat>

#include "present/overlay/metrics_overlay.h"
#include "tavio/app/panes/media/imgui_overlay_painter.h"
#include "tavio/app/tests/panes/media/gui_stage.h"

namespace tavio {
namespace {

using testing::Bgr;
using testing::count_colour;

TEST(ImGuiOverlayPainter, StraightAlphaFromPremultiplied) {
  struct Case {
    present::PaintColour in;
    ImU32 out;
  };
  for (const Case& c : {
           Case{{255, 128, 0, 255}, IM_COL32(255, 128, 0, 255)},
           Case{{0, 0, 0, 200}, IM_COL32(0, 0, 0, 200)},
           Case{{100, 50, 0, 200}, IM_COL32(128, 64, 0, 200)},  // 100 × 255 / 200 = 127.5
           Case{{10, 10, 10, 0}, 0u},                          // transparent draws nothing
           Case{{200, 0, 0, 100}, IM_COL32(255, 0, 0, 100)},   // never past 255
       }) {
    EXPECT_EQ(straight_alpha(c.in), c.out) << int(c.in.r) << " " << int(c.in.a);
  }
}

std::vector<present::OverlayRow> one_boat() {
  present::OverlayRow row;
  row.key = "b1";
  row.name = "Aurora";
  row.colour = present::pack_rgb(40, 200, 90);
  row.cells = {{"BSP", "7.12"}, {"TWS", "14.0"}};
  return {row};
}

TEST(ImGuiOverlayPainter, DrawsTheTableAtItsCornerInTheOverlayFont) {
  constexpr std::uint32_t kWidth = 480, kHeight = 320;
  auto stage = testing::open_gui_stage(kWidth, kHeight);
  ASSERT_TRUE(stage);
  ASSERT_NE(stage->fonts->overlay_font(), nullptr);
  std::pair<float, float> size;
  present::FontFamily family = present::FontFamily::Proportional;
  float value_width = 0;
  const auto pixels = stage->frames([&] {
    ImGuiOverlayPainter painter(*ImGui::GetWindowDrawList(), *stage->fonts);
    family = painter.overlay_family();
    value_width = painter.text_width("7.12", {family, 40});
    size = present::draw_metrics_overlay(painter, 10, 10, 460, 1.0f, one_boat());
  });
  EXPECT_EQ(family, present::FontFamily::Overlay);
  EXPECT_EQ(value_width, stage->fonts->overlay_font()->CalcTextSizeA(40, FLT_MAX, 0, "7.12").x);
  EXPECT_EQ(size.first, 128 + 2 * 6);
  EXPECT_NEAR(size.second, 26 + 12 + 2 * 81.8f, 1e-3);
  // The swatch: 12 points square, 6 in from the corner and centred in the 26-point header.
  const Bgr swatch{40, 200, 90};
  EXPECT_EQ(testing::pixel_at(pixels, kWidth, 21, 28), swatch);
  EXPECT_GE(count_colour(pixels, kWidth, swatch, 16, 23, 28, 35, 0), 100);
  // Nothing is painted left of or above the table's corner.
  EXPECT_EQ(count_colour(pixels, kWidth, {0, 0, 0}, 0, 0, kWidth, 10, 0), int(kWidth * 10));
  EXPECT_EQ(count_colour(pixels, kWidth, {0, 0, 0}, 0, 0, 10, kHeight, 0), int(10 * kHeight));
  // The values are drawn in the boat's colour below the header.
  EXPECT_GT(count_colour(pixels, kWidth, swatch, 16, 42, 150, 200, 8), 200);
}

TEST(ImGuiOverlayPainter, WithoutTheOverlayFontTheMonospaceFontServes) {
  auto stage = testing::open_gui_stage(200, 100, /*overlay_font=*/false);
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->fonts->overlay_font(), nullptr);
  present::FontFamily family = present::FontFamily::Overlay;
  stage->frames([&] { family = ImGuiOverlayPainter(*ImGui::GetWindowDrawList(), *stage->fonts).overlay_family(); }, 1);
  EXPECT_EQ(family, present::FontFamily::Monospace);
}

}  // namespace
}  // namespace tavio
