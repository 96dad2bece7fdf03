/*
 * Derives the header's export control from the counts and flags in HeaderExportState: whether it
 * is a menu or a plain button, whether it is enabled, and which entries it lists.
 * export_entries_in_more_menu reuses the other three functions, so the overflow menu matches what
 * the header itself would show.
 */
#include "present/media_pane/header_state.h"

#include <fmt/format.h>

namespace present {

// A video alone keeps the plain button; any photo or any recorded maneuver turns it into a menu.
bool export_uses_menu(const HeaderExportState& state) { return state.photo_count != 0 || state.maneuver_count != 0; }

bool export_control_enabled(const HeaderExportState& state) { return state.has_video || state.photo_count != 0; }

std::vector<ExportMenuEntry> media_export_menu_entries(const HeaderExportState& state) {
  std::vector<ExportMenuEntry> entries;
  if (state.has_video) {
    // Video entries come first. The maneuver entry stays listed but is disabled, with a hover
    // reason, when no tacks or gybes are recorded.
    entries.push_back({ExportEntryKind::Video, "Export this video\u2026", true, "", false});
    entries.push_back({ExportEntryKind::ManeuverClips, "Export maneuver clips\u2026", state.maneuver_count != 0,
                       "This document records no tacks or gybes", false});
  }
  if (state.photo_count != 0) {
    // The photo entry gets a separator only when video entries sit above it.
    entries.push_back({ExportEntryKind::Photo, "Export this photo\u2026", state.photo_at_playhead,
                       "No photo at this time \u2014 move the playhead onto one, or export them all", state.has_video});
    entries.push_back({ExportEntryKind::AllPhotos,
                       state.photo_count == 1 ? std::string("Export all photos\u2026")
                                              : fmt::format("Export all {} photos\u2026", state.photo_count),
                       true, "", false});
  }
  return entries;
}

std::vector<ExportMenuEntry> export_entries_in_more_menu(const HeaderExportState& state) {
  // A disabled control or a plain button collapses to the single video entry. For example,
  // maneuvers without video or photos give one disabled entry.
  if (export_control_enabled(state) && export_uses_menu(state)) return media_export_menu_entries(state);
  return {{ExportEntryKind::Video, "Export this video\u2026", export_control_enabled(state),
           "Nothing to export from this media group", false}};
}

}  // namespace present
