/*
 * Builds the media header's export controls from a HeaderExportState, whose four fields the cases
 * read as photo count, maneuver count, whether there is a video, and whether a photo lies at the
 * playhead. media_export_menu_entries gives the "⬇" menu's entries, export_uses_menu and
 * export_control_enabled choose between a menu and a plain button and whether it can be pressed,
 * and export_entries_in_more_menu gives what the "…" menu lists when the header is too narrow.
 */
#include <gtest/gtest.h>

#include "present/media_pane/header_state.h"

namespace present {
namespace {

// Marks a separator with a leading "--" and a disabled entry with " (off)", so a whole menu
// compares as one list of strings.
std::vector<std::string> labels(const std::vector<ExportMenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back((e.separator_before ? "--" : "") + e.label + (e.enabled ? "" : " (off)"));
  return out;
}

TEST(MediaExportMenu, Entries) {
  struct Case {
    const char* name;
    HeaderExportState state;
    std::vector<std::string> labels;
  };
  for (const Case& c : {
           // One photo says "all photos" without a number, maneuvers without a video give no clip
           // entry, and no video or photos give an empty menu.
           Case{"video and photos, no maneuvers", {2, 0, true, false},
                {"Export this video…", "Export maneuver clips… (off)", "--Export this photo… (off)",
                 "Export all 2 photos…"}},
           Case{"photos only", {12, 4, false, true}, {"Export this photo…", "Export all 12 photos…"}},
           Case{"one photo", {1, 0, false, true}, {"Export this photo…", "Export all photos…"}},
           Case{"video with maneuvers", {0, 3, true, false}, {"Export this video…", "Export maneuver clips…"}},
           Case{"nothing", {0, 3, false, false}, {}},
       }) {
    EXPECT_EQ(labels(media_export_menu_entries(c.state)), c.labels) << c.name;
  }
}

TEST(MediaExportMenu, DisabledEntriesSayWhy) {
  // The maneuver entry is off because the count is 0, the photo entry because no photo is at the
  // playhead.
  const auto entries = media_export_menu_entries({2, 0, true, false});
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].kind, ExportEntryKind::ManeuverClips);
  EXPECT_EQ(entries[1].disabled_hover, "This document records no tacks or gybes");
  EXPECT_EQ(entries[2].kind, ExportEntryKind::Photo);
  EXPECT_EQ(entries[2].disabled_hover, "No photo at this time — move the playhead onto one, or export them all");
  EXPECT_EQ(entries[3].kind, ExportEntryKind::AllPhotos);
}

TEST(MediaExportMenu, MenuOrPlainButton) {
  struct Case {
    HeaderExportState state;
    bool menu, enabled;
  };
  // Video alone is a plain enabled button and nothing at all a plain disabled one; maneuvers
  // without video or photos give a menu that is disabled, while photos, or video with maneuvers,
  // give an enabled menu.
  for (const Case& c : {Case{{0, 0, true, false}, false, true}, Case{{0, 0, false, false}, false, false},
                        Case{{0, 2, false, false}, true, false}, Case{{3, 0, false, false}, true, true},
                        Case{{0, 2, true, false}, true, true}}) {
    EXPECT_EQ(export_uses_menu(c.state), c.menu);
    EXPECT_EQ(export_control_enabled(c.state), c.enabled);
  }
}

// A header too narrow for "⬇" lists its exports in the "…" menu.
TEST(MediaExportMenu, EntriesInTheMoreMenu) {
  struct Case {
    const char* name;
    HeaderExportState state;
    std::vector<std::string> labels;
  };
  for (const Case& c : {
           // The more menu always lists at least the video entry, disabled when there is nothing
           // it can export.
           Case{"the plain button's video", {0, 0, true, false}, {"Export this video…"}},
           Case{"the menu's entries", {2, 0, true, true},
                {"Export this video…", "Export maneuver clips… (off)", "--Export this photo…", "Export all 2 photos…"}},
           Case{"nothing to export", {0, 0, false, false}, {"Export this video… (off)"}},
           Case{"maneuvers but nothing to cut them from", {0, 2, false, false}, {"Export this video… (off)"}},
       }) {
    EXPECT_EQ(labels(export_entries_in_more_menu(c.state)), c.labels) << c.name;
  }
  // A default state gives a disabled entry with this hover text.
  EXPECT_EQ(export_entries_in_more_menu({}).front().disabled_hover, "Nothing to export from this media group");
}

}  // namespace
}  // namespace present
