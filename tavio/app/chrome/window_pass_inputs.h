#pragma once
// What one GUI pass of a document window is drawn from: prepared by the window's redraw for
// every frame, borrowed by the pass, whose controls append to its action list.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/shared_text.h"
#include "present/boat_colours.h"
#include "tavio/app/core/frame_statistics.h"
#include "tavio/app/core/action.h"
#include "tavio/platform/event_loop.h"
#include "tavio/state/timeline_visibility.h"

namespace tavio {

class App;

// A boat of the document: key, name and its own colour text, if any.
struct BoatChoice {
  std::string key;
  base::SharedText name;
  std::optional<std::string> colour;
};

// A media group of the document that has audio, and whether it is heard.
struct AudioGroupChoice {
  std::string key;
  std::string name;
  bool audible = false;
};

// A media file of the open document that was not found.
struct MissingMediaEntry {
  std::string shown_path;
  std::string recorded_path;
  bool audio = false;
};

struct WindowPassInputs {
  App& app;
  platform::WindowId window = 0;
  bool document_open = false;
  // The playhead as date, time and zone offset; none without a document.
  std::optional<std::string> readout;
  double rate = 1.0;
  std::vector<BoatChoice> boats;
  std::vector<std::string> selection;  // the window's boat keys, the primary first
  present::BoatPalette palette;
  std::vector<AudioGroupChoice> audio_groups;
  FrameStatistics statistics;
  TimelineVisibility timeline_visibility = TimelineVisibility::Full;
  bool timeline_shown = true;
  // The document being opened or reopened, while a load is pending.
  std::optional<std::filesystem::path> pending_load;
  std::vector<MissingMediaEntry> missing_media;
  // The actions of this pass, in order; the redraw queues them for the window afterwards.
  std::vector<Action> actions;
};

// The inputs of a pass of window `id` (which must be a document window of `app`) at `now`.
WindowPassInputs build_window_pass_inputs(App& app, platform::WindowId id, platform::Instant now);

// The playhead readout: date, time with its fraction and UTC offset in `zone`, else in UTC
// to tenths of a second.
std::string playhead_text(double media_time, const std::optional<std::string>& zone);

}  // namespace tavio
