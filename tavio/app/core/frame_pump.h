#pragma once
// Once per turn each playback session's newest decoded frame that is due at the playhead is
// brought to the GPU: frames of an earlier seek are thrown away, frames not due yet wait for a
// later turn, and the frames of groups nobody shows are drained so their decoders never block.

#include <cstdint>
#include <optional>

#include "present/interop/frame_importer.h"
#include "present/pipeline/decode_messages.h"
#include "tavio/app/core/playback_session.h"

namespace tavio {

class App;

// Empties a session nobody shows: its pending frame and every frame in its channel.
void drain_frames(PlaybackSession& session);

// The newest frame of `seek_generation` or later that is due at `playhead`; older due frames
// are dropped and the first frame not due yet stays pending. A closed, empty channel marks the
// session ended.
std::optional<present::FrameMessage> take_due_frame(PlaybackSession& session, double playhead,
                                                    std::uint64_t seek_generation);

// Imports `frame`'s pictures and makes it the session's shown frame, arriving at `arrival`
// (seconds since the document's frame-statistics epoch). False, with the session unchanged,
// when its main picture cannot be imported; a second picture that cannot be imported leaves
// the frame shown without second-track planes.
bool show_frame(PlaybackSession& session, present::FrameMessage frame, present::FrameImporter& importer,
                double arrival);

// Step 16 of the turn: every session's due frame, and a repaint of every window when any
// session got a new picture. Nothing while no document window can be seen.
void pump_frames(App& app);

}  // namespace tavio
