/*
 * Creates, finds and closes the one settings window kept in `app.settings_window`. The OS window
 * and the GUI surface are made together, and the pair is stored only when both exist, with a
 * repaint pending and a redraw already requested. Closing resets the optional.
 */
#include "tavio/app/core/settings_window.h"

#include <utility>

#include "base/log.h"
#include "tavio/app/core/app.h"

namespace tavio {

void open_settings_window(App& app, platform::EventLoop& loop) {
  if (app.settings_window) {
    app.settings_window->window->set_minimized(false);
    app.settings_window->window->focus();
    // Marking the repaint lets the next request_settings_redraw ask for a pass.
    app.settings_window->needs_repaint = true;
    return;
  }
  if (!app.gpu) return;
  platform::WindowAttributes attributes;
  attributes.title = kSettingsWindowTitle;
  attributes.inner_size = {kSettingsWindowSide, kSettingsWindowSide};
  // Equal minimum and maximum sizes pin the window at 520 by 520.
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
  // Nothing is stored before both parts exist, so either failure leaves app.settings_window empty.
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

void request_settings_redraw(App& app) {
  if (app.settings_window && app.settings_window->needs_repaint) app.settings_window->window->request_redraw();
}

void close_settings_window(App& app) { app.settings_window.reset(); }

}  // namespace tavio
