#include "base/log_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"

namespace base {
namespace {

TEST(LogText, ControlCharactersAndBackslashesEscaped) {
  EXPECT_EQ(escape_for_log("/a/b\nc\x1b[31m\\d\te\r\x7f"), "/a/b\\nc\\x1b[31m\\\\d\\te\\r\\x7f");
  EXPECT_EQ(escape_for_log("/plain/\xc3\xa9 \"q\".tvd3"), "/plain/\xc3\xa9 \"q\".tvd3");
  EXPECT_EQ(quoted_for_log("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
  EXPECT_EQ(quoted_for_log(""), "\"\"");
}

// The formatter argument writes the same escaped text in place, whatever stands around it.
TEST(LogText, FormatterWritesTheSameEscapedText) {
  const std::vector<std::string> texts = {"", "plain", "/a/b\nc\x1b[31m\\d\te\r\x7f", "\x01\x02" "end", "start\x1f",
                                         std::string(100000, 'W') + "\n" + std::string(70000, 'x')};
  for (const std::string& text : texts) {
    EXPECT_EQ(fmt::format("<{}>", for_log(text)), "<" + escape_for_log(text) + ">");
  }
}

// A name or comment quoted in a log line can neither break the line (and forge a "[tavio]" line of
// its own), retitle or clear the terminal, nor move the cursor back over the line.
TEST(LogLine, QuotedTextsAreEscapedByTheOneRule) {
  const std::string name = "Boat\n[tavio] forged\r\x1b]0;title\x07\x1b[2J";
  ::testing::internal::CaptureStderr();
  log("tavio", "boat: {}", name);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "[tavio] boat: " + escape_for_log(name) + "\n");
  EXPECT_EQ(written, "[tavio] boat: Boat\\n[tavio] forged\\r\\x1b]0;title\\x07\\x1b[2J\n");
}

}  // namespace
}  // namespace base
