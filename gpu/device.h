#pragma once
// The GPU device: one OpenGL 3.3 core context and the objects every draw needs.
// A device belongs to the thread its context is current on; every object made from it
// is used and released on that thread with the context current.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace gpu {

// Called once per GL error with a one-line description.
using ErrorCallback = std::function<void(std::string_view message)>;

// Makes a GL context current on the calling thread. Window contexts bind themselves to one
// of their windows; surfaceless contexts bind without any surface.
class ContextBinding {
 public:
  virtual ~ContextBinding() = default;
  virtual bool make_current() = 0;
};

class Device {
 public:
  // Wraps the context that `binding` makes current (for instance a window's context).
  // The context must offer OpenGL 3.3 core or newer.
  static base::Result<std::shared_ptr<Device>> create(std::unique_ptr<ContextBinding> binding);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  bool make_current();

  // Replaces the error callback; the default writes "[gpu] GL error: ..." to standard error.
  void set_error_callback(ErrorCallback callback);
  // Reports errors that GL recorded but did not deliver through its debug output (only
  // contexts without debug output need this; otherwise it does nothing).
  void check_errors(std::string_view where);
  void report_error(std::string_view message);

  // Waits until every command given so far has run.
  void finish();
  // Hands every command given so far to the GPU without waiting for it. A frame drawn into a
  // texture needs this where a window's frame has its buffer swap: without either, a software
  // rasteriser keeps queueing the frames' commands, and their memory, without end.
  void flush();

  // GL_RENDERER, GL_VENDOR and GL_VERSION of the context.
  std::string renderer_name() const;
  std::string vendor_name() const;
  std::string version_text() const;
  int max_texture_size() const { return max_texture_size_; }
  // A vertex-array object without attributes: core profile draws need one bound.
  unsigned empty_vertex_array() const { return empty_vao_; }
  // Gives a GL object a name that shows in GL's own diagnostics.
  void label_object(unsigned kind, unsigned id, std::string_view label) const;

 private:
  explicit Device(std::unique_ptr<ContextBinding> binding);

  std::unique_ptr<ContextBinding> binding_;
  ErrorCallback on_error_;
  bool debug_output_ = false;
  int max_texture_size_ = 0;
  unsigned empty_vao_ = 0;
};

// The EGL display that surfaceless contexts are made on: the step that finds something to draw
// with (Mesa's software rasteriser works without any GPU or display). Process-wide; opening it
// again gives the same display.
struct SurfacelessDisplay {
  void* egl_display = nullptr;
};
base::Result<SurfacelessDisplay> open_surfaceless_display();

// A device on a new OpenGL 3.3 core context of `display`, without any surface.
base::Result<std::shared_ptr<Device>> create_surfaceless_device(const SurfacelessDisplay& display);

// Both steps at once. Used by headless runs, tests and every export job (each its own device).
base::Result<std::shared_ptr<Device>> create_surfaceless_device();

}  // namespace gpu
