#pragma once
// Where things go in an exported frame, worked out without the GPU: which span shows at a
// frame's time, the rectangle a picture takes in the output, how a projection is drawn with the
// pictures and lenses at hand, how a spherical frame is levelled, and where and how large the
// metrics overlay sits.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "datasource/geometry/level_rotation.h"
#include "datasource/sphere/projection.h"
#include "present/app_settings.h"
#include "present/media/media_plans.h"

namespace present {

// Whether the overlay is burned in: off only when `TAVIO_RS_EXPORT_OVERLAY` holds "0", "no",
// "off" or "false" (any case, blanks around it ignored).
bool export_overlay_enabled();
bool overlay_switch_on(std::optional<std::string_view> value);

// The span that covers group time `t`: the last one starting at or before it, while `t` lies
// within its duration; none for a gap. `local` is the time into the span.
struct ExportSpanAt {
  std::size_t index = 0;
  double local = 0;
};
std::optional<ExportSpanAt> export_span_at(const std::vector<MediaSpan>& spans, double t);

// The picture's place in a W × H output, in pixels from the top-left corner.
struct PictureRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const PictureRect&) const = default;
};

// A spherical picture, or one of unknown size, fills the output. A flat one of effective size
// `ew` × `eh` keeps its aspect, centred: letterboxed, or with `fit` covering the output with
// its overflow cut off.
PictureRect export_picture_rect(std::uint32_t width, std::uint32_t height, std::uint32_t ew, std::uint32_t eh,
                                bool spherical, bool fit);

// Levels one spherical frame: its own gravity sample, when it has one, moves the span's damped
// level state, and a frame for which levelling is decided takes the state's direction, the last
// one known on frames without a sample. None when not levelled or no gravity is known yet.
std::optional<datasource::LevelRotation> level_export_frame(datasource::LevelState& level, double local,
                                                            const std::optional<datasource::Vec3>& gravity,
                                                            bool levelling_decided);

// Where the overlay sits and how large it is drawn.
struct OverlayPlacement {
  float x = 0;  // the origin held inside the output
  float y = 0;
  float scale = 1;
  float max_width = 0;
  bool operator==(const OverlayPlacement&) const = default;
};
OverlayPlacement place_export_overlay(std::uint32_t width, std::uint32_t height, float origin_x, float origin_y,
                                      const OverlayScale& setting, std::size_t metric_count);

// Moves an overlay of the measured size `ow` × `oh` so that it stays inside the output.
void keep_overlay_inside(OverlayPlacement& placement, std::uint32_t width, std::uint32_t height, float origin_x,
                         float origin_y, float ow, float oh);

}  // namespace present
