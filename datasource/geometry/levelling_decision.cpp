/*
 * Turns the environment override, a pane's horizon choice and what the video offers for levelling
 * into a four-byte LevellingDecision, and renders decisions as the explanatory text shown for a
 * pane.
 */
#include "datasource/geometry/levelling_decision.h"

#include <fmt/format.h>

#include "datasource/geometry/level_env.h"

namespace datasource {

LevellingDecision resolve_levelling(HorizonChoice choice, const std::optional<CameraLevellingInfo>& camera) {
  return resolve_levelling(choice, camera, read_level_override());
}

LevellingDecision resolve_levelling(HorizonChoice choice, const std::optional<CameraLevellingInfo>& camera,
                                    std::optional<bool> forced) {
  LevellingDecision decision;
  decision.choice = static_cast<std::uint8_t>(choice);
  // The override wins over everything. Forced on gives the gravity horizon even when the video has
  // no gravity data or the pane chose the camera, and no fallback is recorded.
  if (forced) {
    decision.horizon = *forced ? kHorizonGravity : kHorizonCamera;
    decision.forced = 1;
  } else if (choice == HorizonChoice::Camera) {
    decision.horizon = kHorizonCamera;
  } else if (!camera) {
    decision.horizon = kHorizonCamera;
    decision.fallback = kFallbackNoGravity;
  } else if (levelling_default_on(camera->provenance)) {
    decision.horizon = kHorizonGravity;
  } else {
    decision.horizon = kHorizonCamera;
    // The model's index is stored as the fallback so that the reason text can name the camera
    // later.
    decision.fallback = camera_model_index(camera->model);
  }
  return decision;
}

std::string levelling_unavailable_reason(std::uint8_t fallback) {
  if (fallback == kFallbackNoGravity) return "this recording carries no gravity data to level with";
  // A value that names no camera model, kFallbackNone included, falls through to the empty text.
  if (const auto model = camera_model_from_index(fallback)) {
    return fmt::format("this camera's sensor axes have not been measured yet ({})", camera_model_key(*model));
  }
  return {};
}

std::string describe_levelling_source(const LevellingDecision& decision) {
  std::string text = decision.horizon == kHorizonGravity ? "gravity" : "camera";
  if (decision.fallback != kFallbackNone) {
    text += fmt::format(" (fell back from gravity: {})", levelling_unavailable_reason(decision.fallback));
  }
  // The override tag takes precedence over "[default]". Example: NoChoice on an unmeasured camera
  // gives "camera (fell back from gravity: this camera's sensor axes have not been measured yet
  // (key)) [default]", with the model's key in place of key.
  if (decision.forced != 0) {
    text += fmt::format(" [{}]", kLevelEnv);
  } else if (decision.choice == static_cast<std::uint8_t>(HorizonChoice::NoChoice)) {
    text += " [default]";
  }
  return text;
}

}  // namespace datasource
