/*
 * Decides whether a decoded picture can go to the encoder untouched and, for such frames or for
 * black gaps, builds tightly packed Y, Cb and Cr planes on the CPU. directly_stored_picture
 * accepts only a lone NV12 picture that is flat, unrotated, exactly the output size and 8-bit
 * video-range BT.709 without PQ or HLG; for anything else it returns null and the frame must be
 * drawn. I420Frame::assemble copies the luma rows and splits the interleaved chroma, or writes
 * black. blend then lays the premultiplied RGBA overlay over it, per pixel in luma and per 2 × 2
 * block in chroma.
 */
#include "present/export/direct_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "present/interop/frame_importer.h"

namespace present {
namespace {

// Full-range R'G'B' (0-255) to BT.709 video-range Y'CbCr, the conversion the encoder's input
// gets from read-back frames: rows Y, Cb, Cr of the coefficients and their offsets.
constexpr float kToY[3] = {219.0f / 255 * 0.2126f, 219.0f / 255 * 0.7152f, 219.0f / 255 * 0.0722f};
// Each Cb and Cr row sums to zero, because 0.2126 + 0.7152 = 1.8556 / 2 and 0.7152 + 0.0722 =
// 1.5748 / 2, so any grey has no chroma. White (255, 255, 255) gives Y 219 + 16 = 235.
constexpr float kToCb[3] = {224.0f / 255 * -0.2126f / 1.8556f, 224.0f / 255 * -0.7152f / 1.8556f, 224.0f / 255 * 0.5f};
constexpr float kToCr[3] = {224.0f / 255 * 0.5f, 224.0f / 255 * -0.7152f / 1.5748f, 224.0f / 255 * -0.0722f / 1.5748f};

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// A premultiplied colour (r, g, b with coverage a, all 0-255) over `under`, for one component
// with its coefficients and video-range offset.
std::uint8_t over(const float (&to)[3], float offset, float r, float g, float b, float a, std::uint8_t under) {
  // The offset is scaled by coverage because premultiplied colour is zero where nothing covers.
  // Half-covered white (r, g, b and a all 128) over luma 16 gives 8.0 + 109.9 + 8.0, stored as
  // 126.
  return to_byte(offset * a / 255 + to[0] * r + to[1] * g + to[2] * b + under * (255 - a) / 255);
}

}  // namespace

std::shared_ptr<const media::MfCpuFrame> directly_stored_picture(const PairedFrame& frame, const SpanPlan& plan,
                                                                 std::uint32_t rotation, std::uint32_t width,
                                                                 std::uint32_t height) {
  // Paired frames, other projections and any turn that is not a multiple of 360 degrees need the
  // compositor.
  if (frame.second || plan.kind != datasource::ProjectionKind::Flat || rotation % 360 != 0) return nullptr;
  auto picture = std::dynamic_pointer_cast<const media::MfCpuFrame>(frame.frame.storage);
  if (!picture || picture->format.kind != engine::PixelFormatKind::Nv12) return nullptr;
  if (frame.frame.width != width || frame.frame.height != height || picture->width != width ||
      picture->height != height) {
    return nullptr;
  }
  const ColorSpace space = color_space_of(picture->color);
  // The planes are copied unconverted, so only pictures already in the form the kToY rows produce
  // pass: 8-bit, video range, BT.709, neither PQ nor HLG.
  if (space.full_range || space.is_10bit || space.matrix != ColorMatrix::Bt709 ||
      space.transfer == ColorTransfer::Pq || space.transfer == ColorTransfer::Hlg) {
    return nullptr;
  }
  return picture;
}

void I420Frame::assemble(const DirectFrame& frame, std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  const std::size_t cw = width / 2, ch = height / 2;
  y_.resize(std::size_t{width} * height);
  cb_.resize(cw * ch);
  cr_.resize(cw * ch);
  if (const media::MfCpuFrame* p = frame.picture.get()) {
    const std::uint8_t* y = p->y.span().data();
    const std::uint8_t* cbcr = p->cbcr.span().data();
    // Copied row by row because the source stride may exceed the width; the destination is tightly
    // packed.
    for (std::size_t row = 0; row < height; ++row) std::memcpy(&y_[row * width], y + row * p->y_stride, width);
    for (std::size_t row = 0; row < ch; ++row) {
      const std::uint8_t* pairs = cbcr + row * p->cbcr_stride;
      for (std::size_t x = 0; x < cw; ++x) {
        cb_[row * cw + x] = pairs[2 * x];
        cr_[row * cw + x] = pairs[2 * x + 1];
      }
    }
  } else {
    std::fill(y_.begin(), y_.end(), 16);
    std::fill(cb_.begin(), cb_.end(), 128);
    std::fill(cr_.begin(), cr_.end(), 128);
  }
  if (frame.overlay) blend(*frame.overlay);
}

void I420Frame::blend(const OverlayLayer& layer) {
  const int w = static_cast<int>(width_), h = static_cast<int>(height_);
  // Clips the layer to the frame: a layer at x = −10 that is 30 wide covers columns 0 to 19.
  const int x0 = std::max(layer.x, 0), y0 = std::max(layer.y, 0);
  const int x1 = std::min(layer.x + layer.width, w), y1 = std::min(layer.y + layer.height, h);
  if (x0 >= x1 || y0 >= y1) return;
  const auto texel = [&](int x, int y) { return &layer.rgba[(std::size_t(y - layer.y) * layer.width + (x - layer.x)) * 4]; };
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = texel(x, y);
      if (p[3] == 0) continue;
      std::uint8_t& luma = y_[std::size_t(y) * width_ + x];
      luma = over(kToY, 16, p[0], p[1], p[2], p[3], luma);
    }
  }
  // Each chroma sample takes the mean of the layer over its 2 × 2 pixels (the part inside).
  const std::size_t cw = width_ / 2;
  // Goes from the first to the last touched block, inclusive: pixel rows 3 to 5 give chroma rows 1
  // and 2.
  for (int cy = y0 / 2; cy <= (y1 - 1) / 2; ++cy) {
    for (int cx = x0 / 2; cx <= (x1 - 1) / 2; ++cx) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int y = std::max(2 * cy, y0); y < std::min(2 * cy + 2, y1); ++y) {
        for (int x = std::max(2 * cx, x0); x < std::min(2 * cx + 2, x1); ++x) {
          const std::uint8_t* p = texel(x, y);
          r += p[0];
          g += p[1];
          b += p[2];
          a += p[3];
        }
      }
      if (a == 0) continue;
      const std::size_t at = std::size_t(cy) * cw + cx;
      // Dividing by 4 even when fewer pixels are inside treats the outside ones as transparent, so
      // edge blocks get proportionally less overlay.
      cb_[at] = over(kToCb, 128, r / 4, g / 4, b / 4, a / 4, cb_[at]);
      cr_[at] = over(kToCr, 128, r / 4, g / 4, b / 4, a / 4, cr_[at]);
    }
  }
}

media::Yuv420Planes I420Frame::planes() const {
  return media::Yuv420Planes{y_, cb_, cr_, width_, width_ / 2};
}

}  // namespace present
