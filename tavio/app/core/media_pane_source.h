#pragma once
// What a media pane and its header read of the group's playback session at the playhead:
// the projection it can draw, the quarter turn, where footage is and which file is missing,
// and the header's 360-degree, export and rotation states.

#include <cstdint>
#include <optional>
#include <string>

#include "datasource/document/document.h"
#include "present/layout/view_values.h"
#include "present/media/media_plans.h"
#include "present/media_pane/header_state.h"
#include "present/media_pane/pane_projection.h"
#include "tavio/app/core/open_document.h"
#include "tavio/app/core/playback_session.h"

namespace tavio {

// The first session playing the group with this key.
PlaybackSession* session_for_group(OpenDocument& document, const std::string& key);
const PlaybackSession* session_for_group(const OpenDocument& document, const std::string& key);
const present::MediaGroupPlan* plan_for_group(const OpenDocument& document, const std::string& key);

// The session's source as the newest frame describes it: the file's own kind and what of it
// has arrived.
present::ProjectionSource session_projection_source(const PlaybackSession& session);
datasource::ProjectionKind session_effective_projection(const PlaybackSession& session);

// The document's quarter turn of the file that plays at t, when it may be turned: none for a
// 360-degree source, or when no file of the group can show a picture at t.
std::optional<std::uint32_t> active_file_quarter_turn(const datasource::Document& document,
                                                      const PlaybackSession& session, double t);

// Some present file covers t (end included).
bool footage_at(const PlaybackSession& session, double t);
// The first missing file of the group whose stretch holds t (an open-ended one has no end).
const present::UnresolvedAsset* missing_file_at(const present::MediaGroupPlan& plan, double t);

// Present only while the session draws a sphere.
std::optional<present::HeaderView360> header_view360(const PlaybackSession& session,
                                                     const std::optional<present::View360>& view);
present::HeaderExportState header_export_state(const OpenDocument& document, const std::string& key, double t);
present::MediaRotationState media_rotation_state(const datasource::Document& document,
                                                 const PlaybackSession& session, double t);

}  // namespace tavio
