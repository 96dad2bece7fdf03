/*
 * Checks how collect_comment_rows flattens each boat's annotations into CommentRow entries in time
 * order, and how primary_boat_key picks the boat a new comment belongs to. The helpers note and
 * boat build datasource values field by field, leaving the timestamp unset when none is given.
 */
#include "present/comments/comment_rows.h"

#include <gtest/gtest.h>

namespace present {
namespace {

datasource::Annotation note(std::optional<std::string> type, std::optional<std::string> timestamp,
                            std::optional<std::string> comment, std::optional<std::string> key = std::nullopt) {
  datasource::Annotation a;
  a.type = std::move(type);
  if (timestamp) a.timestamp = datasource::JsonTime{*timestamp};
  a.comment = std::move(comment);
  a.key = std::move(key);
  return a;
}

datasource::Boat boat(std::string key, std::optional<std::string> name, std::vector<datasource::Annotation> notes) {
  datasource::Boat b;
  b.key = std::move(key);
  b.name = std::move(name);
  b.annotations = std::move(notes);
  return b;
}

TEST(CollectCommentRows, ListsCommentsAndCommentedAnnotationsInTimeOrder) {
  const std::vector<datasource::Boat> boats = {
      boat("b1", "  Blue  ",
           {note("Comment", "2024-06-15T12:00:10Z", "later", "k1"),
            note("Comment", "not a time", "unreadable"),
            note("SailsUp", "2024-06-15T12:00:00Z", std::nullopt),
            note("SailsUp", "2024-06-15T12:00:05Z", ""),
            note("Comment", "2024-06-15T12:00:00Z", std::nullopt)}),
      boat("b2", "?", {note("Comment", "2024-06-15T12:00:00Z", "same instant, second boat")}),
      boat("b3", " ", {note("Comment", std::nullopt, "no time")}),
  };
  // Dropped: the unreadable and the missing timestamp, and the SailsUp note whose comment is
  // absent. Kept: a Comment with no text, which shows as empty, and a SailsUp with an empty but
  // present comment, whose last flag is false.
  const std::vector<CommentRow> rows = collect_comment_rows(boats);
  ASSERT_EQ(rows.size(), 4u);
  const double t0 = 1718452800.0;
  // At the same instant, boat order comes before annotation index. Names are trimmed, and b2's
  // name "?" shows as its key.
  EXPECT_EQ(rows[0], (CommentRow{"", "b1", "Blue", std::nullopt, t0, 0, 4, true}));
  EXPECT_EQ(rows[1], (CommentRow{"same instant, second boat", "b2", "b2", std::nullopt, t0, 1, 0, true}));
  EXPECT_EQ(rows[2], (CommentRow{"", "b1", "Blue", std::nullopt, t0 + 5, 0, 3, false}));
  EXPECT_EQ(rows[3], (CommentRow{"later", "b1", "Blue", "k1", t0 + 10, 0, 0, true}));
}

TEST(PrimaryBoatKey, SelectionFirstWhenTheDocumentHasIt) {
  const std::vector<datasource::Boat> boats = {boat("a", "A", {}), boat("b", "B", {})};
  struct Case {
    std::vector<std::string> selection;
    std::optional<std::string> expected;
  };
  // Only the first selected key is tried, and only as an exact match. Otherwise the first boat in
  // the document is used, and an empty document gives none.
  const Case cases[] = {
      {{"b", "a"}, "b"},
      {{"x", "b"}, "a"},  // only the first key counts
      {{}, "a"},
      {{"B"}, "a"},  // keys match exactly
  };
  for (const Case& c : cases) EXPECT_EQ(primary_boat_key(boats, c.selection), c.expected);
  EXPECT_EQ(primary_boat_key({}, {"a"}), std::nullopt);
}

}  // namespace
}  // namespace present
