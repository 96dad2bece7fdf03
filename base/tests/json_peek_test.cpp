/*
 * Checks that peek_kind on a TextSource, and on a TreeSource over the parsed tree, reports the
 * same kind without consuming the value. Every number, negative or fractional, peeks as UInt, and
 * so does text holding no value.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json/parse.h"
#include "base/json/text_source.h"
#include "base/json/tree_source.h"

namespace base::json {
namespace {

TEST(JsonPeek, BothRoutesReportTheNextKindWithoutTakingIt) {
  const struct {
    const char* text;
    JsonKind kind;
  } cases[] = {{" null", JsonKind::Null}, {"true", JsonKind::Bool},  {"\tfalse", JsonKind::Bool},
               {"\"x\"", JsonKind::String}, {"[1]", JsonKind::Array}, {"{}", JsonKind::Object},
               {"-1", JsonKind::UInt},     {"2.5", JsonKind::UInt},  {"7", JsonKind::UInt}};
  for (const auto& c : cases) {
    TextSource text(c.text);
    EXPECT_EQ(text.peek_kind(), c.kind) << c.text;
    // A second peek gives the same answer, so the first took nothing.
    EXPECT_EQ(text.peek_kind(), c.kind) << c.text;
    text.skip_value();
    // The whole value was still there to skip, leaving nothing for finish to reject.
    text.finish();
    auto tree = parse_json_value(c.text);
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(TreeSource(*tree).peek_kind(), c.kind) << c.text;
  }
  // Nothing, or no value: the read that follows gives the text's own failure.
  TextSource empty("  ");
  EXPECT_EQ(empty.peek_kind(), JsonKind::UInt);
  TextSource junk("?");
  EXPECT_EQ(junk.peek_kind(), JsonKind::UInt);
}

}  // namespace
}  // namespace base::json
