#pragma once
// What a media pane's header strip is told of the pane's source: its 360-degree state, what it
// can export, and the rotation of the file under the playhead.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datasource/geometry/levelling_decision.h"

namespace present {

// Present only for a pane whose source is drawn as a sphere.
struct HeaderView360 {
  std::optional<double> tilt_deg;            // the camera's tilt off vertical now, from gravity
  std::optional<std::string> partner_name;   // the second lens's file of a dual-file rig
  datasource::LevellingDecision levelling;
  bool view_is_default = true;               // no view yet, or yaw 0, pitch 0, fov 90

  // The view is not levelled: the camera's horizon is in force.
  bool camera_horizon() const { return levelling.horizon == datasource::kHorizonCamera; }
  // Levelling could be switched on (availability code 254).
  bool can_level() const { return levelling.fallback == datasource::kFallbackNone; }

  bool operator==(const HeaderView360&) const = default;
};

struct HeaderExportState {
  std::uint64_t photo_count = 0;     // photos in the group
  std::uint64_t maneuver_count = 0;  // tacks and gybes the document records
  bool has_video = false;
  bool photo_at_playhead = false;

  bool operator==(const HeaderExportState&) const = default;
};

// A file of the group lies under the playhead and may be turned; `rotation` is its stored turn
// in degrees clockwise.
struct MediaRotationState {
  bool present = false;
  std::uint32_t rotation = 0;

  bool operator==(const MediaRotationState&) const = default;
};

enum class ExportEntryKind : std::uint8_t { Video, ManeuverClips, Photo, AllPhotos };

struct ExportMenuEntry {
  ExportEntryKind kind = ExportEntryKind::Video;
  std::string label;
  bool enabled = true;
  std::string disabled_hover;     // shown while disabled
  bool separator_before = false;

  bool operator==(const ExportMenuEntry&) const = default;
};

// The header shows the "⬇" menu instead of the plain export button.
bool export_uses_menu(const HeaderExportState& state);
// Whether "⬇" (menu or plain button) can be used at all.
bool export_control_enabled(const HeaderExportState& state);
// The menu's entries, top to bottom.
std::vector<ExportMenuEntry> media_export_menu_entries(const HeaderExportState& state);
// The export control's entries in the "…" menu of a header too narrow to show it: the menu's
// entries, or the plain button's one export of the video; that one disabled when the control
// would be.
std::vector<ExportMenuEntry> export_entries_in_more_menu(const HeaderExportState& state);

}  // namespace present
