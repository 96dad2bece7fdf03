/*
 * Executes the commands a media pane offers: audible groups, the 360-degree view, rotation, offset
 * nudges and the offset adjuster. View and audio changes touch only window or app state and save
 * it. Rotation and nudges are document edits: they pass the edit gate, apply a redo edit, push it
 * onto the undo history and end with refresh_after_edit. Both edits find their target through the
 * playback session that matches the pane's media key.
 */
#include "tavio/app/commands/media_pane_actions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/log.h"
#include "datasource/edit/apply_edit.h"
#include "datasource/edit/offset_builders.h"
#include "datasource/loading/body_queries.h"
#include "present/pipeline/span_queries.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/commands/edit_refresh.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/core/playback_sources.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/state/storage.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio {
namespace {

// The media group key the pane shows, when it shows media.
std::optional<std::string> pane_media_key(const ActionContext& context, PaneId pane) {
  const std::optional<present::PaneContent> content = context.window->layout.content_of(pane);
  if (!content || !content->is_media()) return std::nullopt;
  return content->media();
}

// Changes the pane's 360-degree view; saved and repainted only when it changed.
template <class Change>
void change_view360(ActionContext& context, PaneId pane, Change change) {
  // A null view means the pane has no 360-degree view to change.
  present::View360* view = context.window->layout.view360_mut(pane);
  if (view == nullptr) return;
  const present::View360 before = *view;
  change(*view);
  // Comparing against the copy taken before the change skips saving and repainting when nothing
  // moved, such as recentring a view already centred.
  if (*view == before) return;
  App& app = context.app;
  snapshot_open_windows(app);
  save_app_state(app.state);
  request_repaint_all(app);
}

const PlaybackSession* session_for(const App& app, const std::string& key) {
  for (const PlaybackSession& session : app.document->sessions) {
    if (session.key == key) return &session;
  }
  return nullptr;
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> playing_source(const PlaybackSession& session, double t) {
  const std::optional<present::SpanPosition> at = present::span_at_time(session.spans, t);
  if (!at) return std::nullopt;
  const present::MediaSpan& span = session.spans[at->index];
  // Before its start the group shows nothing yet: the span found is only the next one.
  if (span.start > t) return std::nullopt;
  // Even inside a span's time, nothing plays when no span is active at t once the recorded
  // failures are counted.
  if (!present::active_span_at(session.spans, present::snapshot_failures(session.span_failures), t)) {
    return std::nullopt;
  }
  // The pair is the media group index and the index of the asset within that group.
  return std::pair{span.group_index, span.asset_index};
}

void execute(ActionContext& context, action::ToggleGroupAudible& toggle) {
  App& app = context.app;
  std::vector<std::string>& audible = app.document->audible_groups;
  // Removing a group makes the first group still audible the saved default, or none when no group
  // is left; adding a group makes it the default.
  if (const auto found = std::find(audible.begin(), audible.end(), toggle.key); found != audible.end()) {
    audible.erase(found);
    app.state.default_audible = audible.empty() ? std::nullopt : std::optional(audible.front());
  } else {
    audible.push_back(toggle.key);
    app.state.default_audible = toggle.key;
  }
  save_app_state(app.state);
  refresh_audio_output(app);
}

void execute(ActionContext& context, action::Recentre360& recentre) {
  // Resets the direction and field of view to straight ahead at 90 degrees and leaves the horizon
  // setting as it is.
  change_view360(context, recentre.pane, [](present::View360& view) {
    view.yaw = 0;
    view.pitch = 0;
    view.fov = 90;
  });
}

void execute(ActionContext& context, action::SetPaneHorizon& set) {
  change_view360(context, set.pane, [&](present::View360& view) { view.horizon = set.horizon; });
}

void execute(ActionContext& context, action::RotateMedia& rotate) {
  const std::optional<std::string> key = pane_media_key(context, rotate.pane);
  App& app = context.app;
  if (!key || !app.document) return;
  const PlaybackSession* session = session_for(app, *key);
  if (!session) return;
  // A frame shown in a spherical projection is not rotated.
  if (session->shown_frame && datasource::is_spherical(session->shown_frame->source_projection)) return;
  // The asset rotated is the one playing at the clock's current time; a gap or a failed span
  // leaves nothing to rotate.
  const auto source = playing_source(*session, app.document->clock.now());
  if (!source) return;
  const auto [g, a] = *source;

  const EditAccess access = gate_edit(app, "rotate");
  if (!access.document) return;
  auto address = datasource::asset_address_at(*access.document, g, a);
  if (!address) {
    base::log("tavio", "rotate: the document has no mediaGroups[{}].assets[{}]", g, a);
    return;
  }
  // The edit is built from the asset's current user rotation and the step; its resulting angle is
  // what the breadcrumb logs as "to".
  datasource::RotationEdit edit = datasource::edit_rotate_media(
      std::move(*address), datasource::current_user_rotation(*access.document, g, a), rotate.degrees);
  if (auto applied = datasource::apply_document_edit(*access.document, edit.entry.redo); !applied) {
    base::log("tavio", "rotate failed: {}", applied.error());
    return;
  }
  // Each rotation is pushed as its own undo step.
  app.document->history.push(std::move(edit.entry));
  telemetry::add_breadcrumb("document", "user", telemetry::BreadcrumbLevel::Info, "rotate",
                            {{"to", base::json::JsonValue(edit.degrees)},
                             {"by", base::json::JsonValue(static_cast<double>(rotate.degrees))}});
  // The compositor reads the rotation from the document on the next frame.
  refresh_after_edit(app);
}

void execute(ActionContext& context, action::NudgeMediaOffset& nudge) {
  const std::optional<std::string> key = pane_media_key(context, nudge.pane);
  App& app = context.app;
  if (!key || !app.document) return;
  OpenDocument& document = *app.document;
  const auto session = std::find_if(document.sessions.begin(), document.sessions.end(),
                                    [&](const PlaybackSession& s) { return s.key == *key; });
  if (session == document.sessions.end()) {
    base::log("tavio", "offset: no media source named {} is open", *key);
    return;
  }
  // The session's position is used as its plan's position. A position past the plans, or a plan
  // without a group index, is refused.
  const std::size_t plan = static_cast<std::size_t>(session - document.sessions.begin());
  const std::optional<std::size_t> group =
      plan < document.model.plans.size() ? document.model.plans[plan].group_index : std::nullopt;
  if (!group) {
    base::log("tavio", "offset: {} is not one of the document's media groups", *key);
    return;
  }
  const std::size_t g = *group;

  const EditAccess access = gate_edit(app, "offset");
  if (!access.document) return;
  std::optional<datasource::GroupAddress> address = datasource::group_identity(*access.document, g);
  if (!address) {
    base::log("tavio", "offset: the document has no mediaGroups[{}]", g);
    return;
  }
  auto entry = datasource::edit_shift_media_offset(std::move(*address), datasource::group_asset_offsets(*access.document, g),
                                                   nudge.delta_secs, nudge.asset);
  if (!entry) {
    base::log("tavio",
              "offset: a nudge of {} s on mediaGroups[{}] was refused (the group has no assets, {} names none of them, "
              "the step is zero or not finite, the result is not finite, or the body already holds it)",
              nudge.delta_secs, g, nudge.asset ? fmt::format("Some({})", *nudge.asset) : std::string("None"));
    return;
  }
  auto applied = datasource::apply_document_edit(*access.document, entry->redo);
  if (!applied) {
    base::log("tavio", "offset failed: {}", applied.error());
    return;
  }
  const auto* shifted = std::get_if<datasource::EditEffect::OffsetsShifted>(&applied->kind);
  if (shifted == nullptr) {
    base::log("tavio", "offset: the applied edit did not move a media group");
    return;
  }
  // Unlike rotation, the entry goes through push_coalesced, together with the loop's current time.
  document.history.push_coalesced(std::move(*entry), context.loop.now());
  telemetry::add_breadcrumb("document", "user", telemetry::BreadcrumbLevel::Info, "media-offset",
                            {{"by", base::json::JsonValue(nudge.delta_secs)}});
  // Only this key's playback sources are rebuilt, from the step and the assets the applied edit
  // reports as shifted; apply_media_changes is not run.
  rebuild_playback_sources(app, *key, nudge.delta_secs, shifted->assets);
  refresh_after_edit(app);
}

void execute(ActionContext& context, action::ToggleOffsetAdjuster& toggle) {
  OffsetAdjusterPlace& adjuster = context.window->offset_adjuster;
  // Toggling the pane that holds the adjuster clears the whole place; any other pane moves it
  // there with its second member empty.
  if (adjuster.pane == toggle.pane) {
    adjuster = {};
  } else {
    adjuster = {toggle.pane, std::nullopt};
  }
  context.window->needs_repaint = true;
}

}  // namespace tavio
