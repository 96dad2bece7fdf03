// The tavio program itself, run headless as a user would for unattended verification.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tavio/app/tests/support/menu_bar_pixels.h"
#include "tavio/app/tests/support/program_run.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

// The rows of the menu bar: one frame of the 14-point interface font.
constexpr int kMenuBarRows = 20;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-program-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program with `args` and no display.
  testing::ProgramRun run(const std::vector<std::string>& args) { return testing::run_tavio(args, dir_); }

  fs::path dir_;
};

TEST_F(ProgramTest, OffscreenCaptureWritesTheWindowAsPpm) {
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  const testing::ProgramRun result = run({"--offscreen", "--secs", "1", "--capture", "shot", "--capture-dir", shots.string()});
  ASSERT_EQ(result.code, 0) << result.err;
  const std::regex report(
      "== tavio stats ==\n"
      "wall=[1-9][0-9]*\\.[0-9]s redraws=[1-9][0-9]* \\(~[0-9]+ fps UI\\) windows=1\n"
      "no document open\n");
  EXPECT_TRUE(std::regex_match(result.out, report)) << result.out;
  EXPECT_NE(result.err.find("[capture] wrote " + (shots / "shot.ppm").string() + "\n"), std::string::npos)
      << result.err;

  const std::string file = testing::read_text_file(shots / "shot.ppm");
  const std::string header = "P6\n1280 760\n255\n";
  ASSERT_EQ(file.size(), header.size() + 1280u * 760u * 3u);
  ASSERT_EQ(file.substr(0, header.size()), header);
  auto pixel = [&](int x, int y) {
    const std::size_t at = header.size() + (static_cast<std::size_t>(y) * 1280 + x) * 3;
    return std::array<int, 3>{static_cast<unsigned char>(file[at]), static_cast<unsigned char>(file[at + 1]),
                              static_cast<unsigned char>(file[at + 2])};
  };
  // The menu bar runs across the top rows (rows are written top first) with its six titles;
  // below it the window is drawn in its panels' fill; the welcome text stands in the pane area
  // and the hint of how to open a document in the transport bar along the bottom rows.
  const testing::PpmImage image = testing::read_ppm(shots / "shot.ppm");
  EXPECT_TRUE(testing::menu_bar_fills_top_rows(image, kMenuBarRows));
  EXPECT_EQ(testing::lit_words_in_top_rows(image, kMenuBarRows), 6);
  for (int x : {0, 640, 1279}) EXPECT_EQ(pixel(x, kMenuBarRows), (std::array<int, 3>{15, 15, 15}));
  int lit_top = 0;
  int lit_text = 0;
  int lit_bottom = 0;
  for (int y = kMenuBarRows; y < 760; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const auto p = pixel(x, y);
      if (p[0] > 128 && p[1] > 128 && p[2] > 128) ++(y < 34 ? lit_top : y < 500 ? lit_text : lit_bottom);
    }
  }
  EXPECT_EQ(lit_top, 0);
  EXPECT_GT(lit_text, 500);
  EXPECT_GT(lit_bottom, 50);
}

TEST_F(ProgramTest, CaptureIntoAMissingFolderEndsWithCodeOne) {
  const testing::ProgramRun result = run({"--secs", "0", "--capture", "shot", "--capture-dir", (dir_ / "missing").string()});
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("[capture] write failed: No such file or directory\n"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.rfind("== tavio stats ==\n", 0), 0u) << result.out;
}

}  // namespace
}  // namespace tavio
