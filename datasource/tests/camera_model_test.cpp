/*
 * Checks recognition of the camera model from a device name, and the per-model key, index and
 * levelling defaults. It also checks the provenance labels, the summary line and how the
 * TAVIO_RS_LEVEL_BODY_AXES text is read. levelling_defaults_for combines the per-model table with
 * that text: an entry that applies to the model replaces the axes and marks the provenance as an
 * environment override, which turns levelling off by default. parse_body_axes_env returns both the
 * chosen axes and complaints about the entries it ignored.
 */
#include "datasource/geometry/camera_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace datasource {
namespace {


// Matching ignores case and finds the needle anywhere in the name, and longer needles must be
// tried first, as the Max2 and OneX2 cases show. "OneX2" and "ONE X2" both match, but "Insta360X3"
// matches nothing, and no name or an empty name gives Unknown.
TEST(CameraModel, RecognisedByTheFirstNeedleInTheName) {
  struct Case {
    std::optional<std::string> name;
    CameraModel model;
  };
  const std::vector<Case> cases = {
      {std::nullopt, CameraModel::Unknown},
      {"Insta360 ONE X2", CameraModel::OneX2},  // before "insta360 one x"
      {"Insta360 OneX2", CameraModel::OneX2},
      {"Insta360 ONE RS", CameraModel::OneRs},
      {"insta360 oners", CameraModel::OneRs},
      {"Insta360 ONE2", CameraModel::OneX},
      {"Insta360 ONEX", CameraModel::OneX},
      {"Insta360 ONE X", CameraModel::OneX},
      {"Insta360 X3", CameraModel::X3},
      {"Insta360 X4", CameraModel::X4},
      {"Insta360 X5", CameraModel::X5},
      {"GoPro Max2", CameraModel::Max2},  // before "gopro max"
      {"GoPro MAX", CameraModel::Max},
      {"HERO11 Black", CameraModel::Unknown},
      {"Insta360X3", CameraModel::Unknown},
      {"", CameraModel::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or("(none)"));
    EXPECT_EQ(recognise_camera_model(c.name), c.model);
  }
}

// The case order is the index order, from 0 for max to 8 for unknown, and index 9 has no model.
// With no environment text, each model gets its table axes and provenance.
TEST(CameraModel, KeysAndDefaults) {
  struct Case {
    CameraModel model;
    std::string key;
    std::string axes;
    LevelProvenance provenance;
  };
  const std::vector<Case> cases = {
      {CameraModel::Max, "max", "-X-Z-Y", LevelProvenance::MeasuredTwoAttitudes},
      {CameraModel::Max2, "max2", "-X-Z-Y", LevelProvenance::MeasuredTwoAttitudes},
      {CameraModel::OneX, "onex", "+X+Y+Z", LevelProvenance::Unmeasured},
      {CameraModel::OneX2, "onex2", "+X+Y+Z", LevelProvenance::Unmeasured},
      {CameraModel::OneRs, "oners", "+Y-X+Z", LevelProvenance::MeasuredOneAttitude},
      {CameraModel::X3, "x3", "+X+Y+Z", LevelProvenance::Unmeasured},
      {CameraModel::X4, "x4", "+X+Y+Z", LevelProvenance::Unmeasured},
      {CameraModel::X5, "x5", "-Y+X+Z", LevelProvenance::MeasuredTwoAttitudes},
      {CameraModel::Unknown, "unknown", "+X+Y+Z", LevelProvenance::Unmeasured},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.key);
    EXPECT_EQ(camera_model_index(c.model), i);
    EXPECT_EQ(camera_model_key(c.model), c.key);
    const auto defaults = levelling_defaults_for(c.model, std::nullopt);
    EXPECT_EQ(defaults.axes.to_spec(), c.axes);
    EXPECT_EQ(defaults.provenance, c.provenance);
  }
  EXPECT_EQ(camera_model_from_index(9), std::nullopt);
}

// Only the measured provenances turn levelling on by default; the unmeasured placeholder and an
// override stay off.
TEST(CameraModel, ProvenanceLabelsAndDefaults) {
  EXPECT_EQ(level_provenance_label(LevelProvenance::Unmeasured), "UNMEASURED placeholder (identity)");
  EXPECT_EQ(level_provenance_label(LevelProvenance::EnvOverride), "env override (a sweep, NOT a measurement)");
  EXPECT_EQ(level_provenance_label(LevelProvenance::MeasuredTwoAttitudes), "measured against pixels at two attitudes");
  EXPECT_EQ(level_provenance_label(LevelProvenance::MeasuredOneAttitude),
            "measured against pixels at ONE attitude (provisional)");
  EXPECT_FALSE(levelling_default_on(LevelProvenance::Unmeasured));
  EXPECT_FALSE(levelling_default_on(LevelProvenance::EnvOverride));
  EXPECT_TRUE(levelling_default_on(LevelProvenance::MeasuredTwoAttitudes));
  EXPECT_TRUE(levelling_default_on(LevelProvenance::MeasuredOneAttitude));
}

// The line gives the key, the axes with the provenance label, ON or OFF from levelling_default_on,
// and the variable to sweep with.
TEST(CameraModel, SummaryLine) {
  EXPECT_EQ(levelling_defaults_summary(CameraModel::Max, levelling_defaults_for(CameraModel::Max, std::nullopt)),
            "levelling: max body axes = -X-Z-Y [measured against pixels at two attitudes] — levelling defaults ON — "
            "sweep with TAVIO_RS_LEVEL_BODY_AXES");
  EXPECT_EQ(levelling_defaults_summary(CameraModel::X4, {*BodyAxes::parse("+Z+X+Y"), LevelProvenance::EnvOverride}),
            "levelling: x4 body axes = +Z+X+Y [env override (a sweep, NOT a measurement)] — levelling defaults OFF — "
            "sweep with TAVIO_RS_LEVEL_BODY_AXES");
}

// Entries are comma-separated, and each is either unkeyed or "key=value". A value is an axis text
// or a candidate index, so "x4=16" gives candidate 16, "+Z+X+Y". Keys ignore case and surrounding
// spaces, a leading "+" on an index is allowed, empty entries are skipped, and entries keyed to
// another model do not apply.
TEST(BodyAxesEnvironment, EntriesForThisModel) {
  struct Case {
    std::string text;
    CameraModel model;
    std::optional<std::string> axes;
  };
  const std::vector<Case> cases = {
      {"x4=16", CameraModel::X4, "+Z+X+Y"},
      {"x4=16", CameraModel::X3, std::nullopt},
      {"+X+Y+Z, x4=-Y+X+Z", CameraModel::X4, "-Y+X+Z"},
      {"+X+Y+Z, x4=-Y+X+Z", CameraModel::Max, "+X+Y+Z"},
      {"x4=-Y+X+Z, +X+Y+Z", CameraModel::X4, "-Y+X+Z"},  // a keyed entry beats an unkeyed one in any order
      {" X4 = 10 ", CameraModel::X4, "-Y+X+Z"},
      {"+7", CameraModel::Max, "-X-Z-Y"},
      {"1, 2", CameraModel::Max, "-X+Y-Z"},  // the last valid entry wins
      {"x5=1, x5=3", CameraModel::X5, "-X-Y+Z"},
      {",,  ,", CameraModel::Max, std::nullopt},
      {"", CameraModel::Max, std::nullopt},
      {"bogus, 5", CameraModel::Max, "+X-Z+Y"},  // a bad entry does not disable the others
      {"unknown=zxy", CameraModel::Unknown, "+Z+X+Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto reading = parse_body_axes_env(c.text, c.model);
    ASSERT_EQ(reading.axes.has_value(), c.axes.has_value());
    if (reading.axes) {
      EXPECT_EQ(reading.axes->to_spec(), *c.axes);
    }
  }
}

// An unknown key gets its own message listing the nine keys, while a bad value gets the whole
// entry quoted back. Index 24 is past 0..23, and a number too long to fit is reported the same
// way.
TEST(BodyAxesEnvironment, ComplaintsAboutBadEntries) {
  const std::string not_axes = " is not a right-handed axis spec (e.g. +Z+X+Y) or a candidate index 0..23 — ignored";
  struct Case {
    std::string text;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"x9=+X+Y+Z",
       {"TAVIO_RS_LEVEL_BODY_AXES: \"x9\" is not a camera key (max max2 onex onex2 oners x3 x4 x5 unknown) — ignored"}},
      {"x3=+X+Y-Z", {"TAVIO_RS_LEVEL_BODY_AXES: entry \"x3=+X+Y-Z\"" + not_axes}},
      {"24", {"TAVIO_RS_LEVEL_BODY_AXES: entry \"24\"" + not_axes}},
      {"+", {"TAVIO_RS_LEVEL_BODY_AXES: entry \"+\"" + not_axes}},
      {"99999999999999999999999", {"TAVIO_RS_LEVEL_BODY_AXES: entry \"99999999999999999999999\"" + not_axes}},
      {"Nope=+X+Y-Z", {"TAVIO_RS_LEVEL_BODY_AXES: entry \"Nope=+X+Y-Z\"" + not_axes}},  // key not examined
      {"MAX=7, x3=1", {}},  // another camera's key is silently someone else's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_body_axes_env(c.text, CameraModel::X4).messages, c.messages);
  }
}

// An override that applies to the model sets the provenance to EnvOverride, so levelling defaults
// to off even though axes were given.
TEST(BodyAxesEnvironment, OverrideMakesTheProvenanceASweep) {
  const auto defaults = levelling_defaults_for(CameraModel::X4, "x4=16");
  EXPECT_EQ(defaults.axes.to_spec(), "+Z+X+Y");
  EXPECT_EQ(defaults.provenance, LevelProvenance::EnvOverride);
  EXPECT_FALSE(levelling_default_on(defaults.provenance));
  // Entries for other models leave the measured table in force.
  EXPECT_EQ(levelling_defaults_for(CameraModel::Max, "x4=16").provenance, LevelProvenance::MeasuredTwoAttitudes);
}

}  // namespace
}  // namespace datasource
