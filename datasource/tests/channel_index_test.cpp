/*
 * Checks parsing of per-segment column metadata and of the store index from JSON text. Both
 * parsers accept an object or a positional array and skip unknown members. They report errors with
 * a trailing line and column.
 */
#include "datasource/document/channel_index.h"

#include <gtest/gtest.h>

namespace {

using datasource::parse_segment_metadata;
using datasource::parse_store_index;

// Replaces the value of one member in a valid template. For "version" it keeps the text through
// the colon and the following space, then resumes at the next comma. For "index", the last member,
// it resumes at the closing brace. So metadata_with("version", "-1") gives {"version": -1,
// "length": 10, ...}.
std::string metadata_with(const std::string& member, const std::string& value) {
  std::string out = R"({"version": 1, "length": 10, "columns": {}, "index": {"href": "_index.dat"}})";
  const size_t at = out.find("\"" + member + "\"");
  const size_t colon = out.find(':', at);
  const size_t end = member == "index" ? out.size() - 1 : out.find(',', colon);
  return out.substr(0, colon + 2) + value + out.substr(end);
}

TEST(SegmentMetadata, Reads) {
  // length takes the full u64 range, and the columns may mix the object and array forms and repeat
  // a name.
  const auto m = parse_segment_metadata(
      R"({"version": 2, "length": 18446744073709551615,
          "columns": {"b": {"href": "b.dat", "dtype": "float32"}, "Heading": {}, "a": ["a.dat", null],
                      "Heading": {"href": "h2.dat", "dtype": "float64"}},
          "index": ["_index.dat", "float64"], "extra": [1]} )");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->length, 18446744073709551615ull);
  ASSERT_EQ(m->columns.size(), 3u);
  auto it = m->columns.begin();
  // columns is an ordered map, so keys sort by byte value and uppercase letters come before
  // lowercase.
  EXPECT_EQ(it->first, "Heading");  // byte order: capitals first
  EXPECT_EQ(it->second.href, "h2.dat");  // the later of two equal names
  EXPECT_EQ((++it)->first, "a");
  EXPECT_FALSE(it->second.dtype);
  EXPECT_EQ((++it)->first, "b");
  EXPECT_EQ(m->index.href, "_index.dat");
  // The top-level array order is version, length, columns, index.
  EXPECT_TRUE(parse_segment_metadata(R"([1, 2, {}, {"href": "i"}])").ok());
}

TEST(SegmentMetadata, Failures) {
  // Each message is compared as a prefix, since the real error goes on with its position. A value
  // of 2^64 is taken as floating point, so it fails as a type error showing its double form.
  const struct {
    std::string text;
    std::string message;  // without position
  } cases[] = {
      {metadata_with("columns", "null"), "invalid type: null, expected a map"},
      {metadata_with("columns", "[]"), "invalid type: sequence, expected a map"},
      {metadata_with("index", "{}"), "missing field `href`"},
      {metadata_with("index", R"(["_index.dat"])"), "invalid length 1, expected struct IndexMeta with 2 elements"},
      {metadata_with("version", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {metadata_with("version", "-1"), "invalid value: integer `-1`, expected u32"},
      {metadata_with("version", "1.0"), "invalid type: floating point `1.0`, expected u32"},
      {metadata_with("length", "-1"), "invalid value: integer `-1`, expected u64"},
      {metadata_with("length", "18446744073709551616"), "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"version": 1, "length": 1, "columns": {}})", "missing field `index`"},
      {R"({"version": 1, "version": 1})", "duplicate field `version`"},
      {R"({"version": 1, "length": 1, "columns": {}, "index": {"href": "i"}} x)", "trailing characters"},
  };
  for (const auto& c : cases) {
    const auto m = parse_segment_metadata(c.text);
    ASSERT_FALSE(m.ok()) << c.text;
    EXPECT_EQ(m.error().substr(0, c.message.size()), c.message) << c.text;
    EXPECT_NE(m.error().find(" at line "), std::string::npos) << c.text;
  }
  // Confirms that the substitution placed the value, then that 4294967295, the largest u32, is
  // accepted.
  EXPECT_EQ(metadata_with("version", "4294967295").find("4294967295") != std::string::npos, true);
  EXPECT_TRUE(parse_segment_metadata(metadata_with("version", "4294967295")).ok());
}

// A column in BoatEntry reads as an object or as the array name, offset, len, dtype.
TEST(StoreIndex, Reads) {
  const auto s = parse_store_index(R"({"version": 1, "boats": [
      {"key": "b1", "file": "b1.cols", "rows": 10, "bytes": 400, "index_offset": 0,
       "columns": [{"name": "Bsp", "offset": 80, "len": 10, "dtype": "int16"}, ["Tws", 120, 10, "float64"]]}]}
      )");
  ASSERT_TRUE(s.ok()) << s.error();
  ASSERT_EQ(s->boats.size(), 1u);
  EXPECT_EQ(s->boats[0].columns[0].dtype, "int16");  // values are not checked here
  EXPECT_EQ(s->boats[0].columns[1].offset, 120u);
  EXPECT_TRUE(parse_store_index(R"({"version": 1, "boats": []})")->boats.empty());
  // Store-index errors carry exact positions, and a missing member is reported at the closing
  // brace of the object that lacks it.
  EXPECT_EQ(parse_store_index(R"({"version": 1})").error(), "missing field `boats` at line 1 column 14");
  EXPECT_EQ(parse_store_index(R"({"version": 1, "boats": [{"key": "b"}]})").error(),
            "missing field `file` at line 1 column 37");
  EXPECT_EQ(parse_store_index(R"({"version": 1, "boats": [3]})").error(),
            "invalid type: integer `3`, expected struct BoatEntry at line 1 column 26");
}

}  // namespace
