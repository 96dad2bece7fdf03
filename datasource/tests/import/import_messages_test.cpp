/*
 * Checks the text an import shows when it ends. import_result_message picks one summary from
 * several inputs: how many files were added, which files and how many folders were chosen, which
 * files were skipped and why, which scan limits were hit, and whether the scan was cancelled.
 * skipped_file_phrases supplies the counted phrases that the summary joins, and
 * import_truncation_message supplies the notes for limits. The tests pin their exact wording,
 * singulars and order.
 */
#include "datasource/import/import_messages.h"

#include <gtest/gtest.h>

namespace datasource {
namespace {

using Paths = std::vector<std::filesystem::path>;

// Builds a skipped entry from a path, a skip kind and the failure text; only the Unreadable
// entries below fill in that text.
SkippedFile skip(std::filesystem::path path, SkipKind kind, std::string failure = {}) {
  return {std::move(path), {kind, std::move(failure)}};
}

// These are the expected notes for the three scan limits, in the order import_truncation_message
// gives them for FileCount, EntryCount and FolderDepth. The cases below join two of them with a
// blank line.
const std::string kFileNote =
    "More than 10000 files were found. Only the first 10000 were examined \u2014 add the rest in a second import.";
const std::string kEntryNote =
    "The folders held more than 100000 entries and were not read to the end. Not everything in them was examined.";
const std::string kDepthNote =
    "Folders more than 8 levels below the selection were not read, so there may be media in them that was not "
    "found. Add one of those folders directly to reach the media inside it.";

TEST(ImportMessages, Cases) {
  // The fields follow the argument order of import_result_message, with the expected message last;
  // std::nullopt means no message at all.
  struct Case {
    const char* name;
    std::size_t added;
    Paths selected;
    std::size_t folders;
    std::vector<SkippedFile> skipped;
    std::vector<ScanLimit> limits;
    bool cancelled;
    std::optional<std::string> message;
  };
  // In the grouped case the seventh skip, /in/folder.THM, is not among the six selected files, so
  // the message counts 2 thumbnails, not 3. It also lists kinds in a fixed order whatever order
  // the skips arrive in. A selected file with no skip entry, under a limit, gets the short
  // sentence plus the limit's note. A file that was added means no message unless a limit was hit,
  // and a cancelled scan shows nothing even with a limit.
  const std::vector<Case> cases = {
      {"one empty folder", 0, {}, 1, {}, {}, false, "No media files were found in the selected folder."},
      {"two empty folders", 0, {}, 2, {}, {}, false, "No media files were found in the 2 selected folders."},
      {"nothing chosen", 0, {}, 0, {}, {}, false, "No media files were found."},
      {"a thumbnail alone",
       0,
       {"/d/clip.THM"},
       0,
       {skip("/d/clip.THM", SkipKind::Thumbnail)},
       {},
       false,
       "\u201c" "clip.THM\u201d could not be added \u2014 thumbnail."},
      {"a file that fails to probe",
       0,
       {"/d/x.mp4"},
       0,
       {skip("/d/x.mp4", SkipKind::Unreadable, "the file yields no candidate timestamp")},
       {},
       false,
       "\u201cx.mp4\u201d could not be added \u2014 the file yields no candidate timestamp."},
      {"six chosen, grouped",
       0,
       {"/a.LRV", "/b.THM", "/c.THM", "/d.srt", "/e.mp4", "/f.mp4"},
       0,
       {skip("/f.mp4", SkipKind::Unreadable, "one"), skip("/a.LRV", SkipKind::LowResolutionPreview),
        skip("/b.THM", SkipKind::Thumbnail), skip("/c.THM", SkipKind::Thumbnail), skip("/d.srt", SkipKind::Subtitles),
        skip("/e.mp4", SkipKind::Unreadable, "two"), skip("/in/folder.THM", SkipKind::Thumbnail)},
       {},
       false,
       "None of the 6 selected files could be added \u2014 1 low-resolution preview, 2 thumbnails, 1 subtitle file "
       "and 2 files that could not be read."},
      {"two thumbnails",
       0,
       {"/b.THM", "/c.THM"},
       0,
       {skip("/b.THM", SkipKind::Thumbnail), skip("/c.THM", SkipKind::Thumbnail)},
       {},
       false,
       "None of the 2 selected files could be added \u2014 2 thumbnails."},
      {"a chosen subtitle read as a timestamp and its failed video",
       0,
       {"/V.MP4", "/V.SRT"},
       0,
       {skip("/V.SRT", SkipKind::SubtitlesAsTimestamp), skip("/V.MP4", SkipKind::Unreadable, "x")},
       {},
       false,
       "None of the 2 selected files could be added \u2014 1 subtitle file read as a timestamp and 1 file that could "
       "not be read."},
      {"a file never reached because of a limit",
       0,
       {"/late.mp4"},
       1,
       {},
       {ScanLimit::FileCount},
       false,
       "That file could not be added.\n\n" + kFileNote},
      {"added, no limits", 3, {"/a.mp4"}, 0, {skip("/b.THM", SkipKind::Thumbnail)}, {}, false, std::nullopt},
      {"added, one limit", 10000, {}, 1, {}, {ScanLimit::FileCount}, false, kFileNote},
      {"added, two limits",
       5,
       {},
       1,
       {},
       {ScanLimit::EntryCount, ScanLimit::FolderDepth},
       false,
       kEntryNote + "\n\n" + kDepthNote},
      {"cancelled", 0, {}, 1, {}, {ScanLimit::FileCount}, true, std::nullopt},
  };
  // The case name is streamed into each expectation so that a failed comparison says which case
  // broke.
  for (const Case& c : cases) {
    EXPECT_EQ(import_result_message(c.added, c.selected, c.folders, c.skipped, c.limits, c.cancelled), c.message)
        << c.name;
  }
}

// Each kind takes its singular wording for a count of 1 and the plural for any other count,
// including 0.
TEST(ImportMessages, SkippedFilePhrasesCountEachKind) {
  struct Case {
    SkippedFileCount entry;
    std::string phrase;
  };
  const Case cases[] = {
      {{SkipKind::LowResolutionPreview, 1}, "1 low-resolution preview"},
      {{SkipKind::LowResolutionPreview, 3}, "3 low-resolution previews"},
      {{SkipKind::Thumbnail, 1}, "1 thumbnail"},
      {{SkipKind::Thumbnail, 2}, "2 thumbnails"},
      {{SkipKind::SubtitlesAsTimestamp, 1}, "1 subtitle file read as a timestamp"},
      {{SkipKind::SubtitlesAsTimestamp, 12}, "12 subtitle files read as timestamps"},
      {{SkipKind::Subtitles, 1}, "1 subtitle file"},
      {{SkipKind::Subtitles, 0}, "0 subtitle files"},
      {{SkipKind::Unreadable, 1}, "1 file that could not be read"},
      {{SkipKind::Unreadable, 10000}, "10000 files that could not be read"},
  };
  // Entries and phrases are gathered so that the whole list is also checked in one call.
  std::vector<SkippedFileCount> entries;
  std::vector<std::string> phrases;
  for (const Case& c : cases) {
    EXPECT_EQ(skipped_file_phrases({c.entry}), std::vector<std::string>{c.phrase});
    entries.push_back(c.entry);
    phrases.push_back(c.phrase);
  }
  // One phrase per entry, in their order.
  EXPECT_EQ(skipped_file_phrases(entries), phrases);
  // No counts give no phrases.
  EXPECT_TRUE(skipped_file_phrases({}).empty());
}

// Notes come back one per limit, in the order the limits are given, and none when there are no
// limits.
TEST(ImportMessages, OneNotePerLimitInOrder) {
  EXPECT_EQ(import_truncation_message({ScanLimit::FileCount, ScanLimit::EntryCount, ScanLimit::FolderDepth}),
            (std::vector<std::string>{kFileNote, kEntryNote, kDepthNote}));
  EXPECT_TRUE(import_truncation_message({}).empty());
}

}  // namespace
}  // namespace datasource
