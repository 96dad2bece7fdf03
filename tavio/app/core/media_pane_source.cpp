/*
 * Read-only queries a media pane and its header make of the open document. They find a group's
 * playback session and plan by key, and describe the session's projection from the frame it last
 * showed. At a playhead time t, they judge the file's quarter turn, whether footage or a missing
 * file covers t, and the header's 360-degree, export and rotation states. Most session queries
 * start from `shown_frame` and give an empty result while no frame has been shown.
 */
#include "tavio/app/core/media_pane_source.h"

#include <algorithm>

#include "datasource/geometry/level_rotation.h"
#include "present/clamp.h"
#include "present/pipeline/span_queries.h"

namespace tavio {
namespace {

// The constness of the document is deduced, so one body serves both session_for_group overloads;
// no session with the key gives null.
template <class Document>
auto* find_session(Document& document, const std::string& key) {
  auto it = std::find_if(document.sessions.begin(), document.sessions.end(),
                         [&](const PlaybackSession& s) { return s.key == key; });
  return it == document.sessions.end() ? nullptr : &*it;
}

bool covers(const present::MediaSpan& span, double t) {
  // This stretch is half-open: with start 10 and duration 5, t = 10 is covered and t = 15 is not,
  // while an unknown end covers every t from the start on.
  return span.start <= t && (span.duration == present::kUnknownEnd || t - span.start < span.duration);
}

}  // namespace

PlaybackSession* session_for_group(OpenDocument& document, const std::string& key) {
  return find_session(document, key);
}

const PlaybackSession* session_for_group(const OpenDocument& document, const std::string& key) {
  return find_session(document, key);
}

const present::MediaGroupPlan* plan_for_group(const OpenDocument& document, const std::string& key) {
  const auto& plans = document.model.plans;
  auto it = std::find_if(plans.begin(), plans.end(), [&](const present::MediaGroupPlan& p) { return p.key == key; });
  return it == plans.end() ? nullptr : &*it;
}

present::ProjectionSource session_projection_source(const PlaybackSession& session) {
  present::ProjectionSource source;
  if (!session.shown_frame) return source;
  const present::FrameMessage& frame = *session.shown_frame;
  // The file's own kind: what is drawn follows from it and from what has arrived, and the
  // rotation keys judge the kind itself (a fisheye drawn flat for want of its lens data is
  // still a 360-degree source).
  source.kind = frame.source_projection;
  source.second_planes = session.tracks[1].current.has_value();
  source.first_lens = frame.lens.has_value();
  source.second_lens = frame.lens2.has_value();
  return source;
}

datasource::ProjectionKind session_effective_projection(const PlaybackSession& session) {
  return present::effective_projection(session_projection_source(session));
}

std::optional<std::uint32_t> active_file_quarter_turn(const datasource::Document& document,
                                                      const PlaybackSession& session, double t) {
  // The checks run in order: a shown frame whose own kind admits rotation, a shown asset with an
  // active span at t, then valid indices. Any failure yields no turn.
  if (!session.shown_frame || !present::file_rotation_applies(session.shown_frame->source_projection)) {
    return std::nullopt;
  }
  if (!session.shown_asset ||
      !present::active_span_at(session.spans, present::snapshot_failures(session.span_failures), t)) {
    return std::nullopt;
  }
  const auto [group, asset] = *session.shown_asset;
  // The session's pair is bounds-checked against this document before indexing, so an out-of-range
  // pair gives no turn.
  if (group >= document.media_groups.size() || asset >= document.media_groups[group].assets.size()) {
    return std::nullopt;
  }
  return present::quarter_turn_of_rotation(document.media_groups[group].assets[asset].user_rotation);
}

bool footage_at(const PlaybackSession& session, double t) {
  return std::any_of(session.spans.begin(), session.spans.end(), [&](const present::MediaSpan& span) {
    const auto range = present::time_range(span);
    // Unlike covers, this range is closed, so t equal to the end still counts; a span without a
    // time range never matches.
    return range && range->start <= t && t <= range->end;
  });
}

const present::UnresolvedAsset* missing_file_at(const present::MediaGroupPlan& plan, double t) {
  for (const present::UnresolvedAsset& missing : plan.unresolved) {
    const bool open_ended = missing.duration == present::kUnknownEnd;
    // This stretch is closed as well: start 10 with duration 5 holds t = 15. When stretches
    // overlap, the first entry in `plan.unresolved` wins.
    if (missing.start <= t && (open_ended || t <= missing.start + missing.duration)) return &missing;
  }
  return nullptr;
}

std::optional<present::HeaderView360> header_view360(const PlaybackSession& session,
                                                     const std::optional<present::View360>& view) {
  const datasource::ProjectionKind effective = session_effective_projection(session);
  // The effective projection decides here, not the file's own kind, so the header follows what is
  // actually drawn.
  if (!present::is_sphere_projection(effective)) return std::nullopt;
  const present::FrameMessage& frame = *session.shown_frame;
  present::HeaderView360 header;
  header.tilt_deg = datasource::tilt_degrees(frame.gravity);
  if (frame.partner_name) header.partner_name = *frame.partner_name;
  header.levelling = present::pane_levelling_decision(true, frame.camera_levelling,
                                                      view ? view->horizon : present::HorizonMode::Unset);
  // A missing view counts as default; otherwise the floats must equal 0, 0 and 90 exactly.
  header.view_is_default = !view || (view->yaw == 0.0f && view->pitch == 0.0f && view->fov == 90.0f);
  return header;
}

present::HeaderExportState header_export_state(const OpenDocument& document, const std::string& key, double t) {
  present::HeaderExportState state;
  // The maneuver count is filled in even when no plan has the key.
  state.maneuver_count = document.model.timeline.maneuvers.size();
  const present::MediaGroupPlan* plan = plan_for_group(document, key);
  if (plan == nullptr) return state;
  for (const present::MediaSpan& span : plan->spans) {
    // Photos are counted over the whole plan, not only at t; any one video span sets has_video.
    if (span.is_image) {
      ++state.photo_count;
      state.photo_at_playhead = state.photo_at_playhead || covers(span, t);
    } else {
      state.has_video = true;
    }
  }
  return state;
}

present::MediaRotationState media_rotation_state(const datasource::Document& document,
                                                 const PlaybackSession& session, double t) {
  const auto turn = active_file_quarter_turn(document, session, t);
  return turn ? present::MediaRotationState{true, *turn} : present::MediaRotationState{};
}

}  // namespace tavio
