#pragma once
// How a media pane draws its source: the projection it can draw with what has arrived so far,
// whether that is a sphere (turned by the pointer, levelled, never fitted), whether the
// document's turn of a file applies, and whether and how the horizon is levelled.

#include <cstdint>
#include <optional>

#include "datasource/geometry/level_rotation.h"
#include "datasource/geometry/levelling_decision.h"
#include "datasource/sphere/projection.h"
#include "present/layout/pane_options.h"

namespace present {

// What a pane knows of its source this frame.
struct ProjectionSource {
  datasource::ProjectionKind kind = datasource::ProjectionKind::Flat;  // the source's own kind
  bool second_planes = false;  // the second track's planes have arrived
  bool first_lens = false;
  bool second_lens = false;
};

// A two-track kind shows its first track until the second track's planes arrive (a fisheye
// pair without a second lens as one fisheye), and a fisheye without calibration shows flat.
// The one rule of what is drawn: the span plans, the decoded frames, the panes and the export
// all take it.
datasource::ProjectionKind effective_projection(const ProjectionSource& source);

// Equirectangular, GoPro EAC, fisheye and fisheye pair are drawn as a view into a sphere.
bool is_sphere_projection(datasource::ProjectionKind effective);

// Whether the document's rotation of a file turns the picture: not for the 360-degree kinds
// (judged on the source's own kind).
bool file_rotation_applies(datasource::ProjectionKind source_kind);

// A stored rotation in degrees as the quarter turn drawn: 0, 90, 180 or 270 (0 when absent or
// not a number).
std::uint32_t quarter_turn_of_rotation(std::optional<double> user_rotation);

datasource::HorizonChoice horizon_choice(HorizonMode mode);

// Whether the pane is levelled: the pane's horizon with what the source offers for levelling,
// which counts as nothing when the picture is not a sphere, under the environment's override.
datasource::LevellingDecision pane_levelling_decision(bool sphere,
                                                      const std::optional<datasource::CameraLevellingInfo>& camera,
                                                      HorizonMode horizon);

inline bool levels_horizon(const datasource::LevellingDecision& decision) {
  return decision.horizon == datasource::kHorizonGravity;
}

// The rotation from the damped gravity of a sphere picture whose frame carried gravity (the
// identity while the damping holds none); none otherwise.
std::optional<datasource::LevelRotation> pane_level_rotation(bool gravity, bool sphere,
                                                             const datasource::LevelState& state);

}  // namespace present
