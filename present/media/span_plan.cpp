#include "present/media/span_plan.h"

#include "present/media_pane/pane_projection.h"

namespace present {
namespace {

using datasource::ProjectionKind;

bool is_fisheye(ProjectionKind kind) { return kind == ProjectionKind::Fisheye || kind == ProjectionKind::FisheyePair; }

}  // namespace

SpanPlan plan_from_projection(const datasource::ProjectionInfo& probed, bool is_360) {
  // A file without 360-degree metadata that the document marks as 360 is a whole-sphere frame.
  const ProjectionKind base =
      probed.kind == ProjectionKind::Flat && is_360 ? ProjectionKind::Equirectangular : probed.kind;
  SpanPlan plan;
  plan.source_kind = base;
  plan.levelled = datasource::is_spherical(base);

  // A fisheye kind needs its calibrations: without the first lens it draws flat, a pair without
  // the second lens draws as one fisheye.
  plan.kind = effective_projection({base, true, probed.first_lens.has_value(), probed.second_lens.has_value()});
  plan.rotation = datasource::is_spherical(plan.kind) ? 0 : probed.track_rotation.value_or(0);

  if (!is_fisheye(base) || !probed.first_lens) return plan;
  plan.lens = probed.first_lens;
  if (base == ProjectionKind::FisheyePair && !probed.second_lens) return plan;
  plan.lens2 = probed.second_lens;
  plan.partner = probed.partner;
  return plan;
}

SpanPlan plan_span_media(const MediaSpan& span) {
  return plan_from_projection(datasource::probe_projection(span.path), span.is_360);
}

std::string_view lens_model_name(const datasource::FisheyeLens& lens) { return datasource::debug_name(lens.record_kind); }

}  // namespace present
