/*
 * Builds the UI's frame message from a span's described plan and one decoded frame. It narrows the
 * planned projection to what this frame can draw, then keeps only the calibrations, partner name
 * and gravity that the narrowed kind uses.
 */
#include "present/pipeline/frame_message.h"

#include "present/media_pane/pane_projection.h"

namespace present {
namespace {

using datasource::ProjectionKind;

// These are the kinds drawn from two pictures; only they keep the second lens and the partner
// name.
bool is_two_track(ProjectionKind kind) { return kind == ProjectionKind::GoproEac || kind == ProjectionKind::FisheyePair; }

}  // namespace

FrameMessage frame_message_for(const DescribedPlan& described, PairedFrame frame, const MediaSpan& span, double time,
                               std::uint64_t generation, double frame_rate) {
  const SpanPlan& plan = described.plan;
  FrameMessage message;
  message.projection = plan.kind;
  message.source_projection = plan.source_kind;
  message.lens = plan.lens;
  message.lens2 = plan.lens2;
  const bool has_second = frame.second != nullptr;
  // This replaces the kind set above with the drawable one, based on whether a second picture came
  // and which lenses the plan has.
  message.projection = effective_projection({plan.kind, has_second, plan.lens.has_value(), plan.lens2.has_value()});
  // Each kind keeps only the calibrations it draws with.
  if (message.projection < ProjectionKind::Fisheye) message.lens.reset();
  if (!is_two_track(message.projection)) message.lens2.reset();

  if (is_two_track(message.projection)) message.partner_name = described.partner_name;
  // Gravity and levelling info are attached only for spherical kinds with a leveller. The gravity
  // lookup uses the frame's own media time, not the timeline `time`, and leaves gravity at its
  // default when it gives nothing.
  if (described.leveller && datasource::is_spherical(message.projection)) {
    if (const auto gravity = described.leveller->gravity_at(seconds_of(frame.frame.pts))) message.gravity = *gravity;
    message.camera_levelling =
        datasource::CameraLevellingInfo{described.leveller->provenance(), described.leveller->camera_model()};
  }

  // Moving out of frame is fine because it is taken by value.
  message.storage = std::move(frame.frame.storage);
  message.time = time;
  message.storage2 = std::move(frame.second);
  message.generation = generation;
  message.group_index = span.group_index;
  message.asset_index = span.asset_index;
  message.frame_rate = frame_rate;
  message.size = FrameSize{frame.frame.width, frame.frame.height};
  // size2 stays empty whenever no second picture came.
  message.size2 = message.storage2 ? frame.second_size : FrameSize{};
  message.rotation = plan.rotation;
  return message;
}

}  // namespace present
