#pragma once
// The GUI pass of a document window: the top bar across the top and the pane area below it.
// The transport, timeline and popups of the top bar and the panes' bodies are drawn by
// their own code once it exists; without a document the pane area shows the welcome text.

#include <optional>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/media/media_plans.h"
#include "tavio/state/timeline_visibility.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

inline constexpr const char* kWelcomeText =
    "Orvan Tavio v3\n"
    "\n"
    "Open a .tvd3 or .tvd2 document to begin\n"
    "Save one from Orvan Tavio v2 — v3 cannot create documents yet\n"
    "(File > Open…, Ctrl+O)";

// Font sizes of the GUI: the default text and the welcome text.
inline const std::vector<float> kGuiFontSizes = {14.0f, 16.0f};

// Height of the top bar in GUI points.
inline constexpr float kTopBarHeight = 34.0f;

// What one GUI pass of a document window is drawn from (made fresh for every frame).
struct FrameInputs {
  bool document_open = false;
  // While a document loads: the layout remembered for the window.
  std::optional<present::Layout> loading_layout;
  TimelineVisibility timeline_visibility = TimelineVisibility::Full;
  bool timeline_shown = true;
  double playback_rate = 1.0;
  bool playing = false;
  // The playhead as a date, time and offset in the document's time zone (else UTC).
  std::optional<std::string> playhead_text;
  std::string document_title;
  std::vector<present::UnresolvedAsset> missing_media;
  std::optional<double> display_refresh;
  double now = 0;
  double presented_rate = 0;
};

// Draws the window's whole GUI pass into the current GUI context.
void document_window_ui(const FrameInputs& inputs, const platform::GuiFonts& fonts);

}  // namespace tavio
