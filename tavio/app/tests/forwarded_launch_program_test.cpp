// The real program on a private X server with the sample race and its media window in front:
// a later launch on another document hands it over, and the running program opens it into its
// document window (the media window having the focus must not end the program).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ForwardedLaunchProgramTest, ADocumentHandedOverWhileTheMediaWindowHasTheFocusOpens) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-forward-to-media-focus");
  ASSERT_TRUE(program.start(display)) << program.errors();
  const std::string media = program.open_media_window();
  ASSERT_FALSE(media.empty()) << program.errors();
  testing::run_command({"xdotool", "windowfocus", "--sync", media});

  const fs::path other = program.dir() / "other.tvd3";
  fs::copy_file(program.document(), other);
  const std::vector<std::string> env = {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (program.dir() / "run").string(),
                                        "ORVAN_TAVIO_USAGE=off"};
  const testing::ProgramRun launch =
      testing::finish_tavio(testing::start_tavio({other.string()}, program.dir() / "launch", env));
  EXPECT_EQ(launch.code, 0) << launch.err;

  // The document window takes the handed-over document: its title names it.
  EXPECT_TRUE(testing::wait_until([&] { return !testing::windows_named("^other\\.tvd3").empty() || program.ended(); },
                                  60s))
      << program.errors();
  EXPECT_FALSE(program.ended()) << program.errors();
  EXPECT_FALSE(testing::windows_named("^other\\.tvd3").empty()) << program.errors();
}

}  // namespace
}  // namespace tavio
