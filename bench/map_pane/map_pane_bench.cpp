// One GUI pass of a 1920 × 1080 map pane over a generated race day: 12 boats × 12 h at 10 Hz
// with positions, heading, wind and a performance channel, races with courses and legs.
// Headless on an EGL surfaceless device; CPU of the pane's pass (geometry into the GUI's
// buffers), not of the rasteriser. The sample race is opened for the window and its plumbing,
// then its model's map and analysis are replaced by the generated ones.

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

#include "present/map/map_setup.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/panes/map/map_pane.h"
#include "tavio/app/core/playback.h"

namespace tavio {
namespace {

constexpr double kStart = 1718442000.0;  // 2024-06-15 09:00 UTC
constexpr double kHours = 12;
constexpr double kHz = 10;
constexpr int kBoats = 12;
constexpr double kRaceLength = 3600;

// Boats beating and running up and down a course in an oscillating breeze, tacking every few
// minutes; each boat a little behind and beside the one before.
void generate_day(present::PresentationModel& model) {
  const std::size_t rows = static_cast<std::size_t>(kHours * 3600 * kHz);
  model.map.boats.clear();
  model.map.courses.clear();
  model.timeline.legs.clear();
  auto boats = std::make_shared<std::vector<present::AnalysisBoat>>();
  std::vector<double> times(rows);
  for (std::size_t r = 0; r < rows; ++r) times[r] = kStart + static_cast<double>(r) / kHz;
  for (int b = 0; b < kBoats; ++b) {
    present::MapBoat track;
    track.key = "B" + std::to_string(b);
    track.name = "Boat " + std::to_string(b);
    track.index = static_cast<std::size_t>(b);
    track.points.reserve(rows);
    std::vector<double> twd(rows), twa(rows), tws(rows), perf(rows);
    double lat = 54.4 + b * 2e-4, lon = 10.2 + b * 1e-4;
    for (std::size_t r = 0; r < rows; ++r) {
      const double t = static_cast<double>(r) / kHz + b * 7;
      twd[r] = 200 + 8 * std::sin(t / 420) + 3 * std::sin(t / 37);
      tws[r] = 12 + 3 * std::sin(t / 900);
      const bool upwind = std::fmod(t, 1800) < 1100;
      const bool port = std::fmod(t, upwind ? 240 : 400) < (upwind ? 120 : 200);
      twa[r] = (upwind ? 42 : 150) * (port ? -1 : 1);
      const double heading = std::fmod(twd[r] + twa[r] + 360, 360);
      const double speed = upwind ? 3.6 : 5.1;
      lat += speed / kHz * std::cos(heading * std::numbers::pi / 180) / 111132;
      lon += speed / kHz * std::sin(heading * std::numbers::pi / 180) / (111132 * std::cos(lat * std::numbers::pi / 180));
      perf[r] = 96 + 6 * std::sin(t / 90);
      track.points.push_back({heading, times[r], lat, lon});
    }
    present::AnalysisBoat boat;
    boat.key = track.key;
    boat.name = track.name;
    boat.index = track.index;
    boat.columns = datasource::BoatColumns(times);
    for (auto& [name, values] : {std::pair{"TWD", &twd}, std::pair{"TWA", &twa}, std::pair{"TWS", &tws},
                                 std::pair{"VMGPercOfTarget", &perf}}) {
      boat.columns.columns.emplace(name, datasource::Column::owned(*values));
      boat.channels.push_back(name);
      boat.calculable.push_back(name);
    }
    boats->push_back(std::move(boat));
    model.map.boats.push_back(std::move(track));
  }
  for (double race = kStart + 1800; race + kRaceLength < kStart + kHours * 3600; race += kRaceLength + 1800) {
    present::MapCourse course;
    course.window_start = race - 300;
    course.end = race + kRaceLength;
    course.zone_radius = 20;
    course.start_line_normal = 200;
    course.first_leg_bearing = 200;
    const present::LatLon pin{54.40, 10.20}, boat_end{54.40, 10.21}, mark{54.43, 10.19};
    course.lines = {{pin, boat_end, present::CourseLineKind::Start}};
    course.marks = {{pin, present::CourseMarkKind::StartFirst}, {boat_end, present::CourseMarkKind::StartSecond},
                    {mark, present::CourseMarkKind::Mark}};
    model.map.courses.push_back(course);
    model.timeline.legs.push_back({race, race + 1100, present::LegKind::Upwind});
    model.timeline.legs.push_back({race + 1100, race + 1800, present::LegKind::Downwind});
    model.timeline.legs.push_back({race + 1800, race + kRaceLength, present::LegKind::Upwind});
  }
  model.analysis.boats = boats;
  model.analysis.boat_caches.assign(boats->size(), {});
  model.analysis.primary_boats = {"B0"};
  model.analysis.serial += 1000;
  model.analysis.channel_names = {"TWA", "TWD", "TWS", "VMGPercOfTarget"};
}

struct Bench {
  std::unique_ptr<platform::EventLoop> loop;
  std::unique_ptr<App> app;
  platform::WindowId id = 0;
  std::filesystem::path state_dir;

  bool open(benchmark::State& state) {
    state_dir = std::filesystem::temp_directory_path() / ("tavio-bench-map-pane-" + std::to_string(::getpid()));
    std::filesystem::create_directories(state_dir);
    ::setenv("ORVAN_TAVIO_STATE_DIR", state_dir.c_str(), 1);
    ::unsetenv("DISPLAY");
    auto created = platform::EventLoop::create(true);
    if (!created) {
      state.SkipWithError(created.error().c_str());
      return false;
    }
    loop = std::move(*created);
    LaunchOptions options;
    options.headless = true;
    app = std::make_unique<App>(std::move(options), AppState{});
    app->resumed(*loop);
    open_document(*app, std::filesystem::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", false);
    for (int turn = 0; turn < 20000 && app->loader; ++turn) {
      app->about_to_wait(*loop);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!app->document || !app->main_window) {
      state.SkipWithError("the sample did not open");
      return false;
    }
    id = *app->main_window;
    generate_day(app->document->model);
    app->windows.at(id).layout = present::Layout::single_pane(present::PaneKind::Map);
    // Every boat shown (and coloured).
    std::vector<std::string> all;
    for (const present::MapBoat& boat : app->document->model.map.boats) all.push_back(boat.key);
    app->windows.at(id).boat_selection = all;
    return true;
  }
  ~Bench() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(state_dir, ec);
  }
  DocumentWindow& window() { return app->windows.at(id); }
  // What the last frames kept: coloured boats and the vertices of their ribbons.
  void report(benchmark::State& state) {
    const auto found = window().track_colourings.find(pane());
    if (found == window().track_colourings.end()) return;
    const present::MapPaneCache& cache = found->second;
    state.counters["coloured_boats"] = cache.colouring ? static_cast<double>(cache.colouring->boats.size()) : 0;
    double vertices = 0;
    for (const auto& [key, kept] : cache.ribbons) vertices += kept ? static_cast<double>(kept->mesh.vertices.size()) : 0;
    state.counters["ribbon_vertices"] = vertices;
  }
  std::uint64_t pane() { return window().layout.leaves().front().pane; }

  // One pass of the pane with the set-up the pane area would give it.
  void frame(const present::PaneTimeWindow& tail, double bearing) {
    DocumentWindow& w = window();
    if (!w.gui->begin_frame()) return;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1920, 1080));
    ImGui::Begin("##map", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    std::optional<present::BearingChoices> choices;
    std::optional<present::MapColouringChoices> colouring;
    map_pane_choices(*app, w, pane(), choices, colouring);
    choices->bearing_in_force = bearing;
    MapPaneInputs in;
    in.pane = pane();
    in.body = present::Rect{0, 0, 1920, 1080};
    in.window = tail;
    in.bearing = &*choices;
    in.colouring = &*colouring;
    in.show_overlay = false;
    draw_map_pane(*app, id, in);
    ImGui::End();
    w.gui->end_frame();
  }
};

constexpr double kEnd = kStart + kHours * 3600 - 1;

void set_mode(Bench& b, present::MapMode mode, present::MapRange range) {
  b.window().layout.set_map_mode(b.pane(), mode);
  b.window().layout.set_map_range(b.pane(), range);
  b.window().layout.set_map_metric(b.pane(), present::PerformanceMetric::VmgPercOfTarget);
}

// Every boat's whole day coloured by performance, paused at the end; `motion` 0 still, 1 the
// view pans every frame, 2 it turns every frame.
void whole_day_coloured(benchmark::State& state) {
  Bench b;
  if (!b.open(state)) return;
  set_mode(b, present::MapMode::Perf, present::MapRange::Tail);
  seek_playback(*b.app, kEnd);
  const present::PaneTimeWindow tail{present::TimeWindowKind::MapTail, kHours * 3600, 0};
  b.frame(tail, 0);  // builds the colouring and the ribbons
  const int motion = static_cast<int>(state.range(0));
  if (motion == 1) b.window().map_views[b.pane()].freeze_requested = true;
  b.frame(tail, 0);
  int k = 0;
  for (auto _ : state) {
    ++k;
    if (motion == 1) {
      auto& free = *b.window().map_views[b.pane()].free_view;
      free.centre_x += (k % 2 ? 1 : -1) * 2.0 / free.scale;
    }
    b.frame(tail, motion == 2 ? std::fmod(k * 0.5, 360.0) : 0.0);
  }
  b.report(state);
}

// The default pane while playing: 60 s / 15 s tails, tracking, playhead + 1/60 s per frame.
void default_playing(benchmark::State& state) {
  Bench b;
  if (!b.open(state)) return;
  double t = kStart + 3 * 3600;
  const present::PaneTimeWindow tail{present::TimeWindowKind::MapTail, 60, 15};
  for (auto _ : state) {
    t += 1.0 / 60;
    seek_playback(*b.app, t);
    b.frame(tail, 0);
  }
}

// A zoom step on the coloured whole day: every boat's ribbon is thinned and meshed again.
void zoom_step_coloured(benchmark::State& state) {
  Bench b;
  if (!b.open(state)) return;
  set_mode(b, present::MapMode::Perf, present::MapRange::Tail);
  seek_playback(*b.app, kEnd);
  const present::PaneTimeWindow tail{present::TimeWindowKind::MapTail, kHours * 3600, 0};
  b.frame(tail, 0);
  int k = 0;
  for (auto _ : state) {
    b.window().map_views[b.pane()].pending_zoom = (++k % 2) ? 1.25 : 0.8;
    b.frame(tail, 0);
  }
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// 12 h tails while playing: plain (`coloured` 0) or coloured by performance over the tail. The
// first frame (which builds what later frames keep) is timed on its own, then the median and
// 95th percentile of the steady frames.
void long_tails_playing(benchmark::State& state) {
  Bench b;
  if (!b.open(state)) return;
  if (state.range(0) == 1) set_mode(b, present::MapMode::Perf, present::MapRange::Tail);
  double t = kEnd - 600;
  const present::PaneTimeWindow tail{present::TimeWindowKind::MapTail, kHours * 3600, 0};
  seek_playback(*b.app, t);
  const auto first = std::chrono::steady_clock::now();
  b.frame(tail, 0);
  const double first_ms = milliseconds_since(first);
  std::vector<double> frames;
  for (auto _ : state) {
    t += 1.0 / 60;
    seek_playback(*b.app, t);
    const auto start = std::chrono::steady_clock::now();
    b.frame(tail, 0);
    frames.push_back(milliseconds_since(start));
  }
  std::sort(frames.begin(), frames.end());
  state.counters["first_ms"] = first_ms;
  if (!frames.empty()) {
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p95_ms"] = frames[frames.size() * 95 / 100];
  }
  b.report(state);
}

// The first frame of 12 h coloured tails, with nothing kept: the colouring, and each boat's
// thinning and ribbon, are built as when the mode is first chosen (or the document opened with
// it). Each iteration forgets what the pane kept and draws one frame; the median and 95th
// percentile of those cold frames. `mode` as the pane's map mode: Tactical (wind shifts) or Perf.
void coloured_first_frame(benchmark::State& state) {
  Bench b;
  if (!b.open(state)) return;
  set_mode(b, static_cast<present::MapMode>(state.range(0)), present::MapRange::Tail);
  const present::PaneTimeWindow tail{present::TimeWindowKind::MapTail, kHours * 3600, 0};
  seek_playback(*b.app, kEnd - 600);
  std::vector<double> frames;
  for (auto _ : state) {
    b.window().track_colourings.erase(b.pane());
    b.window().map_views.erase(b.pane());
    const auto start = std::chrono::steady_clock::now();
    b.frame(tail, 0);
    frames.push_back(milliseconds_since(start));
  }
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) {
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p95_ms"] = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
  }
  b.report(state);
}

BENCHMARK(whole_day_coloured)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(default_playing)->Unit(benchmark::kMillisecond);
BENCHMARK(zoom_step_coloured)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(long_tails_playing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(coloured_first_frame)
    ->Arg(static_cast<int>(present::MapMode::Perf))
    ->Arg(static_cast<int>(present::MapMode::Tactical))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
