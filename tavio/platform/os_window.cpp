/*
 * Wraps an SDL window: creates it from attributes, reports its size and position, describes
 * monitors and toggles full-screen, minimized and focus states. Sizes come from the drawable in
 * physical pixels, and positions are scaled from SDL's logical units by the ratio of the two
 * widths. An OsWindow owns its SDL_Window and destroys it with itself, and it shares the event
 * loop's redraw queue, to which request_redraw posts its window id. Creation needs a loop with
 * video; a headless loop's windows get no OpenGL flag.
 */
#include "tavio/platform/os_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavio::platform {
namespace {

// Clamps to ±1e6 before rounding so huge or infinite values fit an int: 799.6 gives 800, and 1e9
// gives 1000000.
int to_units(double logical) { return static_cast<int>(std::lround(std::clamp(logical, -1e6, 1e6))); }

// Fails only when the bounds can't be read; the name, DPI and refresh rate stay at Monitor's
// defaults when SDL gives none or a non-positive value.
std::optional<Monitor> describe_display(int index) {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(index, &bounds) != 0) return std::nullopt;
  Monitor monitor;
  const char* name = SDL_GetDisplayName(index);
  monitor.name = name != nullptr ? name : "";
  monitor.x = bounds.x;
  monitor.y = bounds.y;
  monitor.width = bounds.w;
  monitor.height = bounds.h;
  float ddpi = 0;
  if (SDL_GetDisplayDPI(index, &ddpi, nullptr, nullptr) == 0 && std::isfinite(ddpi) && ddpi > 0) monitor.dpi = ddpi;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) monitor.refresh_hz = mode.refresh_rate;
  return monitor;
}

}  // namespace

// Displays whose bounds fail are skipped, so a position in the list need not match SDL's display
// index.
std::vector<Monitor> list_monitors(const EventLoop& loop) {
  std::vector<Monitor> monitors;
  if (!loop.has_video()) return monitors;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    if (auto monitor = describe_display(i)) monitors.push_back(std::move(*monitor));
  }
  return monitors;
}

// The window id is read once, for request_redraw.
OsWindow::OsWindow(SDL_Window* window, std::shared_ptr<RedrawQueue> redraws)
    : window_(window), id_(SDL_GetWindowID(window)), redraws_(std::move(redraws)) {}

base::Result<std::shared_ptr<OsWindow>> OsWindow::create(EventLoop& loop, const WindowAttributes& attributes) {
  if (!loop.has_video()) return base::make_error("create window: the event loop has no video");
  // Without a position, SDL places the window.
  const int x = attributes.position ? to_units(attributes.position->x) : SDL_WINDOWPOS_UNDEFINED;
  const int y = attributes.position ? to_units(attributes.position->y) : SDL_WINDOWPOS_UNDEFINED;
  // Headless windows are drawn offscreen with a device of their own, never with SDL's GL.
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (attributes.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!loop.headless()) flags |= SDL_WINDOW_OPENGL;
  flags |= attributes.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // Each side is at least one unit: a width of 0.3 rounds to 0 and becomes 1.
  SDL_Window* window = SDL_CreateWindow(attributes.title.c_str(), x, y, std::max(1, to_units(attributes.inner_size.width)),
                                        std::max(1, to_units(attributes.inner_size.height)), flags);
  if (window == nullptr) return base::make_error(fmt::format("create window: {}", SDL_GetError()));
  if (attributes.min_inner_size) {
    SDL_SetWindowMinimumSize(window, std::max(1, to_units(attributes.min_inner_size->width)),
                             std::max(1, to_units(attributes.min_inner_size->height)));
  }
  if (attributes.max_inner_size) {
    SDL_SetWindowMaximumSize(window, std::max(1, to_units(attributes.max_inner_size->width)),
                             std::max(1, to_units(attributes.max_inner_size->height)));
  }
  // The constructor is private, so make_shared can't reach it.
  return std::shared_ptr<OsWindow>(new OsWindow(window, loop.redraw_queue()));
}

OsWindow::~OsWindow() { SDL_DestroyWindow(window_); }

double OsWindow::scale_factor() const {
  int logical_w = 0;
  int logical_h = 0;
  int physical_w = 0;
  int physical_h = 0;
  SDL_GetWindowSize(window_, &logical_w, &logical_h);
  SDL_GL_GetDrawableSize(window_, &physical_w, &physical_h);
  // Only the widths count: 800 logical units over 1600 drawable pixels give 2.0. A zero width on
  // either side gives 1.
  if (logical_w <= 0 || physical_w <= 0) return 1.0;
  return static_cast<double>(physical_w) / logical_w;
}

PhysicalSize OsWindow::inner_size() const {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // Negative drawable sizes read as 0.
  return {static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0))};
}

std::optional<PhysicalPosition> OsWindow::inner_position() const {
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const double scale = scale_factor();
  // SDL's logical position scaled to pixels: x=100 at scale 2 gives 200. A value is always
  // returned.
  return PhysicalPosition{static_cast<int32_t>(std::lround(x * scale)), static_cast<int32_t>(std::lround(y * scale))};
}

void OsWindow::request_redraw() { redraws_->request(id_); }

std::optional<Monitor> OsWindow::current_monitor() const {
  // SDL gives a negative index when it can't tell the display.
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0) return std::nullopt;
  return describe_display(index);
}

bool OsWindow::is_fullscreen() const {
  // The desktop flag's bits include the plain full-screen bit, so exclusive full screen also reads
  // true.
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

base::Status OsWindow::set_fullscreen(bool fullscreen) {
  // Desktop full screen keeps the display's mode; 0 returns to a window.
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return base::make_error(fmt::format("full screen: {}", SDL_GetError()));
  }
  return {};
}

bool OsWindow::is_minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

void OsWindow::set_minimized(bool minimized) {
  if (minimized) {
    SDL_MinimizeWindow(window_);
  } else {
    SDL_RestoreWindow(window_);
  }
}

void OsWindow::focus() { SDL_RaiseWindow(window_); }

bool OsWindow::has_focus() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

void OsWindow::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

std::string OsWindow::title() const { return SDL_GetWindowTitle(window_); }

// Shows what GuiWindow::render drew into the window's framebuffer.
void OsWindow::present() { SDL_GL_SwapWindow(window_); }

}  // namespace tavio::platform
