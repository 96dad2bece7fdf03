// Finding media files and groups from a media window's references, and the questions asked
// before media is removed.

#include "tavio/app/core/media_file_lookup.h"

#include <gtest/gtest.h>

#include "datasource/tests/edit/edit_fixture.h"
#include "tavio/app/commands/media_confirmations.h"

namespace tavio {
namespace {

// G1 has a key; its asset 0 has key "a", assets 1 and 2 share a name without keys, assets 3 and 5
// share "solo.mp4" but only 5 has a key, and asset 4 has neither. Group 1 has no key, and the two
// "Twin" groups share a name and have no key.
constexpr const char* kDocument = R"({"mediaGroups": [
    {"key": "G1", "name": "One", "assets": [
        {"key": "a", "name": "x.mp4"}, {"name": "dup.mp4"}, {"name": "dup.mp4"}, {"name": "solo.mp4"}, {},
        {"key": "k", "name": "solo.mp4"}]},
    {"name": "Keyless", "assets": [{"key": "b", "name": "x.mp4"}]},
    {"name": "Twin"}, {"name": "Twin"}]})";

// Builds a reference as group key, group name, file key, file name. Each part is optional, so a
// case can leave out whatever it does not need.
MediaFileReference file(std::optional<std::string> group_key, std::optional<std::string> group_name,
                        std::optional<std::string> key, std::optional<std::string> name) {
  return {{std::move(group_key), std::move(group_name)}, std::move(key), std::move(name)};
}

// A key, when given, decides alone: the name is used only when the key is absent, and then only
// keyless files (or groups) are searched.
TEST(MediaFileLookup, AFileIsFoundByKeyElseByNameAmongKeylessFiles) {
  const datasource::Document document = edit_test::document_from(kDocument).document;
  using Result = std::variant<MediaFilePosition, GroupLookupError>;
  struct Case {
    MediaFileReference reference;
    Result found;
  };
  // How the positions follow: "solo.mp4" gives {0, 3} because asset 5 carries a key. No key and no
  // name gives {0, 4}, the only asset with neither. The unknown key "zz" is Missing, and its name
  // "x.mp4" is not tried. "One" by name is Missing because G1 has a key, while "Keyless" by name
  // finds group 1.
  const Case cases[] = {
      {file("G1", std::nullopt, "a", "renamed.mp4"), MediaFilePosition{0, 0}},  // the key decides
      {file("G1", "Renamed", "a", std::nullopt), MediaFilePosition{0, 0}},      // so does the group's
      {file("G1", "One", std::nullopt, "solo.mp4"), MediaFilePosition{0, 3}},   // not the keyed twin
      {file("G1", "One", std::nullopt, std::nullopt), MediaFilePosition{0, 4}},
      {file("G1", "One", std::nullopt, "dup.mp4"), GroupLookupError::Ambiguous},
      {file("G1", "One", "zz", "x.mp4"), GroupLookupError::Missing},
      {file("G1", "One", std::nullopt, "x.mp4"), GroupLookupError::Missing},  // only a keyed file has it
      {file(std::nullopt, "One", "a", "x.mp4"), GroupLookupError::Missing},   // the group carries a key
      {file(std::nullopt, "Keyless", "b", "x.mp4"), MediaFilePosition{1, 0}},
      {file(std::nullopt, "Twin", std::nullopt, std::nullopt), GroupLookupError::Ambiguous},
  };
  for (const Case& c : cases) {
    // Group and file names, with "-" where absent, identify the failing case.
    EXPECT_EQ(resolve_file_ref(&document, c.reference), c.found)
        << c.reference.group.name.value_or("-") << "/" << c.reference.name.value_or("-");
  }
  EXPECT_EQ(resolve_file_ref(nullptr, file("G1", "One", "a", "x.mp4")), Result(GroupLookupError::Missing));
}

// References are resolved in order, and the first failure is the result, whatever follows it.
TEST(MediaFileLookup, TheFirstReferenceThatFailsDecides) {
  const datasource::Document document = edit_test::document_from(kDocument).document;
  const MediaFileReference good = file("G1", "One", "a", "x.mp4");
  const MediaFileReference gone = file("G1", "One", "zz", std::nullopt);
  const MediaFileReference twin = file("G1", "One", std::nullopt, "dup.mp4");
  using Result = std::variant<std::vector<MediaFilePosition>, GroupLookupError>;
  EXPECT_EQ(resolve_selection(&document, {good, gone, twin}), Result(GroupLookupError::Missing));
  EXPECT_EQ(resolve_selection(&document, {good, twin, gone}), Result(GroupLookupError::Ambiguous));
  // On success the positions keep the selection's order, so {0, 5} comes before {0, 0}.
  EXPECT_EQ(resolve_selection(&document, {file("G1", "One", "k", std::nullopt), good}),
            Result(std::vector<MediaFilePosition>{{0, 5}, {0, 0}}));
}

TEST(MediaFileLookup, ASelectionInOneGroupGivesItsFiles) {
  using Result = std::variant<GroupFiles, std::size_t>;
  // An empty selection yields the size_t alternative, 0, rather than files.
  EXPECT_EQ(single_group_selection({}), Result(std::size_t{0}));
  // The file indices keep their given order, {4, 0}, and are not sorted.
  EXPECT_EQ(single_group_selection({{1, 4}, {1, 0}}), Result(GroupFiles{1, {4, 0}}));
  // Positions in groups 0 and 2 yield the size_t alternative, here 2, instead of a GroupFiles.
  EXPECT_EQ(single_group_selection({{0, 1}, {2, 0}, {0, 2}}), Result(std::size_t{2}));
  EXPECT_EQ(media_positions_text({{0, 1}, {2, 0}}), "[(0, 1), (2, 0)]");
}

// Each window's references that resolve are pooled: "zz" and "dup.mp4" fail and add nothing, while
// the rest still count. {0, 5}, which both windows hold, appears once, and the result is sorted.
TEST(MediaFileLookup, TheTimelineTakesEveryWindowsSelectionSortedOnce) {
  const datasource::Document document = edit_test::document_from(kDocument).document;
  const MediaSelection first = {file(std::nullopt, "Keyless", "b", "x.mp4"), file("G1", "One", "k", std::nullopt),
                                file("G1", "One", "zz", std::nullopt), file("G1", "One", std::nullopt, "dup.mp4")};
  const MediaSelection second = {file("G1", "One", "k", std::nullopt), file("G1", "One", "a", "x.mp4")};
  const MediaSelection empty;
  const present::SelectedFiles both = {{0, 0}, {0, 5}, {1, 0}};
  EXPECT_EQ(sort_dedup_timeline_items(&document, {&first, &second}), both);
  EXPECT_EQ(sort_dedup_timeline_items(&document, {&second, &empty, &first}), both);
  EXPECT_TRUE(sort_dedup_timeline_items(&document, {&empty}).empty());
  EXPECT_TRUE(sort_dedup_timeline_items(&document, {}).empty());
  // Without a document nothing resolves, so nothing is selected.
  EXPECT_TRUE(sort_dedup_timeline_items(nullptr, {&first}).empty());
}

// One file gets singular wording, and more files get plural. An empty group gets its own shorter
// question.
TEST(MediaConfirmations, TheQuestionsCountTheFiles) {
  EXPECT_EQ(remove_media_confirmation(1),
            "Remove 1 media file from this document?\n\nThe file itself is not deleted from disk, and Edit \u25b8 Undo "
            "brings it back.");
  EXPECT_EQ(remove_media_confirmation(2),
            "Remove 2 media files from this document?\n\nThe files themselves are not deleted from disk, and Edit "
            "\u25b8 Undo brings them back.");
  EXPECT_EQ(remove_group_confirmation("Spare", 0),
            "Delete the empty media group \u201cSpare\u201d?\n\nEdit \u25b8 Undo brings it back.");
  EXPECT_EQ(remove_group_confirmation("Bow", 1),
            "Delete the media group \u201cBow\u201d and the 1 media file in it?\n\nNo files are deleted from disk, "
            "and Edit \u25b8 Undo brings the group and its media back.");
  EXPECT_EQ(remove_group_confirmation("Bow", 12),
            "Delete the media group \u201cBow\u201d and the 12 media files in it?\n\nNo files are deleted from disk, "
            "and Edit \u25b8 Undo brings the group and its media back.");
}

}  // namespace
}  // namespace tavio
