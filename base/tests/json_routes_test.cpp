// Both reading routes give the same record from the same text, except for the three documented
// differences: a repeated member, an array longer than its record, and positions in messages.

#include <gtest/gtest.h>

#include "base/tests/json_test_records.h"

namespace {

using jsontest::Sample;

// Strips the last " at line" suffix; a message without one comes back unchanged.
std::string without_position(const std::string& message) {
  auto at = message.rfind(" at line ");
  return at == std::string::npos ? message : message.substr(0, at);
}

TEST(JsonRoutes, TextAndTreeAgree) {
  const char* texts[] = {
      R"({"count": 1, "points": [], "offset": 0})",
      R"({"name": "n", "count": 4294967295, "speed": 1e2, "tags": ["a", "b"], "points": [[1, 2]],
          "where": {"lon": 1, "lat": 2}, "flag": false, "counters": {"x": 18446744073709551615},
          "rows": [[null], [1, 2.5]], "offset": -9223372036854775808, "unknown": {"deep": [[[]]]}})",
      R"(["n", 1, null, null, [], null, true, null, null, 3])",
      R"(["n", 1, 2, [], []])",
      R"({"count": 1, "points": [{"lat": 1}], "offset": 0})",
      R"({"count": -1, "points": [], "offset": 0})",
      R"({"count": 1, "points": [], "offset": 0, "where": [1]})",
      R"({"count": 1, "points": [], "offset": 0, "rows": [[true]]})",
      R"({"count": 1, "points": [], "offset": 0, "tags": [1]})",
      R"({"points": []})",
      R"("text")",
      R"(null)",
      // The three differences.
      R"({"count": 1, "count": 2, "points": [], "offset": 0})",
      R"(["n", 1, null, null, [], null, true, null, null, 3, 4])",
      R"({"count": 1, "points": [[1, 2, 3]], "offset": 0})",
  };
  int differences = 0;
  for (const char* text : texts) {
    auto direct = base::json::read_text<Sample>(text);
    auto tree = jsontest::via_tree<Sample>(text);
    if (direct.ok() && tree.ok()) {
      EXPECT_EQ(*direct, *tree) << text;
      continue;
    }
    // Failures agree when they differ only in the text route's position.
    if (!direct.ok() && !tree.ok() && without_position(direct.error()) == tree.error()) {
      // The text message must really carry a position, or without_position would have changed
      // nothing.
      EXPECT_NE(direct.error(), tree.error()) << "text route messages carry a position";
      continue;
    }
    // Only the documented differences may remain.
    ++differences;
    ASSERT_FALSE(direct.ok()) << text;
    const std::string& m = direct.error();
    // A repeated member: the text route refuses it, while the tree takes the last value and
    // succeeds.
    bool repeated = m.rfind("duplicate field", 0) == 0 && tree.ok();
    // An overlong array: the text route stops at the extra element, while the tree reports the
    // length.
    bool overlong = m.rfind("trailing characters", 0) == 0 && !tree.ok() &&
                    tree.error().find("expected fewer elements in array") != std::string::npos;
    EXPECT_TRUE(repeated || overlong) << text << "\n text: " << m << "\n tree: " << (tree.ok() ? "ok" : tree.error());
  }
  // Positions are absorbed above, so each of the three texts after the marker counts exactly once.
  EXPECT_EQ(differences, 3);
}

}  // namespace
