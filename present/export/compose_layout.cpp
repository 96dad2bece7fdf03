/*
 * Placement arithmetic for exported frames, with no GPU work: reading the environment switch for
 * the overlay, finding which media span covers a group time, sizing a picture inside the output,
 * positioning and scaling the metrics overlay, and choosing a spherical frame's levelling
 * rotation. The overlay is placed in two steps: place_export_overlay fixes origin and scale before
 * the overlay's size is known, and keep_overlay_inside moves it once measured. level_export_frame
 * feeds its gravity sample into the span's damped level state on every call.
 */
#include "present/export/compose_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/unicode_space.h"
#include "base/ascii_text.h"
#include "present/overlay/overlay_scale.h"

namespace present {
namespace {

// The narrowest overlay column at scale 1.
constexpr float kMinOverlayWidth = 92.0f;

// Non-finite origins fall back to 0; others are held within 0..side.
float clamp_origin(float value, std::uint32_t side) {
  if (!std::isfinite(value)) return 0;
  return std::min(static_cast<float>(side), std::max(value, 0.0f));
}

}  // namespace

bool overlay_switch_on(std::optional<std::string_view> value) {
  // No value means on; an empty or unrecognised value is also on.
  if (!value) return true;
  const std::string_view word = base::trim_unicode_white_space(*value);
  for (std::string_view off : {"0", "no", "off", "false"}) {
    if (base::ascii_equal_ignore_case(word, off)) return false;
  }
  return true;
}

bool export_overlay_enabled() {
  const char* value = std::getenv("TAVIO_RS_EXPORT_OVERLAY");
  return overlay_switch_on(value ? std::optional<std::string_view>(value) : std::nullopt);
}

std::optional<ExportSpanAt> export_span_at(const std::vector<MediaSpan>& spans, double t) {
  // The negated comparison also rejects a NaN t.
  if (spans.empty() || !(t >= spans.front().start)) return std::nullopt;
  std::size_t k = 0;
  while (k + 1 < spans.size() && t >= spans[k + 1].start) ++k;
  const MediaSpan& span = spans[k];
  const double local = std::max(t - span.start, 0.0);
  // A non-finite duration leaves the span open-ended.
  if (std::isfinite(span.duration) && local >= span.duration) return std::nullopt;
  return ExportSpanAt{k, local};
}

PictureRect export_picture_rect(std::uint32_t width, std::uint32_t height, std::uint32_t ew, std::uint32_t eh,
                                bool spherical, bool fit) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // A zero effective size would divide by zero, so such a picture fills the output instead.
  if (spherical || ew == 0 || eh == 0) return {0, 0, w, h};
  const float sx = w / static_cast<float>(ew);
  const float sy = h / static_cast<float>(eh);
  // Example: 1440×1080 into 1920×1080 gives sx 1.33 and sy 1; letterboxing takes 1 and centres at
  // x 240, fit takes 1.33 and places a 1920×1440 picture at y -180 with its overflow cut.
  float s = fit ? std::max(sx, sy) : std::min(sx, sy);
  if (std::isnan(s)) s = sx;
  if (!std::isfinite(s)) s = 0.0001f;
  s = std::max(s, 0.0001f);
  float pw = static_cast<float>(ew) * s;
  float ph = static_cast<float>(eh) * s;
  // Only the letterboxed picture is held to the output; with fit it may extend past the edges.
  if (!fit) {
    pw = std::min(pw, w);
    ph = std::min(ph, h);
  }
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

OverlayPlacement place_export_overlay(std::uint32_t width, std::uint32_t height, float origin_x, float origin_y,
                                      const OverlayScale& setting, std::size_t metric_count) {
  OverlayPlacement p;
  p.x = clamp_origin(origin_x, width);
  p.y = clamp_origin(origin_y, height);
  // The height left below the origin, which the scale is chosen against.
  const auto available = static_cast<std::uint32_t>(std::max(static_cast<float>(height) - p.y, 0.0f));
  p.scale = overlay_scale_for_frame(setting, height, available, metric_count);
  // The width never drops below kMinOverlayWidth at the chosen scale, even when the origin is near
  // the right edge.
  p.max_width = std::max(static_cast<float>(width) - p.x, kMinOverlayWidth * p.scale);
  return p;
}

void keep_overlay_inside(OverlayPlacement& placement, std::uint32_t width, std::uint32_t height, float origin_x,
                         float origin_y, float ow, float oh) {
  auto inside = [](float origin, std::uint32_t side, float size) {
    if (!std::isfinite(origin)) return 0.0f;
    // The far limit is side minus size, floored at 0, so an overlay larger than the output sits at
    // 0; width 1920, ow 300 and origin 1800 give x 1620.
    return std::min(std::max(static_cast<float>(side) - size, 0.0f), std::max(origin, 0.0f));
  };
  placement.x = inside(origin_x, width, ow);
  placement.y = inside(origin_y, height, oh);
}

std::optional<datasource::LevelRotation> level_export_frame(datasource::LevelState& level, double local,
                                                            const std::optional<datasource::Vec3>& gravity,
                                                            bool levelling_decided) {
  std::optional<datasource::LevelRotation> rotation;
  if (gravity) {
    // The level state follows gravity even on frames where levelling is not decided, so it is
    // current once it is.
    rotation = level.update(local, *gravity);
  } else if (level.previous) {
    // Without a sample the last known gravity direction is reused; the state itself is not moved.
    rotation = datasource::rotation_between(datasource::kGravityDown, datasource::normalised(*level.previous));
  }
  if (!levelling_decided) return std::nullopt;
  return rotation;
}

}  // namespace present
