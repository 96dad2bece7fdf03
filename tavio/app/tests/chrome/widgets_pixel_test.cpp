// The chrome's small widgets drawn for real on an offscreen device: the check-mark menu row and
// the speaker glyph, read back as pixels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "tavio/app/chrome/menu_check_item.h"
#include "tavio/app/chrome/speaker_icon.h"
#include "tavio/app/tests/support/gui_render.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

class WidgetsPixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("DISPLAY");
    dir_ = fs::temp_directory_path() / ("tavio-chrome-widgets-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A black, borderless window at the origin for the widgets.
  static void begin_canvas(float width, float height) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
  }

  fs::path dir_;
};

// The brightest channel value of the pixels in a rectangle, and how many are not black.
struct Ink {
  int brightest = 0;
  int count = 0;
  bool grey = true;  // every inked pixel has equal channels
};
Ink ink(const testing::PpmImage& image, ImVec2 min, ImVec2 max) {
  Ink result;
  for (auto y = static_cast<std::uint32_t>(min.y); y < static_cast<std::uint32_t>(max.y); ++y) {
    for (auto x = static_cast<std::uint32_t>(min.x); x < static_cast<std::uint32_t>(max.x); ++x) {
      const std::uint8_t* p = image.at(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      ++result.count;
      result.brightest = std::max<int>({result.brightest, p[0], p[1], p[2]});
      result.grey = result.grey && p[0] == p[1] && p[1] == p[2];
    }
  }
  return result;
}

TEST_F(WidgetsPixelTest, CheckRowsAlignTheirLabelsAndMarkOnlyTickedOnesGreyWhenDisabled) {
  std::array<MenuCheckResponse, 4> rows{};
  std::array<float, 4> label_x{};
  ASSERT_TRUE(testing::render_gui(
      [&](const GuiText&, int) {
        begin_canvas(320, 200);
        rows[0] = menu_check_item({"Map", true});
        label_x[0] = ImGui::GetItemRectMin().x;
        rows[1] = menu_check_item({"Chart", false});
        label_x[1] = ImGui::GetItemRectMin().x;
        ImGui::BeginDisabled();
        rows[2] = menu_check_item({"Course up", true});
        label_x[2] = ImGui::GetItemRectMin().x;
        ImGui::EndDisabled();
        rows[3] = menu_check_item({"1×", false, "Ctrl+1"});
        label_x[3] = ImGui::GetItemRectMin().x;
        ImGui::End();
      },
      320, 200, dir_, "rows"));
  const testing::PpmImage image = testing::read_ppm(dir_ / "rows.ppm");
  ASSERT_EQ(image.width, 320u);

  // Ticked or not, every label starts at the same place, right of the check column.
  for (float x : label_x) EXPECT_EQ(x, label_x[0]);
  const float side = rows[0].max.y - rows[0].min.y;
  EXPECT_GT(label_x[0], rows[0].min.x + side / 2);
  const auto column = [&](const MenuCheckResponse& row) {
    return ink(image, row.min, ImVec2(row.min.x + side, row.max.y));
  };
  // A ticked row's mark is drawn in the text colour, an unticked row's column stays empty, a
  // disabled row's mark is grey.
  const Ink ticked = column(rows[0]);
  EXPECT_GT(ticked.count, 10);
  EXPECT_GE(ticked.brightest, 250);
  EXPECT_EQ(column(rows[1]).count, 0);
  const Ink disabled = column(rows[2]);
  EXPECT_GT(disabled.count, 10);
  EXPECT_TRUE(disabled.grey);
  EXPECT_LT(disabled.brightest, 160);
  EXPECT_GT(disabled.brightest, 40);
  // The right-hand text stands against the row's right edge, dimmed.
  const Ink right = ink(image, ImVec2(rows[3].max.x - 40, rows[3].min.y), rows[3].max);
  EXPECT_GT(right.count, 10);
  EXPECT_LT(right.brightest, 160);
  EXPECT_EQ(ink(image, ImVec2(rows[3].max.x + 2, rows[3].min.y), ImVec2(319, rows[3].max.y)).count, 0);
}

TEST_F(WidgetsPixelTest, SpeakerGlyphWavesWhenAudibleCrossWhenMuted) {
  ASSERT_TRUE(testing::render_gui(
      [&](const GuiText&, int) {
        begin_canvas(120, 60);
        ImDrawList& list = *ImGui::GetWindowDrawList();
        paint_speaker_icon(list, ImVec2(10, 10), ImVec2(46, 46), true, kSpeakerAudibleColour);
        paint_speaker_icon(list, ImVec2(60, 10), ImVec2(96, 46), false, kSpeakerMutedColour);
        ImGui::End();
      },
      120, 60, dir_, "speaker"));
  const testing::PpmImage image = testing::read_ppm(dir_ / "speaker.ppm");
  EXPECT_GT(image.count(120, 210, 140, 0, 60, 0, 50), 60u);
  EXPECT_EQ(image.count(120, 210, 140, 0, 60, 50, 120), 0u);
  EXPECT_GT(image.count(120, 120, 120, 0, 60, 50, 120), 60u);
  // The waves stand right of the cone: x1 = 10 + 0.3·36 + 0.42·36 ≈ 35.9; the cross spans
  // x1 .. x1 + 0.26·36 in the muted glyph.
  EXPECT_GT(image.count(120, 210, 140, 12, 44, 35, 38), 0u);
  EXPECT_GT(image.count(120, 120, 120, 12, 44, 86, 96), 0u);
}

}  // namespace
}  // namespace tavio
