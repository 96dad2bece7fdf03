/*
 * Uploads decoded frame planes into textures from a shared pool, and maps media colour values to a
 * ColorSpace. make_frame_importer chains two importers over one PlaneTextures pool. The still
 * importer handles StillFrame storage and hands anything else to the video importer, which accepts
 * only MfCpuFrame. Both write a Y texture and a CbCr texture through the pool, which reuses a kept
 * texture of the same label, size and format when nobody else holds it. The distinct labels keep
 * photo and video textures apart inside the pool.
 */
#include "present/interop/frame_importer.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/still/still_frame.h"

namespace present {
namespace {

// Plane textures of earlier imports, written again once nobody holds them: a new texture for
// every frame costs fresh memory each time, far more than writing a 4K plane into one that
// exists. Every kept texture stays the pool's; an import hands out only idle ones.
class PlaneTextures {
 public:
  explicit PlaneTextures(std::shared_ptr<gpu::Device> device) : device_(std::move(device)) {}

  base::Result<std::shared_ptr<gpu::Texture>> write(const char* label, std::uint32_t width, std::uint32_t height,
                                                    gpu::TextureFormat format, std::span<const std::uint8_t> bytes,
                                                    std::size_t row_bytes) {
    // Reuse is tried first. A texture is created only when no idle one matches all four keys.
    auto texture = idle(label, width, height, format);
    if (!texture) {
      auto created = gpu::Texture::create(*device_, {label, width, height, format, false});
      if (!created) return created;
      texture = std::move(*created);
      // The local `texture` still holds a reference here, so keep() never counts the new texture
      // as idle and never evicts it.
      keep(texture);
    }
    // On a failed write the error is returned, but the texture stays in the pool and becomes idle
    // once the local reference is gone.
    if (auto status = texture->write(bytes, row_bytes); !status) return std::move(status).take_error();
    return texture;
  }

 private:
  // Idle textures kept beyond the newest few are let go.
  static constexpr std::size_t kIdleKept = 4;

  // A use count of 1 means the pool's own entry is the only reference, so no import result or bind
  // group still uses the texture.
  static bool is_idle(const std::shared_ptr<gpu::Texture>& texture) { return texture.use_count() == 1; }

  std::shared_ptr<gpu::Texture> idle(std::string_view label, std::uint32_t width, std::uint32_t height,
                                     gpu::TextureFormat format) {
    // Scans from the oldest entry, and the first idle match wins.
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      const gpu::Texture& t = **it;
      if (is_idle(*it) && t.label() == label && t.width() == width && t.height() == height && t.format() == format) {
        // The most recently used go last, so the oldest idle ones are let go first.
        std::shared_ptr<gpu::Texture> found = *it;
        kept_.erase(it);
        kept_.push_back(found);
        return found;
      }
    }
    return nullptr;
  }

  // Idle textures are trimmed only here, when a texture is created, so the pool can hold more than
  // four idle ones between creations. Example: six idle entries plus the new one makes the loop
  // erase the two oldest idle entries from the front, stepping over textures still in use.
  void keep(const std::shared_ptr<gpu::Texture>& texture) {
    kept_.push_back(texture);
    std::size_t idle_count = std::count_if(kept_.begin(), kept_.end(), is_idle);
    for (auto it = kept_.begin(); it != kept_.end() && idle_count > kIdleKept;) {
      if (is_idle(*it)) {
        it = kept_.erase(it);
        --idle_count;
      } else {
        ++it;
      }
    }
  }

  std::shared_ptr<gpu::Device> device_;
  // Ordered from least to most recently handed out: idle() moves a reused texture to the back, and
  // keep() appends new ones.
  std::vector<std::shared_ptr<gpu::Texture>> kept_;
};

// Decoded video: a Y plane and a half-size interleaved CbCr plane, 8-bit NV12 or 10-bit P010.
class MfFrameImporter final : public FrameImporter {
 public:
  explicit MfFrameImporter(std::shared_ptr<PlaneTextures> textures) : textures_(std::move(textures)) {}

  base::Result<FramePlanes> import(const engine::FrameStorage& storage, std::uint32_t width,
                                   std::uint32_t height) override {
    // Any storage other than MfCpuFrame is rejected, and the error names its type.
    const auto* frame = dynamic_cast<const media::MfCpuFrame*>(&storage);
    if (frame == nullptr) {
      return base::make_error(fmt::format(
          "frame storage is not an MfCpuFrame (got {}); the Windows importer only understands windows-mf frames",
          storage.type_name()));
    }
    // The upload is clipped to both the requested display size and the decoded size.
    const std::uint32_t w = std::min(width, frame->width);
    const std::uint32_t h = std::min(height, frame->height);
    if (w == 0 || h == 0) return base::make_error("frame has zero dimensions");
    const bool ten_bit = frame->color.is_10bit;
    // 10-bit frames use 16-bit normalised formats and 8-bit frames use 8-bit formats. Each plane
    // is written with the frame's own row stride.
    auto y = textures_->write("mf-y", w, h, ten_bit ? gpu::TextureFormat::R16 : gpu::TextureFormat::R8,
                              frame->y.span(), frame->y_stride);
    if (!y) return std::move(y).take_error();
    // Chroma is half size, rounded up: a 1921 × 1081 luma plane gives 961 × 541 CbCr texels.
    auto cbcr = textures_->write("mf-cbcr", (w + 1) / 2, (h + 1) / 2,
                                 ten_bit ? gpu::TextureFormat::RG16 : gpu::TextureFormat::RG8, frame->cbcr.span(),
                                 frame->cbcr_stride);
    if (!cbcr) return std::move(cbcr).take_error();
    const ColorSpace space = color_space_of(frame->color);
    return FramePlanes{std::move(*y), std::move(*cbcr), color_id(space), space};
  }

 private:
  std::shared_ptr<PlaneTextures> textures_;
};

// Photos: full-range BT.709 planes; anything else goes on to the video importer.
class StillFrameImporter final : public FrameImporter {
 public:
  StillFrameImporter(std::shared_ptr<PlaneTextures> textures, std::unique_ptr<FrameImporter> inner)
      : textures_(std::move(textures)), inner_(std::move(inner)) {}

  base::Result<FramePlanes> import(const engine::FrameStorage& storage, std::uint32_t width,
                                   std::uint32_t height) override {
    const auto* still = dynamic_cast<const engine::StillFrame*>(&storage);
    // Anything that is not a still is passed on unchanged, display size included.
    if (still == nullptr) return inner_->import(storage, width, height);
    if (still->width == 0 || still->height == 0) return base::make_error("still has zero dimensions");
    // Stills use their own dimensions and ignore `width` and `height`. Luma rows are tightly
    // packed at one byte per texel.
    auto y = textures_->write("still-y", still->width, still->height, gpu::TextureFormat::R8, still->y,
                              still->width);
    if (!y) return std::move(y).take_error();
    // Each interleaved CbCr texel takes two bytes, and the row size is computed in size_t.
    auto cbcr = textures_->write("still-cbcr", still->chroma_width, still->chroma_height, gpu::TextureFormat::RG8,
                                 still->cbcr, std::size_t{still->chroma_width} * 2);
    if (!cbcr) return std::move(cbcr).take_error();
    // Every still gets the fixed kStillColorSpace, whatever its source.
    return FramePlanes{std::move(*y), std::move(*cbcr), color_id(kStillColorSpace), kStillColorSpace};
  }

 private:
  std::shared_ptr<PlaneTextures> textures_;
  std::unique_ptr<FrameImporter> inner_;
};

}  // namespace

std::shared_ptr<FrameImporter> make_frame_importer(std::shared_ptr<gpu::Device> device) {
  // One pool serves both importers, so their textures count together against the idle limit.
  auto textures = std::make_shared<PlaneTextures>(std::move(device));
  return std::make_shared<StillFrameImporter>(textures, std::make_unique<MfFrameImporter>(textures));
}

ColorSpace color_space_of(const media::MfColorInfo& info) {
  ColorSpace space;
  // Only nominal_range 1 marks full range; every other value means limited range.
  space.full_range = info.nominal_range == 1 ? 1 : 0;
  space.is_10bit = info.is_10bit ? 1 : 0;
  // In all three switches an unlisted value falls back to BT.709, so an unknown or unset
  // description draws as BT.709.
  switch (info.matrix) {
    case 2:
    case 3: space.matrix = ColorMatrix::Bt601; break;
    case 4:
    case 5: space.matrix = ColorMatrix::Bt2020; break;
    default: space.matrix = ColorMatrix::Bt709; break;
  }
  // Primaries 3 through 8 all count as BT.601.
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
