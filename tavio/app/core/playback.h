#pragma once
// The open document's one clock and the media groups that play by it: seeking, handing the
// clock to the sound, reconciling each group's decoding with what the windows show, and the
// audio output's sources.

#include <optional>

#include "present/pipeline/decode_messages.h"
#include "tavio/app/core/playback_session.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;
struct DocumentWindow;

// Moves the playhead to `t`, clamped to the data span and put on the seek grid; a new seek
// generation reaches every active group's decoder and the sound. Nothing without a document,
// and nothing for a time that is not a number.
void seek_playback(App& app, double t);

// Gives the audio output (when there is one) a copy of the document's clock. Whoever plays,
// pauses or changes the rate calls it.
void hand_clock_to_audio(App& app);

// Ends what the window's timeline can no longer finish (it closes or stops being drawn): a
// scrub that paused playback resumes it.
void end_timeline_gestures(App& app, DocumentWindow& window);

// Activates the groups a media pane of a visible document window shows (they play from the
// playhead) and parks the others, forgetting what they last showed.
void sync_playback_sessions(App& app);

// Records the command in the session's seek slot, then sends it without waiting; a failed
// send is logged.
void send_decode_command(PlaybackSession& session, const present::DecodeCommand& command);

// Opens the audio output when it is missing (never in a headless run) and hands it the
// audible groups and the clock.
void refresh_audio_output(App& app);

// Whether a seek or a playback start is still settling: some active group has not yet shown a
// frame of the current seek generation (until one second after it). Clears a passed deadline.
bool playback_settling(App& app, platform::Instant now);

// The scrub test's seek of this turn, when one is due: queued for the next turn's actions.
void queue_scrub_test_seek(App& app, platform::Instant now);

}  // namespace tavio
