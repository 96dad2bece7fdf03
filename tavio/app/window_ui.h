#pragma once
// The GUI pass of a document window: the top bar across the top and the pane area below it.
// The transport, timeline and popups of the top bar and the panes' bodies are drawn by
// their own code once it exists; without a document the pane area shows the welcome text.

#include <optional>
#include <string>

#include "present/layout/layout.h"
#include "tavio/app/state_port.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

inline constexpr const char* kWelcomeText =
    "Orvan Tavio v3\n"
    "\n"
    "Open a .tvd3 or .tvd2 document to begin\n"
    "Save one from Orvan Tavio v2 — v3 cannot create documents yet\n"
    "(File > Open…, Ctrl+O)";

// Height of the top bar in GUI points.
inline constexpr float kTopBarHeight = 34.0f;

// What one GUI pass of a document window is drawn from (made fresh for every frame).
struct FrameInputs {
  bool document_open = false;
  // While a document loads: the layout remembered for the window.
  std::optional<present::Layout> loading_layout;
  TimelineVisibility timeline_visibility = TimelineVisibility::Full;
  bool timeline_shown = true;
  std::optional<double> display_refresh;
  double now = 0;
  double presented_rate = 0;
};

// Draws the window's whole GUI pass into the current GUI context.
void document_window_ui(const FrameInputs& inputs, const platform::GuiFonts& fonts);

}  // namespace tavio
