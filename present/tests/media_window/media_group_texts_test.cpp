/*
 * Tests the fixed texts of the media group switcher and file menus, which vary with a file count
 * or an audible flag.
 */
#include "present/media_window/media_group_texts.h"

#include <gtest/gtest.h>

namespace present {
namespace {

// A count of one keeps the short menu titles, larger counts name the number, and an empty group
// says "no media" instead of a count.
TEST(MediaGroupTexts, SwitcherLinesAndFileMenuTitles) {
  EXPECT_EQ(group_switcher_line("Onboard camera", 3), "Onboard camera  —  3 files");
  EXPECT_EQ(group_switcher_line("Group 2", 0), "Group 2  —  no media");
  EXPECT_EQ(no_group_shown_text(true), "No media groups");
  EXPECT_EQ(no_group_shown_text(false), "No document open");
  EXPECT_EQ(move_files_title(1), "Move to Group");
  EXPECT_EQ(move_files_title(3), "Move 3 Files to Group");
  EXPECT_EQ(remove_files_title(1), "Remove from Document");
  EXPECT_EQ(remove_files_title(3), "Remove 3 Files from Document");
  EXPECT_EQ(group_audible_hover(true),
            "Audible — click to mute this media group\nA playback setting. It is not saved in the document.");
  EXPECT_EQ(group_audible_hover(false),
            "Muted — click to make this media group audible\nA playback setting. It is not saved in the document.");
}

}  // namespace
}  // namespace present
