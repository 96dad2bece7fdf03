// The real program draws a window's remembered pane layout: a 2 × 2 layout kept in
// "state.json" comes back with the sample document, every header strip where the layout's
// geometry puts it and the empty pane offering the document's media.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "present/layout/geometry.h"
#include "present/layout/layout.h"
#include "present/panes/pane_frame.h"
#include "present/tests/layout_test_support.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/tests/support/scratch_dir.h"

namespace tavio {
namespace {
namespace pane_area_program_test {

namespace fs = std::filesystem;
using present::PaneKind;
using present::SplitDir;
using namespace present::testing_support;

const fs::path kSource = TAVIO_SOURCE_DIR;

// Chart and number above, comments and an empty pane below.
present::Layout two_by_two() {
  present::LayoutNode top = split(2, SplitDir::H, 0.5f, pane(3, PaneKind::Chart), pane(4, PaneKind::Number));
  present::LayoutNode bottom = split(5, SplitDir::H, 0.5f, pane(6, PaneKind::Comments), pane(7, PaneKind::Empty));
  return layout_of(split(1, SplitDir::V, 0.5f, std::move(top), std::move(bottom)), 8);
}

bool is(const testing::PpmImage& image, std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g,
        std::uint8_t b) {
  const std::uint8_t* p = image.at(x, y);
  return p[0] == r && p[1] == g && p[2] == b;
}

// The first row from `from` down whose pixel in column `x` has the header's fill.
std::optional<std::uint32_t> first_header_row(const testing::PpmImage& image, std::uint32_t x, std::uint32_t from) {
  for (std::uint32_t y = from; y < image.height; ++y) {
    if (is(image, x, y, 24, 24, 24)) return y;
  }
  return std::nullopt;
}

TEST(PaneAreaProgramTest, RememberedTwoByTwoLayoutIsDrawnWhereItsGeometryPutsIt) {
  const telemetry::testing::ScratchDir scratch("tavio-pane-area-program");
  const fs::path& dir = scratch.path();
  fs::create_directories(dir / "state");
  AppState state;
  PersistedWindow window;
  window.layout = two_by_two().to_persisted({});
  state.windows.push_back(window);
  save_app_state_to(state, dir / "state");

  const testing::ProgramRun run = testing::run_tavio(
      {"--offscreen", "--secs", "2", "--capture", "shot", "--capture-dir", dir.string(), "samples/race.tvd3"}, dir,
      {"ORVAN_TAVIO_STATE_DIR=" + (dir / "state").string()}, {}, kSource);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("(4 leaves)"), std::string::npos) << run.out;
  const testing::PpmImage shot = testing::read_ppm(dir / "shot.ppm");
  ASSERT_EQ(shot.width, 1280u);

  // The area spans the window's width; its top and height are the chrome's: the first header
  // row lies one point below the top, and the lower headers tell the height.
  const std::optional<std::uint32_t> top_header = first_header_row(shot, 2, 0);
  ASSERT_TRUE(top_header);
  const std::optional<std::uint32_t> lower_header = first_header_row(shot, 2, *top_header + 40);
  ASSERT_TRUE(lower_header);
  const float top = static_cast<float>(*top_header) - 1.0f;
  std::optional<std::vector<present::PaneRect>> leaves;
  for (float height = static_cast<float>(*lower_header) - top; height < 760.0f - top && !leaves; height += 1.0f) {
    std::vector<present::PaneRect> rects = present::pane_rects(two_by_two(), present::Rect{0, top, 1280, height});
    if (rects.size() == 4 && rects[2].rect.y + 1.0f == static_cast<float>(*lower_header)) leaves = std::move(rects);
  }
  ASSERT_TRUE(leaves) << "no area height puts the lower headers at row " << *lower_header;

  for (const present::PaneRect& leaf : *leaves) {
    SCOPED_TRACE("pane " + std::to_string(leaf.pane));
    const present::PaneFrame frame = present::pane_frame(leaf.rect);
    const auto left = static_cast<std::uint32_t>(frame.header.x);
    const auto right = static_cast<std::uint32_t>(frame.header.x + frame.header.width);
    const auto header_top = static_cast<std::uint32_t>(frame.header.y);
    const auto line = static_cast<std::uint32_t>(frame.header.y + frame.header.height) - 1;
    // The strip's fill at its left and right edges, where no control lies, on every row above
    // its bottom line; the line across the whole strip; nothing of the strip left of it.
    EXPECT_EQ(shot.count(24, 24, 24, header_top, line, left, left + 3), 3u * (line - header_top));
    EXPECT_EQ(shot.count(24, 24, 24, header_top, line, right - 3, right), 3u * (line - header_top));
    EXPECT_EQ(shot.count(48, 48, 48, line, line + 1, left, right), right - left);
    EXPECT_FALSE(is(shot, left - 1, header_top + 5, 24, 24, 24));
    EXPECT_FALSE(is(shot, left, header_top - 1, 24, 24, 24));
  }

  // Only the empty pane's body carries the status background, with "Empty" in its quiet grey
  // and the "Media…" button below it; the other bodies are the panel's own.
  for (std::size_t i = 0; i < 4; ++i) {
    const present::PaneFrame frame = present::pane_frame((*leaves)[i].rect);
    const auto x = static_cast<std::uint32_t>(frame.body.x + 10);
    const auto y = static_cast<std::uint32_t>(frame.body.y + 10);
    EXPECT_EQ(is(shot, x, y, 28, 28, 28), i == 3) << "pane " << (*leaves)[i].pane;
  }
  const present::Rect body = present::pane_frame((*leaves)[3].rect).body;
  const auto centre_x = static_cast<std::uint32_t>(body.x + body.width / 2);
  const auto centre_y = static_cast<std::uint32_t>(body.y + body.height / 2);
  EXPECT_GT(shot.count_near(120, 120, 120, 30, centre_y - 12, centre_y + 6, centre_x - 40, centre_x + 40), 10u);
  // The button's face: 120 × 22 points from 11 below the centre, its label lit inside it.
  const std::uint8_t* face = shot.at(centre_x - 50, centre_y + 14);
  EXPECT_FALSE(face[0] == 28 && face[1] == 28 && face[2] == 28);
  EXPECT_EQ(shot.count(face[0], face[1], face[2], centre_y + 12, centre_y + 32, centre_x - 58, centre_x - 40),
            18u * 20u);
  EXPECT_GT(shot.count_near(255, 255, 255, 60, centre_y + 13, centre_y + 31, centre_x - 30, centre_x + 30), 10u);
  EXPECT_EQ(shot.count(face[0], face[1], face[2], centre_y - 30, centre_y + 9, centre_x - 58, centre_x - 40), 0u);
}

}  // namespace pane_area_program_test
}  // namespace
}  // namespace tavio
