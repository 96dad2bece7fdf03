// The real program on a private X server with the sample race: a later launch on another
// document hands it over, and the running program opens it into its document window even with
// its media window in front (the media window having the focus must not end the program); a
// launch that gave up on an instance that did not answer keeps its document to itself.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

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

// A first instance that cannot answer (stopped) while a later launch waits for it: the launch
// gives up and opens the document itself, and the first, continued, finds the path still waiting
// in its socket but leaves it to that launch. One window holds the document, so neither window's
// save can overwrite the other's edits.
TEST(ForwardedLaunchProgramTest, ALaunchThatGaveUpOnAStoppedInstanceIsNotAlsoServed) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-forward-to-stopped");
  ASSERT_TRUE(program.start(display)) << program.errors();
  const fs::path other = program.dir() / "other.tvd3";
  fs::copy_file(program.document(), other);
  fs::create_directories(program.dir() / "launch");
  const std::vector<std::string> env = {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (program.dir() / "run").string(),
                                        "ORVAN_TAVIO_USAGE=off"};

  ::kill(program.pid(), SIGSTOP);
  const testing::StartedProgram launch =
      testing::start_tavio({"--secs", "60", other.string()}, program.dir() / "launch", env);
  const bool opened_itself =
      testing::wait_until([&] { return !testing::windows_named("^other\\.tvd3").empty(); }, 60s);
  ::kill(program.pid(), SIGCONT);
  EXPECT_TRUE(opened_itself);

  // The continued instance reads the waiting connection and says it left the document alone.
  EXPECT_TRUE(testing::wait_until(
      [&] { return program.errors().find("single-instance: the launch gave up before the answer") != std::string::npos; },
      30s))
      << program.errors();
  EXPECT_EQ(program.errors().find("forwarded document:"), std::string::npos) << program.errors();
  EXPECT_EQ(testing::windows_named("^other\\.tvd3").size(), 1u);
  EXPECT_FALSE(program.ended()) << program.errors();

  ::kill(launch.pid, SIGTERM);
  const testing::ProgramRun second = testing::finish_tavio(launch);
  EXPECT_NE(second.err.find("could not reach the running instance (no answer within 3000 ms); starting a second one"),
            std::string::npos)
      << second.err;
}

}  // namespace
}  // namespace tavio
