/*
 * Tests the command-line reader. read_command_line turns the words into launch options, a dump
 * path and an early-exit reason. find_set_usage scans the words for --set-usage on its own, and
 * decide_usage_mode picks the usage mode from that value, a CI value and the stored mode. The
 * cases fix four rules: a later word overrides an earlier one, an option takes the next word as
 * its value whatever it looks like, a missing or bad value for --dump, --secs or --start clears
 * what came before, and --version, -V and --build-number stop the reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tavio/app/core/launch_options.h"

namespace tavio {
namespace {

// read keeps the whole CommandLine; parse keeps only its options.
CommandLine read(std::vector<std::string_view> words) { return read_command_line(words); }
LaunchOptions parse(std::vector<std::string_view> words) { return read(std::move(words)).options; }

TEST(LaunchOptionsTest, HeadlessCaptureRun) {
  const CommandLine line = read({"--offscreen", "--secs", "1", "--capture", "shot", "--capture-dir", "/tmp/out"});
  const LaunchOptions& o = line.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.run_seconds, 1.0);
  EXPECT_EQ(o.capture_name, "shot");
  EXPECT_EQ(o.capture_dir, "/tmp/out");
  // No word here is a path, because each word after an option is taken as that option's value.
  EXPECT_FALSE(o.open_path);
  EXPECT_FALSE(line.dump_path);
  EXPECT_FALSE(line.early_exit);
}

TEST(LaunchOptionsTest, DefaultsAndLastWordsWin) {
  const LaunchOptions none = parse({});
  EXPECT_FALSE(none.headless);
  EXPECT_EQ(none.capture_dir, ".");
  EXPECT_FALSE(none.scrub_test);
  // Bare paths and --open: the last wins; an unknown "--" word takes no value; "-x" and words
  // of one character are paths.
  EXPECT_EQ(parse({"a.tvd3", "--open", "b.tvd3", "c.tvd3", "--unknown", "d.tvd3", "-x"}).open_path, "-x");
  EXPECT_EQ(parse({"a.tvd3", "--open", "b.tvd3", "c.tvd3", "--unknown", "d.tvd3"}).open_path, "d.tvd3");
  EXPECT_EQ(parse({"a", "--open", "b"}).open_path, "b");
  EXPECT_EQ(parse({"--open", "b", "x"}).open_path, "x");
  // A trailing --open with no word after it clears the earlier "a".
  EXPECT_FALSE(parse({"a", "--open"}).open_path);
  EXPECT_EQ(parse({""}).open_path, "");
  // A capture alone makes the run headless; a missing value leaves no name.
  const LaunchOptions capture = parse({"--capture"});
  EXPECT_TRUE(capture.headless);
  EXPECT_FALSE(capture.capture_name);
  // Values are taken whatever they look like.
  EXPECT_EQ(parse({"--capture", "--secs"}).capture_name, "--secs");
  EXPECT_EQ(parse({"--open", "--offscreen"}).open_path, "--offscreen");
  EXPECT_FALSE(parse({"--open", "--offscreen"}).headless);
  // Unlike --secs, --dump and --start, a trailing --capture-dir with no value keeps the earlier
  // "x".
  EXPECT_EQ(parse({"--capture-dir", "x", "--capture-dir"}).capture_dir, "x");
  // The value of --set-usage is skipped here (it is handled before the option loop).
  EXPECT_FALSE(parse({"--set-usage", "dev"}).open_path);
}

TEST(LaunchOptionsTest, DumpPath) {
  EXPECT_EQ(read({"--dump", "a.tvd3"}).dump_path, "a.tvd3");
  EXPECT_EQ(read({"--dump", "a.tvd3", "--dump", "b.tvd2"}).dump_path, "b.tvd2");
  // A trailing --dump with no value clears the earlier dump path.
  EXPECT_FALSE(read({"--dump", "a.tvd3", "--dump"}).dump_path);
  // The word after --dump is taken as its value, not as a document to open.
  EXPECT_FALSE(read({"--dump", "a.tvd3"}).options.open_path);
}

TEST(LaunchOptionsTest, RunLengthNumbers) {
  // Accepted: an exponent, a sign, a leading or trailing dot, inf and NaN. Rejected: letters, a
  // unit suffix, hex, a leading blank and nan with a payload.
  EXPECT_EQ(parse({"--secs", "2.5e1"}).run_seconds, 25.0);
  EXPECT_EQ(parse({"--secs", "-1"}).run_seconds, -1.0);
  EXPECT_EQ(parse({"--secs", "+1."}).run_seconds, 1.0);
  EXPECT_EQ(parse({"--secs", ".5"}).run_seconds, 0.5);
  EXPECT_FALSE(parse({"--secs", "abc"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", "1s"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", "0x10"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", " 1"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", "nan(1)"}).run_seconds);
  // A later --secs with no value or a bad one clears the earlier 5 and does not keep it.
  EXPECT_FALSE(parse({"--secs", "5", "--secs"}).run_seconds);
  EXPECT_FALSE(parse({"--secs", "5", "--secs", "x"}).run_seconds);
  EXPECT_TRUE(std::isinf(*parse({"--secs", "inf"}).run_seconds));
  EXPECT_TRUE(std::isnan(*parse({"--secs", "NaN"}).run_seconds));
}

TEST(LaunchOptionsTest, StartTimeAsDateTimeOrEpochSeconds) {
  const double t = 1718445600;  // 2024-06-15T10:00:00Z
  for (std::string_view text : {"2024-06-15T10:00:00Z", "2024-06-15 10:00", "2024-06-15T10:00:00.000", "1718445600",
                                "1.7184456e9"}) {
    // Each of these forms must give the same instant: a date-time with or without a zone, seconds
    // or fraction, and plain epoch seconds, including the exponent form.
    EXPECT_EQ(parse({"--start", text}).start_time, t) << text;
  }
  EXPECT_EQ(parse({"--start", "2024-06-15T10:00:00.25Z"}).start_time, t + 0.25);
  // Neither form, not finite, or missing: no start time, and the word is still taken.
  for (std::string_view text : {"yesterday", "inf", "nan", "2024-13-01T00:00"}) {
    const LaunchOptions o = parse({"--start", text});
    EXPECT_FALSE(o.start_time) << text;
    // The rejected word is still taken as the value of --start, so it does not become the open
    // path.
    EXPECT_FALSE(o.open_path) << text;
  }
  // As with --secs, a trailing --start clears the earlier value, and a later good one replaces it.
  EXPECT_FALSE(parse({"--start", "10", "--start"}).start_time);
  EXPECT_EQ(parse({"--start", "10", "--start", "20"}).start_time, 20.0);
}

TEST(LaunchOptionsTest, ScrubTest) {
  const CommandLine good = read({"--scrub-test", "0", "60", "2", "30"});
  ASSERT_FALSE(good.early_exit);
  // The words are start 0, end 60, step 2 and a run of 30 seconds; the fourth field, 8.0, comes
  // from none of them.
  EXPECT_EQ(good.options.scrub_test, (ScrubTest{0, 60, 2, 8.0}));
  EXPECT_EQ(good.options.run_seconds, 30.0);
  EXPECT_TRUE(good.options.headless);
  // A later --secs overrides its run length, and a later sweep overrides --secs.
  EXPECT_EQ(parse({"--scrub-test", "0", "60", "2", "30", "--secs", "5"}).run_seconds, 5.0);
  EXPECT_EQ(parse({"--secs", "5", "--scrub-test", "0", "60", "2", "30"}).run_seconds, 30.0);

  const std::vector<std::vector<std::string_view>> bad = {
      {"--scrub-test", "0", "60", "0", "30"},     {"--scrub-test", "0", "60", "-1", "30"},
      {"--scrub-test", "0", "60", "nan", "30"},   {"--scrub-test", "0", "60", "2"},
      {"--scrub-test", "0", "sixty", "2", "30"},  {"--scrub-test"},
      {"--scrub-test", "0", "60", "2", "30", "--scrub-test", "1"},
  };
  // Each of these fails: a step of zero, a negative step, a NaN step, too few words, a word that
  // is not a number, and a second sweep. Streaming the word count names the failing case.
  for (const auto& words : bad) EXPECT_EQ(read(words).early_exit, EarlyExit::ScrubTestUsage) << words.size();
}

TEST(LaunchOptionsTest, VersionAndBuildNumberStopTheReading) {
  EXPECT_EQ(read({"--version", "--dump", "a.tvd3"}).early_exit, EarlyExit::Version);
  // -V also stops the reading, and the incomplete --scrub-test after it is never examined.
  const CommandLine after = read({"--dump", "a.tvd3", "-V", "--scrub-test"});
  EXPECT_EQ(after.early_exit, EarlyExit::Version);
  // Of the two stopping words, the first one read wins.
  EXPECT_EQ(read({"--build-number", "--version"}).early_exit, EarlyExit::BuildNumber);
  // Only a bad sweep before them has an effect: it ends the process first.
  EXPECT_EQ(read({"--scrub-test", "0", "1", "0", "1", "--version"}).early_exit, EarlyExit::ScrubTestUsage);
  // Compared exactly.
  EXPECT_FALSE(read({"--Version"}).early_exit);
  // "-v" is no alias: it is taken as a path.
  EXPECT_EQ(read({"-v"}).options.open_path, "-v");
}

TEST(LaunchOptionsTest, SetUsageIsFoundAnywhere) {
  EXPECT_FALSE(find_set_usage(std::vector<std::string_view>{"--dump", "x"}));
  // Here the first --set-usage wins, unlike the options read by read_command_line, where the last
  // wins.
  const auto first = find_set_usage(std::vector<std::string_view>{"--open", "--set-usage", "dev", "--set-usage", "off"});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value, "dev");
  // A trailing --set-usage is still found, but with no value.
  const auto last = find_set_usage(std::vector<std::string_view>{"--set-usage"});
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->value);
}

TEST(LaunchOptionsTest, UsageModeDecision) {
  using M = UsageMode;
  // Order of decision: a usage value that is understood decides alone; failing that, a truthy CI
  // gives Development; failing that, the stored mode is kept. Off words are matched after trimming
  // and in any case, so " no" and "OFF" are not truthy, while "nope" is.
  const struct {
    std::optional<std::string_view> usage;
    std::optional<std::string_view> ci;
    M stored;
    M expected;
  } cases[] = {
      {"off", "1", M::Auto, M::Off},
      {" DEV ", std::nullopt, M::Off, M::Development},
      {"maybe", "1", M::Off, M::Development},  // not understood: CI decides
      {"maybe", "false", M::Off, M::Off},      // CI not truthy: the stored mode
      {std::nullopt, "true", M::Auto, M::Development},
      {std::nullopt, "", M::Off, M::Off},
      {std::nullopt, " no", M::Auto, M::Auto},  // blanks around an off word are trimmed
      {std::nullopt, "nope", M::Off, M::Development},
      {std::nullopt, "OFF", M::Auto, M::Auto},
      {"", "1", M::Auto, M::Off},  // empty is understood: off
  };
  for (const auto& c : cases) {
    // Streaming both inputs, with "<unset>" for a missing one, names the failing case.
    EXPECT_EQ(decide_usage_mode(c.usage, c.ci, c.stored), c.expected)
        << c.usage.value_or("<unset>") << " / " << c.ci.value_or("<unset>");
  }
}

}  // namespace
}  // namespace tavio
