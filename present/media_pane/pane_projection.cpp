/*
 * Decides how a pane draws its source. It works out the projection that can be drawn given which
 * planes and lenses have arrived, and whether that projection is a sphere. The sphere flag then
 * gates both the levelling decision and the level rotation, and the horizon mode selects gravity
 * or camera levelling.
 */
#include "present/media_pane/pane_projection.h"

#include "datasource/edit/offset_builders.h"

namespace present {

using datasource::ProjectionKind;

ProjectionKind effective_projection(const ProjectionSource& source) {
  ProjectionKind kind = source.kind;
  // Without the second track's planes, GoPro EAC drops to flat. A fisheye pair drops to one
  // fisheye when its second planes or second lens are missing.
  if (kind == ProjectionKind::GoproEac && !source.second_planes) {
    kind = ProjectionKind::Flat;
  } else if (kind == ProjectionKind::FisheyePair && (!source.second_planes || !source.second_lens)) {
    kind = ProjectionKind::Fisheye;
  }
  // Checked after the downgrade, so a pair that became one fisheye also falls to flat without a
  // first lens: a pair with second planes but neither lens ends flat.
  if ((kind == ProjectionKind::Fisheye || kind == ProjectionKind::FisheyePair) && !source.first_lens) {
    kind = ProjectionKind::Flat;
  }
  return kind;
}

bool is_sphere_projection(ProjectionKind effective) {
  switch (effective) {
    case ProjectionKind::Equirectangular:
    case ProjectionKind::GoproEac:
    case ProjectionKind::Fisheye:
    case ProjectionKind::FisheyePair: return true;
    // Cubemap and dual hemisphere count as non-sphere here, so they take the file's rotation and
    // are fitted like a flat picture.
    case ProjectionKind::Flat:
    case ProjectionKind::Cubemap:
    case ProjectionKind::DualHemisphere: break;
  }
  return false;
}

bool file_rotation_applies(ProjectionKind source_kind) { return !is_sphere_projection(source_kind); }

std::uint32_t quarter_turn_of_rotation(std::optional<double> user_rotation) {
  // quantize_rotation gives 0, 90, 180 or 270.
  return user_rotation ? static_cast<std::uint32_t>(datasource::quantize_rotation(*user_rotation)) : 0;
}

datasource::HorizonChoice horizon_choice(HorizonMode mode) {
  switch (mode) {
    case HorizonMode::Gravity: return datasource::HorizonChoice::Gravity;
    case HorizonMode::Camera: return datasource::HorizonChoice::Camera;
    case HorizonMode::Unset: break;
  }
  // Unset gives NoChoice, which leaves the outcome to resolve_levelling.
  return datasource::HorizonChoice::NoChoice;
}

datasource::LevellingDecision pane_levelling_decision(bool sphere,
                                                      const std::optional<datasource::CameraLevellingInfo>& camera,
                                                      HorizonMode horizon) {
  // A non-sphere picture passes no camera info, so its levelling rests on the horizon choice
  // alone.
  return datasource::resolve_levelling(horizon_choice(horizon), sphere ? camera : std::nullopt);
}

std::optional<datasource::LevelRotation> pane_level_rotation(bool gravity, bool sphere,
                                                             const datasource::LevelState& state) {
  // Both gravity and a sphere are required; without them there is no rotation, and the pane
  // uniform then writes no levelling.
  if (!gravity || !sphere) return std::nullopt;
  return datasource::level_rotation_for_gravity(state.previous);
}

}  // namespace present
