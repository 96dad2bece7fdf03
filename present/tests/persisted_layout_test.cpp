/*
 * Tests the conversion between Layout and PersistedLayout. to_persisted stores each media pane's
 * key with the label of the first MediaRef carrying that key. from_persisted_with_media binds
 * stored media panes by key, then by non-empty label, then to a spare group, while from_persisted
 * turns labels into keys. Ratios, settings and next_id come back as stored. A seeded generator
 * builds random trees and edit sequences that must survive the round trip unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/tests/layout_test_support.h"

namespace present {
namespace {

using namespace testing_support;

PersistedLayoutNode stored_pane(std::uint64_t id, PersistedPaneContent content) {
  return PersistedLeaf(PaneState(id, PaneKind::Empty), std::move(content));
}

// A stored media pane keeps both the group key and its label, so it can be rebound by either.
PersistedLayoutNode stored_media(std::uint64_t id, std::string key, std::string label) {
  return stored_pane(id, PersistedPaneContent::media(MediaRef{std::move(key), std::move(label)}));
}

PersistedLayoutNode stored_split(std::uint64_t id, SplitDir dir, float ratio, PersistedLayoutNode a,
                                 PersistedLayoutNode b) {
  return PersistedLayoutNode::Split{id, dir, ratio, std::move(a), std::move(b)};
}

PersistedLayout stored_layout(PersistedLayoutNode root, std::uint64_t next_id) {
  return PersistedLayout{std::move(root), next_id};
}

// refs repeats key g1, and the first label is the one written, with its quotes, backslash and é as
// they are; key gone has no ref, so its label is empty.
TEST(LayoutToPersisted, MediaPanesCarryTheLabelOfTheirGroup) {
  Layout layout = layout_of(split(1, SplitDir::V, 0.99f, media_pane(0, "g1"),
                                  split(3, SplitDir::H, 0.5f, media_pane(2, "gone"), pane(4, PaneKind::Number))),
                            8);
  PaneState* first = layout.leaf(0);
  first->metrics.before_gun = {Metric{{"sog"}, "stale", 4, "kn"}};  // copied as it is
  const std::vector<MediaRef> refs = {{"g0", "Bow"}, {"g1", "Stern \"cam\" \\ é"}, {"g1", "Second"}};

  PersistedLayout persisted = layout.to_persisted(refs);
  PersistedLayout want = stored_layout(
      stored_split(1, SplitDir::V, 0.99f, stored_media(0, "g1", "Stern \"cam\" \\ é"),
                   stored_split(3, SplitDir::H, 0.5f, stored_media(2, "gone", ""), stored_pane(4, PaneKind::Number))),
      8);
  // Copying the pane's metrics into the expected leaf shows that to_persisted keeps the stale
  // label, unlike the readers, which refresh it.
  want.root.split()->a->leaf()->metrics = first->metrics;
  EXPECT_EQ(persisted, want);
}

// Pane 0's label Bow becomes its key. Pane 4 has no label but its key Bow is a label in the tree,
// so it keeps it, while pane 2's key k2 matches no label and the pane comes back empty.
TEST(LayoutFromPersisted, WithoutADocumentMediaPanesUseTheirLabelsAsKeys) {
  PersistedLayout persisted = stored_layout(
      stored_split(1, SplitDir::H, 0.5f,
                   stored_split(3, SplitDir::V, 0.5f, stored_media(0, "k0", "Bow"), stored_media(4, "Bow", "")),
                   stored_split(5, SplitDir::V, 0.5f, stored_media(2, "k2", ""), stored_pane(6, PaneKind::Chart))),
      7);
  Layout layout = Layout::from_persisted(persisted);
  EXPECT_EQ(layout.leaves(), (std::vector<PaneEntry>{{0, PaneContent::media("Bow")},
                                                     {4, PaneContent::media("Bow")},  // its key is a label
                                                     {2, PaneKind::Empty},
                                                     {6, PaneKind::Chart}}));
  EXPECT_EQ(layout.next_id, 7u);
}

struct BindCase {
  std::string name;
  PersistedLayout persisted;
  std::vector<MediaRef> refs;
  std::vector<PaneEntry> want;
};

// In two, pane 0's old-key is in no case's refs, so it binds by label Bow or else takes a spare,
// and pane 2 binds g-stern by key even when relabelled. In three, pane 6 binds g2 by key; spares
// g1 and g3 then go to panes 0 and 2, skipping the repeated g1.
TEST(LayoutFromPersistedWithMedia, BindsByKeyThenLabelThenASpareGroup) {
  const PersistedLayout two = stored_layout(
      stored_split(1, SplitDir::H, 0.5f, stored_media(0, "old-key", "Bow"), stored_media(2, "g-stern", "Stern")), 3);
  const PersistedLayout three = stored_layout(
      stored_split(1, SplitDir::H, 0.5f,
                   stored_split(3, SplitDir::V, 0.5f, stored_media(0, "x", "X"), stored_pane(4, PaneKind::Empty)),
                   stored_split(5, SplitDir::V, 0.5f, stored_media(2, "y", ""), stored_media(6, "g2", "Two"))),
      7);
  const std::vector<BindCase> cases = {
      {"by key", two, {{"g-bow", "Bow"}, {"g-stern", "Renamed"}},
       {{0, PaneContent::media("g-bow")}, {2, PaneContent::media("g-stern")}}},
      {"key gone, label found", two, {{"g-stern", "Stern"}, {"new-bow", "Bow"}},
       {{0, PaneContent::media("new-bow")}, {2, PaneContent::media("g-stern")}}},
      {"neither, a group no pane shows", two, {{"g-stern", "Stern"}, {"g-other", "Other"}},
       {{0, PaneContent::media("g-other")}, {2, PaneContent::media("g-stern")}}},
      {"neither and nothing spare", two, {{"g-stern", "Stern"}}, {{0, PaneKind::Empty}, {2, PaneContent::media("g-stern")}}},
      {"no document groups", two, {}, {{0, PaneKind::Empty}, {2, PaneKind::Empty}}},
      // Spares go in tree order to panes that showed media, in document order, each group once;
      // a pane that was empty stays empty.
      {"spares in order", three, {{"g1", "One"}, {"g2", "Two"}, {"g3", "Three"}, {"g1", "One again"}},
       {{0, PaneContent::media("g1")},
        {4, PaneKind::Empty},
        {2, PaneContent::media("g3")},
        {6, PaneContent::media("g2")}}},
      {"a repeated key is handed out once", three, {{"g2", "Two"}, {"g4", "Four"}, {"g4", "Four"}},
       {{0, PaneContent::media("g4")}, {4, PaneKind::Empty}, {2, PaneKind::Empty}, {6, PaneContent::media("g2")}}},
      {"an empty label never matches", stored_layout(stored_media(0, "gone", ""), 1), {{"g", ""}, {"h", "H"}},
       {{0, PaneContent::media("g")}}},
  };
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout = Layout::from_persisted_with_media(c.persisted, c.refs);
    EXPECT_EQ(layout.leaves(), c.want);
    EXPECT_EQ(layout.next_id, c.persisted.next_id);
  }
}

// Ratios 0.99 and 0.01 stay unclamped, and next_id 2, below the pane ids, is kept. Only
// single-channel metrics get fresh labels: sog becomes SOG and Custom's Old becomes Custom, while
// the two-channel Pair keeps its label.
TEST(LayoutFromPersisted, RatiosAndSettingsAreTakenAsStoredAndSingleChannelLabelsRefreshed) {
  PersistedLeaf leaf(PaneState(2, PaneKind::Empty), PaneKind::Map);
  leaf.metrics = MetricSet{false,
                           {Metric{{"sog"}, "stale", 3, "mph"}, Metric{{"a", "b"}, "Pair", 2, ""}},
                           {Metric{{"Custom"}, "Old", 1, ""}}};
  leaf.view360 = View360{400, -120, 10, HorizonMode::Camera};  // out of range, kept
  leaf.map_tail = TimeWindow{1e7, 0.25};
  leaf.fit = PaneFit::Fill;
  leaf.map_metric = PerformanceMetric::BoatSpeedPercOfPolar;
  leaf.show_overlay = false;
  PersistedLayout persisted =
      stored_layout(stored_split(1, SplitDir::V, 0.99f, PersistedLayoutNode(leaf),
                                 stored_split(3, SplitDir::H, 0.01f, stored_pane(0, PaneKind::Empty),
                                              stored_pane(4, PaneKind::Comments))),
                    2);  // a next_id below the ids is taken as stored too

  for (const Layout& layout : {Layout::from_persisted(persisted), Layout::from_persisted_with_media(persisted, {})}) {
    EXPECT_EQ(layout.split_ratio(1), 0.99f);
    EXPECT_EQ(layout.split_ratio(3), 0.01f);
    EXPECT_EQ(layout.next_id, 2u);
    PaneState want(leaf, PaneKind::Map);
    want.metrics.before_gun[0].label = "SOG";
    want.metrics.after_gun[0].label = "Custom";
    EXPECT_EQ(*layout.leaf(2), want);
  }
}

// --- Random layouts through the persisted form ---

struct RandomLayouts {
  // Seeded in the constructor, so the same seed gives the same sequence of raw draws.
  std::mt19937_64 rng;
  std::vector<MediaRef> refs;
  // Next pane or split id to hand out; a split takes its id before its children are built, so its
  // id is below theirs.
  std::uint64_t next = 0;
  int max_depth = 0;

  explicit RandomLayouts(std::uint64_t seed) : rng(seed) {
    for (int i = 0; i < 5; ++i) refs.push_back(MediaRef{"g" + std::to_string(i), "Group " + std::to_string(i)});
  }

  template <class T>
  T pick(T count) {
    return static_cast<T>(std::uniform_int_distribution<std::uint64_t>(0, static_cast<std::uint64_t>(count) - 1)(rng));
  }
  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  bool coin(double p = 0.5) { return std::bernoulli_distribution(p)(rng); }

  template <class E>
  E option() {
    return static_cast<E>(pick(EnumWords<E>::words.size()));
  }

  std::vector<Metric> metrics() {
    static const std::vector<std::string> names = {"BoatSpeed", "sog", "TWA", "Heel", "Rank", "Custom_1", "lat"};
    std::vector<Metric> out;
    // Up to three metrics. 70% name one channel through for_channel, and the rest are a
    // two-channel metric whose label holds quotes; decimals span the whole uint8_t range.
    for (std::size_t n = pick<std::size_t>(4); n > 0; --n) {
      if (coin(0.7)) {
        Metric m = Metric::for_channel(names[pick(names.size())]);
        m.decimals = static_cast<std::uint8_t>(pick(256));
        out.push_back(m);
      } else {
        out.push_back(Metric{{"x", "y"}, "Several \"channels\"", static_cast<std::uint8_t>(pick(256)), "u"});
      }
    }
    return out;
  }

  PaneState pane_state() {
    PaneKind kind = option<PaneKind>();
    // A media pane always names one of refs' keys, so the readers bind it back by key.
    PaneState p(next++, kind == PaneKind::Media ? PaneContent::media(refs[pick(refs.size())].key) : kind);
    p.metrics = MetricSet{coin(), metrics(), metrics()};
    // Ranges such as -720 to 720 for the first View360 field go past usual bounds, since the
    // readers keep values as stored.
    p.view360 = View360{real(-720, 720), real(-180, 180), real(1, 200), option<HorizonMode>()};
    p.fit = option<PaneFit>();
    p.map_tail = TimeWindow{real(0, 90000), real(-5, 5)};
    p.chart_window = TimeWindow{static_cast<double>(pick(86401)), 1e-3 * real(0, 1)};
    p.map_bearing = option<MapBearing>();
    p.map_follow = option<MapFollow>();
    p.map_mode = option<MapMode>();
    p.map_range = option<MapRange>();
    p.map_color_mode = option<MapColorMode>();
    p.map_metric = option<PerformanceMetric>();
    p.chart_raw = coin();
    p.chart_avg = coin();
    p.show_overlay = coin();
    return p;
  }

  // One branch is forced down to `deep`, so the tree reaches that depth; the rest is random.
  LayoutNode node(int depth, int deep) {
    max_depth = std::max(max_depth, depth);
    const bool forced = depth < deep;
    // A branch not forced deeper becomes a leaf at depth 20, and before that with probability
    // 0.65.
    if (!forced && (depth >= 20 || !coin(0.35))) return pane_state();
    const std::uint64_t id = next++;
    const bool force_a = coin();
    // Only the forced child passes deep on; the other gets 0 and is random from there, so one path
    // reaches at least depth deep and none goes past 20.
    LayoutNode a = node(depth + 1, forced && force_a ? deep : 0);
    LayoutNode b = node(depth + 1, forced && !force_a ? deep : 0);
    // One ratio in ten is drawn from -2 to 3, outside 0 to 1, to check that ratios are stored
    // unclamped.
    const float ratio = coin(0.9) ? real(0, 1) : real(-2, 3);
    return LayoutNode::Split{id, option<SplitDir>(), ratio, std::move(a), std::move(b)};
  }

  Layout layout(int deep) {
    // Ids start from a random value below 1000. next_id ends one to three past the largest id:
    // next is largest + 1, plus pick(3) of 0 to 2.
    next = pick<std::uint64_t>(1000);
    max_depth = 0;
    Layout l;
    l.root = node(0, deep);
    l.next_id = next + pick<std::uint64_t>(3);
    return l;
  }
};

TEST(PersistedLayoutRoundTrip, RandomLayoutsUpToDepthTwentyComeBackUnchanged) {
  RandomLayouts gen(20260514);
  int deepest = 0;
  for (int i = 0; i < 300; ++i) {
    // deep cycles through 0 to 20, and deepest must reach 20, showing the forced branch works.
    const Layout layout = gen.layout(i % 21);
    deepest = std::max(deepest, gen.max_depth);
    SCOPED_TRACE(testing::Message() << "layout " << i << " with " << layout.leaf_count() << " panes");

    const PersistedLayout persisted = layout.to_persisted(gen.refs);
    // Read back with the same refs, both the layout and then its re-persisted form must match
    // exactly.
    ASSERT_EQ(Layout::from_persisted_with_media(persisted, gen.refs), layout);
    ASSERT_EQ(Layout::from_persisted_with_media(persisted, gen.refs).to_persisted(gen.refs), persisted);

    // Without a document, labels stand in for keys: with groups whose key is their label the
    // layout comes back the same way.
    std::vector<MediaRef> labelled;
    // With label equal to key, to_persisted writes each key as its label, which from_persisted
    // turns back into that key.
    for (const MediaRef& r : gen.refs) labelled.push_back(MediaRef{r.key, r.key});
    const PersistedLayout by_label = layout.to_persisted(labelled);
    ASSERT_EQ(Layout::from_persisted(by_label), layout);
  }
  EXPECT_EQ(deepest, 20);
}

TEST(PersistedLayoutRoundTrip, EditedLayoutsComeBackUnchanged) {
  RandomLayouts gen(7);
  Layout layout = Layout::default_for_media({"g0", "g1"});
  for (int step = 0; step < 400; ++step) {
    std::vector<PaneEntry> panes = layout.leaves();
    const std::uint64_t target = panes[gen.pick(panes.size())].pane;
    // Edits a pane drawn from the current leaves: split, close, swap, new content, orbit, or a
    // chart window set with values out of usual ranges.
    switch (gen.pick(6)) {
      case 0: layout.split_pane(target, gen.option<SplitDir>()); break;
      case 1: layout.close_pane(target); break;
      case 2: layout.swap_contents(target, panes[gen.pick(panes.size())].pane); break;
      case 3: layout.set_content(target, gen.pane_state().content); break;
      case 4: layout.view360_mut(target)->orbit(gen.real(-400, 400), gen.real(-100, 100)); break;
      default: layout.set_time_window(target, TimeWindowKind::ChartWindow, gen.real(-10, 100), gen.real(0, 100));
    }
    ASSERT_EQ(Layout::from_persisted_with_media(layout.to_persisted(gen.refs), gen.refs), layout) << step;
  }
}

}  // namespace
}  // namespace present
