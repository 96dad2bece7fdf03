#include "base/log_text.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(LogText, ControlCharactersAndBackslashesEscaped) {
  EXPECT_EQ(escape_for_log("/a/b\nc\x1b[31m\\d\te\r\x7f"), "/a/b\\nc\\x1b[31m\\\\d\\te\\r\\x7f");
  EXPECT_EQ(escape_for_log("/plain/\xc3\xa9 \"q\".tvd3"), "/plain/\xc3\xa9 \"q\".tvd3");
  EXPECT_EQ(quoted_for_log("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
  EXPECT_EQ(quoted_for_log(""), "\"\"");
}

}  // namespace
}  // namespace base
