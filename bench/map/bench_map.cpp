// The coloured ribbon of a long track, built as a map pane builds it every frame: take every
// point (kept in Mercator units with the track) into a 1920-px-wide view, colour and widen it by
// wind shift, optionally thin the points at 1 px, and make the mesh.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "present/map/colour.h"
#include "present/map/colour_scale.h"
#include "present/map/projection.h"
#include "present/map/ribbon.h"
#include "present/map/wind_colouring.h"

namespace {

using namespace present;

struct Sample {
  double lat, lon, twd, tws;
  MapPoint mercator;
};

// 12 hours at 10 Hz: a boat beating and running up and down a 2 NM course in an oscillating
// breeze, tacking every few minutes.
std::vector<Sample> simulated_track() {
  constexpr size_t rows = 12 * 3600 * 10;
  std::vector<Sample> out;
  out.reserve(rows);
  double lat = 43.2, lon = 5.3;
  constexpr double metres_per_deg = 111132;
  for (size_t i = 0; i < rows; ++i) {
    const double t = static_cast<double>(i) / 10;
    const double twd = 200 + 8 * std::sin(t / 420) + 3 * std::sin(t / 37);
    const double tws = 12 + 3 * std::sin(t / 900);
    const bool upwind = std::fmod(t, 1800) < 1100;
    const bool port = std::fmod(t, upwind ? 240 : 400) < (upwind ? 120 : 200);
    const double twa = upwind ? 42 : 150;
    const double heading = twd + (port ? -twa : twa);
    const double speed = upwind ? 3.6 : 5.1;  // m/s
    lat += speed * 0.1 * std::cos(heading * std::numbers::pi / 180) / metres_per_deg;
    lon += speed * 0.1 * std::sin(heading * std::numbers::pi / 180) / (metres_per_deg * std::cos(lat * std::numbers::pi / 180));
    out.push_back({lat, lon, twd, tws, mercator_unit(lat, lon)});
  }
  return out;
}

const std::vector<Sample>& track() {
  static const std::vector<Sample> t = simulated_track();
  return t;
}

MapView fitted_view() {
  MercatorBounds bounds(0);
  for (const Sample& s : track()) bounds.include(s.lat, s.lon);
  return MapView::fit_bounds(bounds, {0, 0, 1920, 1080}, 0.05);
}

// One frame: returns the mesh so that nothing is optimised away.
RibbonMesh frame(const MapView& view, const TrackColourRange& width_range, bool decimate,
                 std::vector<ScreenPoint>& screen, std::vector<PointStyle>& styles, std::vector<RibbonPoint>& ribbon) {
  const auto& t = track();
  screen.clear();
  styles.clear();
  const MapTransform to_screen = view.transform();
  for (const Sample& s : t) {
    const MapPoint p = to_screen.apply(s.mercator);
    screen.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    const TrackStyle style = wind_shift_style(s.twd, NAN, s.tws, 200, false, width_range);
    styles.push_back({style.width, colour_red(style.colour), colour_green(style.colour), colour_blue(style.colour)});
  }
  ribbon.clear();
  auto add = [&](size_t i) {
    ribbon.push_back({screen[i].x, screen[i].y, styles[i].width, styles[i].r, styles[i].g, styles[i].b});
  };
  if (decimate) {
    for (const std::uint32_t i : decimate_track(screen, styles, 1.0f)) add(i);
  } else {
    for (size_t i = 0; i < screen.size(); ++i) add(i);
  }
  return build_track_ribbon(ribbon, 1.0f);
}

void run(benchmark::State& state, bool decimate) {
  const MapView view = fitted_view();
  std::vector<double> tws;
  for (const Sample& s : track()) tws.push_back(s.tws);
  const TrackColourRange range = *colour_range_wide(tws);
  std::vector<ScreenPoint> screen;
  std::vector<PointStyle> styles;
  std::vector<RibbonPoint> ribbon;
  size_t vertices = 0;
  for (auto _ : state) {
    const RibbonMesh mesh = frame(view, range, decimate, screen, styles, ribbon);
    vertices = mesh.vertices.size();
    benchmark::DoNotOptimize(mesh.indices.data());
  }
  state.counters["points"] = static_cast<double>(track().size());
  state.counters["ribbon_points"] = static_cast<double>(ribbon.size());
  state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_RibbonFull(benchmark::State& state) { run(state, false); }
void BM_RibbonDecimated1px(benchmark::State& state) { run(state, true); }

// The parts of a frame on their own: projecting and styling every point, and the mesh of the
// whole track.
void BM_ProjectAndStyle(benchmark::State& state) {
  const MapView view = fitted_view();
  const TrackColourRange range{9, 15, 4};
  for (auto _ : state) {
    const MapTransform to_screen = view.transform();
    float sum = 0;
    for (const Sample& s : track()) {
      const MapPoint p = to_screen.apply(s.mercator);
      const TrackStyle style = wind_shift_style(s.twd, NAN, s.tws, 200, false, range);
      sum += static_cast<float>(p.x) + style.width + static_cast<float>(style.colour);
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_MeshOfWholeTrack(benchmark::State& state) {
  const MapView view = fitted_view();
  std::vector<RibbonPoint> ribbon;
  for (const Sample& s : track()) {
    const MapPoint p = view.project(s.lat, s.lon);
    ribbon.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 5, 200, 10, 10});
  }
  for (auto _ : state) {
    const RibbonMesh mesh = build_track_ribbon(ribbon, 1.0f);
    benchmark::DoNotOptimize(mesh.indices.data());
  }
}

BENCHMARK(BM_RibbonFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RibbonDecimated1px)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectAndStyle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshOfWholeTrack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
