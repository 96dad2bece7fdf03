#pragma once
// Uniform buffers: bytes laid out as the shader's std140 block declares them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "gpu/device.h"

namespace gpu {

class Buffer {
 public:
  // A zero-filled uniform buffer of `size` bytes.
  static base::Result<std::shared_ptr<Buffer>> create_uniform(Device& device, std::string label, size_t size);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // Writes `bytes` at `offset`; fails (writing nothing) when they would run past the end.
  base::Status write(size_t offset, std::span<const uint8_t> bytes);

  size_t size() const { return size_; }
  const std::string& label() const { return label_; }
  unsigned gl_buffer() const { return buffer_; }

 private:
  Buffer(std::string label, size_t size) : label_(std::move(label)), size_(size) {}

  std::string label_;
  size_t size_ = 0;
  unsigned buffer_ = 0;
};

}  // namespace gpu
