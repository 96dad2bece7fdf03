// One GUI pass of a document window's pane area with 16 panes: the headers with their
// controls, the per-pane set-up and the dividers (the panes show kinds whose bodies draw
// nothing of their own here). Headless, on an EGL surfaceless device; the sample race is open.

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "present/layout/layout.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/panes/pane_area.h"

namespace tavio {
namespace {

// A 4 × 4 grid of map, chart, number and comments panes.
present::Layout sixteen_panes() {
  // Four rounds of splitting every leaf, alternating horizontal and vertical, double the pane
  // count each round: 1, 2, 4, 8, then 16.
  present::Layout layout = present::Layout::single_pane(present::PaneKind::Map);
  for (int round = 0; round < 4; ++round) {
    for (const present::PaneEntry& leaf : layout.leaves()) {
      layout.split_pane(leaf.pane, round % 2 == 0 ? present::SplitDir::H : present::SplitDir::V);
    }
  }
  const present::PaneKind kinds[] = {present::PaneKind::Map, present::PaneKind::Chart, present::PaneKind::Number,
                                     present::PaneKind::Comments};
  int i = 0;
  // Kinds are handed out in leaf order, cycling every four, so each of the four kinds gets four of
  // the sixteen panes.
  for (const present::PaneEntry& leaf : layout.leaves()) layout.set_content(leaf.pane, kinds[i++ % 4]);
  return layout;
}

void pane_area_pass(benchmark::State& state) {
  // The state folder is named by process id so that runs at the same time do not share one; it is
  // removed only after the block below has destroyed the app.
  const std::filesystem::path state_dir =
      std::filesystem::temp_directory_path() / ("tavio-bench-pane-area-" + std::to_string(::getpid()));
  std::filesystem::create_directories(state_dir);
  ::setenv("ORVAN_TAVIO_STATE_DIR", state_dir.c_str(), 1);
  ::unsetenv("DISPLAY");
  {
    auto loop = platform::EventLoop::create(true);
    if (!loop) {
      state.SkipWithError(loop.error().c_str());
      return;
    }
    LaunchOptions options;
    options.headless = true;
    App app(std::move(options), AppState{});
    app.resumed(**loop);
    open_document(app, std::filesystem::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", false);
    // Turns the loop every millisecond while a load is in progress, for at most 20000 turns, so a
    // load that never finishes ends in the skip below.
    for (int turn = 0; turn < 20000 && app.loader; ++turn) {
      app.about_to_wait(**loop);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!app.document || !app.main_window) {
      state.SkipWithError("the sample did not open");
      return;
    }
    const platform::WindowId id = *app.main_window;
    DocumentWindow& window = app.windows.at(id);
    window.layout = sixteen_panes();
    std::vector<Action> actions;
    for (auto _ : state) {
      // A failed frame start ends the loop early, so fewer passes are timed than were asked for.
      if (!window.gui->begin_frame()) break;
      const ImVec2 display = ImGui::GetIO().DisplaySize;
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(display);
      ImGui::Begin("##area", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
      actions.clear();
      // The pane area data is built inside each timed pass, so its cost counts too.
      draw_pane_area(app, present::Rect{0, 0, display.x, display.y}, id, build_pane_area_data(app, std::nullopt),
                     actions);
      ImGui::End();
      window.gui->end_frame();
    }
    state.counters["panes"] = static_cast<double>(window.layout.leaf_count());
  }
  std::filesystem::remove_all(state_dir);
}

// Process CPU time also counts work that the app's other threads do during a pass.
BENCHMARK(pane_area_pass)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace tavio

BENCHMARK_MAIN();
