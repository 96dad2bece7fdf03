/*
 * Packs a ColorSpace into the code the compositor shader branches on, and renders it as a log line
 * naming each field. The packed code keeps only HLG and PQ apart among transfers and leaves
 * primaries out, so two different spaces can share one code. The name helpers return "?" for a
 * value outside their cases.
 */
#include "present/interop/color_space.h"

#include <fmt/format.h>

namespace present {
namespace {

std::uint32_t transfer_class(ColorTransfer transfer) {
  switch (transfer) {
    case ColorTransfer::Hlg: return 1;
    case ColorTransfer::Pq: return 2;
    default: return 0;
  }
}

const char* matrix_name(ColorMatrix matrix) {
  switch (matrix) {
    case ColorMatrix::Bt709: return "709";
    case ColorMatrix::Bt601: return "601";
    case ColorMatrix::Bt2020: return "2020";
  }
  return "?";
}

const char* primaries_name(ColorPrimaries primaries) {
  switch (primaries) {
    case ColorPrimaries::Bt709: return "709";
    case ColorPrimaries::Bt601: return "601";
    case ColorPrimaries::Bt2020: return "2020";
  }
  return "?";
}

const char* transfer_name(ColorTransfer transfer) {
  switch (transfer) {
    case ColorTransfer::Bt709: return "709";
    case ColorTransfer::Bt2020: return "2020";
    case ColorTransfer::Pq: return "PQ";
    case ColorTransfer::Hlg: return "HLG";
    case ColorTransfer::Srgb: return "sRGB";
    case ColorTransfer::Linear: return "Linear";
  }
  return "?";
}

}  // namespace

// Each field is masked to its width before shifting. Example: video-range 8-bit BT.2020 PQ gives 0
// | 2<<1 | 2<<4 | 0 = 36.
std::uint32_t color_id(const ColorSpace& space) {
  return (space.full_range & 1u) | ((std::uint32_t(space.matrix) & 7u) << 1) | (transfer_class(space.transfer) << 4) |
         ((space.is_10bit & 1u) << 6);
}

std::string color_space_text(const ColorSpace& space) {
  return fmt::format("matrix={} primaries={} transfer={} range={} depth={} (color_id={})", matrix_name(space.matrix),
                     primaries_name(space.primaries), transfer_name(space.transfer),
                     space.full_range ? "full" : "video", space.is_10bit ? "10" : "8", color_id(space));
}

}  // namespace present
