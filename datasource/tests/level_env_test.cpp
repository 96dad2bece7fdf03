/*
 * Tests how the levelling environment variables are read. parse_level_override and parse_level_tau
 * are pure parsers of an optional raw value and return a forced flag or time constant plus an
 * optional log message. Those are checked case by case. read_level_tau and resolve_levelling read
 * the process environment once and keep that result. So their tests run in gtest death-test
 * children that set a variable, read it, change it and read again. Each child reports through its
 * exit code, while the "[360]"-prefixed message is matched on its stderr.
 */
#include "datasource/geometry/level_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "datasource/geometry/levelling_decision.h"

namespace datasource {
namespace {

// Exact log texts compared in full, so any wording change breaks these tests.
const std::string kOn =
    "TAVIO_RS_LEVEL: levelling forced ON for every pane, including cameras whose body axes are UNMEASURED";
const std::string kOff = "TAVIO_RS_LEVEL: levelling forced OFF for every pane (the unlevelled baseline)";

// The quoted argument is the value as the message shows it, quotes and escapes included.
std::string not_on_off(const std::string& quoted) {
  return "TAVIO_RS_LEVEL=" + quoted +
         " is not on/off (1|true|on|yes / 0|false|off|no) — ignored, levelling follows the per-model default";
}

TEST(LevelOverride, Words) {
  struct Case {
    std::optional<std::string> value;
    std::optional<bool> forced;
    std::optional<std::string> message;
  };
  // An unset, empty or blank value gives neither a choice nor a message. Whitespace and newlines
  // around a word are trimmed before matching.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {" \t ", std::nullopt, std::nullopt},
      {"1", true, kOn},
      {"true", true, kOn},
      {" on\n", true, kOn},
      {"yes", true, kOn},
      {"0", false, kOff},
      {"false", false, kOff},
      {"off", false, kOff},
      {"no", false, kOff},
      {"TRUE", std::nullopt, not_on_off("\"TRUE\"")},  // only the lower-case words count
      {" maybe ", std::nullopt, not_on_off("\"maybe\"")},
      {"a\"b\\c", std::nullopt, not_on_off("\"a\\\"b\\\\c\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const auto reading = parse_level_override(c.value);
    EXPECT_EQ(reading.forced, c.forced);
    EXPECT_EQ(reading.message, c.message);
  }
}

TEST(LevelTau, Values) {
  struct Case {
    std::optional<std::string> value;
    double tau;
    std::optional<std::string> message;
  };
  // The accepted text shows the number re-formatted ("+0.25" as 0.25, "1e1" as 10), not the raw
  // value.
  const auto accepted = [](const std::string& shown) {
    return "levelling damping time constant " + shown + " s (override)";
  };
  const auto rejected = [](const std::string& quoted) {
    return "TAVIO_RS_LEVEL_TAU_S=" + quoted + " is not a time constant in 0..=60 s — ignored";
  };
  // Unset or rejected values fall back to a tau of 1, and only unset is silent.
  const std::vector<Case> cases = {
      {std::nullopt, 1, std::nullopt},
      {"60", 60, accepted("60")},
      {" 1.5 ", 1.5, accepted("1.5")},
      {"+0.25", 0.25, accepted("0.25")},
      {".5", 0.5, accepted("0.5")},
      {"2.", 2, accepted("2")},
      {"1e1", 10, accepted("10")},
      {"0", 1, rejected("\"0\"")},  // zero is refused although the message says 0..=60
      {"60.5", 1, rejected("\"60.5\"")},
      {"-1", 1, rejected("\"-1\"")},
      {" 61 ", 1, rejected("\" 61 \"")},  // the raw value, untrimmed
      {"", 1, rejected("\"\"")},
      {"inf", 1, rejected("\"inf\"")},
      {"nan", 1, rejected("\"nan\"")},
      {"1s", 1, rejected("\"1s\"")},
      {"0x10", 1, rejected("\"0x10\"")},
      {"1e", 1, rejected("\"1e\"")},
      {"1e999", 1, rejected("\"1e999\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const auto reading = parse_level_tau(c.value);
    EXPECT_EQ(reading.tau, c.tau);
    EXPECT_EQ(reading.message, c.message);
  }
}

// The process-wide readers keep the first value they read. Each check runs in a fresh child
// process so this test binary's own state does not matter.
class LevelEnvironmentOnce : public ::testing::Test {
 protected:
  // The threadsafe style re-runs the test binary for each death-test child, so the once-only state
  // starts fresh in the child.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LevelEnvironmentOnce, TauIsReadOnceAndReported) {
  // The second setenv to 5 must not change the value, which shows the first read of 2 is cached
  // and logged once.
  EXPECT_EXIT(
      {
        setenv("TAVIO_RS_LEVEL_TAU_S", "2", 1);
        const double first = read_level_tau();
        setenv("TAVIO_RS_LEVEL_TAU_S", "5", 1);
        std::exit(first == 2 && read_level_tau() == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "\\[360\\] levelling damping time constant 2 s \\(override\\)");
}

// The rejected upper-case word leaves forced at 0, and the result is the X4 unmeasured default:
// the camera horizon with fallback 6.
TEST_F(LevelEnvironmentOnce, UpperCaseOverrideIsRejectedAndTheModelDefaultApplies) {
  EXPECT_EXIT(
      {
        setenv("TAVIO_RS_LEVEL", "TRUE", 1);
        const auto decision = resolve_levelling(HorizonChoice::NoChoice,
                                                CameraLevellingInfo{LevelProvenance::Unmeasured, CameraModel::X4});
        std::exit(decision.forced == 0 && decision.horizon == kHorizonCamera && decision.fallback == 6 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "\\[360\\] TAVIO_RS_LEVEL=\"TRUE\" is not on/off");
}

// Forced on gives the gravity horizon even with no camera info. Switching the variable to off
// afterwards gives an identical decision, because the first reading is kept.
TEST_F(LevelEnvironmentOnce, ForcedOnLevelsEvenUnmeasuredCameras) {
  EXPECT_EXIT(
      {
        setenv("TAVIO_RS_LEVEL", "on", 1);
        const auto decision = resolve_levelling(HorizonChoice::NoChoice, std::nullopt);
        setenv("TAVIO_RS_LEVEL", "off", 1);
        const auto later = resolve_levelling(HorizonChoice::NoChoice, std::nullopt);
        std::exit(decision.forced == 1 && decision.horizon == kHorizonGravity && later == decision ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "\\[360\\] TAVIO_RS_LEVEL: levelling forced ON for every pane");
}

}  // namespace
}  // namespace datasource
