#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tavio/app/launch_options.h"

namespace tavio {
namespace {

LaunchOptions parse(std::vector<std::string_view> words) { return parse_launch_options(words); }

TEST(LaunchOptionsTest, HeadlessCaptureRun) {
  const LaunchOptions o = parse({"--offscreen", "--secs", "1", "--capture", "shot", "--capture-dir", "/tmp/out"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.run_seconds, 1.0);
  EXPECT_EQ(o.capture_name, "shot");
  EXPECT_EQ(o.capture_dir, "/tmp/out");
  EXPECT_FALSE(o.open_path);
}

TEST(LaunchOptionsTest, DefaultsAndLastWordsWin) {
  const LaunchOptions none = parse({});
  EXPECT_FALSE(none.headless);
  EXPECT_EQ(none.capture_dir, ".");
  const LaunchOptions o = parse({"a.tvd3", "--open", "b.tvd3", "c.tvd3", "--unknown", "d.tvd3", "-x"});
  EXPECT_EQ(o.open_path, "-x");
  // A capture alone makes the run headless; a missing value leaves no name.
  const LaunchOptions capture = parse({"--capture"});
  EXPECT_TRUE(capture.headless);
  EXPECT_FALSE(capture.capture_name);
  // Values are taken whatever they look like.
  EXPECT_EQ(parse({"--capture", "--secs"}).capture_name, "--secs");
  EXPECT_EQ(parse({"--capture-dir", "x", "--capture-dir"}).capture_dir, "x");
}

TEST(LaunchOptionsTest, RunLengthNumbers) {
  EXPECT_EQ(parse({"--secs", "2.5e1"}).run_seconds, 25.0);
  EXPECT_EQ(parse({"--secs", "-1"}).run_seconds, -1.0);
  EXPECT_FALSE(parse({"--secs", "abc"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", "1s"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", "0x10"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", " 1"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", "5", "--secs"}).run_seconds);
  EXPECT_TRUE(std::isinf(*parse({"--secs", "inf"}).run_seconds));
}

}  // namespace
}  // namespace tavio
