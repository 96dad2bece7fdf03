/*
 * Tests reading and writing of the application settings: overlay scale, value sampling and boat
 * palette. One parameterised suite reads each accepted form of the settings member and compares
 * the resulting AppSettings. Another checks that each malformed form fails the whole state read
 * with a given error substring. Writing tests pin the exact JSON words and number formats. Load
 * tests run tidy_loaded_state after reading, to check how the damped window is clamped and how a
 * top-level overlay_scale is folded into the settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/json/writer.h"
#include "tavio/state/settings_json.h"
#include "tavio/state/storage.h"
#include "tavio/state/tests/state_test_support.h"

namespace tavio {
namespace {
namespace settings_json_test {

using namespace testing_support;
using present::AppSettings;
using present::OverlayScale;
using present::ValueSampling;

// Wraps the value as the settings member of a state document and returns only the settings;
// state_of fails the test if the document does not read.
AppSettings settings_of(const std::string& value) { return state_of(R"({"settings":)" + value + "}").settings; }

// Builds settings in member order; the palette defaults to a value-initialised BoatPalette.
AppSettings with(OverlayScale scale, ValueSampling sampling, present::BoatPalette palette = {}) {
  return AppSettings{scale, sampling, palette};
}

// Builds a palette from its three slots in order, each either text or empty.
present::BoatPalette slots(std::optional<std::string> a, std::optional<std::string> b, std::optional<std::string> c) {
  return present::BoatPalette{{a, b, c}};
}

// One accepted case: a name used as the test suffix, the settings JSON, and the settings it must
// read as.
struct Reading {
  const char* name;
  std::string value;
  AppSettings expected;
};

// gtest prints a parameter through this overload, so a failure shows the case name instead of a
// byte dump.
void PrintTo(const Reading& c, std::ostream* os) { *os << c.name; }

class SettingsReading : public ::testing::TestWithParam<Reading> {};

// AppSettings{} holds automatic scale and interpolated sampling, as the auto_object, unknown_keys
// and interpolated_with_two_secs cases read to it.
TEST_P(SettingsReading, Reads) { EXPECT_EQ(settings_of(GetParam().value), GetParam().expected) << GetParam().value; }

// Shorthands for the scale and sampling that a default AppSettings holds.
const auto kAuto = OverlayScale::automatic();
const auto kInterp = ValueSampling::interpolated();

// Mode may come after secs. For last and interpolated, secs is ignored whatever its type, even
// when duplicated. Damped keeps fractional secs. Positional sampling is [mode] or [mode, secs].
// Fixed accepts integers and negative numbers. Palette slots take any text or null, with no colour
// check. The settings themselves may be a positional array of scale then sampling.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReading,
    ::testing::Values(
        Reading{"empty_object", "{}", AppSettings{}},
        Reading{"empty_array", "[]", AppSettings{}},
        Reading{"secs_before_mode", R"({"value_sampling":{"secs":2,"mode":"damped"}})",
                with(kAuto, ValueSampling::damped(2.0))},
        Reading{"last_with_secs", R"({"value_sampling":{"mode":"last","secs":5}})", with(kAuto, ValueSampling::last())},
        Reading{"last_with_odd_secs", R"({"value_sampling":{"secs":"x","mode":"last","other":[1]}})",
                with(kAuto, ValueSampling::last())},
        Reading{"interpolated_with_two_secs", R"({"value_sampling":{"mode":"interpolated","secs":1,"secs":2}})",
                AppSettings{}},
        Reading{"damped_extra_member", R"({"value_sampling":{"mode":"damped","x":null,"secs":0.5}})",
                with(kAuto, ValueSampling::damped(0.5))},
        Reading{"sampling_positional", R"({"value_sampling":["damped",4]})", with(kAuto, ValueSampling::damped(4.0))},
        Reading{"sampling_positional_last", R"({"value_sampling":["last"]})", with(kAuto, ValueSampling::last())},
        Reading{"fixed_integer", R"({"overlay_scale":{"Fixed":2}})", with(OverlayScale::fixed(2.0f), kInterp)},
        Reading{"fixed_negative", R"({"overlay_scale":{"Fixed":-0.5}})", with(OverlayScale::fixed(-0.5f), kInterp)},
        Reading{"auto_object", R"({"overlay_scale":{"Auto":null}})", AppSettings{}},
        Reading{"slots_any_text", R"({"boat_colors":{"slots":["#ABCDEF","red",null],"extra":{}}})",
                with(kAuto, kInterp, slots("#ABCDEF", "red", std::nullopt))},
        Reading{"palette_empty_object", R"({"boat_colors":{}})", AppSettings{}},
        Reading{"palette_empty_array", R"({"boat_colors":[]})", AppSettings{}},
        Reading{"palette_positional", R"({"boat_colors":[[null,"x",""]]})",
                with(kAuto, kInterp, slots(std::nullopt, "x", ""))},
        Reading{"positional", R"(["Auto",{"mode":"last"}])", with(kAuto, ValueSampling::last())},
        Reading{"unknown_keys", R"({"later":[1,2],"overlay_scale":"Auto","x":{"y":null}})", AppSettings{}}),
    [](const auto& info) { return std::string(info.param.name); });

// One rejected case: its name, the settings JSON, and a substring the error must contain; an empty
// substring accepts any error.
struct Failing {
  const char* name;
  std::string value;
  std::string error_part;
};

void PrintTo(const Failing& c, std::ostream* os) { *os << c.name; }

class SettingsFailures : public ::testing::TestWithParam<Failing> {};

// A bad settings member fails the read of the whole state document, not just the settings.
TEST_P(SettingsFailures, FailTheWholeFile) {
  auto r = read_state(R"({"settings":)" + GetParam().value + "}");
  ASSERT_FALSE(r.ok()) << GetParam().value;
  EXPECT_NE(r.error().find(GetParam().error_part), std::string::npos) << r.error();
}

// Mode names are lower case and case-sensitive, while scale names are capitalised. Secs is
// required only for damped, and 1e400, which overflows a double, must fail with any message. A
// bare "Fixed" and a two-key scale object are rejected. Slots must have exactly three entries,
// each a string or null.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFailures,
    ::testing::Values(
        Failing{"settings_null", "null", "invalid type: null"},
        Failing{"settings_number", "3", "invalid type: integer `3`"},
        Failing{"settings_too_long", R"(["Auto",{"mode":"last"},{},1])", "trailing characters"},
        Failing{"duplicate_member", R"({"overlay_scale":"Auto","overlay_scale":"Auto"})",
                "duplicate field `overlay_scale`"},
        Failing{"sampling_bare_word", R"({"value_sampling":"last"})", "invalid type: string \"last\""},
        Failing{"sampling_null", R"({"value_sampling":null})", "invalid type: null"},
        Failing{"mode_capitalised", R"({"value_sampling":{"mode":"Damped","secs":1}})",
                "unknown variant `Damped`, expected one of `interpolated`, `damped`, `last`"},
        Failing{"mode_interpolated_capital", R"({"value_sampling":{"mode":"Interpolated"}})", "unknown variant"},
        Failing{"mode_last_capital", R"({"value_sampling":{"mode":"Last"}})", "unknown variant"},
        Failing{"mode_missing", R"({"value_sampling":{"secs":1}})", "missing field `mode`"},
        Failing{"mode_twice", R"({"value_sampling":{"mode":"last","mode":"last"}})", "duplicate field `mode`"},
        Failing{"mode_not_text", R"({"value_sampling":{"mode":1}})", "invalid type: integer `1`"},
        Failing{"secs_missing", R"({"value_sampling":{"mode":"damped"}})", "missing field `secs`"},
        Failing{"secs_twice", R"({"value_sampling":{"mode":"damped","secs":1,"secs":1}})", "duplicate field `secs`"},
        Failing{"secs_null", R"({"value_sampling":{"mode":"damped","secs":null}})", "invalid type: null"},
        Failing{"secs_text", R"({"value_sampling":{"mode":"damped","secs":"3"}})", "invalid type: string"},
        Failing{"secs_too_large", R"({"value_sampling":{"mode":"damped","secs":1e400}})", ""},
        Failing{"sampling_empty_array", R"({"value_sampling":[]})", "missing field `mode`"},
        Failing{"sampling_damped_short", R"({"value_sampling":["damped"]})", "invalid length 1"},
        Failing{"sampling_last_long", R"({"value_sampling":["last",1]})", "trailing characters"},
        Failing{"scale_null", R"({"overlay_scale":null})", "invalid type: null"},
        Failing{"scale_lower_case", R"({"overlay_scale":"auto"})", "unknown variant `auto`, expected one of `Auto`, `Fixed`"},
        Failing{"scale_fixed_word", R"({"overlay_scale":"Fixed"})", "invalid type: unit variant"},
        Failing{"scale_fixed_text", R"({"overlay_scale":{"Fixed":"2"}})", "invalid type: string"},
        Failing{"scale_fixed_null", R"({"overlay_scale":{"Fixed":null}})", "invalid type: null"},
        Failing{"scale_auto_value", R"({"overlay_scale":{"Auto":1}})", "invalid type: integer `1`"},
        Failing{"scale_two_members", R"({"overlay_scale":{"Fixed":1,"Auto":null}})", "invalid length"},
        Failing{"scale_other_key", R"({"overlay_scale":{"Big":null}})", "unknown variant `Big`"},
        Failing{"scale_number", R"({"overlay_scale":2})", "invalid type: integer `2`"},
        Failing{"slots_two", R"({"boat_colors":{"slots":[null,null]}})", "invalid length 2, expected an array of length 3"},
        Failing{"slots_four", R"({"boat_colors":{"slots":[null,null,null,null]}})", "invalid length 4"},
        Failing{"slots_number", R"({"boat_colors":{"slots":[1,null,null]}})", "invalid type: integer `1`"},
        Failing{"slots_null", R"({"boat_colors":{"slots":null}})", "invalid type: null"},
        Failing{"slots_twice", R"({"boat_colors":{"slots":[null,null,null],"slots":[null,null,null]}})",
                "duplicate field `slots`"},
        Failing{"palette_null", R"({"boat_colors":null})", "invalid type: null"},
        Failing{"palette_text", R"({"boat_colors":"red"})", "invalid type: string"},
        Failing{"palette_positional_long", R"({"boat_colors":[[null,null,null],1]})", "trailing characters"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sampling is written as an object with a lower-case mode, and secs appears only for damped,
// always with a decimal point even for whole numbers. A fixed scale is an object keyed Fixed, with
// the float printed so that 0.1f comes out as 0.1. Automatic is the bare string Auto.
TEST(SettingsWriting, WordsAndNumbers) {
  using state::write_overlay_scale;
  using state::write_value_sampling;
  using base::json::to_compact;
  EXPECT_EQ(to_compact(write_value_sampling(ValueSampling::damped(2.5))), R"({"mode":"damped","secs":2.5})");
  EXPECT_EQ(to_compact(write_value_sampling(ValueSampling::damped(2))), R"({"mode":"damped","secs":2.0})");
  EXPECT_EQ(to_compact(write_value_sampling(ValueSampling::last())), R"({"mode":"last"})");
  EXPECT_EQ(to_compact(write_value_sampling(kInterp)), R"({"mode":"interpolated"})");
  EXPECT_EQ(to_compact(write_overlay_scale(OverlayScale::fixed(1.0f))), R"({"Fixed":1.0})");
  EXPECT_EQ(to_compact(write_overlay_scale(OverlayScale::fixed(0.1f))), R"({"Fixed":0.1})");
  EXPECT_EQ(to_compact(write_overlay_scale(kAuto)), R"("Auto")");
  EXPECT_EQ(to_compact(state::write_boat_palette(slots("#ABCDEF", std::nullopt, "x"))),
            R"({"slots":["#ABCDEF",null,"x"]})");
}

// Secs read beside last is not kept in the sampling value, so the next save has no secs anywhere.
TEST(SettingsWriting, LastDropsItsSecsOnTheNextSave) {
  AppState s = state_of(R"({"settings":{"value_sampling":{"mode":"last","secs":5}}})");
  EXPECT_EQ(written(s).find("secs"), std::string::npos);
}

// A factor beyond the range of a 32-bit float reads as infinite and is written as 1.0, the
// factor such a scale draws with.
TEST(SettingsWriting, FixedFactorBeyondFloatRange) {
  // 1e39 is above the largest float (about 3.4e38), so the read still succeeds but the narrowed
  // factor is infinite.
  AppSettings s = settings_of(R"({"overlay_scale":{"Fixed":1e39}})");
  ASSERT_TRUE(s.overlay_scale.fixed_factor());
  EXPECT_TRUE(std::isinf(*s.overlay_scale.fixed_factor()));
  AppState st;
  st.settings = s;
  EXPECT_EQ(settings_of(base::json::to_compact(state::write_app_settings(s))).overlay_scale, OverlayScale::fixed(1.0f));
}

// tidy_loaded_state clamps the damped window. Zero and negative values become 3.0, values above
// 3600 become 3600, and values below 0.1 become 0.1. In-range values stay, including exactly 3600.
// For example 10000 gives 3600 and 0.01 gives 0.1.
TEST(SettingsLoad, DampedWindowIsSanitized) {
  const struct {
    const char* secs;
    double expected;
  } cases[] = {{"0", 3.0}, {"-2", 3.0}, {"10000", 3600.0}, {"0.01", 0.1}, {"2.5", 2.5}, {"3600", 3600.0}};
  for (const auto& c : cases) {
    AppState s = state_of(std::string(R"({"settings":{"value_sampling":{"mode":"damped","secs":)") + c.secs + "}}}");
    tidy_loaded_state(s);
    EXPECT_EQ(s.settings.value_sampling, ValueSampling::damped(c.expected)) << c.secs;
  }
}

// The top-level overlay_scale member is separate from settings.overlay_scale. After tidying, it
// moves into the settings only while the settings hold Auto; an explicit Fixed in the settings
// wins. For example, top Fixed 1.5 with settings Auto gives 1.5, top Auto with settings Fixed 3
// gives 3, and top null gives Auto.
TEST(SettingsLoad, LegacyOverlayScale) {
  const struct {
    const char* doc;
    OverlayScale expected;
  } cases[] = {
      {R"({"overlay_scale":{"Fixed":1.5},"settings":{"overlay_scale":"Auto"}})", OverlayScale::fixed(1.5f)},
      {R"({"overlay_scale":{"Fixed":1.5},"settings":{"overlay_scale":{"Fixed":0.5}}})", OverlayScale::fixed(0.5f)},
      {R"({"overlay_scale":{"Fixed":0.75},"settings":{}})", OverlayScale::fixed(0.75f)},
      {R"({"overlay_scale":{"Fixed":2}})", OverlayScale::fixed(2.0f)},
      {R"({"overlay_scale":"Auto","settings":{"overlay_scale":{"Fixed":3}}})", OverlayScale::fixed(3.0f)},
      {R"({"overlay_scale":null})", kAuto},
  };
  for (const auto& c : cases) {
    AppState s = state_of(c.doc);
    tidy_loaded_state(s);
    EXPECT_EQ(s.settings.overlay_scale, c.expected) << c.doc;
    // Tidying always empties the top-level member.
    EXPECT_FALSE(s.overlay_scale);
    // The newline and two spaces make the search match only a member at the top level of the
    // indented output, not the overlay_scale nested inside settings.
    EXPECT_EQ(written(s).find("\n  \"overlay_scale\""), std::string::npos);
  }
}

}  // namespace settings_json_test
}  // namespace
}  // namespace tavio
