// The array form of every record: how many elements read, and which position the
// invalid-length message names when the array stops short (members with a default are passed
// over, so the position can lie beyond the array's end).

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "both_routes.h"
#include "datasource/document/channel_index.h"
#include "datasource/document/document.h"

namespace {

using namespace datasource;
using test_support::text_route;
using test_support::tree_route;
using test_support::without_position;

// The failure message from each reading route: the text route's message includes a position, the
// tree route's does not.
struct Outcome {
  std::string text, tree;  // empty: read
};

// The same text is read through both routes, so every table row checks both routes.
template <class T>
Outcome read_array(std::string_view text) {
  auto a = text_route<T>(text);
  auto b = tree_route<T>(text);
  return {a.ok() ? "" : a.error(), b.ok() ? "" : b.error()};
}

struct Row {
  const char* record;
  Outcome (*read)(std::string_view);
  // Only a prefix of `full` is used for each length, so every element has to be valid at its own
  // position.
  std::vector<std::string> full;  // a valid element for every position
  // Entry k is the outcome for an array of the first k elements. With M members there are M + 1
  // entries, one per length from 0 to M.
  std::vector<int> n;             // per length 0..M: the N named, or -1 when it reads
};

// Stands for "reads" in `n`; -1 can never be a position.
constexpr int ok = -1;

// Members with a default are skipped when the array stops short, so the named position is the next
// required member. In Boat, lengths 5 to 7 all name 7 because members 5 and 6 have defaults.
// LogFile names 4 for lengths 1 to 4. Every RaceInfo member defaults, so even "[]" reads.
const Row kRows[] = {
    {"Document", read_array<Document>, {"null", "null", "null", "null", "null", "[]", "[]", "[]", "[]"},
     {0, 1, 2, 3, 4, ok, ok, ok, ok, ok}},
    {"Boat", read_array<Boat>, {"\"k\"", "null", "null", "null", "null", "0", "0", "1", "[]", "[]"},
     {0, 1, 2, 3, 4, 7, 7, 7, ok, ok, ok}},
    {"Annotation", read_array<Annotation>, {"null", "null", "null", "null", "null", "null"},
     {0, 1, 2, 3, 4, 5, ok}},
    {"LogFile", read_array<LogFile>, {"null", "null", "null", "null", "null"}, {0, 4, 4, 4, 4, ok}},
    {"Race", read_array<Race>, {"null", "null", "null", "null", "null", "null"}, {0, 1, 2, 3, 4, 5, ok}},
    {"Course", read_array<Course>, {"null", "null", "[]", "[]"}, {0, 1, ok, ok, ok}},
    {"CourseElement", read_array<CourseElement>, {"null", "null", "null"}, {0, 1, 2, ok}},
    {"Coordinate", read_array<Coordinate>, {"1", "2"}, {0, 1, ok}},
    {"RaceInfo", read_array<RaceInfo>, {"[]", "[]", "[]"}, {ok, ok, ok, ok}},
    {"RiRace", read_array<RiRace>, {"null", "null", "null"}, {0, 1, 2, ok}},
    {"RiEvent", read_array<RiEvent>, {"null", "null"}, {0, 1, ok}},
    {"RiLeg", read_array<RiLeg>, {"null", "null", "null"}, {0, 1, 2, ok}},
    {"MediaGroup", read_array<MediaGroup>, {"null", "null", "false", "[]"}, {0, 1, ok, ok, ok}},
    {"Asset", read_array<Asset>, std::vector<std::string>(20, "null"),
     {0, 1, 2, 3, 5, 5, 6, 7, 9, 9, 10, 12, 12, 14, 14, 15, 16, 17, 18, 19, ok}},
    {"TimeComponents", read_array<TimeComponents>, {"2024", "0", "1", "0", "0", "0", "0"},
     {0, 1, 2, 3, 4, 5, ok, ok}},
    {"Timestamp", read_array<Timestamp>, {"\"FileName\"", "null", "null", "null"}, {0, 1, 3, 3, ok}},
    {"MediaInfo", read_array<MediaInfo>, {"[]"}, {ok, ok}},
    {"MediaTrack", read_array<MediaTrack>, std::vector<std::string>(6, "null"), {0, 1, 2, 3, 4, 5, ok}},
    {"HighlightedTimeRange", read_array<HighlightedTimeRange>, {"null", "null", "null"}, {0, 1, 2, ok}},
    {"TimeRange", read_array<TimeRange>, {"null", "null"}, {0, 1, ok}},
    {"Metadata", read_array<Metadata>, {"1", "2", "{}", "[\"_index.dat\", null]"}, {0, 1, 2, 3, ok}},
    {"IndexMeta", read_array<IndexMeta>, {"\"_index.dat\"", "null"}, {0, 1, ok}},
    {"ColumnMeta", read_array<ColumnMeta>, {"null", "null"}, {0, 1, ok}},
    {"StoreIndex", read_array<StoreIndex>, {"1", "[]"}, {0, 1, ok}},
    {"BoatEntry", read_array<BoatEntry>, {"\"k\"", "\"f\"", "1", "2", "3", "[]"}, {0, 1, 2, 3, 4, 5, ok}},
    {"ColumnEntry", read_array<ColumnEntry>, {"\"n\"", "1", "2", "\"float32\""}, {0, 1, 2, 3, ok}},
};

std::string array_of(const std::vector<std::string>& elements, size_t n) {
  // `n` must not exceed the element count. For example, elements {"1", "2"} with n = 1 give "[1]".
  std::vector<std::string> taken(elements.begin(), elements.begin() + static_cast<long>(n));
  return "[" + fmt::format("{}", fmt::join(taken, ", ")) + "]";
}

TEST(ArrayFormLength, EveryRecord) {
  for (const Row& row : kRows) {
    const size_t members = row.full.size();
    // A table row with the wrong number of outcomes stops the test before it can index past `n`.
    ASSERT_EQ(row.n.size(), members + 1) << row.record;
    for (size_t len = 0; len <= members; ++len) {
      const std::string text = array_of(row.full, len);
      const Outcome got = row.read(text);
      if (row.n[len] == ok) {
        EXPECT_EQ(got.text, "") << row.record << " " << text;
        EXPECT_EQ(got.tree, "") << row.record << " " << text;
        continue;
      }
      // The count in the message is the record's total member count, not the length that was read.
      const std::string expected = fmt::format("invalid length {}, expected struct {} with {} elements",
                                               row.n[len], row.record, members);
      EXPECT_EQ(got.tree, expected) << row.record << " " << text;
      EXPECT_EQ(without_position(got.text), expected) << row.record << " " << text;
      // Removing the position must give the expected text, while the raw text differs from it,
      // which shows a position was really there.
      EXPECT_NE(got.text, expected) << "no position: " << row.record;
    }
    // One element too many.
    std::vector<std::string> longer = row.full;
    longer.push_back("null");
    const Outcome got = row.read(array_of(longer, longer.size()));
    // The routes differ here. For Coordinate, "[1, 2, null]" gives trailing characters in the text
    // route and "invalid length 3, expected fewer elements in array" in the tree route.
    EXPECT_EQ(without_position(got.text), "trailing characters") << row.record;
    EXPECT_EQ(got.tree, fmt::format("invalid length {}, expected fewer elements in array", longer.size()))
        << row.record;
  }
}

}  // namespace
