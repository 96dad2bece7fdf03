/*
 * Wraps one GL context that is current on the calling thread. create checks that the context
 * offers desktop GL 3.3 or newer, records the maximum texture size, turns on debug output when it
 * is available and makes the empty vertex array. GL errors reach report_error in one of two ways:
 * from the debug callback, which gets the Device as its user pointer, or from check_errors polling
 * glGetError when there is no debug output. report_error passes each message to a replaceable
 * callback that logs by default.
 */
#include "gpu/device.h"

#include <fmt/format.h>

#include <epoxy/gl.h>

#include <string>

#include "base/log.h"

namespace gpu {
namespace {

void GLAPIENTRY on_debug_message(GLenum, GLenum type, GLuint, GLenum, GLsizei length,
                                 const GLchar* message, const void* user) {
  // Only error messages are passed on; a null user pointer leaves nothing to report to.
  if (type != GL_DEBUG_TYPE_ERROR || user == nullptr) return;
  // A negative length means the message ends with a null character; trailing line breaks are
  // removed so each report stays on one line.
  std::string_view text = length >= 0 ? std::string_view(message, static_cast<size_t>(length))
                                       : std::string_view(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  static_cast<Device*>(const_cast<void*>(user))->report_error(text);
}

std::string_view error_name(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown GL error";
  }
}

}  // namespace

Device::Device(std::unique_ptr<ContextBinding> binding)
    : binding_(std::move(binding)),
      on_error_([](std::string_view message) { base::log("gpu", "GL error: {}", message); }) {}

base::Result<std::shared_ptr<Device>> Device::create(std::unique_ptr<ContextBinding> binding) {
  // The context has to be current before any GL or epoxy query, including the version check below.
  if (!binding || !binding->make_current()) return base::make_error("gpu: the GL context cannot be made current");
  if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
    return base::make_error(fmt::format("gpu: OpenGL 3.3 core is needed, the context offers {}.{}",
                                        epoxy_gl_version() / 10, epoxy_gl_version() % 10));
  }
  std::shared_ptr<Device> device(new Device(std::move(binding)));
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &device->max_texture_size_);
  if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback inside the failing call on this thread, so the Device
    // it reports to is still in use.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // Everything is muted first and then errors alone are enabled; in the reverse order the first
    // call would mute errors as well.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageCallback(on_debug_message, device.get());
    device->debug_output_ = true;
  }
  glGenVertexArrays(1, &device->empty_vao_);
  return device;
}

Device::~Device() {
  if (binding_ && binding_->make_current()) {
    // The callback is cleared before the Device is freed, so GL never calls through a dangling
    // pointer; if the context cannot be made current, nothing is released.
    if (debug_output_) glDebugMessageCallback(nullptr, nullptr);
    if (empty_vao_ != 0) glDeleteVertexArrays(1, &empty_vao_);
  }
}

bool Device::make_current() { return binding_->make_current(); }

void Device::set_error_callback(ErrorCallback callback) { on_error_ = std::move(callback); }

void Device::report_error(std::string_view message) {
  if (on_error_) on_error_(message);
}

void Device::check_errors(std::string_view where) {
  // With debug output the callback has already reported each error, so polling here would find
  // none to add.
  if (debug_output_) return;
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    report_error(fmt::format("{} in {}", error_name(error), where));
  }
}

void Device::finish() { glFinish(); }

void Device::flush() { glFlush(); }

namespace {

std::string gl_string(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  // glGetString can return null, for instance for an unknown name; this gives an empty string
  // then.
  return text != nullptr ? text : "";
}

}  // namespace

std::string Device::renderer_name() const { return gl_string(GL_RENDERER); }
std::string Device::vendor_name() const { return gl_string(GL_VENDOR); }
std::string Device::version_text() const { return gl_string(GL_VERSION); }

void Device::label_object(unsigned kind, unsigned id, std::string_view label) const {
  // glObjectLabel belongs to the debug extension, so labels are set only where debug output was
  // enabled; empty labels are skipped.
  if (!debug_output_ || label.empty()) return;
  glObjectLabel(kind, id, static_cast<GLsizei>(label.size()), label.data());
}

}  // namespace gpu
