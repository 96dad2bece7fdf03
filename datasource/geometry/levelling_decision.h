#pragma once
// Whether a 360-degree pane shows the horizon levelled from gravity or as the camera held it,
// and the texts that say why.

#include <cstdint>
#include <optional>
#include <string>

#include "datasource/geometry/camera_model.h"

namespace datasource {

// A pane's own horizon choice.
enum class HorizonChoice : std::uint8_t { NoChoice = 0, Gravity = 1, Camera = 2 };

// What a video offers for levelling: the provenance and model of its `Leveller`, or nothing
// when it has no gravity data (no `Leveller`, or a projection that cannot be levelled).
struct CameraLevellingInfo {
  LevelProvenance provenance = LevelProvenance::Unmeasured;
  CameraModel model = CameraModel::Unknown;
};

inline constexpr std::uint8_t kHorizonGravity = 0;
inline constexpr std::uint8_t kHorizonCamera = 1;
inline constexpr std::uint8_t kFallbackNone = 254;
inline constexpr std::uint8_t kFallbackNoGravity = 255;

// Four bytes, in this order.
struct LevellingDecision {
  std::uint8_t horizon = kHorizonCamera;  // kHorizonGravity (levelled) or kHorizonCamera
  std::uint8_t forced = 0;                // 1 when `TAVIO_RS_LEVEL` decided
  std::uint8_t choice = 0;                // the pane's `HorizonChoice`, unchanged
  // kFallbackNone, kFallbackNoGravity, or the index of the camera model whose axes are unmeasured
  std::uint8_t fallback = kFallbackNone;

  friend bool operator==(const LevellingDecision&, const LevellingDecision&) = default;
};

// `TAVIO_RS_LEVEL` first, then a pane's choice of the camera, then the camera's default.
LevellingDecision resolve_levelling(HorizonChoice choice, const std::optional<CameraLevellingInfo>& camera);
// The same with the override given instead of read from the environment.
LevellingDecision resolve_levelling(HorizonChoice choice, const std::optional<CameraLevellingInfo>& camera,
                                    std::optional<bool> forced);

// Why levelling fell back for a fallback reason; empty for kFallbackNone and unknown values.
std::string levelling_unavailable_reason(std::uint8_t fallback);

// "gravity" or "camera", the fallback reason in parentheses, then "[TAVIO_RS_LEVEL]" when
// forced or "[default]" when the pane made no choice.
std::string describe_levelling_source(const LevellingDecision& decision);

}  // namespace datasource
