/*
 * Routes the settings window's events and draws its frames. settings_window_event claims only
 * events whose id is the settings window's. It first feeds the raw event to the window's GUI, then
 * dispatches on the event kind. A close request, or the close flag set by the GUI pass, closes the
 * window. Key presses go to the shared chord handler with the modifiers last seen on this window,
 * and a redraw request runs one GUI frame and renders it. Headless runs render into an offscreen
 * texture instead of presenting, and needs_repaint asks for another frame whenever the GUI wants
 * one.
 */
#include "tavio/app/chrome/settings_window_events.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "base/log.h"
#include "tavio/app/chrome/settings_window_ui.h"
#include "tavio/app/core/offscreen_target.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/key_routing.h"
#include "tavio/app/core/settings_window.h"
#include "tavio/app/widgets/gui_text.h"

namespace tavio {
namespace {

void redraw_settings_window(App& app, platform::EventLoop&) {
  SettingsWindow& settings = *app.settings_window;
  if (!app.gpu) return;
  // On screen, a minimized window or a failed context bind skips the whole frame and leaves
  // frames_drawn unchanged; headless runs skip this check.
  if (!app.headless && (settings.window->is_minimized() || !app.gpu->gl->bind(*settings.window))) return;
  // A failed frame start is logged and the frame is dropped before any UI runs.
  if (auto status = settings.gui->begin_frame(); !status) {
    base::log("tavio", "{}", status.error());
    return;
  }
  bool close = false;
  settings_window_ui(app, GuiText(*app.gpu->fonts), close);
  const platform::GuiFrameOutput output = settings.gui->end_frame();
  // Closing waits until after end_frame, so the GUI frame begun above is finished; a closing
  // window renders nothing.
  if (close) {
    close_settings_window(app);
    return;
  }

  gpu::Texture* target = nullptr;
  // Headless runs render into an offscreen texture sized to the window's inner size, each side at
  // least 1, so a zero-size window still gets a target; on screen the target stays null.
  if (app.headless) {
    const platform::PhysicalSize size = settings.window->inner_size();
    target = offscreen_target(*app.gpu->gl->device(), settings.offscreen_target, "tavio-settings",
                              std::max(size.width, 1u), std::max(size.height, 1u), app.gpu->surface_format);
    if (!target) return;
  }
  if (auto status = settings.gui->render(target, {0, 0, 0, 1}); !status) base::log("tavio", "{}", status.error());
  if (!app.headless) settings.window->present();
  ++settings.frames_drawn;
  // The GUI settles over a few passes after input; it asks for them itself.
  settings.needs_repaint = output.repaint_after && *output.repaint_after <= 0;
}

}  // namespace

bool settings_window_event(App& app, platform::EventLoop& loop, platform::WindowId id,
                           const platform::WindowEvent& event) {
  if (!is_settings_window(app, id)) return false;
  SettingsWindow& settings = *app.settings_window;
  // The GUI sees every raw event first, and a consumed one only asks for a repaint; the kind is
  // still dispatched below, so a key press both feeds the GUI and runs its shortcut.
  if (event.raw && settings.gui->handle_event(*event.raw)) settings.needs_repaint = true;
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, platform::CloseRequested>) {
          close_settings_window(app);
        } else if constexpr (std::is_same_v<Kind, platform::ModifiersChanged>) {
          // Modifiers arrive as separate events, so they are kept here for the chords of later key
          // events.
          settings.modifiers = kind.state;
        } else if constexpr (std::is_same_v<Kind, platform::KeyboardInput>) {
          // Only presses run shortcuts, but releases also trigger a repaint.
          if (kind.pressed) handle_typed_chord(app, id, kWindowKindSettings, kind.key, settings.modifiers);
          settings.needs_repaint = true;
        } else if constexpr (std::is_same_v<Kind, platform::RedrawRequested>) {
          redraw_settings_window(app, loop);
        }
      },
      event.kind);
  // Every event of this window counts as handled, including kinds not matched above.
  return true;
}

}  // namespace tavio
