/*
 * Checks resolve_levelling, which combines the user's HorizonChoice, optional camera levelling
 * information and an optional forced value into a LevellingDecision. It also checks the two texts
 * built from a decision. The cases fix the rules. A forced value wins outright, and an explicit
 * camera choice is kept. Gravity, whether chosen or by default, is used only for axes measured at
 * one or two attitudes; otherwise the decision falls back to the camera with a reason code.
 */
#include "datasource/geometry/levelling_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace datasource {
namespace {

// These are the choice codes a decision records for NoChoice, Gravity and Camera, as the cases
// pair them.
constexpr std::uint8_t kNoChoice = 0, kGravityChoice = 1, kCameraChoice = 2;

const CameraLevellingInfo kMax{LevelProvenance::MeasuredTwoAttitudes, CameraModel::Max};
const CameraLevellingInfo kOneRs{LevelProvenance::MeasuredOneAttitude, CameraModel::OneRs};
const CameraLevellingInfo kX4{LevelProvenance::Unmeasured, CameraModel::X4};
const CameraLevellingInfo kX3Sweep{LevelProvenance::EnvOverride, CameraModel::X3};

TEST(ResolveLevelling, Decisions) {
  struct Case {
    const char* what;
    HorizonChoice choice;
    std::optional<CameraLevellingInfo> camera;
    std::optional<bool> forced;
    LevellingDecision decision;
  };
  // The second field of a decision is 1 only when the decision is forced, whatever the choice or
  // camera. Codes 6 and 5 are the fallbacks the X4 with unmeasured axes and the X3 with
  // EnvOverride axes resolve to.
  const std::vector<Case> cases = {
      {"forced on without gravity data", HorizonChoice::Camera, std::nullopt, true,
       {kHorizonGravity, 1, kCameraChoice, kFallbackNone}},
      {"forced off on a measured camera", HorizonChoice::Gravity, kMax, false,
       {kHorizonCamera, 1, kGravityChoice, kFallbackNone}},
      {"forced on with unmeasured axes", HorizonChoice::NoChoice, kX4, true,
       {kHorizonGravity, 1, kNoChoice, kFallbackNone}},
      {"camera chosen on a measured camera", HorizonChoice::Camera, kMax, std::nullopt,
       {kHorizonCamera, 0, kCameraChoice, kFallbackNone}},
      {"camera chosen without gravity data", HorizonChoice::Camera, std::nullopt, std::nullopt,
       {kHorizonCamera, 0, kCameraChoice, kFallbackNone}},
      {"default without gravity data", HorizonChoice::NoChoice, std::nullopt, std::nullopt,
       {kHorizonCamera, 0, kNoChoice, kFallbackNoGravity}},
      {"gravity chosen without gravity data", HorizonChoice::Gravity, std::nullopt, std::nullopt,
       {kHorizonCamera, 0, kGravityChoice, kFallbackNoGravity}},
      {"default on two attitudes", HorizonChoice::NoChoice, kMax, std::nullopt,
       {kHorizonGravity, 0, kNoChoice, kFallbackNone}},
      {"gravity chosen on one attitude", HorizonChoice::Gravity, kOneRs, std::nullopt,
       {kHorizonGravity, 0, kGravityChoice, kFallbackNone}},
      {"default on unmeasured axes", HorizonChoice::NoChoice, kX4, std::nullopt,
       {kHorizonCamera, 0, kNoChoice, 6}},
      {"gravity chosen on swept axes", HorizonChoice::Gravity, kX3Sweep, std::nullopt,
       {kHorizonCamera, 0, kGravityChoice, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(resolve_levelling(c.choice, c.camera, c.forced), c.decision);
  }
}

TEST(LevellingTexts, UnavailableReasons) {
  EXPECT_EQ(levelling_unavailable_reason(kFallbackNoGravity), "this recording carries no gravity data to level with");
  // Codes 6 and 8 both read as unmeasured axes, naming the model x4 and unknown respectively. No
  // fallback gives an empty reason.
  EXPECT_EQ(levelling_unavailable_reason(6), "this camera's sensor axes have not been measured yet (x4)");
  EXPECT_EQ(levelling_unavailable_reason(8), "this camera's sensor axes have not been measured yet (unknown)");
  EXPECT_EQ(levelling_unavailable_reason(kFallbackNone), "");
}

TEST(LevellingTexts, DescribeSource) {
  struct Case {
    HorizonChoice choice;
    std::optional<CameraLevellingInfo> camera;
    std::optional<bool> forced;
    std::string text;
  };
  // A fallback appends its reason in parentheses. NoChoice adds [default], and a forced value adds
  // [TAVIO_RS_LEVEL] in its place. An explicit choice adds nothing.
  const std::vector<Case> cases = {
      {HorizonChoice::NoChoice, std::nullopt, std::nullopt,
       "camera (fell back from gravity: this recording carries no gravity data to level with) [default]"},
      {HorizonChoice::NoChoice, kX4, std::nullopt,
       "camera (fell back from gravity: this camera's sensor axes have not been measured yet (x4)) [default]"},
      {HorizonChoice::Gravity, kX4, std::nullopt,
       "camera (fell back from gravity: this camera's sensor axes have not been measured yet (x4))"},
      {HorizonChoice::NoChoice, kX4, true, "gravity [TAVIO_RS_LEVEL]"},
      {HorizonChoice::NoChoice, std::nullopt, false, "camera [TAVIO_RS_LEVEL]"},
      {HorizonChoice::NoChoice, kMax, std::nullopt, "gravity [default]"},
      {HorizonChoice::Gravity, kMax, std::nullopt, "gravity"},
      {HorizonChoice::Camera, kMax, std::nullopt, "camera"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // describe_levelling_source reads only the resolved decision, so each case passes through
    // resolve_levelling first.
    EXPECT_EQ(describe_levelling_source(resolve_levelling(c.choice, c.camera, c.forced)), c.text);
  }
}

}  // namespace
}  // namespace datasource
