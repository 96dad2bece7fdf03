/*
 * Checks how a window's layout is read from and written to the state file, always through a whole
 * state document. The helpers nest a leaf's members inside a root node, the node inside a layout,
 * and the layout inside the first window, so each test varies only the innermost part. The tests
 * cover a leaf's defaults, every enum word, the content forms, the object and positional forms of
 * splits, round trips of a full tree, and a table of layouts that must fail with a given error
 * text.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json/writer.h"
#include "tavio/state/layout_json.h"
#include "tavio/state/tests/state_test_support.h"

namespace tavio {
namespace {

using namespace testing_support;
using namespace present;

std::string window_with_layout(const std::string& layout) { return R"({"windows":[{"layout":)" + layout + "}]}"; }
// next_id is fixed at 9, so a test that gives only a root still forms a complete layout.
std::string layout_with_root(const std::string& root) { return R"({"root":)" + root + R"(,"next_id":9})"; }
// Members are appended after "content", so a non-empty argument must begin with a comma.
std::string leaf_node(const std::string& members) { return R"({"leaf":{"id":1,"content":"map")" + members + "}}"; }

// Returns the whole read result, so failure tests can inspect the error text.
base::Result<AppState> read_layout(const std::string& layout) { return read_state(window_with_layout(layout)); }

PersistedLayout layout_of(const std::string& layout) {
  AppState s = state_of(window_with_layout(layout));
  // On a missing window or layout the failure is recorded and an empty layout is returned, so the
  // calling test can carry on and report its own checks.
  if (s.windows.empty() || !s.windows[0].layout) {
    ADD_FAILURE() << "no layout in " << layout;
    return {};
  }
  return *s.windows[0].layout;
}

PersistedLeaf leaf_of(const std::string& members) {
  const PersistedLayout l = layout_of(layout_with_root(leaf_node(members)));
  // A root that is not a leaf gives a default leaf here, and the caller's comparisons then fail.
  return l.root.leaf() ? *l.root.leaf() : PersistedLeaf{};
}

// Given only an id and content, every other leaf member takes its default, as checked one by one
// below.
TEST(LayoutJson, LeafWithOnlyIdAndContentTakesEveryDefault) {
  const PersistedLeaf l = leaf_of("");
  EXPECT_EQ(l.id, 1u);
  EXPECT_EQ(l.content, PersistedPaneContent(PaneKind::Map));
  EXPECT_EQ(l.metrics, MetricSet::default_pane());
  EXPECT_EQ(l.view360, (View360{0.0f, 0.0f, 90.0f, HorizonMode::Unset}));
  EXPECT_EQ(l.fit, PaneFit::Fit);
  EXPECT_EQ(l.map_tail, (TimeWindow{60.0, 15.0}));
  EXPECT_EQ(l.chart_window, (TimeWindow{30.0, 30.0}));
  EXPECT_EQ(l.map_bearing, MapBearing::AvgTwdUp);
  EXPECT_EQ(l.map_follow, MapFollow::BoatsAndCourse);
  EXPECT_EQ(l.map_mode, MapMode::Tails);
  EXPECT_EQ(l.map_range, MapRange::Leg);
  EXPECT_EQ(l.map_color_mode, MapColorMode::PortStbd);
  EXPECT_EQ(l.map_metric, PerformanceMetric::VmgPercOfTarget);
  EXPECT_FALSE(l.chart_raw);
  EXPECT_FALSE(l.chart_avg);
  EXPECT_TRUE(l.show_overlay);
  // The same pane in the positional form, with two members given.
  PersistedLayout p = layout_of(R"([{"leaf":[1,"map"]},9])");
  ASSERT_NE(p.root.leaf(), nullptr);
  EXPECT_EQ(*p.root.leaf(), l);
  EXPECT_EQ(p.next_id, 9u);
}

template <class E>
void check_words_round_trip(const char* member) {
  // This assumes the enum's values run from 0 in the order of its word table. Each word is read,
  // written back with the same spelling, and the state read again must be equal.
  for (std::size_t i = 0; i < EnumWords<E>::words.size(); ++i) {
    const E value = static_cast<E>(i);
    PersistedLeaf l = leaf_of(std::string(",\"") + member + "\":\"" + std::string(word(value)) + "\"");
    AppState s;
    s.windows = {PersistedWindow{std::nullopt, PersistedLayout{l, 2}, TimelineVisibility::Full}};
    const std::string text = written(s);
    EXPECT_NE(text.find(std::string("\"") + member + "\": \"" + std::string(word(value)) + "\""), std::string::npos);
    EXPECT_EQ(state_of(text), s);
  }
}

TEST(LayoutJson, EveryWordRoundTrips) {
  check_words_round_trip<MapBearing>("map_bearing");
  check_words_round_trip<MapFollow>("map_follow");
  check_words_round_trip<MapMode>("map_mode");
  check_words_round_trip<MapRange>("map_range");
  check_words_round_trip<MapColorMode>("map_color_mode");
  check_words_round_trip<PerformanceMetric>("map_metric");
  check_words_round_trip<PaneFit>("fit");
  // Map words are PascalCase, and a word may also be a one-member object with a null value, as in
  // {"Boats":null}. The horizon words are lower case.
  EXPECT_EQ(leaf_of(R"(,"map_bearing":"CourseUp")").map_bearing, MapBearing::CourseUp);
  EXPECT_EQ(leaf_of(R"(,"map_metric":"Vmg")").map_metric, PerformanceMetric::Vmg);
  EXPECT_EQ(leaf_of(R"(,"map_follow":{"Boats":null})").map_follow, MapFollow::Boats);
  EXPECT_EQ(leaf_of(R"(,"view360":{"yaw":1,"pitch":2,"fov":90,"horizon":{"camera":null}})").view360.horizon,
            HorizonMode::Camera);
}

TEST(LayoutJson, ContentForms) {
  EXPECT_EQ(leaf_of("").content, PersistedPaneContent(PaneKind::Map));
  // Content is either a plain word or a one-member object whose value is null.
  const PersistedLayout l = layout_of(layout_with_root(R"({"leaf":{"id":1,"content":{"map":null}}})"));
  EXPECT_EQ(l.root.leaf()->content, PersistedPaneContent(PaneKind::Map));
  for (PaneKind kind : {PaneKind::Chart, PaneKind::Number, PaneKind::Comments, PaneKind::Empty}) {
    const std::string w(word(kind));
    EXPECT_EQ(layout_of(layout_with_root(R"({"leaf":{"id":1,"content":")" + w + R"("}})")).root.leaf()->content,
              PersistedPaneContent(kind));
  }
  // Media content carries data, given here as the array [key, label].
  const PersistedLayout m = layout_of(layout_with_root(R"({"leaf":{"id":1,"content":{"media":["k","Bow"]}}})"));
  EXPECT_EQ(m.root.leaf()->content, PersistedPaneContent::media(MediaRef{"k", "Bow"}));
}

TEST(LayoutJson, SplitsAndNumbers) {
  // Split members may come in any order, and unknown members such as "ignored" are skipped. dir
  // may be an object word, and [id, dir, ratio, a, b] is the positional split.
  const PersistedLayout l = layout_of(R"({"next_id":7,"root":{"split":{"b":{"leaf":[2,"chart"]},"ratio":0.99,"dir":{"v":null},
      "id":5,"a":{"split":[3,"h",0.01,{"leaf":[1,"map"]},{"leaf":[4,"empty"]}]},"ignored":true}}})");
  const auto* s = l.root.split();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id, 5u);
  EXPECT_EQ(s->dir, SplitDir::V);
  EXPECT_EQ(s->ratio, 0.99f);
  EXPECT_EQ(s->a->split()->ratio, 0.01f);
  EXPECT_EQ(s->a->split()->b->leaf()->id, 4u);
  EXPECT_EQ(l.next_id, 7u);
  // Values out of their usual range are kept as stored.
  const PersistedLayout odd = layout_of(R"({"root":{"split":{"id":1,"dir":"h","ratio":2,"a":{"leaf":{"id":1,"content":"map",
      "view360":{"yaw":720,"pitch":-400,"fov":-5}}},"b":{"leaf":{"id":1,"content":"map"}}}},"next_id":0})");
  EXPECT_EQ(odd.root.split()->ratio, 2.0f);
  EXPECT_EQ(odd.root.split()->a->leaf()->view360, (View360{720.0f, -400.0f, -5.0f, HorizonMode::Unset}));
  EXPECT_EQ(leaf_of(R"(,"view360":{"yaw":0,"pitch":0,"fov":90.0})").view360.fov, 90.0f);
  EXPECT_EQ(leaf_of(R"(,"view360":[0,0,90])").view360.fov, 90.0f);
  // The largest 64-bit id is kept exactly.
  EXPECT_EQ(layout_of(layout_with_root(R"({"leaf":{"id":18446744073709551615,"content":"map"}})")).root.leaf()->id,
            18446744073709551615u);
  // 31536000 seconds is a year; long windows and fractions of a second both pass through
  // unchanged.
  EXPECT_EQ(leaf_of(R"(,"map_tail":[31536000, 0.25])").map_tail, (TimeWindow{31536000.0, 0.25}));
}

TEST(LayoutJson, RoundTripIsEqualMemberByMember) {
  // Quotes, backslashes and non-ASCII text in the media key and label must be escaped on writing
  // and come back equal.
  PersistedLeaf a = leaf(1, PersistedPaneContent::media(MediaRef{"k\"1\\", "Vidéo \"bow\""}));
  a.view360 = View360{359.99f, -89.5f, 30.25f, HorizonMode::Camera};
  a.map_tail = TimeWindow{0.1, 86400.0};
  PersistedLeaf b = leaf(2, PaneKind::Number);
  b.metrics = MetricSet::default_chart();
  PersistedLayout l{split(3, SplitDir::V, 0.333333f, a, split(4, SplitDir::H, 0.95f, b, leaf(5, PaneKind::Comments))), 6};
  AppState s;
  s.windows = {PersistedWindow{std::array<double, 4>{-1920.5, 0.0, 800.0, 600.0}, l, TimelineVisibility::Hidden}};
  const std::string text = written(s);
  EXPECT_EQ(state_of(text), s);
  // 0.333333f is written as 0.333333, the shortest decimal that reads back to the same float.
  EXPECT_NE(text.find("\"ratio\": 0.333333,"), std::string::npos);
  // A pane kind with no data is written as a plain word.
  EXPECT_EQ(base::json::to_compact(state::write_pane_content(PaneKind::Empty)), R"("empty")");
}

TEST(LayoutJson, Failures) {
  const struct {
    std::string layout;
    const char* error_part;
  } cases[] = {
      {layout_with_root(R"({"leaf":{"id":1}})"), "missing field `content`"},
      {layout_with_root(R"({"leaf":{"content":"map"}})"), "missing field `id`"},
      {layout_with_root(R"({"leaf":{"id":1,"content":"media"}})"), "invalid type: unit variant"},
      {layout_with_root(R"({"leaf":{"id":1,"content":"Map"}})"), "unknown variant `Map`, expected one of `media`, `map`"},
      {layout_with_root(R"({"leaf":{"id":1,"content":{"map":1}}})"), "invalid type: integer `1`"},
      {layout_with_root(R"({"leaf":{"id":1,"content":{"media":{"key":"k"}}}})"), "missing field `label`"},
      {layout_with_root(R"({"leaf":{"id":1,"content":{"media":null}}})"), "invalid type: null"},
      {layout_with_root(R"("leaf")"), "invalid type: unit variant"},
      {layout_with_root(R"("pane")"), "unknown variant `pane`"},
      {layout_with_root(R"({"leaf":{"id":1,"content":"map"},"split":{}})"), "invalid length 2"},
      {layout_with_root(R"({"Leaf":{"id":1,"content":"map"}})"), "unknown variant `Leaf`, expected one of `leaf`, `split`"},
      {layout_with_root(R"({})"), "invalid length 0"},
      {layout_with_root(R"(null)"), "invalid type: null"},
      {layout_with_root(leaf_node(R"(,"metrics":null)")), "invalid type: null"},
      {layout_with_root(leaf_node(R"(,"view360":{"yaw":0,"pitch":0})")), "missing field `fov`"},
      {layout_with_root(leaf_node(R"(,"view360":{"yaw":0,"pitch":0,"fov":90,"horizon":"Gravity"})")),
       "unknown variant `Gravity`, expected one of `unset`, `gravity`, `camera`"},
      {layout_with_root(leaf_node(R"(,"view360":{"yaw":0,"pitch":0,"fov":90,"horizon":null})")), "invalid type: null"},
      {layout_with_root(leaf_node(R"(,"view360":[0,0])")), "invalid length 2"},
      {layout_with_root(leaf_node(R"(,"map_bearing":"northup")")), "unknown variant `northup`"},
      {layout_with_root(leaf_node(R"(,"map_bearing":"NorthUP")")), "unknown variant `NorthUP`"},
      {layout_with_root(leaf_node(R"(,"map_bearing":" NorthUp")")),
       "expected one of `CourseUp`, `StartLineUp`, `AvgTwdUp`, `TwdAtGunUp`, `NorthUp`"},
      {layout_with_root(leaf_node(R"(,"map_range":"Tails")")), "unknown variant `Tails`, expected one of `Leg`, `Tail`"},
      {layout_with_root(leaf_node(R"(,"map_mode":"Tail")")), "unknown variant `Tail`"},
      {layout_with_root(leaf_node(R"(,"map_metric":"VMG")")), "unknown variant `VMG`"},
      {layout_with_root(leaf_node(R"(,"map_mode":null)")), "invalid type: null"},
      {layout_with_root(leaf_node(R"(,"map_mode":2)")), "invalid type: integer `2`"},
      {layout_with_root(leaf_node(R"(,"map_follow":{"Boats":1})")), "invalid type: integer `1`"},
      {layout_with_root(leaf_node(R"(,"map_follow":["Boats"])")), "invalid type: sequence"},
      {layout_with_root(leaf_node(R"(,"fit":"Fill")")), "unknown variant `Fill`"},
      {layout_with_root(leaf_node(R"(,"chart_raw":null)")), "invalid type: null"},
      {layout_with_root(leaf_node(R"(,"chart_avg":1)")), "invalid type: integer `1`"},
      {layout_with_root(leaf_node(R"(,"map_tail":{"before_secs":1})")), "missing field `after_secs`"},
      {layout_with_root(leaf_node(R"(,"chart_window":{"after_secs":1})")), "missing field `before_secs`"},
      {layout_with_root(leaf_node(R"(,"map_tail":{"before_secs":1,"after_secs":null})")), "invalid type: null"},
      {layout_with_root(leaf_node(R"(,"fit":"fit","fit":"fit")")), "duplicate field `fit`"},
      {layout_with_root(R"({"leaf":{"id":-1,"content":"map"}})"), "invalid value: integer `-1`"},
      {layout_with_root(R"({"leaf":{"id":1.5,"content":"map"}})"), "invalid type: floating point `1.5`"},
      {layout_with_root(R"({"leaf":{"id":"1","content":"map"}})"), "invalid type: string"},
      {layout_with_root(R"({"leaf":{"id":1e3,"content":"map"}})"), "invalid type: floating point"},
      {layout_with_root(R"({"leaf":[1,"map",null]})"), "invalid type: null"},
      {layout_with_root(R"({"leaf":[1]})"), "invalid length 1, expected struct Leaf with 16 elements"},
      {layout_with_root(R"({"leaf":[1,"map",{"before_gun":[],"after_gun":[],"auto_preset":true},[0,0,90],"fit",[1,1],[1,1],
          "NorthUp","Boats","Tails","Leg","PortStbd","Sog",false,false,true,7]})"),
       "trailing characters"},
      {layout_with_root(R"({"split":{"id":1,"dir":"h","ratio":0.5,"a":{"leaf":[1,"map"]}}})"), "missing field `b`"},
      {layout_with_root(R"({"split":{"id":1,"ratio":0.5,"a":{"leaf":[1,"map"]},"b":{"leaf":[2,"map"]}}})"),
       "missing field `dir`"},
      {layout_with_root(R"({"split":{"id":1,"dir":"x","ratio":0.5,"a":{"leaf":[1,"map"]},"b":{"leaf":[2,"map"]}}})"),
       "unknown variant `x`, expected one of `h`, `v`"},
      {layout_with_root(R"({"split":{"id":1,"dir":"h","ratio":null,"a":{"leaf":[1,"map"]},"b":{"leaf":[2,"map"]}}})"),
       "invalid type: null"},
      {layout_with_root(R"({"split":[1,"h",0.5,{"leaf":[1,"map"]}]})"), "invalid length 4, expected struct Split with 5 elements"},
      {layout_with_root(R"({"split":"x"})"), "invalid type: string"},
      {R"({"root":{"leaf":[1,"map"]}})", "missing field `next_id`"},
      {R"({"next_id":1})", "missing field `root`"},
      {R"({"root":{"leaf":[1,"map"]},"next_id":1,"next_id":1})", "duplicate field `next_id`"},
      {R"([{"leaf":[1,"map"]}])", "invalid length 1, expected struct PersistedLayout with 2 elements"},
      {R"([{"leaf":[1,"map"]},1,2])", "trailing characters"},
      {R"("layout")", "invalid type: string"},
  };
  for (const auto& c : cases) {
    auto r = read_layout(c.layout);
    ASSERT_FALSE(r.ok()) << c.layout;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.layout << " -> " << r.error();
  }
}

// A null layout means the window has none, unlike null for a root, metrics or split member, which
// fails the whole read.
TEST(LayoutJson, NullLayoutIsNoLayout) {
  AppState s = state_of(R"({"windows":[{"layout":null}]})");
  EXPECT_FALSE(s.windows.at(0).layout);
}

}  // namespace
}  // namespace tavio
