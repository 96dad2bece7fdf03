// EGL surfaceless contexts: OpenGL without a window or display server.

#include <fmt/format.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>

#include "gpu/device.h"

namespace gpu {
namespace {

// Matches name only as a whole space-separated token, so an extension whose name is a prefix of a
// longer one is not mistaken for it; a null list counts as having no extensions.
bool has_extension(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view all(list);
  // Each pass compares the text from pos to the next space, or to the end for the last token; pos
  // = end + 1 steps over the space, and the loop ends once pos passes the string's size.
  for (size_t pos = 0; pos < all.size();) {
    size_t end = all.find(' ', pos);
    if (end == std::string_view::npos) end = all.size();
    if (all.substr(pos, end - pos) == name) return true;
    pos = end + 1;
  }
  return false;
}

// Owns one EGL context on a display it does not own; on destruction it first releases the context
// if it is current on this thread, then destroys it.
class EglBinding final : public ContextBinding {
 public:
  EglBinding(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  ~EglBinding() override {
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  bool make_current() override {
    // Returns early when this context is already current on the calling thread, avoiding a
    // redundant eglMakeCurrent.
    if (eglGetCurrentContext() == context_) return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }

 private:
  EGLDisplay display_;
  EGLContext context_;
};

// Builds a one-line error naming the EGL step and eglGetError's code in hex; it must be called
// right after the failing call so the code belongs to that step.
base::Error egl_error(std::string_view step) {
  return base::make_error(fmt::format("gpu: {} failed (EGL error 0x{:x})", step, eglGetError()));
}

}  // namespace

base::Result<SurfacelessDisplay> open_surfaceless_display() {
  // Querying EGL_NO_DISPLAY returns the client extensions, which tell whether the surfaceless
  // platform exists before any display is requested.
  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_extension(client_extensions, "EGL_MESA_platform_surfaceless")) {
    return base::make_error("gpu: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
  }
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return egl_error("eglGetPlatformDisplay");
  // The display is process-wide and shared by every surfaceless device, so it is never
  // terminated here: terminating it would pull the context out from under other devices.
  EGLint major = 0;
  EGLint minor = 0;
  if (eglInitialize(display, &major, &minor) != EGL_TRUE) return egl_error("eglInitialize");
  // Both display extensions are needed by create_surfaceless_device: one to make a context current
  // with no surface, the other to pass EGL_NO_CONFIG_KHR in place of a config.
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!has_extension(extensions, "EGL_KHR_surfaceless_context") ||
      !has_extension(extensions, "EGL_KHR_no_config_context")) {
    return base::make_error("gpu: EGL cannot make a context without a surface");
  }
  return SurfacelessDisplay{display};
}

base::Result<std::shared_ptr<Device>> create_surfaceless_device(const SurfacelessDisplay& surfaceless) {
  auto* display = static_cast<EGLDisplay>(surfaceless.egl_display);
  // eglBindAPI applies to the calling thread, so desktop OpenGL rather than OpenGL ES is selected
  // before every context creation.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return egl_error("eglBindAPI");
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                               EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  // Requests a 3.3 core context with no config and no share context, so GL objects are not shared
  // between devices made here.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return egl_error("eglCreateContext");
  return Device::create(std::make_unique<EglBinding>(display, context));
}

// Opens the surfaceless display and, if that fails, returns its error unchanged instead of
// creating a context.
base::Result<std::shared_ptr<Device>> create_surfaceless_device() {
  auto display = open_surfaceless_display();
  if (!display) return std::move(display).take_error();
  return create_surfaceless_device(*display);
}

}  // namespace gpu
