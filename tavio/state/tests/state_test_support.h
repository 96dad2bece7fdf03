/*
 * Wraps the state reader and writer so that a failure is reported through gtest expectations and
 * replaced by an empty value. It also builds metrics, layout leaves and splits field by field.
 * golden reads a file from the source tree's golden directory as raw bytes, and golden_state
 * builds the matching in-memory state for comparison.
 */
#pragma once
// Shared helpers of the state tests: reading whole state documents and a fully filled state.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "present/layout/persisted_layout.h"
#include "tavio/state/app_state_json.h"

namespace tavio::testing_support {

// Binary mode keeps line endings byte-exact; a file that does not open yields an empty string
// rather than an error.
inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// TAVIO_SOURCE_DIR must be defined by the build, and the name is relative to the golden directory.
inline std::string golden(std::string_view name) {
  return file_bytes(std::string(TAVIO_SOURCE_DIR) + "/tavio/state/tests/golden/" + std::string(name));
}

inline base::Result<AppState> read_state(std::string_view text) { return state::read_app_state(text); }

// The state read from `text`, failing the test when it does not read.
inline AppState state_of(std::string_view text) {
  auto r = read_state(text);
  EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error());
  // On failure an empty AppState comes back, so the test keeps running and reports any further
  // mismatches.
  return r.ok() ? std::move(*r) : AppState{};
}

// Writes the state, failing the test on an error and returning an empty string in that case.
inline std::string written(const AppState& state) {
  auto r = state::write_app_state(state);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : std::string();
}

// Decimals is taken as uint8, so callers can pass only 0 to 255.
inline present::Metric metric(std::string label, std::vector<std::string> channels, std::string unit,
                              std::uint8_t decimals) {
  present::Metric m;
  m.label = std::move(label);
  m.channels = std::move(channels);
  m.unit = std::move(unit);
  m.decimals = decimals;
  return m;
}

// Only id and content are set; every other leaf member keeps its default.
inline present::PersistedLeaf leaf(std::uint64_t id, present::PersistedPaneContent content) {
  present::PersistedLeaf l;
  l.id = id;
  l.content = std::move(content);
  return l;
}

// Child a comes first and b second, with the ratio and direction stored as given.
inline present::PersistedLayoutNode split(std::uint64_t id, present::SplitDir dir, float ratio,
                                          present::PersistedLayoutNode a, present::PersistedLayoutNode b) {
  return present::PersistedLayoutNode::Split{id, dir, ratio, std::move(a), std::move(b)};
}

// The state of golden/state.json: every member away from its default somewhere.
inline AppState golden_state() {
  using namespace present;
  AppState s;
  s.recent = {"/home/ann/Races/day 1.tvd3"};

  // The label holds a quote, a backslash and a non-ASCII letter, so the golden file checks
  // escaping inside nested layout content.
  PersistedLeaf media = leaf(1, PersistedPaneContent::media(MediaRef{"g1", "Bow \"cam\" \\ \xC3\x85"}));
  media.metrics = MetricSet{false, {metric("SOG", {"SOG"}, "kn", 1)}, {}};
  media.view360 = View360{10.0f, -5.5f, 75.0f, HorizonMode::Gravity};
  media.fit = PaneFit::Fill;

  PersistedLeaf map = leaf(2, PaneKind::Map);
  map.metrics = MetricSet{true, {}, {}};
  map.map_tail = TimeWindow{120.0, 0.0};
  map.chart_window = TimeWindow{1.0, 0.0};
  map.map_bearing = MapBearing::NorthUp;
  map.map_follow = MapFollow::Boats;
  map.map_mode = MapMode::Perf;
  map.map_range = MapRange::Tail;
  map.map_color_mode = MapColorMode::Lifts;
  map.map_metric = PerformanceMetric::Vmg;
  map.chart_raw = true;
  map.chart_avg = true;
  map.show_overlay = false;

  PersistedWindow w;
  w.frame = std::array<double, 4>{10.0, 20.5, 1280.0, 760.0};
  w.layout = PersistedLayout{split(3, SplitDir::H, 0.25f, media, map), 4};
  w.timeline = TimelineVisibility::Collapsed;
  s.windows = {w};

  s.media_columns.event_time = true;
  s.media_columns.status = false;
  s.recent_zones = {"Europe/Paris"};
  s.default_overlay_metrics = MetricSet{true, {metric("TWS", {"TWS", "tws"}, "", 0)}, {}};
  s.default_audible = "g1";
  s.media_offset_maintain = MediaOffsetAnchor::CurrentFrame;
  s.media_offset_all_assets = false;
  s.relinks.dirs = {{"/old/media", "/new/media"}};
  s.relinks.files = {{"/old/a.mp4", "/new/b.mp4"}};
  s.relinks.search_roots = {"/mnt/usb"};
  s.settings.overlay_scale = OverlayScale::fixed(1.5f);
  s.settings.value_sampling = ValueSampling::damped(2.5);
  // The middle slot is left empty so the golden file holds a null entry among the slots.
  s.settings.boat_colors.slots = {std::string("#ff0000"), std::nullopt, std::string("ABC")};
  s.usage_reporting = UsageMode::Off;
  s.install_id = "0f8e2c4a-1b3d-4e5f-8a9b-0c1d2e3f4a5b";
  return s;
}

}  // namespace tavio::testing_support
