#include "present/interop/frame_importer.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "engine/still/still_frame.h"

namespace present {
namespace {

base::Result<std::shared_ptr<gpu::Texture>> plane_texture(gpu::Device& device, const char* label, std::uint32_t width,
                                                          std::uint32_t height, gpu::TextureFormat format,
                                                          std::span<const std::uint8_t> bytes, std::size_t row_bytes) {
  auto texture = gpu::Texture::create(device, {label, width, height, format, false});
  if (!texture) return texture;
  if (auto status = (*texture)->write(bytes, row_bytes); !status) return std::move(status).take_error();
  return texture;
}

// Decoded video: a Y plane and a half-size interleaved CbCr plane, 8-bit NV12 or 10-bit P010.
class MfFrameImporter final : public FrameImporter {
 public:
  explicit MfFrameImporter(std::shared_ptr<gpu::Device> device) : device_(std::move(device)) {}

  base::Result<FramePlanes> import(const engine::FrameStorage& storage, std::uint32_t width,
                                   std::uint32_t height) override {
    const auto* frame = dynamic_cast<const media::MfCpuFrame*>(&storage);
    if (frame == nullptr) {
      return base::make_error(fmt::format(
          "frame storage is not an MfCpuFrame (got {}); the Windows importer only understands windows-mf frames",
          storage.type_name()));
    }
    const std::uint32_t w = std::min(width, frame->width);
    const std::uint32_t h = std::min(height, frame->height);
    if (w == 0 || h == 0) return base::make_error("frame has zero dimensions");
    const bool ten_bit = frame->color.is_10bit;
    auto y = plane_texture(*device_, "mf-y", w, h, ten_bit ? gpu::TextureFormat::R16 : gpu::TextureFormat::R8,
                           frame->y.span(), frame->y_stride);
    if (!y) return std::move(y).take_error();
    auto cbcr = plane_texture(*device_, "mf-cbcr", (w + 1) / 2, (h + 1) / 2,
                              ten_bit ? gpu::TextureFormat::RG16 : gpu::TextureFormat::RG8, frame->cbcr.span(),
                              frame->cbcr_stride);
    if (!cbcr) return std::move(cbcr).take_error();
    const ColorSpace space = color_space_of(frame->color);
    return FramePlanes{std::move(*y), std::move(*cbcr), color_id(space), space};
  }

 private:
  std::shared_ptr<gpu::Device> device_;
};

// Photos: full-range BT.709 planes; anything else goes on to the video importer.
class StillFrameImporter final : public FrameImporter {
 public:
  StillFrameImporter(std::shared_ptr<gpu::Device> device, std::unique_ptr<FrameImporter> inner)
      : device_(std::move(device)), inner_(std::move(inner)) {}

  base::Result<FramePlanes> import(const engine::FrameStorage& storage, std::uint32_t width,
                                   std::uint32_t height) override {
    const auto* still = dynamic_cast<const engine::StillFrame*>(&storage);
    if (still == nullptr) return inner_->import(storage, width, height);
    if (still->width == 0 || still->height == 0) return base::make_error("still has zero dimensions");
    auto y = plane_texture(*device_, "still-y", still->width, still->height, gpu::TextureFormat::R8, still->y,
                           still->width);
    if (!y) return std::move(y).take_error();
    auto cbcr = plane_texture(*device_, "still-cbcr", still->chroma_width, still->chroma_height,
                              gpu::TextureFormat::RG8, still->cbcr, std::size_t{still->chroma_width} * 2);
    if (!cbcr) return std::move(cbcr).take_error();
    return FramePlanes{std::move(*y), std::move(*cbcr), color_id(kStillColorSpace), kStillColorSpace};
  }

 private:
  std::shared_ptr<gpu::Device> device_;
  std::unique_ptr<FrameImporter> inner_;
};

}  // namespace

std::shared_ptr<FrameImporter> make_frame_importer(std::shared_ptr<gpu::Device> device) {
  return std::make_shared<StillFrameImporter>(device, std::make_unique<MfFrameImporter>(device));
}

ColorSpace color_space_of(const media::MfColorInfo& info) {
  ColorSpace space;
  space.full_range = info.nominal_range == 1 ? 1 : 0;
  space.is_10bit = info.is_10bit ? 1 : 0;
  switch (info.matrix) {
    case 2:
    case 3: space.matrix = ColorMatrix::Bt601; break;
    case 4:
    case 5: space.matrix = ColorMatrix::Bt2020; break;
    default: space.matrix = ColorMatrix::Bt709; break;
  }
  if (info.primaries >= 3 && info.primaries <= 8) {
    space.primaries = ColorPrimaries::Bt601;
  } else if (info.primaries == 9) {
    space.primaries = ColorPrimaries::Bt2020;
  } else {
    space.primaries = ColorPrimaries::Bt709;
  }
  switch (info.transfer) {
    case 1: space.transfer = ColorTransfer::Linear; break;
    case 7: space.transfer = ColorTransfer::Srgb; break;
    case 12:
    case 13: space.transfer = ColorTransfer::Bt2020; break;
    case 15: space.transfer = ColorTransfer::Pq; break;
    case 16: space.transfer = ColorTransfer::Hlg; break;
    default: space.transfer = ColorTransfer::Bt709; break;
  }
  return space;
}

bool warn_if_no_16bit_norm(gpu::Device&) { return true; }

}  // namespace present
