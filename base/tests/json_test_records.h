/*
 * Test records built for the JSON record reader. Each record lists its members as a tuple of rule
 * objects, each tying a JSON name to a field pointer. Each record also carries a json_name and the
 * TAVIO_JSON_RECORD macro. Defaulted operator== lets tests compare whole records. via_tree reads a
 * record through a parsed JsonValue tree, so its result can be checked against the text route.
 */
#pragma once
// Small records that exercise every member rule and value type of the record reader.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"

namespace jsontest {

// Two required doubles. Sample nests this record both in a vector and as an optional.
struct Coordinate {
  double lat = 0;
  double lon = 0;
  static constexpr std::string_view json_name = "Coordinate";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("lat", &Coordinate::lat), required("lon", &Coordinate::lon));
  }
  TAVIO_JSON_RECORD(Coordinate)
  bool operator==(const Coordinate&) const = default;
};

// Covers optional, vector, map, nested-vector and nested-record field types under each kind of
// member rule, together with several number widths.
struct Sample {
  std::optional<std::string> name;
  uint32_t count = 0;
  double speed = 0;
  std::vector<std::string> tags;
  std::vector<Coordinate> points;
  std::optional<Coordinate> where;
  bool flag = false;
  std::map<std::string, uint64_t> counters;
  std::vector<std::vector<std::optional<double>>> rows;
  int64_t offset = 0;
  static constexpr std::string_view json_name = "Sample";
  static auto json_members() {
    using namespace base::json;
    // flag's rule default is true while the field starts as false, so a read result shows which of
    // the two was applied. speed passes its default explicitly, whereas tags, counters and rows
    // give none.
    return std::make_tuple(optional("name", &Sample::name), required("count", &Sample::count),
                           default_also_null("speed", &Sample::speed, 0.0),
                           default_also_null("tags", &Sample::tags), required("points", &Sample::points),
                           optional("where", &Sample::where), with_default("flag", &Sample::flag, true),
                           default_also_null("counters", &Sample::counters),
                           default_also_null("rows", &Sample::rows),
                           required_null_empty("offset", &Sample::offset));
  }
  TAVIO_JSON_RECORD(Sample)
  bool operator==(const Sample&) const = default;
};

// Ten members where the ninth has a default: an array of eight elements stops at the tenth.
struct Ten {
  // All ten members are uint32_t, so m8's rule default is written 0u to match the field.
  uint32_t m0 = 0, m1 = 0, m2 = 0, m3 = 0, m4 = 0, m5 = 0, m6 = 0, m7 = 0, m8 = 0, m9 = 0;
  static constexpr std::string_view json_name = "Ten";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(required("m0", &Ten::m0), required("m1", &Ten::m1), required("m2", &Ten::m2),
                           required("m3", &Ten::m3), required("m4", &Ten::m4), required("m5", &Ten::m5),
                           required("m6", &Ten::m6), required("m7", &Ten::m7),
                           default_also_null("m8", &Ten::m8, 0u), required("m9", &Ten::m9));
  }
  TAVIO_JSON_RECORD(Ten)
  bool operator==(const Ten&) const = default;
};

// Every member uses with_default without a value, covering a double, 32- and 64-bit integers and a
// string.
struct Numbers {
  double f = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  std::string text;
  static constexpr std::string_view json_name = "Numbers";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(with_default("f", &Numbers::f), with_default("u32", &Numbers::u32),
                           with_default("i64", &Numbers::i64), with_default("u64", &Numbers::u64),
                           with_default("text", &Numbers::text));
  }
  TAVIO_JSON_RECORD(Numbers)
  bool operator==(const Numbers&) const = default;
};

// Reads T along both routes; the tree route parses the text first.
template <class T>
base::Result<T> via_tree(std::string_view text) {
  // A parse error is passed on unchanged; take_error is called on the moved result, since the tree
  // is not needed afterwards.
  auto tree = base::json::parse_json_value(text);
  if (!tree.ok()) return std::move(tree).take_error();
  // The tree is only read here; the record is built from it by from_json_value.
  return base::json::from_json_value<T>(*tree);
}

}  // namespace jsontest
