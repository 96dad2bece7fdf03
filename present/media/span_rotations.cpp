#include "present/media/span_rotations.h"

#include "datasource/edit/offset_builders.h"

namespace present {
namespace {

using datasource::ProjectionKind;

// The kind the export draws: a file marked 360 that looks flat is taken as equirectangular, and
// a fisheye without a decided lens is drawn flat.
ProjectionKind drawn_kind(const datasource::ProjectionInfo& info, bool is_360) {
  switch (info.kind) {
    case ProjectionKind::Flat: return is_360 ? ProjectionKind::Equirectangular : ProjectionKind::Flat;
    case ProjectionKind::Fisheye:
    case ProjectionKind::FisheyePair: return info.first_lens ? info.kind : ProjectionKind::Flat;
    default: return info.kind;
  }
}

std::optional<double> user_rotation_of(const datasource::Document* document, const MediaSpan& span) {
  if (!document || span.group_index >= document->media_groups.size()) return std::nullopt;
  const auto& assets = document->media_groups[span.group_index].assets;
  if (span.asset_index >= assets.size()) return std::nullopt;
  return assets[span.asset_index].user_rotation;
}

}  // namespace

std::uint32_t span_rotation(const datasource::ProjectionInfo& info, bool is_360,
                            std::optional<double> user_rotation) {
  switch (drawn_kind(info, is_360)) {
    case ProjectionKind::Flat:
    case ProjectionKind::Cubemap:
    case ProjectionKind::DualHemisphere: {
      // quantize_rotation gives 0, 90, 180 or 270, so the sum stays far inside 32 bits.
      const auto user = static_cast<std::uint32_t>(user_rotation ? datasource::quantize_rotation(*user_rotation) : 0);
      return (info.track_rotation.value_or(0) + user) % 360;
    }
    default: return 0;
  }
}

void scan_span_projections(const std::vector<MediaSpan>& spans, const datasource::Document* document,
                           SpanRotations& rotations) {
  for (const MediaSpan& span : spans) {
    const auto info = datasource::probe_projection(span.path);
    rotations[{span.group_index, span.asset_index}] =
        span_rotation(info, span.is_360, user_rotation_of(document, span));
  }
}

}  // namespace present
