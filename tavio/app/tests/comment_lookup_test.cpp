// Finding the comment a delete request names, and the question asked before deleting it.

#include "tavio/app/commands/comment_lookup.h"

#include <gtest/gtest.h>

#include "datasource/tests/edit/edit_fixture.h"

namespace tavio {
namespace {

// Numeric timestamps are milliseconds since the epoch.
constexpr const char* kDocument = R"({"boats": [
    {"key": "A", "annotations": [
        {"type": "Comment", "timestamp": 100000, "comment": "first"},
        {"type": "Comment", "timestamp": 200000, "comment": "twin"},
        {"type": "Comment", "timestamp": 200000, "comment": "twin"},
        {"key": "k1", "type": "Comment", "timestamp": 300000, "comment": "keyed"},
        {"type": "SailsUp", "timestamp": 100000, "comment": "first"}]},
    {"key": "B", "annotations": []},
    {"key": "B", "annotations": []}]})";

TEST(CommentLookup, BoatByPositionElseTheOnlyBoatWithTheKey) {
  const datasource::Document document = edit_test::document_from(kDocument).document;
  EXPECT_EQ(find_comment_boat(document, "A", 0), 0u);
  EXPECT_EQ(find_comment_boat(document, "A", 5), 0u);
  EXPECT_EQ(find_comment_boat(document, "B", 2), 2u);
  EXPECT_EQ(find_comment_boat(document, "B", 0), std::nullopt);  // two boats carry it
  EXPECT_EQ(find_comment_boat(document, "C", 0), std::nullopt);
}

TEST(CommentLookup, AnnotationByPositionElseTheOnlyMatch) {
  const datasource::Document document = edit_test::document_from(kDocument).document;
  const datasource::Boat& boat = document.boats[0];
  struct Case {
    CommentIdentity comment;
    std::size_t index;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {{"A", std::nullopt, 100, "first"}, 0, 0},       // still where it was
      {{"A", std::nullopt, 100, "first"}, 3, 0},       // moved up: found by identity
      {{"A", std::nullopt, 100, "firs"}, 0, std::nullopt},
      {{"A", std::nullopt, 100.5, "first"}, 0, std::nullopt},
      {{"A", std::nullopt, 200, "twin"}, 2, 2},        // the position decides between twins
      {{"A", std::nullopt, 200, "twin"}, 0, std::nullopt},  // two match: not found
      {{"A", "k1", 0, ""}, 0, 3},                      // a key needs no time or text
      {{"A", "k2", 300, "keyed"}, 3, std::nullopt},
      {{"A", std::nullopt, 300, "keyed"}, 3, std::nullopt},  // a keyed comment is not keyless
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_comment_annotation(boat, c.comment, c.index), c.found)
        << c.comment.text << " at " << c.comment.time << " index " << c.index;
  }
}

TEST(CommentLookup, TheDeleteQuestionNamesWhatItCan) {
  const std::string tail = "\n\nIt is removed from this document only, and Edit \u25b8 Undo brings it back.";
  EXPECT_EQ(delete_comment_question("10:25:00", "Pin end"), "Delete the comment at 10:25:00, \u201cPin end\u201d?" + tail);
  EXPECT_EQ(delete_comment_question("10:25:00", ""), "Delete the comment at 10:25:00?" + tail);
  EXPECT_EQ(delete_comment_question("", "Pin end"), "Delete the comment \u201cPin end\u201d?" + tail);
  EXPECT_EQ(delete_comment_question("", ""), "Delete this comment?" + tail);
}

}  // namespace
}  // namespace tavio
