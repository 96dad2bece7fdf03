#pragma once
// The OpenGL context all windows share. It lives on a hidden window of its own, so the GPU
// device exists before and after any document window; drawing into a window binds the
// context to that window first. A headless loop's windows share an EGL surfaceless device
// instead and only ever draw offscreen.

#include <SDL.h>

#include <memory>

#include "base/result.h"
#include "gpu/device.h"
#include "tavio/platform/event_loop.h"
#include "tavio/platform/os_window.h"

namespace tavio::platform {

class WindowGl {
 public:
  static base::Result<std::shared_ptr<WindowGl>> create(EventLoop& loop);

  // Makes the context current on `window`: what is drawn next goes to its framebuffer.
  bool bind(const OsWindow& window);
  const std::shared_ptr<gpu::Device>& device() const { return device_; }
  // The window system's context; none for a headless loop.
  SDL_GLContext context() const { return context_; }

 private:
  WindowGl(std::shared_ptr<gpu::Device> device, SDL_GLContext context)
      : device_(std::move(device)), context_(context) {}

  std::shared_ptr<gpu::Device> device_;
  SDL_GLContext context_;
};

}  // namespace tavio::platform
