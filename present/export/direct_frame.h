#pragma once
// Frames an export can store without drawing them: a decoded picture that already is what the
// compositor would draw (flat, upright, 8-bit BT.709 video range, at the output's size), or a
// black gap frame, with the overlay layer blended over it in Y'CbCr. That gives what drawing,
// reading back and converting to the encoder's planes would give, without the GPU work, which
// on a software renderer costs as much as the encoding itself.

#include <cstdint>
#include <memory>
#include <vector>

#include "media-ffmpeg/mf_cpu_frame.h"
#include "media-ffmpeg/mp4_writer.h"
#include "present/export/overlay_raster.h"
#include "present/media/span_plan.h"
#include "present/pipeline/span_decoder.h"

namespace present {

struct DirectFrame {
  std::shared_ptr<const media::MfCpuFrame> picture;  // none: a black frame
  std::shared_ptr<const OverlayLayer> overlay;       // none: nothing over the picture
};

// The decoded picture when it can be stored as it is on a `width` × `height` output with the
// span's plan and rotation; none when it must be drawn.
std::shared_ptr<const media::MfCpuFrame> directly_stored_picture(const PairedFrame& frame, const SpanPlan& plan,
                                                                 std::uint32_t rotation, std::uint32_t width,
                                                                 std::uint32_t height);

// Y, Cb and Cr planes of a `width` × `height` frame (both even), tightly packed; kept between
// frames so that their memory is reused.
class I420Frame {
 public:
  // Fills the planes with the frame: the picture's planes (or black), then the overlay.
  void assemble(const DirectFrame& frame, std::uint32_t width, std::uint32_t height);
  media::Yuv420Planes planes() const;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::vector<std::uint8_t>& y() const { return y_; }
  const std::vector<std::uint8_t>& cb() const { return cb_; }
  const std::vector<std::uint8_t>& cr() const { return cr_; }

 private:
  void blend(const OverlayLayer& layer);

  std::vector<std::uint8_t> y_, cb_, cr_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace present
