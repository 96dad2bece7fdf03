#pragma once
// The settings window: one small fixed-size window of its own with its own GUI, drawn with
// the program's shared GL context. It exists from the first Settings request until it is
// closed; asking again brings it back to the front.

#include <memory>
#include <optional>
#include <vector>

#include "gpu/texture.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"
#include "tavio/platform/gui_window.h"
#include "tavio/platform/os_window.h"

namespace tavio {

class App;

inline constexpr double kSettingsWindowSide = 520.0;
inline constexpr const char* kSettingsWindowTitle = "Settings";

struct SettingsWindow {
  std::shared_ptr<platform::OsWindow> window;
  std::unique_ptr<platform::GuiWindow> gui;
  // Headless runs draw here instead of into the window; made by the first headless pass.
  std::shared_ptr<gpu::Texture> offscreen_target;
  bool needs_repaint = true;
  std::uint64_t frames_drawn = 0;
  std::uint16_t modifiers = 0;
};

// Shows the settings window: brings an existing one back (un-minimised, in front), else makes
// it once the GPU context exists. A failure is logged and leaves no window.
void open_settings_window(App& app, platform::EventLoop& loop);

// Asks for a pass of the settings window when it needs one (once per turn).
void request_settings_redraw(App& app);

void close_settings_window(App& app);

// Whether `id` is the settings window's.
bool is_settings_window(const App& app, platform::WindowId id);

}  // namespace tavio
