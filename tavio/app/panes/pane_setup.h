#pragma once
// The values each pane works out before its header is drawn, from its settings in the layout
// and the frame's lists: its time window, the map's tracking and overlay, the chart line
// options and a media pane's fit, audible state and files. The header and the body read them.

#include <optional>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/panes/header_inputs.h"
#include "tavio/app/panes/pane_header_row.h"

namespace tavio {

// One of the document's audio groups: what the header's speaker toggle shows.
struct AudioGroupEntry {
  std::string key;
  std::string name;
  bool audible = false;
};

// The frame's lists a pane's set-up reads.
struct PaneSetupLists {
  std::vector<std::string> groups_with_files;
  std::vector<AudioGroupEntry> audio_groups;
  present::ValueSampling sampling;
};

struct PaneSetup {
  present::PaneTimeWindow window;
  // Map panes: the bearing and colouring choices are worked out by the map's own set-up and
  // stay absent until it gives them.
  std::optional<present::BearingChoices> bearing;
  std::optional<present::MapColouringChoices> colouring;
  std::optional<present::MapTracking> tracking;
  std::optional<bool> show_overlay;
  // Chart panes.
  std::optional<present::ChartLineState> chart_line;
  std::optional<bool> chart_avg;
  // Media panes.
  std::optional<present::PaneFit> fit;
  std::optional<AudibleState> audible;
  bool has_files = false;
  bool adjuster_here = false;
};

// `layout` is the window's layout, null when the window is missing (defaults then apply);
// `free_view` whether the window shows this map pane in a free view; `adjuster_pane` the pane
// the media offset adjuster is attached to, if any.
PaneSetup pane_setup(const present::Layout* layout, std::uint64_t pane, const present::PaneContent& content,
                     const PaneSetupLists& lists, bool free_view, std::optional<std::uint64_t> adjuster_pane);

}  // namespace tavio
