#include "tavio/app/core/settings_window.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "base/log.h"
#include "tavio/app/core/app.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/settings_window_ui.h"
#include "tavio/app/core/key_routing.h"

namespace tavio {
namespace {

void redraw_settings_window(App& app, platform::EventLoop&) {
  SettingsWindow& settings = *app.settings_window;
  if (!app.gpu) return;
  if (!app.headless && (settings.window->is_minimized() || !app.gpu->gl->bind(*settings.window))) return;
  if (auto status = settings.gui->begin_frame(); !status) {
    base::log("tavio", "{}", status.error());
    return;
  }
  bool close = false;
  settings_window_ui(app, GuiText(*app.gpu->fonts), close);
  const platform::GuiFrameOutput output = settings.gui->end_frame();
  if (close) {
    close_settings_window(app);
    return;
  }

  gpu::Texture* target = nullptr;
  if (app.headless) {
    if (!settings.offscreen_target) {
      const platform::PhysicalSize size = settings.window->inner_size();
      auto texture = gpu::Texture::create(*app.gpu->gl->device(),
                                          {"tavio-settings", std::max(size.width, 1u), std::max(size.height, 1u),
                                           app.gpu->surface_format, /*render_target=*/true});
      if (!texture) {
        base::log("tavio", "{}", texture.error());
        return;
      }
      settings.offscreen_target = std::move(*texture);
    }
    target = settings.offscreen_target.get();
  }
  if (auto status = settings.gui->render(target, {0, 0, 0, 1}); !status) base::log("tavio", "{}", status.error());
  if (!app.headless) settings.window->present();
  ++settings.frames_drawn;
  // The GUI settles over a few passes after input; it asks for them itself.
  settings.needs_repaint = output.repaint_after && *output.repaint_after <= 0;
}

}  // namespace

void open_settings_window(App& app, platform::EventLoop& loop) {
  if (app.settings_window) {
    app.settings_window->window->set_minimized(false);
    app.settings_window->window->focus();
    app.settings_window->needs_repaint = true;
    return;
  }
  if (!app.gpu) return;
  platform::WindowAttributes attributes;
  attributes.title = kSettingsWindowTitle;
  attributes.inner_size = {kSettingsWindowSide, kSettingsWindowSide};
  attributes.min_inner_size = attributes.inner_size;
  attributes.max_inner_size = attributes.inner_size;
  attributes.resizable = false;
  auto window = platform::OsWindow::create(loop, attributes);
  if (!window) {
    base::log("tavio", "could not create settings window: {}", window.error());
    return;
  }
  auto gui = platform::GuiWindow::create(*window, app.gpu->gl, app.gpu->fonts);
  if (!gui) {
    base::log("tavio", "could not create settings surface: {}", gui.error());
    return;
  }
  SettingsWindow settings;
  settings.window = std::move(*window);
  settings.gui = std::move(*gui);
  settings.needs_repaint = true;
  app.settings_window = std::move(settings);
  request_settings_redraw(app);
}

bool is_settings_window(const App& app, platform::WindowId id) {
  return app.settings_window && app.settings_window->window->id() == id;
}

bool settings_window_event(App& app, platform::EventLoop& loop, platform::WindowId id,
                           const platform::WindowEvent& event) {
  if (!is_settings_window(app, id)) return false;
  SettingsWindow& settings = *app.settings_window;
  if (event.raw && settings.gui->handle_event(*event.raw)) settings.needs_repaint = true;
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, platform::CloseRequested>) {
          close_settings_window(app);
        } else if constexpr (std::is_same_v<Kind, platform::ModifiersChanged>) {
          settings.modifiers = kind.state;
        } else if constexpr (std::is_same_v<Kind, platform::KeyboardInput>) {
          if (kind.pressed) handle_typed_chord(app, id, kWindowKindSettings, kind.key, settings.modifiers);
          settings.needs_repaint = true;
        } else if constexpr (std::is_same_v<Kind, platform::RedrawRequested>) {
          redraw_settings_window(app, loop);
        }
      },
      event.kind);
  return true;
}

void request_settings_redraw(App& app) {
  if (app.settings_window && app.settings_window->needs_repaint) app.settings_window->window->request_redraw();
}

void close_settings_window(App& app) { app.settings_window.reset(); }

}  // namespace tavio
