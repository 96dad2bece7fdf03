#pragma once
// OS windows on SDL, each drawable with the program's shared OpenGL context (window_gl.h).
// Logical sizes are the window system's screen units; physical sizes are framebuffer pixels.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "tavio/platform/event_loop.h"

namespace tavio::platform {

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
};

struct WindowAttributes {
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  // None: the window system places the window.
  std::optional<LogicalPosition> position;
  bool visible = true;
  std::optional<LogicalSize> max_inner_size;
  bool resizable = true;
};

// A monitor's rectangle in the virtual screen (screen units), its DPI when the system
// reports one and its current refresh rate when known.
struct Monitor {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::optional<double> dpi;
  std::optional<double> refresh_hz;
};

// The monitors in the order the system lists them (empty without SDL video).
std::vector<Monitor> list_monitors(const EventLoop& loop);

class OsWindow {
 public:
  static base::Result<std::shared_ptr<OsWindow>> create(EventLoop& loop, const WindowAttributes& attributes);
  ~OsWindow();
  OsWindow(const OsWindow&) = delete;
  OsWindow& operator=(const OsWindow&) = delete;

  WindowId id() const { return id_; }
  // Physical pixels per logical pixel.
  double scale_factor() const;
  PhysicalSize inner_size() const;
  std::optional<PhysicalPosition> inner_position() const;
  // Merged with other requests for this window until the loop delivers RedrawRequested.
  void request_redraw();
  std::optional<Monitor> current_monitor() const;
  bool is_fullscreen() const;
  // Borderless full screen on the window's current monitor, or back to a normal window.
  base::Status set_fullscreen(bool fullscreen);
  bool is_minimized() const;
  void set_minimized(bool minimized);
  void focus();
  bool has_focus() const;
  void set_title(const std::string& title);
  std::string title() const;
  // Shows what was drawn into the window's framebuffer.
  void present();

  SDL_Window* sdl() const { return window_; }

 private:
  OsWindow(SDL_Window* window, std::shared_ptr<RedrawQueue> redraws);

  SDL_Window* window_;
  WindowId id_;
  std::shared_ptr<RedrawQueue> redraws_;
};

}  // namespace tavio::platform
