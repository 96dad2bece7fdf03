/*
 * Checks JSON reading of Boat and Annotation through both routes, and of
 * annotations_from_json_value on a parsed tree. Boat requires key, and its other members default
 * when absent or null. Its version member is range-checked as a u32.
 */
#include "datasource/document/boat.h"

#include <gtest/gtest.h>

#include "base/json/parse.h"
#include "both_routes.h"

namespace {

using datasource::Annotation;
using datasource::Boat;
using datasource::JsonTime;
using test_support::fail_both;
using test_support::read_both;

// Only key is required; name and the version stay empty, the numbers stay zero and the lists stay
// empty.
TEST(BoatJson, Defaults) {
  const Boat b = read_both<Boat>(R"({"key": "b1"})");
  EXPECT_EQ(b.key, "b1");
  EXPECT_FALSE(b.name);
  EXPECT_EQ(b.boat_length, 0.0);
  EXPECT_EQ(b.gps_offset, 0.0);
  EXPECT_FALSE(b.bin_cols_metadata_version);
  EXPECT_TRUE(b.annotations.empty());
  EXPECT_TRUE(b.log_files.empty());
  // Nulls for the optional members read the same as leaving them out.
  EXPECT_EQ(read_both<Boat>(
                R"({"key": "b1", "boatLength": null, "gpsOffset": null, "annotations": null, "logFiles": null})"),
            b);
  EXPECT_EQ(read_both<Boat>(R"({"key": "b1", "boatLength": 12})").boat_length, 12.0);
  EXPECT_EQ(read_both<Boat>(R"({"key": "b1", "binColsMetadataVersion": 1})").bin_cols_metadata_version, 1u);
  // In the array form key is first, boatLength sixth and binColsMetadataVersion eighth. This
  // eight-entry array is accepted, though the messages below name ten elements.
  const Boat arr = read_both<Boat>(R"(["k", null, null, null, null, 3, 4, 1])");
  EXPECT_EQ(arr.bin_cols_metadata_version, 1u);
  EXPECT_EQ(arr.boat_length, 3.0);
  EXPECT_TRUE(arr.annotations.empty());
}

TEST(BoatJson, Failures) {
  fail_both<Boat>("{}", "missing field `key`");
  fail_both<Boat>(R"({"key": null})", "invalid type: null, expected a string");
  fail_both<Boat>(R"({"key": "b", "boatLength": "12"})", "invalid type: string \"12\", expected f64");
  // A u32 rejects a fraction, a negative and 4294967296, which is 2^32 and one past the largest
  // value.
  fail_both<Boat>(R"({"key": "b", "binColsMetadataVersion": 1.5})",
                  "invalid type: floating point `1.5`, expected u32");
  fail_both<Boat>(R"({"key": "b", "binColsMetadataVersion": -1})", "invalid value: integer `-1`, expected u32");
  fail_both<Boat>(R"({"key": "b", "binColsMetadataVersion": 4294967296})",
                  "invalid value: integer `4294967296`, expected u32");
  fail_both<Boat>(R"(["k", null, null, null, null, 3])", "invalid length 7, expected struct Boat with 10 elements");
  // Too short an array fails, and the message names the full length of ten.
  fail_both<Boat>(R"(["k", null, null, null])", "invalid length 4, expected struct Boat with 10 elements");
  fail_both<Boat>(R"({"key": "b", "annotations": {}})", "invalid type: map, expected a sequence");
}

TEST(AnnotationJson, FormsAndTypes) {
  EXPECT_EQ(read_both<Annotation>("{}"), Annotation{});
  // Annotation's array form has six entries, and all six are needed: the five-entry array below
  // fails.
  EXPECT_EQ(read_both<Annotation>("[null, null, null, null, null, null]"), Annotation{});
  const Annotation a = read_both<Annotation>(
      R"({"key": "c1", "type": "Comment", "timestamp": 1500, "duration": 4, "comment": "wind shift", "userEntry": false})");
  // A bare number for timestamp becomes a JsonTime holding that value as a double.
  EXPECT_EQ(a.timestamp, (JsonTime{1500.0}));
  EXPECT_EQ(a.duration, 4.0);
  EXPECT_EQ(a.user_entry, false);
  fail_both<Annotation>(R"({"userEntry": "yes"})", "invalid type: string \"yes\", expected a boolean");
  fail_both<Annotation>("[null, null, null, null, null]",
                        "invalid length 5, expected struct Annotation with 6 elements");
}

// The list is read whole: it either yields every entry or returns an error. Entries may mix the
// object and array forms.
TEST(AnnotationsFromJsonValue, WholeListOrError) {
  const auto read = [](std::string_view text) {
    return datasource::annotations_from_json_value(*base::json::parse_json_value(text));
  };
  EXPECT_TRUE(read("[]")->empty());
  EXPECT_EQ(read(R"([{"type": "SailsUp"}, [null, "SailsDown", null, null, null, null]])")->size(), 2u);
  EXPECT_EQ(read("null").error(), "invalid type: null, expected a sequence");
  EXPECT_EQ(read("[1]").error(), "invalid type: integer `1`, expected struct Annotation");
  // JsonTime is read as an untagged choice, so a boolean that matches none of its forms fails with
  // this message rather than a plain type error.
  EXPECT_EQ(read(R"([{}, {"timestamp": true}])").error(),
            "data did not match any variant of untagged enum JsonTime");
}

}  // namespace
