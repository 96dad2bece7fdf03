// Track colouring: what it is keyed on, the reference wind, which boats get an entry, the path
// with its interpolated ends, and the kept ribbon placed under moved views.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "present/map/kept_ribbon.h"
#include "present/map/track_queries.h"
#include "present/map/track_colouring.h"
#include "present/tests/map/map_fixture.h"

namespace present {
namespace {

using namespace testing_support;
using datasource::ColumnSlice;

double veering(double t) { return 200 + t / 100; }
double nothing(double) { return std::numeric_limits<double>::quiet_NaN(); }

struct ColouringTest : ::testing::Test {
  PresentationModel model;
  std::optional<TrackColouring> slot;
  const std::vector<std::string> keys{"a", "b", "c"};
  const std::vector<Rgb> colours{pack_rgb(255, 0, 0), pack_rgb(0, 255, 0), pack_rgb(0, 0, 255)};

  void SetUp() override {
    std::vector<TestBoat> boats;
    add_map_boat(model, boats, {.key = "a", .start = 0, .seconds = 600, .twd_of = veering, .with_performance = true});
    add_map_boat(model, boats, {.key = "b", .start = 0, .seconds = 600, .with_wind = false});
    add_map_boat(model, boats, {.key = "c", .start = 300, .seconds = 1});
    model.analysis = model_of(boats);
    model.analysis.serial = 7;
  }

  const MapBoat& track() const { return model.map.boats.front(); }
  MapPoint middle_of(const BoatTrackColours& entry) const {
    const ColouredPath path(entry, track());
    return path.position(path.size() / 2);
  }

  bool prepare(double s0, double s1, MapMode mode = MapMode::Tactical, MapColorMode cm = MapColorMode::Lifts) {
    return prepare_track_colouring(model, slot, keys, colours, s0, s1, {mode, cm, PerformanceMetric::VmgPercOfTarget});
  }
};

TEST_F(ColouringTest, TacticalColouringOfTheBoatsThatHaveWind) {
  ASSERT_TRUE(prepare(100.05, 200.05));
  const TrackColouring& c = *slot;
  ASSERT_TRUE(c.reference_twd);
  EXPECT_NEAR(*c.reference_twd, 201.5, 0.01);
  EXPECT_GE(c.shift_scale, 1);
  EXPECT_TRUE(c.split_by_tack);
  EXPECT_EQ(c.default_width, 4.0f);
  EXPECT_EQ(c.width_label, "TWS");
  ASSERT_TRUE(c.width_range);
  // "b" has no wind, "c" has fewer than two points in the span.
  ASSERT_EQ(c.boats.size(), 1u);
  EXPECT_EQ(c.boats[0].first, "a");
  const BoatTrackColours& a = *c.entry("a");
  EXPECT_EQ(a.count, 1000u);
  EXPECT_EQ(a.first, 1001u);
  // Interpolated ends at both span ends (no point lies exactly there).
  const ColouredPath path(a, model.map.boats.front());
  EXPECT_EQ(path.size(), a.count + 2);
  const MapPoint lead = mercator_unit(43.0 + 1000.5e-6, 5.0 + 1000.5e-6);
  EXPECT_NEAR(path.position(0).x, lead.x, 1e-12);
  EXPECT_NEAR(path.position(0).y, lead.y, 1e-12);
}

TEST_F(ColouringTest, KeptWhileTheKeyHoldsRebuiltWhenTheModelChanges) {
  ASSERT_TRUE(prepare(100, 200));
  const std::uint64_t first = slot->build;
  EXPECT_FALSE(prepare(100, 200));
  EXPECT_EQ(slot->build, first);
  // A derived-channel refresh under the same model.
  ++model.analysis.generation;
  EXPECT_TRUE(prepare(100, 200));
  // Another document's model, whatever its address.
  model.analysis.serial = 8;
  EXPECT_TRUE(prepare(100, 200));
  EXPECT_TRUE(prepare(100, 200.5));
  EXPECT_TRUE(prepare(100, 200.5, MapMode::Tactical, MapColorMode::PortStbd));
  EXPECT_FALSE(slot->split_by_tack);
}

TEST_F(ColouringTest, NoFiniteWindLeavesNoReference) {
  std::vector<TestBoat> boats;
  PresentationModel other;
  add_map_boat(other, boats, {.key = "a", .start = 0, .seconds = 600, .twd_of = nothing});
  other.analysis = model_of(boats);
  std::optional<TrackColouring> s;
  prepare_track_colouring(other, s, std::vector<std::string>{"a"}, colours, 0, 600, {MapMode::Tactical});
  EXPECT_FALSE(s->reference_twd);
  EXPECT_EQ(s->shift_scale, 1);
  // Every point of the path is grey.
  const ColouredPath path(*s->entry("a"), other.map.boats.front());
  ASSERT_GT(path.size(), 0u);
  PathStyles styles(*s, *s->entry("a"), path);
  for (std::size_t i = 0; i < path.size(); ++i) EXPECT_EQ(styles.at(i).colour, MISSING_VALUE_GREY);
}

TEST_F(ColouringTest, PerformanceColouringGivesEachBoatItsScale) {
  ASSERT_TRUE(prepare(0, 600, MapMode::Perf));
  const TrackColouring& c = *slot;
  ASSERT_TRUE(c.performance);
  EXPECT_FALSE(c.performance->has_range);  // a percent kind
  EXPECT_EQ(c.metric_label, Metric::for_channel("VMGPercOfTarget").label);
  EXPECT_EQ(c.default_width, 3.0f);
  EXPECT_FALSE(c.width_range);
  // Every boat with channels gets an entry, its colour scale from its colour.
  ASSERT_EQ(c.boats.size(), 3u);
  EXPECT_EQ(c.entry("b")->colour_scale, performance_colour(colours[1]));
  // "b" has no metric: grey points.
  const ColouredPath b_path(*c.entry("b"), model.map.boats[1]);
  PathStyles b_styles(c, *c.entry("b"), b_path);
  EXPECT_EQ(b_styles.at(0).colour, MISSING_VALUE_GREY);
  EXPECT_EQ(b_styles.at(b_path.size() - 1).colour, MISSING_VALUE_GREY);
  const WindSample s{0, 0, 0, 97.46};
  EXPECT_EQ(colouring_style(c, c.entry("a")->colour_scale, s).colour,
            performance_scale_colour(*c.performance, 97, *c.entry("a")->colour_scale));
  EXPECT_EQ(colouring_style(c, std::nullopt, s).colour, MISSING_VALUE_GREY);
}

TEST_F(ColouringTest, AKeptRibbonMovesWithPanAndBearingAndIsRebuiltOnlyForScale) {
  ASSERT_TRUE(prepare(0, 600));
  const BoatTrackColours& entry = *slot->entry("a");
  const MapRect rect{10, 20, 800, 600};
  const MapPoint mid = middle_of(entry);
  MapView view = MapView::make(mid.x, mid.y, 3e7, 30, rect);
  std::optional<KeptRibbon> kept;
  RebuildBudget budget;
  ASSERT_TRUE(keep_ribbon(kept, *slot, entry, track(), view, 1.0f, budget));
  EXPECT_LT(kept->thinned_points, ColouredPath(entry, track()).size());
  ASSERT_EQ(kept->mesh.anchors.size() * 4, kept->mesh.vertices.size());
  const RibbonVertex& v1 = kept->mesh.vertices[1];
  const RibbonVertex& v2 = kept->mesh.vertices[2];
  const float width = std::hypot(v1.x - v2.x, v1.y - v2.y);
  // Panned, turned and 5 % larger: same mesh; the path moves with the view, the width stays.
  MapView moved = MapView::make(mid.x + 1e-6, mid.y - 2e-6, 3e7 * 1.05, 75, rect);
  EXPECT_FALSE(keep_ribbon(kept, *slot, entry, track(), moved, 1.0f, budget));
  const RibbonPlacement place = ribbon_placement(*kept, moved);
  // The first inner vertices sit either side of the path's first point.
  const MapPoint start = moved.project(43.0, 5.0);
  const ScreenPoint a = place.apply(v1.x, v1.y, kept->mesh.anchors[0]);
  const ScreenPoint b = place.apply(v2.x, v2.y, kept->mesh.anchors[0]);
  EXPECT_NEAR((a.x + b.x) / 2, start.x, 0.01);
  EXPECT_NEAR((a.y + b.y) / 2, start.y, 0.01);
  EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), width, 1e-3);
  // A new scale rebuilds it.
  moved.zoom_about(400, 300, 2);
  EXPECT_TRUE(keep_ribbon(kept, *slot, entry, track(), moved, 1.0f, budget));
}

// A mesh whose scale drifted a little waits for the frame's one deferrable rebuild; a missing
// one, one from another colouring or feather, or one far off is rebuilt at once.
TEST_F(ColouringTest, AKeptRibbonRebuiltForDriftOnlyWithinTheFramesBudget) {
  ASSERT_TRUE(prepare(0, 600));
  const BoatTrackColours& entry = *slot->entry("a");
  const MapRect rect{0, 0, 800, 600};
  const MapPoint mid = middle_of(entry);
  const auto view_at = [&](double scale) { return MapView::make(mid.x, mid.y, scale, 0, rect); };
  RebuildBudget spent;
  spent.deferrable = 0;
  std::optional<KeptRibbon> kept;
  ASSERT_TRUE(keep_ribbon(kept, *slot, entry, track(), view_at(3e7), 1.0f, spent));  // none yet
  EXPECT_FALSE(keep_ribbon(kept, *slot, entry, track(), view_at(3e7 * 1.08), 1.0f, spent));  // within 1/8 octave
  EXPECT_FALSE(keep_ribbon(kept, *slot, entry, track(), view_at(3e7 * 1.3), 1.0f, spent));   // drifted: waits
  EXPECT_FALSE(keep_ribbon(kept, *slot, entry, track(), view_at(3e7 / 1.3), 1.0f, spent));
  EXPECT_EQ(kept->scale, 3e7);
  RebuildBudget budget;
  EXPECT_TRUE(keep_ribbon(kept, *slot, entry, track(), view_at(3e7 * 1.3), 1.0f, budget));
  EXPECT_EQ(kept->scale, 3e7 * 1.3);
  EXPECT_EQ(budget.deferrable, 0);
  std::optional<KeptRibbon> other = kept;
  EXPECT_FALSE(keep_ribbon(other, *slot, entry, track(), view_at(3e7), 1.0f, budget));  // spent this frame
  EXPECT_TRUE(keep_ribbon(other, *slot, entry, track(), view_at(3e7 * 1.3 * 1.5), 1.0f, spent));  // past half an octave
  EXPECT_TRUE(keep_ribbon(other, *slot, entry, track(), view_at(3e7 * 1.3 / 1.5), 1.0f, spent));
  EXPECT_TRUE(keep_ribbon(other, *slot, entry, track(), view_at(3e7 * 1.3 / 1.5), 2.0f, spent));  // another feather
  ASSERT_TRUE(prepare(0, 500));
  // Another colouring.
  EXPECT_TRUE(keep_ribbon(kept, *slot, *slot->entry("a"), track(), view_at(3e7 * 1.3), 1.0f, spent));
}

// A path's points are sampled and styled only when asked for, and a ribbon styles only the
// points its thinning keeps: each as when every point of the span was sampled and styled at
// once, the interpolated ends from the samples around them.
TEST_F(ColouringTest, KeptPointsAreStyledAsTheWholeSpanWouldBe) {
  struct Case {
    MapMode mode;
    WindSampleRequest request;
  };
  WindSampleRequest tactical;
  tactical.with_twd = true;
  tactical.with_twa = true;
  tactical.width_metric = Metric::for_channel("TWS");
  WindSampleRequest performance;
  performance.second_metric = Metric::for_channel("VMGPercOfTarget");
  const double start = 100.05, end = 500.05;
  for (const Case& c : {Case{MapMode::Tactical, tactical}, Case{MapMode::Perf, performance}}) {
    ASSERT_TRUE(prepare(start, end, c.mode));
    const BoatTrackColours& entry = *slot->entry("a");
    const auto [times, samples] = gather_wind_shift_samples(
        [&](const Metric& m, double t0, double t1) -> std::optional<std::pair<ColumnSlice, ColumnSlice>> {
          const auto rows = boat_metric_window(model.analysis, "a", m, t0, t1);
          if (!rows) return std::nullopt;
          return std::pair{rows->times, rows->values};
        },
        track_points_between(track(), start, end).points, c.request);
    const auto style_of = [&](const WindSample& sample) { return colouring_style(*slot, entry.colour_scale, sample); };
    std::vector<TrackStyle> whole{style_of(interpolate_wind_record(times, samples, start))};
    for (const WindSample& sample : samples) whole.push_back(style_of(sample));
    whole.push_back(style_of(interpolate_wind_record(times, samples, end)));

    const ColouredPath path(entry, track());
    ASSERT_EQ(path.size(), whole.size());
    PathStyles styles(*slot, entry, path);
    std::set<PackedColour> colours;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const TrackStyle got = styles.at(i);
      EXPECT_EQ(got.colour, whole[i].colour) << i;
      EXPECT_EQ(got.width, whole[i].width) << i;
      colours.insert(got.colour);
    }
    EXPECT_GT(colours.size(), 3u);  // the fixture's colours do change along the span

    // About seven points to a screen point at this scale: the ribbon keeps a part of them.
    const MapPoint mid = middle_of(entry);
    std::optional<KeptRibbon> kept;
    RebuildBudget budget;
    ASSERT_TRUE(keep_ribbon(kept, *slot, entry, track(), MapView::make(mid.x, mid.y, 3e7, 20, {0, 0, 800, 600}), 1.0f,
                            budget));
    const auto& kept_points = kept->path_points;
    ASSERT_GT(kept_points.size(), 2u);
    EXPECT_LT(kept_points.size(), path.size() / 4);
    EXPECT_EQ(kept_points.front(), 0u);
    EXPECT_EQ(kept_points.back(), path.size() - 1);
    ASSERT_EQ(kept->mesh.point_runs.size(), kept_points.size());
    for (std::size_t k = 0; k < kept_points.size(); ++k) {
      const RibbonVertex& inner = kept->mesh.vertices[4 * kept->mesh.point_runs[k] + 1];
      EXPECT_EQ(pack_rgb(inner.r, inner.g, inner.b), whole[kept_points[k]].colour) << k;
    }
  }
}

TEST(KeptRibbon, PiecesStayUnderTheVertexLimitAndKeepEveryTriangle) {
  std::vector<RibbonPoint> points;
  for (int i = 0; i < 200; ++i) points.push_back({i * 3.0f, (i % 7) * 2.0f, 4, 200, 10, 10});
  const RibbonMesh mesh = build_track_ribbon(points, 1.0f);
  const auto pieces = split_ribbon(mesh, 64);
  ASSERT_GT(pieces.size(), 2u);
  std::uint32_t indices = 0;
  for (const RibbonPiece& p : pieces) {
    EXPECT_LE(p.vertex_count, 64u);
    EXPECT_EQ(p.first_index, indices);
    for (std::uint32_t k = p.first_index; k < p.first_index + p.index_count; ++k) {
      EXPECT_GE(mesh.indices[k], p.first_vertex);
      EXPECT_LT(mesh.indices[k], p.first_vertex + p.vertex_count);
    }
    indices += p.index_count;
  }
  EXPECT_EQ(indices, mesh.indices.size());
}

}  // namespace
}  // namespace present
