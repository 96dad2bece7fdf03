#pragma once
// Where a media pane draws its picture: the frame fitted into or filling the pane body, after
// the frame's quarter turn, with the part of the frame that shows as a texture rectangle.

#include <cstdint>
#include <optional>

#include "present/layout/geometry.h"
#include "present/layout/pane_options.h"

namespace present {

// The part of a frame a picture shows, in texture coordinates: left, top, width, height.
struct UvRect {
  float u = 0.0f;
  float v = 0.0f;
  float du = 1.0f;
  float dv = 1.0f;

  bool operator==(const UvRect&) const = default;
};

// A frame scaled into a pane; lengths in points, positions relative to the pane's top-left.
struct PictureFit {
  float offset_x = 0.0f;  // where the scaled frame's corner lies before cropping
  float offset_y = 0.0f;
  float scaled_width = 0.0f;
  float scaled_height = 0.0f;
  float picture_x = 0.0f;  // the visible picture (0 on a cropped axis)
  float picture_y = 0.0f;
  float picture_width = 0.0f;  // the pane's length on a cropped axis
  float picture_height = 0.0f;
  UvRect uv;

  bool operator==(const PictureFit&) const = default;
};

// Centres the frame in the pane, scaled to fit inside it or to fill it. A filled frame that
// overflows an axis by more than 0.01 points is cut equally on both sides through the uv
// rectangle; the picture itself never leaves the pane.
PictureFit fit_picture_rect(bool fill, float pane_width, float pane_height, float frame_width, float frame_height);

// The picture's turn: the file's own quarter turn plus the document's turn of the file, in
// degrees below 360.
std::uint32_t picture_turn(std::uint32_t own_turn, std::optional<std::uint32_t> user_turn);

struct PicturePlacement {
  Rect rect;  // in the body's coordinates (points)
  UvRect uv;
  // Width over height of the turned frame; 1 while its height is unknown.
  float aspect = 1.0f;

  bool operator==(const PicturePlacement&) const = default;
};

// A flat picture of known size is fitted into the body with the turned frame's size; a sphere,
// or a frame of unknown size, covers the whole body.
PicturePlacement place_picture(const Rect& body, bool sphere, PaneFit fit, std::uint32_t frame_width,
                               std::uint32_t frame_height, std::uint32_t turn);

}  // namespace present
