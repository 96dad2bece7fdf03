// The chrome's small widgets drawn for real on an offscreen device: the check-mark menu row and
// the speaker glyph, read back as pixels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#include "tavio/app/widgets/menu_check_item.h"
#include "tavio/app/widgets/speaker_icon.h"
#include "tavio/app/chrome/transport_controls.h"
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

// The colours of the text lines inside a column range, top to bottom: for each run of rows
// with ink, whether all of it is grey (equal channels) and its most saturated pixel.
struct TextLine {
  bool grey = true;
  int red = 0, green = 0, blue = 0;  // of the pixel with the largest red minus green
};
std::vector<TextLine> text_lines(const testing::PpmImage& image, std::uint32_t left, std::uint32_t right,
                                 std::uint32_t top, std::uint32_t bottom) {
  std::vector<TextLine> lines;
  bool in_line = false;
  for (std::uint32_t y = top; y < bottom; ++y) {
    bool inked = false;
    for (std::uint32_t x = left; x < right; ++x) {
      const std::uint8_t* p = image.at(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      if (!in_line) lines.emplace_back();
      in_line = inked = true;
      TextLine& line = lines.back();
      line.grey = line.grey && p[0] == p[1] && p[1] == p[2];
      if (p[0] - p[1] > line.red - line.green || line.red + line.green + line.blue == 0) {
        line.red = p[0], line.green = p[1], line.blue = p[2];
      }
    }
    in_line = inked;
  }
  return lines;
}

TEST_F(WidgetsPixelTest, BoatChoicesTakeTheirOwnValidColourElseTheTextColour) {
  // Red lifted for the dark background is (255, 20, 20); "teal" is no colour text.
  const std::vector<BoatChoice> boats = {
      {"r", "Rød", "#ff0000"}, {"t", "Teal", "teal"}, {"n", "None", std::nullopt}};
  std::vector<Action> actions;
  ASSERT_TRUE(testing::render_gui(
      [&](const GuiText&, int) {
        begin_canvas(400, 200);
        // A slot whose boat is none of these: no row is ticked, only labels are drawn.
        boat_slot_choice_menu(0, "ghost", boats, 1, actions);
        // The add menu's buttons without their fill, so that only the labels ink the canvas.
        ImGui::SetCursorPos(ImVec2(250, 8));
        ImGui::BeginGroup();
        ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
        add_boat_menu({&boats[0], &boats[1], &boats[2]}, actions);
        ImGui::PopStyleColor();
        ImGui::EndGroup();
        ImGui::End();
      },
      400, 200, dir_, "boats"));
  EXPECT_TRUE(actions.empty());
  const testing::PpmImage image = testing::read_ppm(dir_ / "boats.ppm");
  for (const auto& lines : {text_lines(image, 0, 240, 0, 200), text_lines(image, 250, 400, 0, 200)}) {
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[0].grey);
    EXPECT_GE(lines[0].red, 200);
    EXPECT_LE(lines[0].green, 40);
    EXPECT_EQ(lines[0].green, lines[0].blue);
    EXPECT_TRUE(lines[1].grey);
    EXPECT_TRUE(lines[2].grey);
  }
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
