// The event loop over SDL: SDL video is started and stopped with it.

#include <SDL.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "tavio/platform/event_loop.h"

namespace tavio::platform {
namespace {

std::atomic<bool> sdl_loop_alive{false};

// Window titles are UTF-8, and SDL's X11 back end passes them through the C library's multibyte
// conversion. In the "C" locale every process starts in, a title with anything beyond ASCII
// (the dash between a document's name and the program's) never reaches the title bar. Only the
// character type is set: numbers are still read and written the "C" way.
void use_utf8_character_type() {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
}

class SdlEventSource final : public EventSource {
 public:
  Instant now() override { return Clock::now(); }

  bool poll(SDL_Event& event) override { return SDL_PollEvent(&event) == 1; }

  base::Status wait(std::optional<Instant> deadline) override {
    if (!deadline) {
      if (SDL_WaitEvent(nullptr) == 0) return base::make_error(fmt::format("event loop: {}", SDL_GetError()));
      return {};
    }
    const auto left = std::chrono::duration<double, std::milli>(*deadline - Clock::now()).count();
    if (left <= 0) return {};
    // Whole milliseconds, rounded up so that the wait never ends before the deadline. SDL
    // answers a timeout and a failure alike here; either way the loop looks at the clock again.
    const int ms = static_cast<int>(std::min(std::ceil(left), 86'400'000.0));
    SDL_WaitEventTimeout(nullptr, ms);
    return {};
  }
};

// Whether SDL's video driver shows windows on a screen. Without a display SDL falls back to
// drivers that draw nowhere.
bool driver_shows_windows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return name != "offscreen" && name != "dummy";
}

bool display_named() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

constexpr const char* kNoDisplay = "create window: no display";

}  // namespace

base::Result<std::unique_ptr<EventLoop>> EventLoop::create(bool headless) {
  bool expected = false;
  if (!sdl_loop_alive.compare_exchange_strong(expected, true)) {
    return base::make_error("event loop: an event loop already exists in this process");
  }
  // The program's own signal handling stays in force; SDL would turn SIGINT into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Let the screen saver run; the program keeps the system awake itself when it must.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (headless) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  } else {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    use_utf8_character_type();
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    sdl_loop_alive = false;
    if (!headless && !display_named()) return base::make_error(kNoDisplay);
    return base::make_error(fmt::format("event loop: {}", SDL_GetError()));
  }
  if (!headless && !driver_shows_windows()) {
    SDL_Quit();
    sdl_loop_alive = false;
    return base::make_error(kNoDisplay);
  }
  // Every window is drawn with one OpenGL 3.3 core context.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // Files dropped from other programs reach the window they were dropped on (media windows
  // import them); dropped text is not taken.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  auto loop = std::make_unique<EventLoop>(std::make_unique<SdlEventSource>());
  loop->owns_sdl_ = true;
  loop->headless_ = headless;
  return loop;
}

EventLoop::~EventLoop() {
  if (owns_sdl_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    sdl_loop_alive = false;
  }
}

}  // namespace tavio::platform
