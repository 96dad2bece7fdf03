#pragma once
// The output of a photo export: one frame drawn into a texture of its own, read back and kept
// in memory as tightly packed red, green, blue, alpha bytes, rows top first.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "present/export/export_target.h"

namespace present {

class MemoryTarget final : public ExportTarget {
 public:
  MemoryTarget(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

  // Made on first use ("photo-target", 8-bit BGRA) and lent again after each frame.
  base::Result<TargetView> target_view(gpu::Device& device) override;
  // Reads the frame back; it replaces any frame held before.
  base::Status write_frame(gpu::Device& device, TargetView view, std::uint64_t index) override;
  // Releases the texture and the frame.
  base::Status finish() override;
  std::optional<bool> hardware() const override { return std::nullopt; }

  // The frame drawn ("export: the compose pass produced no frame" when there is none); the
  // target's GPU objects are released.
  base::Result<std::vector<std::uint8_t>> take_frame();

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::shared_ptr<gpu::Texture> texture_;
  std::optional<std::vector<std::uint8_t>> frame_;
};

}  // namespace present
