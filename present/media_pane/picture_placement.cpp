/*
 * Places a decoded frame in a pane body. place_picture swaps width and height for a quarter turn,
 * fit_picture_rect scales the frame to fit inside or to fill the body, and fit_axis turns any
 * overflow on an axis into a crop given as a UV window. Sphere pictures skip fitting and keep the
 * whole body.
 */
#include "present/media_pane/picture_placement.h"

#include <cmath>
#include <utility>

namespace present {
namespace {

// Overflow of up to a hundredth of a point is not cropped.
constexpr float kCropTolerance = 0.01f;
// Floor for the scale, so a degenerate pane still gives a positive picture size.
constexpr float kSmallestScale = 1e-4f;

struct AxisFit {
  float position = 0.0f;
  float length = 0.0f;
  float uv_start = 0.0f;
  float uv_length = 1.0f;
};

AxisFit fit_axis(float scaled, float pane, float offset) {
  // Within the tolerance the axis is letterboxed at its centring offset with the full UV range.
  // Otherwise it fills the pane and shows the centre slice: a 400-point scaled width in a
  // 300-point pane starts at UV 0.125 and spans 0.75.
  if (scaled <= 0.0f || scaled - pane <= kCropTolerance) return {offset, scaled, 0.0f, 1.0f};
  return {0.0f, pane, ((scaled - pane) / 2.0f) / scaled, pane / scaled};
}

}  // namespace

PictureFit fit_picture_rect(bool fill, float pw, float ph, float fw, float fh) {
  float s = 1.0f;
  // A frame without a positive size keeps scale 1.
  if (fw > 0.0f && fh > 0.0f) {
    const float sx = pw / fw;
    const float sy = ph / fh;
    // fmax and fmin pass over one NaN operand.
    s = fill ? std::fmax(sx, sy) : std::fmin(sx, sy);
    // Reached only when both ratios are NaN; sx is then NaN too, and the next line replaces it
    // with the floor.
    if (std::isnan(s)) s = sx;
    if (!(std::isfinite(s) && s > kSmallestScale)) s = kSmallestScale;
  }
  PictureFit fit;
  fit.scaled_width = fw * s;
  fit.scaled_height = fh * s;
  fit.offset_x = (pw - fit.scaled_width) / 2.0f;
  fit.offset_y = (ph - fit.scaled_height) / 2.0f;
  const AxisFit x = fit_axis(fit.scaled_width, pw, fit.offset_x);
  const AxisFit y = fit_axis(fit.scaled_height, ph, fit.offset_y);
  fit.picture_x = x.position;
  fit.picture_width = x.length;
  fit.picture_y = y.position;
  fit.picture_height = y.length;
  fit.uv = {x.uv_start, y.uv_start, x.uv_length, y.uv_length};
  return fit;
}

// For example, an own turn of 270 with a user turn of 180 gives 90.
std::uint32_t picture_turn(std::uint32_t own_turn, std::optional<std::uint32_t> user_turn) {
  // Unsigned arithmetic wraps, as the turn's sum is meant to.
  return (own_turn + user_turn.value_or(0)) % 360;
}

PicturePlacement place_picture(const Rect& body, bool sphere, PaneFit fit, std::uint32_t frame_width,
                               std::uint32_t frame_height, std::uint32_t turn) {
  // A quarter turn shows the frame on its side, so a 1920×1080 frame turned 90 fits as 1080×1920
  // and its aspect becomes 0.5625.
  if (turn == 90 || turn == 270) std::swap(frame_width, frame_height);
  PicturePlacement placement;
  placement.rect = body;
  placement.aspect = frame_height == 0 ? 1.0f : static_cast<float>(frame_width) / static_cast<float>(frame_height);
  // Sphere pictures and empty frames fill the whole body with the full UV range; a zero height
  // still gives aspect 1.
  if (frame_width == 0 || frame_height == 0 || sphere) return placement;
  const PictureFit fitted = fit_picture_rect(fit == PaneFit::Fill, body.width, body.height,
                                             static_cast<float>(frame_width), static_cast<float>(frame_height));
  placement.rect = {body.x + fitted.picture_x, body.y + fitted.picture_y, fitted.picture_width, fitted.picture_height};
  placement.uv = fitted.uv;
  return placement;
}

}  // namespace present
