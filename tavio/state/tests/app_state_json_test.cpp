/*
 * Checks the JSON text of the saved state in both directions. The writer's bytes are compared with
 * a golden file and with hand-written fragments, and documents are read back and compared with the
 * states that produced them. A table of broken documents pins down which inputs fail and what
 * their error texts say. Other cases cover defaults for absent members, the positional (array)
 * forms, top-level members the reader still takes but the writer drops, bytes that are not UTF-8,
 * numbers that are not finite, and the nesting limit shared by the layout reader and writer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json/writer.h"
#include "present/layout/layout.h"
#include "tavio/state/layout_json.h"
#include "tavio/state/tests/state_test_support.h"

namespace tavio {
namespace {

using namespace testing_support;

// The writer must match the golden file byte for byte, so a change to member order, indentation or
// number format shows up here first.
TEST(AppStateFile, WritesTheGoldenBytes) {
  const std::string expected = golden("state.json");
  // An empty expected text would turn the comparison below into a check against nothing, so the
  // test stops here instead.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(written(golden_state()), expected);
}

// Read and write are inverse on the golden text: reading gives the golden state, and writing that
// gives the same bytes again.
TEST(AppStateFile, GoldenReadsBackAndWritesTheSameBytes) {
  const std::string bytes = golden("state.json");
  AppState read = state_of(bytes);
  EXPECT_EQ(read, golden_state());
  EXPECT_EQ(written(read), bytes);
}

TEST(AppStateFile, EmptyObjectIsTheDefaultState) {
  EXPECT_EQ(state_of("{}"), AppState{});
  // An empty array is the positional form with no elements, so every member keeps its default,
  // just as with an empty object.
  EXPECT_EQ(state_of(" [ ] "), AppState{});
}

TEST(AppStateFile, DefaultStateIsWrittenWithEveryMember) {
  const std::string text = written(AppState{});
  // The first 34 characters are exactly the opening brace and the two first members, which fixes
  // two-space indentation and puts "recent" before "windows".
  EXPECT_EQ(text.substr(0, 34), "{\n  \"recent\": [],\n  \"windows\": [],");
  // Optional members without a value are written as null rather than left out, so every member
  // appears in the text.
  EXPECT_NE(text.find("\n  \"default_overlay_metrics\": null,\n  \"default_chart_metrics\": null,\n"
                      "  \"default_audible\": null,\n  \"media_offset_maintain\": \"playbackPosition\",\n"
                      "  \"media_offset_all_assets\": true,\n"),
            std::string::npos);
  EXPECT_NE(text.find("\"relinks\": {\n    \"dirs\": [],\n    \"files\": [],\n    \"search_roots\": []\n  },"),
            std::string::npos);
  EXPECT_NE(text.find("\"settings\": {\n    \"overlay_scale\": \"Auto\",\n    \"value_sampling\": {\n"
                      "      \"mode\": \"interpolated\"\n    },\n    \"boat_colors\": {\n      \"slots\": [\n"
                      "        null,\n        null,\n        null\n      ]\n    }\n  },"),
            std::string::npos);
  // The text ends with the closing brace and no newline after it.
  EXPECT_TRUE(text.ends_with("\"usage_reporting\": \"auto\",\n  \"install_id\": null\n}"));
  EXPECT_EQ(state_of(text), AppState{});
}

// The values 0.1f and 1/3 have no short exact decimal form, so they test that numbers survive the
// trip; the second write being equal to the first shows that the written form is stable.
TEST(AppStateFile, WriteReadWriteIsStable) {
  AppState s = golden_state();
  s.windows.push_back(PersistedWindow{});
  s.recent.push_back("C:\\Races\\old.tvd3");
  s.settings.overlay_scale = present::OverlayScale::fixed(0.1f);
  s.settings.value_sampling = present::ValueSampling::damped(1.0 / 3.0);
  // This relies on the golden state's first window holding a layout whose root is a split; it is
  // dereferenced without a check.
  s.windows[0].layout->root.split()->ratio = 0.3f;
  const std::string first = written(s);
  AppState back = state_of(first);
  EXPECT_EQ(back, s);
  EXPECT_EQ(written(back), first);
}

// Documents that fail as a whole, with a part of the error text.
struct Failing {
  const char* name;
  std::string text;
  std::string error_part;
};

// Lets gtest show a failing case by its name rather than by its raw bytes.
void PrintTo(const Failing& c, std::ostream* os) { *os << c.name; }

class AppStateFailures : public ::testing::TestWithParam<Failing> {};

TEST_P(AppStateFailures, Fails) {
  const auto r = read_state(GetParam().text);
  ASSERT_FALSE(r.ok()) << GetParam().text;
  EXPECT_NE(r.error().find(GetParam().error_part), std::string::npos) << r.error();
  // Every whole-document error names the place where it happened, which is checked through its "
  // at line " part.
  EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
}

// Word forms are case-sensitive, null is refused for current members, and duplicate members are
// refused. The 17-element array shows that the positional state takes 16 elements and treats a
// 17th as trailing text. A leading byte order mark is refused rather than skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppStateFailures,
    ::testing::Values(
        Failing{"timeline_capital", R"({"windows":[{"timeline":"Full"}]})", "unknown variant `Full`"},
        Failing{"anchor_case", R"({"media_offset_maintain":"currentframe"})", "`playbackPosition`, `currentFrame`"},
        Failing{"anchor_null", R"({"media_offset_maintain":null})", "invalid type: null"},
        Failing{"windows_null", R"({"windows":null})", "invalid type: null"},
        Failing{"columns_null", R"({"media_columns":null})", "invalid type: null"},
        Failing{"settings_null", R"({"settings":null})", "invalid type: null"},
        Failing{"recent_null", R"({"recent":null})", "invalid type: null"},
        Failing{"all_assets_null", R"({"media_offset_all_assets":null})", "invalid type: null"},
        Failing{"frame_three", R"({"windows":[{"frame":[1,2,3]}]})", "invalid length 3"},
        Failing{"frame_five", R"({"windows":[{"frame":[1,2,3,4,5]}]})", "invalid length 5"},
        Failing{"frame_string", R"({"windows":[{"frame":[1,2,"3",4]}]})", "invalid type: string"},
        Failing{"window_frame_short", R"({"window_frame":[1,2]})", "invalid length 2"},
        Failing{"duplicate_top", R"({"recent":[],"recent":[]})", "duplicate field `recent`"},
        Failing{"duplicate_window", R"({"windows":[{"timeline":"full","timeline":"full"}]})",
                "duplicate field `timeline`"},
        Failing{"audible_number", R"({"default_audible":5})", "invalid type: integer `5`"},
        Failing{"word_with_value", R"({"media_offset_maintain":{"currentFrame":1}})", "invalid type: integer `1`"},
        Failing{"word_two_members", R"({"windows":[{"timeline":{"full":null,"hidden":null}}]})", "invalid length"},
        Failing{"positional_too_long",
                R"([[],[],{},[],null,null,null,null,null,"playbackPosition",true,{},{},null,"auto",null,1])",
                "trailing characters"},
        Failing{"not_an_object", R"("state")", "invalid type: string"},
        Failing{"empty_text", "", "EOF"},
        Failing{"byte_order_mark", "\xEF\xBB\xBF{}", "expected value"},
        Failing{"text_after", "{} x", "trailing characters"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppStateFile, WindowAndColumnDefaults) {
  // A window given as an empty object equals the default window, and its timeline is Full.
  AppState s = state_of(R"({"windows":[{}], "media_columns":{}})");
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(s.windows[0], PersistedWindow{});
  EXPECT_EQ(s.windows[0].timeline, TimelineVisibility::Full);
  EXPECT_EQ(s.media_columns, MediaColumns{});
  EXPECT_FALSE(s.media_columns.event_time);

  // Only event_time is given, and it comes back true. The other five columns therefore default to
  // true, while event_time alone defaults to false, as checked above.
  s = state_of(R"({"media_columns":{"event_time":true}})");
  EXPECT_TRUE(s.media_columns.format && s.media_columns.file_time && s.media_columns.offset &&
              s.media_columns.event_time && s.media_columns.duration && s.media_columns.status);
}

TEST(AppStateFile, FramesAndWordForms) {
  // The frame takes four numbers, negatives included. A word may also be written as a one-member
  // object with a null value, as in {"hidden":null}, which reads the same as the plain word.
  AppState s = state_of(R"({"windows":[{"frame":[1,-2,1280,760],"layout":null,"timeline":{"hidden":null}}],
                            "media_offset_maintain":{"currentFrame":null}})");
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(s.windows[0].frame, (std::array<double, 4>{1.0, -2.0, 1280.0, 760.0}));
  EXPECT_FALSE(s.windows[0].layout);
  EXPECT_EQ(s.windows[0].timeline, TimelineVisibility::Hidden);
  EXPECT_EQ(s.media_offset_maintain, MediaOffsetAnchor::CurrentFrame);
  // Positional forms of a window and of the columns.
  s = state_of(R"({"windows":[[null, null, "collapsed"], [[0,0,10,10]]], "media_columns":[false, false]})");
  EXPECT_EQ(s.windows[0].timeline, TimelineVisibility::Collapsed);
  EXPECT_EQ(s.windows[1].frame, (std::array<double, 4>{0, 0, 10, 10}));
  EXPECT_FALSE(s.media_columns.format);
  EXPECT_FALSE(s.media_columns.file_time);
  EXPECT_TRUE(s.media_columns.status);
}

TEST(AppStateFile, UsageReportingNeverFails) {
  const struct {
    const char* value;
    UsageMode mode;
  } cases[] = {{"null", UsageMode::Auto},       {"7", UsageMode::Auto},         {"true", UsageMode::Auto},
               {"\"maybe\"", UsageMode::Auto},  {"\"DEV\"", UsageMode::Development}, {"\"off\"", UsageMode::Off},
               {"[1,{}]", UsageMode::Auto},     {"{\"a\":[]}", UsageMode::Auto}, {"\"development\"", UsageMode::Development}};
  // No value fails here: null, numbers, booleans, unknown words and nested values all become Auto,
  // and upper-case "DEV" still gives Development.
  for (const auto& c : cases) {
    AppState s = state_of(std::string(R"({"usage_reporting":)") + c.value + "}");
    EXPECT_EQ(s.usage_reporting, c.mode) << c.value;
  }
}

TEST(AppStateFile, UnknownKeysAreSkippedAndNotWrittenBack) {
  // Unknown members are skipped however deeply nested, and the writer does not keep them.
  AppState s = state_of(R"({"future":{"deep":[1,{"x":null}]},"recent":["/a.tvd3"],"zzz":null})");
  EXPECT_EQ(s.recent, std::vector<std::string>{"/a.tvd3"});
  EXPECT_EQ(written(s).find("future"), std::string::npos);
}

// The top-level window_frame, layout and overlay_scale are read into their own fields, and the
// writer leaves all three out.
TEST(AppStateFile, LegacyMembersAreReadButNeverWritten) {
  AppState s = state_of(R"({"window_frame":[1,2,3,4],"layout":{"root":{"leaf":{"id":0,"content":"map"}},"next_id":1},
                            "overlay_scale":{"Fixed":2}})");
  EXPECT_EQ(s.window_frame, (std::array<double, 4>{1, 2, 3, 4}));
  ASSERT_TRUE(s.layout);
  EXPECT_EQ(s.overlay_scale, present::OverlayScale::fixed(2.0f));
  const std::string text = written(s);
  EXPECT_EQ(text.find("window_frame"), std::string::npos);
  // The search includes a newline and two spaces so that only a top-level "layout" counts; the one
  // inside each window is indented further.
  EXPECT_EQ(text.find("\n  \"layout\""), std::string::npos);
  EXPECT_EQ(text.find("\n  \"overlay_scale\""), std::string::npos);
  // Null for each legacy member is no value.
  s = state_of(R"({"window_frame":null,"layout":null,"overlay_scale":null})");
  EXPECT_FALSE(s.window_frame || s.layout || s.overlay_scale);
}

TEST(AppStateFile, PositionalFormTakesMembersInDeclarationOrder) {
  // Elements are taken in declaration order. The ninth and tenth land in default_audible and
  // media_offset_maintain, and the members after the last element keep their defaults: all_assets
  // true, usage Auto.
  AppState s = state_of(R"([["/r.tvd3"], [], {}, ["UTC"], [0,0,100,100], null, null, null, "g2", "currentFrame"])");
  EXPECT_EQ(s.recent, std::vector<std::string>{"/r.tvd3"});
  EXPECT_EQ(s.recent_zones, std::vector<std::string>{"UTC"});
  EXPECT_TRUE(s.window_frame);
  EXPECT_EQ(s.default_audible, "g2");
  EXPECT_EQ(s.media_offset_maintain, MediaOffsetAnchor::CurrentFrame);
  EXPECT_TRUE(s.media_offset_all_assets);
  EXPECT_EQ(s.usage_reporting, UsageMode::Auto);
}

TEST(AppStateFile, AbsentOptionalsAreWrittenAsNull) {
  AppState s;
  s.windows.push_back(PersistedWindow{});
  const std::string text = written(s);
  // Inside a window an absent frame or layout is also written as null, at six spaces of
  // indentation.
  EXPECT_NE(text.find("\"frame\": null,\n      \"layout\": null,\n      \"timeline\": \"full\""), std::string::npos);
}

// A recent document whose bytes are not UTF-8 is dropped from the text while the write still
// succeeds. The remaining entries keep their order, and other members such as recent_zones are
// untouched.
TEST(AppStateFile, RecentDocumentThatIsNotUtf8IsLeftOut) {
  struct Case {
    std::vector<std::string> recent;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {{"/races/\xFF\xFE.tvd3"}, {}},
      {{"/a.tvd3", "/races/\xC0\xAF.tvd3", "/b.tvd3"}, {"/a.tvd3", "/b.tvd3"}},
      {{"/r\xED\xA0\x80.tvd3", "/\xC3\xA9t\xC3\xA9.tvd3"}, {"/\xC3\xA9t\xC3\xA9.tvd3"}},  // a surrogate
  };
  for (const Case& c : cases) {
    AppState s;
    s.recent = c.recent;
    s.recent_zones = {"Europe/Paris"};
    const base::Result<std::string> text = state::write_app_state(s);
    ASSERT_TRUE(text.ok()) << text.error();
    const AppState back = state_of(*text);
    EXPECT_EQ(back.recent, c.written);
    EXPECT_EQ(back.recent_zones, s.recent_zones);
  }
}

// Unlike recent documents, a relink path that is not UTF-8 fails the whole write, whether it sits
// in dirs, files or search_roots, and every such failure carries this exact error text.
TEST(AppStateFile, RelinkPathThatIsNotUtf8FailsTheWrite) {
  const std::string bad = "/races/\xFF\xFE.tvd3";
  auto with = [&](auto change) {
    AppState s;
    change(s);
    return state::write_app_state(s);
  };
  const base::Result<std::string> results[] = {
      with([&](AppState& s) { s.relinks.dirs = {{"/a", bad}}; }),
      with([&](AppState& s) { s.relinks.files = {{bad, "/b"}}; }),
      with([&](AppState& s) { s.relinks.search_roots = {"/ok", bad}; }),
  };
  for (const auto& r : results) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "path contains invalid UTF-8 characters");
  }
}

// Texts other than paths are never refused: a byte that is no part of UTF-8 becomes U+FFFD,
// so the file reads back.
TEST(AppStateFile, TextThatIsNotUtf8IsRepairedSoTheFileReadsBack) {
  AppState s;
  // The lead byte at the end with no continuation bytes becomes a single U+FFFD, written EF BF BD.
  s.default_audible = std::string("g\xC3");
  s.recent_zones = {"Zone\xED\xA0\x80"};  // an encoded surrogate
  s.default_overlay_metrics = present::MetricSet{true, {metric("A\xFF", {"c\x80"}, "u", 1)}, {}};
  AppState back = state_of(written(s));
  EXPECT_EQ(back.default_audible, "g\xEF\xBF\xBD");
  // The three bytes of the encoded surrogate become three replacement characters, one per byte.
  EXPECT_EQ(back.recent_zones[0], "Zone\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(back.default_overlay_metrics->before_gun[0].label, "A\xEF\xBF\xBD");
  EXPECT_EQ(back.default_overlay_metrics->before_gun[0].channels[0], "c\xEF\xBF\xBD");
}

// Numbers the reader would refuse as null are written as their defaults.
TEST(AppStateFile, NonFiniteNumbersAreWrittenAsDefaults) {
  const float inf = std::numeric_limits<float>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using namespace present;
  PersistedLeaf pane = leaf(1, PaneKind::Chart);
  pane.view360 = View360{inf, -inf, std::nanf(""), HorizonMode::Camera};
  pane.map_tail = TimeWindow{nan, 5.0};
  pane.chart_window = TimeWindow{10.0, -std::numeric_limits<double>::infinity()};
  AppState s;
  PersistedWindow w;
  w.frame = std::array<double, 4>{0, 0, nan, 100};
  w.layout = PersistedLayout{split(3, SplitDir::V, inf, pane, leaf(2, PaneKind::Empty)), 4};
  s.windows = {w};
  s.settings.overlay_scale = OverlayScale::fixed(std::nanf(""));
  s.settings.value_sampling = ValueSampling::damped(nan);
  const std::string text = written(s);
  // A NaN in the frame makes the whole frame null. The string "\"frame\": " is 9 characters long,
  // so this says the first "null," in the text is that frame's value and nothing before it was
  // written as null.
  EXPECT_EQ(text.find("null,"), text.find("\"frame\": null,") + 9);
  AppState back = state_of(text);
  const auto& bw = back.windows.at(0);
  EXPECT_FALSE(bw.frame);
  const auto* sp = bw.layout->root.split();
  ASSERT_NE(sp, nullptr);
  // The infinite ratio becomes 0.5. In view360 yaw and pitch become 0 and fov 90, while the camera
  // horizon is kept.
  EXPECT_EQ(sp->ratio, 0.5f);
  const auto* bl = sp->a->leaf();
  EXPECT_EQ(bl->view360, (View360{0.0f, 0.0f, 90.0f, HorizonMode::Camera}));
  // Only the bad half of each window is reset: map_tail keeps its after value of 5 and takes 60
  // before, and chart_window keeps its before value of 10 and takes 30 after.
  EXPECT_EQ(bl->map_tail, (TimeWindow{60.0, 5.0}));
  EXPECT_EQ(bl->chart_window, (TimeWindow{10.0, 30.0}));
  EXPECT_EQ(back.settings.overlay_scale, OverlayScale::fixed(1.0f));
  EXPECT_EQ(back.settings.value_sampling, ValueSampling::damped(3.0));
}

// Builds depth splits, each taking the previous node as side a and an empty leaf as side b, so the
// bottom leaf sits depth splits down. The ids 1000+i and 2000+i stay clear of the bottom leaf's id
// 1.
present::PersistedLayoutNode chain(std::size_t depth, const present::PersistedLeaf& bottom) {
  using namespace present;
  PersistedLayoutNode node = bottom;
  for (std::size_t i = 0; i < depth; ++i) {
    node = split(1000 + i, SplitDir::H, 0.5f, std::move(node), leaf(2000 + i, PaneKind::Empty));
  }
  return node;
}

// The deepest pane nests the most the file holds: a metric set with a channel list.
present::PersistedLeaf deepest_leaf() {
  // Media content is itself an object holding a key and a label, which adds one more level of
  // nesting to the leaf.
  present::PersistedLeaf bottom = leaf(1, present::PersistedPaneContent::media(present::MediaRef{"k", "l"}));
  bottom.metrics = present::MetricSet{true, {metric("a", {"b"}, "", 1)}, {}};
  return bottom;
}

// The layout is written through the layout writer alone and pasted into a state document, so the
// text can hold a layout deeper than the state writer would keep.
std::string document_with_layout(std::size_t depth) {
  return R"({"windows":[{"layout":)" +
         base::json::to_compact(state::write_persisted_layout(present::PersistedLayout{chain(depth, deepest_leaf()), 1})) +
         "}]}";
}

// The reader's nesting limit: one split more than the stored limit cannot be read back at all.
TEST(AppStateFile, ReaderRefusesLayoutsBeyondItsNesting) {
  // Exactly kMaxStoredSplitDepth splits still read, while one more makes the whole document fail
  // with the reader's recursion error.
  EXPECT_TRUE(read_state(document_with_layout(state::kMaxStoredSplitDepth)).ok());
  auto r = read_state(document_with_layout(state::kMaxStoredSplitDepth + 1));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("recursion limit exceeded"), std::string::npos);
}

// So the writer keeps every layout the reader takes and never writes one it refuses.
TEST(AppStateFile, DeepestReadableLayoutIsKeptAndDeeperIsNotWritten) {
  AppState s;
  PersistedWindow w;
  w.layout = present::PersistedLayout{chain(state::kMaxStoredSplitDepth, deepest_leaf()), 5000};
  s.windows = {w};
  EXPECT_EQ(state_of(written(s)), s);

  s.windows[0].layout = present::PersistedLayout{chain(state::kMaxStoredSplitDepth + 1, deepest_leaf()), 5000};
  ::testing::internal::CaptureStderr();
  const AppState back = state_of(written(s));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(back.windows.at(0).layout);
  // The message names kMaxStoredSplitDepth + 1, which the expected text fixes at 59.
  EXPECT_EQ(log, "[tavio] window layout of 59 nested splits is too deep to keep; the window gets a fresh layout\n");
}

// split_pane returns the new pane's id, or nothing when it refuses. Splitting the newest pane each
// time deepens one branch by one level per call.
TEST(LayoutSplitting, StopsAtTheDepthCap) {
  present::Layout layout;
  std::uint64_t pane = layout.leaves().at(0).pane;
  for (std::size_t i = 0; i < present::kMaxSplitDepth; ++i) {
    auto next = layout.split_pane(pane, present::SplitDir::V);
    ASSERT_TRUE(next) << i;
    pane = *next;
  }
  EXPECT_EQ(present::split_depth(layout.root), present::kMaxSplitDepth);
  // The pane at kMaxSplitDepth cannot be split any further.
  EXPECT_FALSE(layout.split_pane(pane, present::SplitDir::H));
  // A pane higher up can still be split.
  EXPECT_TRUE(layout.split_pane(layout.leaves().back().pane == pane ? layout.leaves().front().pane : pane,
                                present::SplitDir::H));
}

}  // namespace
}  // namespace tavio
