/*
 * Creates the GPU device for the program's windows. A headless loop gets a surfaceless device;
 * otherwise an OpenGL context is made on a hidden 1×1 SDL window, and the device owns both through
 * SdlGlBinding. bind then makes that single context current on whichever window is about to draw.
 */
#include "tavio/platform/window_gl.h"

#include <fmt/format.h>

namespace tavio::platform {
namespace {

// Owns the context and its hidden window; the device releases it last.
class SdlGlBinding final : public gpu::ContextBinding {
 public:
  SdlGlBinding(SDL_Window* anchor, SDL_GLContext context) : anchor_(anchor), context_(context) {}
  ~SdlGlBinding() override {
    // Unbinds the context before deleting it, then destroys the anchor window after its context.
    SDL_GL_MakeCurrent(anchor_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(anchor_);
  }
  bool make_current() override {
    // Skips the switch when this context is already current on some window.
    if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() != nullptr) return true;
    return SDL_GL_MakeCurrent(anchor_, context_) == 0;
  }

 private:
  SDL_Window* anchor_;
  SDL_GLContext context_;
};

}  // namespace

base::Result<std::shared_ptr<WindowGl>> WindowGl::create(EventLoop& loop) {
  if (!loop.has_video()) return base::make_error("device: the event loop has no video");
  if (loop.headless()) {
    auto device = gpu::create_surfaceless_device();
    if (!device) return std::move(device).take_error();
    // A null context makes bind fall back to the device's own binding.
    return std::shared_ptr<WindowGl>(new WindowGl(std::move(*device), nullptr));
  }
  SDL_Window* anchor = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (anchor == nullptr) return base::make_error(fmt::format("device: {}", SDL_GetError()));
  SDL_GLContext context = SDL_GL_CreateContext(anchor);
  if (context == nullptr) {
    // The message is copied before SDL_DestroyWindow, which may replace SDL's error text.
    std::string error = SDL_GetError();
    SDL_DestroyWindow(anchor);
    return base::make_error(fmt::format("device: {}", error));
  }
  // Presenting waits for the display's refresh.
  SDL_GL_SetSwapInterval(1);
  auto device = gpu::Device::create(std::make_unique<SdlGlBinding>(anchor, context));
  if (!device) return std::move(device).take_error();
  return std::shared_ptr<WindowGl>(new WindowGl(std::move(*device), context));
}

bool WindowGl::bind(const OsWindow& window) {
  if (context_ == nullptr) return device_->make_current();
  // The same context is made current on the target window; SDL returns 0 on success.
  return SDL_GL_MakeCurrent(window.sdl(), context_) == 0;
}

}  // namespace tavio::platform
