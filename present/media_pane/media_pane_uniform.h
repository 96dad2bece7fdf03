#pragma once
// The compositor's per-pane block as a media pane fills it every frame: the quad over the
// picture rectangle, the frame's colour, the projection and view, levelling, lenses, the part
// of the frame shown and its quarter turn.

#include <cstdint>
#include <optional>

#include "datasource/geometry/level_rotation.h"
#include "datasource/sphere/lens.h"
#include "datasource/sphere/projection.h"
#include "present/interop/pane_uniform.h"
#include "present/layout/view_values.h"
#include "present/media_pane/picture_placement.h"

namespace present {

struct MediaPaneUniformInput {
  float picture_width_px = 0.0f;  // the picture rectangle in framebuffer pixels
  float picture_height_px = 0.0f;
  std::uint32_t color_id = 0;  // 0 without a frame
  datasource::ProjectionKind effective = datasource::ProjectionKind::Flat;
  View360 view;
  // Written only when the pane is levelled and a rotation exists.
  bool levelled = false;
  std::optional<datasource::LevelRotation> level;
  std::optional<datasource::FisheyeLens> first_lens;
  std::optional<datasource::FisheyeLens> second_lens;
  float aspect = 1.0f;  // the turned frame's width over height
  UvRect uv;
  std::uint32_t turn = 0;  // degrees
};

PaneUniform media_pane_uniform(const MediaPaneUniformInput& input);

}  // namespace present
