// A media window pass with the time-zone menu open on an offset filter, with the sample race
// open headless: every pass searches the zones, converting the reference wall time in every
// zone of the database, and draws the found rows. Its CPU per pass against a 60 Hz frame (the
// target is a tenth). The same window with the menu closed is measured beside it: what is left
// is the rest of the window's pass. Each figure is split into the drawing (handing the pass's
// draw data to OpenGL, measured by drawing the last pass again; on software OpenGL this
// includes the driver's own work on the calling thread, but not its rasteriser threads, which
// do a GPU's work) and the rest (building the rows, texts and widgets). The search alone is
// measured last.

#include <benchmark/benchmark.h>

#include "bench/support/sample_app.h"
#include "present/media_window/zone_search.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/media_window/media_windows.h"

namespace tavio {
namespace {

void measure_passes(benchmark::State& state, bool zone_menu) {
  bench_support::SampleApp sample("tavio-bench-zone-menu");
  if (!sample.open()) return state.SkipWithError("the sample race did not open");
  App& app = *sample.app;
  platform::EventLoop& loop = *sample.loop;
  open_media_window(app, loop, std::string("MediaGroup_onboard"));
  if (app.media_windows.empty()) return state.SkipWithError("no media window");
  MediaWindow& window = app.media_windows.back();
  const WindowId id = window.id();
  auto pass = [&] { app.window_event(loop, id, {platform::RedrawRequested{}, std::nullopt}); };
  for (int i = 0; i < 3; ++i) pass();
  // The first file selected, then its Time Zone menu opened with the pointer.
  window.key_presses.push_back({SDLK_DOWN, 0});
  pass();
  if (zone_menu) {
    const std::optional<ControlRect> button = control_place(window.gui->context(), "orvan::media-bar-zone-menu");
    if (!button) return state.SkipWithError("no zone menu button");
    window.gui->queue_input(platform::PointerMoved{button->centre().x, button->centre().y});
    pass();
    window.gui->queue_input(platform::PointerButton{0, true});
    pass();
    window.gui->queue_input(platform::PointerButton{0, false});
    pass();
    window.bar_edit.zone_filter = "+1";
    pass();
    if (!window.bar_edit.zone_menu_open) return state.SkipWithError("the zone menu did not open");
  }

  double cpu = 0;
  std::uint64_t passes = 0;
  for (auto _ : state) {
    const double start = bench_support::thread_cpu_seconds();
    pass();
    cpu += bench_support::thread_cpu_seconds() - start;
    ++passes;
  }
  if (window.bar_edit.zone_menu_open != zone_menu) return state.SkipWithError("the zone menu opened or closed");

  double drawing = 0;
  constexpr int kDrawings = 200;
  for (int i = 0; i < kDrawings; ++i) {
    const double start = bench_support::thread_cpu_seconds();
    if (!window.gui->render(window.offscreen_target.get(), {0, 0, 0, 1})) return state.SkipWithError("drawing again failed");
    drawing += bench_support::thread_cpu_seconds() - start;
  }
  const double pass_ms = 1000.0 * cpu / double(passes);
  const double drawing_ms = 1000.0 * drawing / kDrawings;
  state.counters["pass_cpu_ms"] = pass_ms;
  state.counters["drawing_cpu_ms"] = drawing_ms;
  state.counters["building_cpu_ms"] = pass_ms - drawing_ms;
  state.counters["budget_ms"] = 1000.0 / 60.0;
  state.counters["target_ms"] = 1000.0 / 60.0 / 10.0;
}

void BM_ZoneMenuPassWithAnOffsetFilter(benchmark::State& state) { measure_passes(state, true); }
BENCHMARK(BM_ZoneMenuPassWithAnOffsetFilter)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_SameWindowWithTheZoneMenuClosed(benchmark::State& state) { measure_passes(state, false); }
BENCHMARK(BM_SameWindowWithTheZoneMenuClosed)->Unit(benchmark::kMillisecond)->Iterations(1000);

// The search of the menu's list alone: "+1" converts 10:30 of 15 June 2024 in every zone.
void BM_OffsetSearchOverEveryZone(benchmark::State& state) {
  present::PlacingTime reference;
  reference.year = 2024;
  reference.month = 6;
  reference.day = 15;
  reference.hour = 10;
  reference.minute = 30;
  std::size_t found = 0;
  for (auto _ : state) found = present::search_zones("+1", reference).size();
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_OffsetSearchOverEveryZone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
