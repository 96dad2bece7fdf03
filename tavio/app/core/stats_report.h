#pragma once
// The plain-text statistics report printed on standard output when the program ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/geometry/body_axes.h"
#include "datasource/geometry/levelling_decision.h"
#include "datasource/sphere/projection.h"
#include "present/layout/view_values.h"
#include "tavio/app/core/launch_options.h"

namespace tavio {

// One playback session as the report shows it.
struct SessionStats {
  std::string label;
  std::uint64_t presented = 0;
  std::string projection = "flat";    // the projection the file was probed as
  std::string drawn = "flat";         // what the compositor draws of it
  std::optional<std::string> partner;  // the partner file of a fisheye pair, when it plays
  std::string levelling;               // the levelling piece, with its leading blank; empty when off
  bool active = false;
  bool ended = false;
};

// One 360-degree view of a leaf, with the text its horizon is described by.
struct LeafViewStats {
  std::uint64_t pane = 0;
  double yaw = 0;
  double pitch = 0;
  double fov = 90;
  std::string horizon;
};

struct WindowStats {
  std::uint64_t redraws = 0;
  std::uint64_t leaves = 0;
  std::vector<LeafViewStats> views;
  std::uint64_t overlay_drags = 0;
  // As shown: names, else keys. Views of the document's model, which outlives the report: a
  // name may be hundreds of MB long.
  std::vector<std::string_view> selected_boats;
  std::uint64_t boats = 0;                  // of the document's analysis
};

struct DocumentStats {
  std::string_view title;  // the model's, as the boat names above
  std::string path;
  std::vector<SessionStats> sessions;
  std::vector<WindowStats> windows;  // the main window first, then by window id
  std::vector<std::string> unresolved_paths;
};

struct RunStats {
  double wall_seconds = 0;
  std::uint64_t redraws = 0;  // of open and closed document windows
  std::uint64_t windows = 0;  // open document windows
  std::optional<ScrubTest> scrub_test;
  std::uint64_t scrub_seeks = 0;
  // None when no document is open.
  std::optional<DocumentStats> document;
};

// Every line ends with a newline; rates divide by max(wall, 1e-9). The report is handed to
// `write` in pieces as it is made: a name in it may be hundreds of MB long.
void write_stats_report(const RunStats& stats, const std::function<void(std::string_view)>& write);
// The same report as one text.
std::string format_stats_report(const RunStats& stats);

// The levelling piece of a session's line, with its leading blank: empty when the source
// offers no levelling, " gravity" without a gravity sample, else the tilt and how the source
// is levelled.
std::string levelling_piece(const std::optional<datasource::CameraLevellingInfo>& source,
                            const std::optional<datasource::Vec3>& gravity);

// What a leaf's 360-degree view reports: `drawn` is what the leaf's source draws (none without
// a playing source), `source` what that source offers for levelling. None for a view that is
// not on a sphere and was never moved.
std::optional<LeafViewStats> leaf_view_stats(std::uint64_t pane, const present::View360& view,
                                             std::optional<datasource::ProjectionKind> drawn,
                                             const std::optional<datasource::CameraLevellingInfo>& source);

}  // namespace tavio
