// One frame of one document window.

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "base/log.h"
#include "tavio/app/core/offscreen_target.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/capture.h"
#include "tavio/app/core/compositor.h"
#include "tavio/app/menu/menu_bar_ui.h"
#include "tavio/app/panes/comments/comments_pane.h"
#include "tavio/app/panes/map/map_pane.h"
#include "tavio/app/chrome/document_window_ui.h"
#include "tavio/app/chrome/panel_seams.h"
#include "tavio/app/export/export_launch.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"

namespace tavio {
namespace {

// The longest repaint delay the GUI can ask for; longer ones mean "only on input".
constexpr double kLongestRepaintDelay = 86'399.0;
constexpr std::chrono::milliseconds kHeadlessFramePause{8};

}  // namespace

void App::redraw_window(platform::EventLoop& loop, WindowId id) {
  auto found = windows.find(id);
  if (found == windows.end()) return;
  DocumentWindow& window = found->second;
  const std::shared_ptr<platform::OsWindow> os_window = window.window;
  if (!headless && window.minimised) return;

  if (!headless) {
    if (!gpu) return;
    const platform::PhysicalSize size = os_window->inner_size();
    if (size.width == 0 || size.height == 0 || !gpu->gl->bind(*os_window)) {
      if (window.frames_drawn == 0) {
        std::fputs("surface not presentable (display locked/occluded?) — use --offscreen for headless verification\n",
                   stderr);
      }
      window.surface_skipped = true;
      return;
    }
    // The first frame after skipped ones catches the pictures up with the clock.
    if (std::exchange(window.surface_skipped, false) && document) seek_playback(*this, document->clock.now());
  }

  // Panes that left the layout release their GPU entries and their place as the active pane.
  std::vector<std::uint64_t> live;
  for (const present::PaneEntry& leaf : window.layout.leaves()) live.push_back(leaf.pane);
  std::sort(live.begin(), live.end());
  prune_compositor_panes(window.gui->resources(), live);
  prune_map_panes(window, live);
  prune_comment_panes(window, live);
  if (window.active_pane && !std::binary_search(live.begin(), live.end(), *window.active_pane)) {
    window.active_pane.reset();
  }

  const Instant now = loop.now();
  WindowPassInputs inputs = build_window_pass_inputs(*this, id, now);

  if (auto status = window.gui->begin_frame(); !status) {
    base::log("tavio", "{}", status.error());
    return;
  }
  // Cleared before the pass: what the pass asks to repaint (a timeline gesture) stays asked.
  window.needs_repaint = false;
  // The bar goes first: the window's panels lay out in the work area below it.
  if (native_menu) draw_menu_bar(*native_menu, id, os_window->sdl());
  document_window_ui(inputs, GuiText(*gpu->fonts));
  const platform::GuiFrameOutput output = window.gui->end_frame();
  for (Action& action : inputs.actions) pending_actions.push_back({WindowTarget{id}, std::move(action)});
  start_export_request(*this);

  if (std::exchange(window.layout_changed, false)) snapshot_open_windows(*this);
  if (std::exchange(window.layout_save, false)) save_app_state(state);

  if (!gpu) return;
  if (!output.repaint_after) {
    window.gui_repaint_at.reset();
  } else if (*output.repaint_after <= 0) {
    window.gui_repaint_at = now;
  } else if (*output.repaint_after <= kLongestRepaintDelay) {
    window.gui_repaint_at = now + std::chrono::duration_cast<platform::Clock::duration>(
                                      std::chrono::duration<double>(*output.repaint_after));
  } else {
    window.gui_repaint_at.reset();
  }

  gpu::Texture* target = nullptr;
  if (headless) {
    target = offscreen_target(*gpu->gl->device(), window.offscreen_target, "tavio-offscreen",
                              window.surface_config.width, window.surface_config.height, gpu->surface_format);
    if (!target) return;
  }
  if (auto status = window.gui->render(target, {0, 0, 0, 1}); !status) base::log("tavio", "{}", status.error());
  if (!headless) os_window->present();

  if (std::exchange(window.capture_requested, false)) {
    if (capture_name && window.offscreen_target) {
      gpu->gl->device()->make_current();
      // A capture that was asked for but not written fails the run.
      if (!write_capture_frame(*gpu->gl->device(), *window.offscreen_target, capture_dir, *capture_name)) {
        exit_code = 1;
      }
    }
    quit = true;
  }
  if (headless) std::this_thread::sleep_for(kHeadlessFramePause);

  window.frame_times.push(seconds_since_start(loop.now()));
  ++window.frames_drawn;
}

}  // namespace tavio
