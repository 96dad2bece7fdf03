/*
 * Tests reading and writing of metric sets and relink maps inside a whole state document. Each
 * test wraps a small fragment into a state document, reads it through read_state or state_of, and
 * compares either the result or the error text. Writing goes through written or the single-item
 * writers with to_compact. The cases check that object and positional array forms both read and
 * that unknown object members are skipped. They also check that a wrong type, or a missing,
 * duplicate or extra element, fails the whole read with a message containing the expected part.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json/writer.h"
#include "tavio/state/metric_json.h"
#include "tavio/state/relink_json.h"
#include "tavio/state/tests/state_test_support.h"

namespace tavio {
namespace {

using namespace testing_support;
using present::Metric;
using present::MetricSet;

// A metric set read as the default overlay set of a state document.
base::Result<AppState> read_set(const std::string& set) { return read_state(R"({"default_overlay_metrics":)" + set + "}"); }

// Reads a metric set through the overlay member and returns an empty MetricSet when the read fails
// or the member is absent, so a failed read shows up both as a failed expectation and as a
// mismatch in the caller's comparison.
MetricSet set_of(const std::string& set) {
  auto r = read_set(set);
  EXPECT_TRUE(r.ok()) << set << " " << (r.ok() ? "" : r.error());
  return r.ok() && r->default_overlay_metrics ? *r->default_overlay_metrics : MetricSet{};
}

// Puts the given metric as the only before-gun entry, with an empty after-gun list and auto_preset
// true, so each case varies just that one metric.
std::string one_metric_set(const std::string& metric) { return R"({"before_gun":[)" + metric + R"(],"after_gun":[],"auto_preset":true})"; }

// Labels with quotes, tabs, backslashes and a control byte, empty and repeated channel names,
// non-ASCII text and decimals at 255, the largest uint8 value, must all survive a full write and
// read unchanged.
TEST(MetricJson, RoundTripKeepsEveryText) {
  MetricSet set{false,
                {metric("Speed \"over\" ground", {"SOG", "", "sog", "SOG"}, "", 0),
                 metric("Tab\there\\back \x01", {"Bø"}, "°", 255)},
                {}};
  AppState s;
  s.default_chart_metrics = set;
  AppState back = state_of(written(s));
  EXPECT_EQ(back.default_chart_metrics, set);
  EXPECT_EQ(base::json::to_compact(state::write_metric(set.before_gun[1])),
            "{\"label\":\"Tab\\there\\\\back \\u0001\",\"channels\":[\"B\xC3\xB8\"],\"unit\":\"\xC2\xB0\",\"decimals\":255}");
}

// Object members may come in any order, unknown members with nested values are skipped, and a
// missing unit reads as empty. A metric may also be a four-element array in the order label,
// channels, unit, decimals, and a set a three-element array in the order before_gun, after_gun,
// auto_preset.
TEST(MetricJson, ReadingForms) {
  EXPECT_EQ(set_of(one_metric_set(R"({"label":"L","channels":["a"],"decimals":2})")).before_gun.at(0),
            metric("L", {"a"}, "", 2));
  EXPECT_EQ(set_of(one_metric_set(R"({"decimals":0,"x":{"deep":[null]},"unit":"kn","channels":[],"label":""})")).before_gun.at(0),
            metric("", {}, "kn", 0));
  EXPECT_EQ(set_of(one_metric_set(R"(["L",["a","b"],"u",3])")).before_gun.at(0), metric("L", {"a", "b"}, "u", 3));
  EXPECT_EQ(set_of(R"([[],[],false])"), (MetricSet{false, {}, {}}));
  EXPECT_EQ(set_of(R"({"auto_preset":true,"after_gun":[],"before_gun":[],"more":1})"), (MetricSet{true, {}, {}}));
  // Null for either optional default set reads as no set at all rather than as an error.
  AppState s = state_of(R"({"default_overlay_metrics":null,"default_chart_metrics":null})");
  EXPECT_FALSE(s.default_overlay_metrics || s.default_chart_metrics);
}

// Each case must fail the whole state read. Unit is the only metric field that may be left out.
// Decimals must be an integer from 0 to 255, so 256, -1, 2.0 and "2" all fail. Positional forms
// need exactly 4 or 3 elements: a shorter array reports its length, a longer one reports trailing
// characters.
TEST(MetricJson, Failures) {
  const struct {
    std::string set;
    const char* error_part;
  } cases[] = {
      {one_metric_set(R"({"label":"L","channels":["a"]})"), "missing field `decimals`"},
      {one_metric_set(R"({"channels":["a"],"decimals":1})"), "missing field `label`"},
      {one_metric_set(R"({"label":"L","decimals":1})"), "missing field `channels`"},
      {one_metric_set(R"({"decimals":1})"), "missing field `label`"},
      {one_metric_set(R"({"label":"L","channels":["a"],"decimals":256})"), "invalid value: integer `256`"},
      {one_metric_set(R"({"label":"L","channels":["a"],"decimals":-1})"), "invalid value: integer `-1`"},
      {one_metric_set(R"({"label":"L","channels":["a"],"decimals":2.0})"), "invalid type: floating point `2.0`"},
      {one_metric_set(R"({"label":"L","channels":["a"],"decimals":"2"})"), "invalid type: string"},
      {one_metric_set(R"({"label":"L","channels":null,"decimals":1})"), "invalid type: null"},
      {one_metric_set(R"({"label":"L","channels":[1],"decimals":1})"), "invalid type: integer `1`"},
      {one_metric_set(R"({"label":null,"channels":[],"decimals":1})"), "invalid type: null"},
      {one_metric_set(R"({"label":"L","channels":[],"unit":null,"decimals":1})"), "invalid type: null"},
      {one_metric_set(R"({"label":"L","label":"L","channels":[],"decimals":1})"), "duplicate field `label`"},
      {one_metric_set(R"(["L",["a"],"u"])"), "invalid length 3, expected struct Metric with 4 elements"},
      {one_metric_set(R"(["L",["a"],"u",1,2])"), "trailing characters"},
      {one_metric_set(R"("SOG")"), "invalid type: string"},
      {R"({"before_gun":[],"after_gun":[]})", "missing field `auto_preset`"},
      {R"({"after_gun":[],"auto_preset":true})", "missing field `before_gun`"},
      {R"({"before_gun":[],"auto_preset":true})", "missing field `after_gun`"},
      {R"({"before_gun":[],"after_gun":[],"auto_preset":null})", "invalid type: null"},
      {R"({"before_gun":[],"after_gun":[],"auto_preset":1})", "invalid type: integer `1`"},
      {R"({"before_gun":[],"before_gun":[],"after_gun":[],"auto_preset":true})", "duplicate field `before_gun`"},
      {R"([[],[]])", "invalid length 2, expected struct MetricSet with 3 elements"},
      {R"(true)", "invalid type: boolean `true`"},
  };
  // Only a substring of the error is checked, so the message may carry more context around the
  // expected part.
  for (const auto& c : cases) {
    auto r = read_set(c.set);
    ASSERT_FALSE(r.ok()) << c.set;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.set << " -> " << r.error();
  }
}

// An empty map still writes all three lists, and both an empty object and an empty array read back
// as an empty map.
TEST(RelinkJson, EmptyMap) {
  EXPECT_EQ(base::json::to_compact(*state::write_relink_map(RelinkMap{})), R"({"dirs":[],"files":[],"search_roots":[]})");
  EXPECT_EQ(state_of(R"({"relinks":{}})").relinks, RelinkMap{});
  EXPECT_EQ(state_of(R"({"relinks":[]})").relinks, RelinkMap{});
}

// File entries mix object and two-element array forms, and two entries with the same source are
// both kept in order. An empty search root is kept and the unknown member is skipped. In the
// positional form the first element is the dirs list, and later lists may be left out.
TEST(RelinkJson, ReadingKeepsEveryEntry) {
  RelinkMap m = state_of(R"({"relinks":{"files":[{"to":"/b","from":"/a","x":1},["/a","/c"]],
                                        "search_roots":["", "/mnt/Åse"],"more":{}}})").relinks;
  EXPECT_TRUE(m.dirs.empty());
  EXPECT_EQ(m.files, (std::vector<FileRemap>{{"/a", "/b"}, {"/a", "/c"}}));
  EXPECT_EQ(m.search_roots, (std::vector<std::string>{"", "/mnt/\xC3\x85se"}));
  m = state_of(R"({"relinks":[[{"from":"/x","to":"/y"}]]})").relinks;
  EXPECT_EQ(m.dirs, (std::vector<DirRemap>{{"/x", "/y"}}));
}

// Backslashes in Windows paths are doubled in the written text and the non-ASCII letter stays raw
// UTF-8. The search string expects written() to put a space after the colon, unlike to_compact.
TEST(RelinkJson, WindowsPathsRoundTrip) {
  AppState s;
  s.relinks.dirs = {{"C:\\Users\\Åsa\\My Videos", "D:\\Backup\\Race day"}};
  s.relinks.search_roots = {""};
  const std::string text = written(s);
  EXPECT_NE(text.find("\"from\": \"C:\\\\Users\\\\\xC3\x85sa\\\\My Videos\""), std::string::npos) << text;
  EXPECT_EQ(state_of(text).relinks, s.relinks);
}

// A missing list defaults to empty. A null list, a non-string root, a pair of the wrong length,
// more than three positional lists or a duplicate member all fail the read.
TEST(RelinkJson, Failures) {
  const struct {
    const char* relinks;
    const char* error_part;
  } cases[] = {
      {R"({"files":[{"from":"/a"}]})", "missing field `to`"},
      {R"({"files":[{"to":"/a"}]})", "missing field `from`"},
      {R"({"files":[{}]})", "missing field `from`"},
      {R"({"files":[{"from":null,"to":"/a"}]})", "invalid type: null"},
      {R"({"dirs":[{"from":"/a","to":"/b","to":"/b"}]})", "duplicate field `to`"},
      {R"({"search_roots":null})", "invalid type: null"},
      {R"({"dirs":null})", "invalid type: null"},
      {R"({"search_roots":[1]})", "invalid type: integer `1`"},
      {R"({"files":[["/a"]]})", "invalid length 1"},
      {R"({"files":[["/a","/b","/c"]]})", "trailing characters"},
      {R"([[],[],[],[]])", "trailing characters"},
      {R"({"files":[],"files":[]})", "duplicate field `files`"},
      {R"("map")", "invalid type: string"},
      {R"(null)", "invalid type: null"},
  };
  for (const auto& c : cases) {
    auto r = read_state(std::string(R"({"relinks":)") + c.relinks + "}");
    ASSERT_FALSE(r.ok()) << c.relinks;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.relinks << " -> " << r.error();
  }
}

}  // namespace
}  // namespace tavio
