#pragma once
// How one file of a media group is to be drawn, decided once before it is first shown: the
// projection (after the fallbacks for missing lens calibrations) and the file's own kind, up to
// two lens calibrations, the partner file of a dual-file rig and the file's own turn.

#include <cstdint>
#include <optional>
#include <string_view>

#include "datasource/sphere/projection.h"
#include "present/media/media_plans.h"

namespace present {

struct SpanPlan {
  datasource::ProjectionKind kind = datasource::ProjectionKind::Flat;  // as drawn
  // The file's own kind, before the fallbacks for missing calibrations: the document's turn of
  // the file and the rotation keys are judged on it (a fisheye drawn flat is no flat file).
  datasource::ProjectionKind source_kind = datasource::ProjectionKind::Flat;
  std::optional<datasource::FisheyeLens> lens;
  std::optional<datasource::FisheyeLens> lens2;
  std::optional<datasource::PartnerFile> partner;  // holds the second lens's video
  // Whether the horizon is to be levelled from the file's gravity data; decided on the probed
  // kind, so a fisheye rig without calibrations that draws flat still levels.
  bool levelled = false;
  // The turn stated by the video track header (0, 90, 180, 270); 0 for the 360-degree kinds.
  std::uint32_t rotation = 0;

  bool operator==(const SpanPlan&) const = default;
};

// The plan from what the file's metadata says; `is_360` is the span's own 360-degree flag.
SpanPlan plan_from_projection(const datasource::ProjectionInfo& probed, bool is_360);

// Reads the file's metadata (never its frames). Never fails: an unreadable file plans flat.
SpanPlan plan_span_media(const MediaSpan& span);

// The lens model's name: "Mei19", "Mei16", "KannalaBrandt5", "Simple", "GarminCalp".
std::string_view lens_model_name(const datasource::FisheyeLens& lens);

}  // namespace present
