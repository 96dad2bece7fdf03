/*
 * Creates, fills and releases GL uniform buffers. Every GL call that needs a binding first saves
 * the current uniform-buffer binding and restores it afterwards, so callers' bindings stay as they
 * were. A buffer's size is fixed at creation, writes stay inside it, and the destructor deletes
 * the GL name.
 */
#include "gpu/buffer.h"

#include <fmt/format.h>

#include <epoxy/gl.h>

#include <vector>

namespace gpu {

base::Result<std::shared_ptr<Buffer>> Buffer::create_uniform(Device& device, std::string label, size_t size) {
  if (size == 0) return base::make_error(fmt::format("gpu: uniform buffer \"{}\" cannot be empty", label));
  std::shared_ptr<Buffer> buffer(new Buffer(std::move(label), size));
  GLint previous = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
  glGenBuffers(1, &buffer->buffer_);
  glBindBuffer(GL_UNIFORM_BUFFER, buffer->buffer_);
  // Uploading zeros gives the storage defined contents from the start.
  const std::vector<uint8_t> zeros(size, 0);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), zeros.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
  device.label_object(GL_BUFFER, buffer->buffer_, buffer->label_);
  return buffer;
}

Buffer::~Buffer() {
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
}

base::Status Buffer::write(size_t offset, std::span<const uint8_t> bytes) {
  // Comparing offset first means size_ - offset cannot wrap: with 64 bytes, writing 8 bytes at
  // offset 60 fails because 8 > 4.
  if (offset > size_ || bytes.size() > size_ - offset) {
    return base::make_error(fmt::format("gpu: uniform buffer \"{}\": {} bytes at offset {} run past its {} bytes",
                                        label_, bytes.size(), offset, size_));
  }
  if (bytes.empty()) return {};
  GLint previous = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
  glBindBuffer(GL_UNIFORM_BUFFER, buffer_);
  glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()),
                  bytes.data());
  glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
  return {};
}

}  // namespace gpu
