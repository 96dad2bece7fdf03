#include "base/log_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "base/utf8.h"

namespace base {
namespace {

TEST(LogText, ControlCharactersAndBackslashesEscaped) {
  EXPECT_EQ(escape_for_log("/a/b\nc\x1b[31m\\d\te\r\x7f"), "/a/b\\nc\\x1b[31m\\\\d\\te\\r\\x7f");
  EXPECT_EQ(escape_for_log("/plain/\xc3\xa9 \"q\".tvd3"), "/plain/\xc3\xa9 \"q\".tvd3");
  EXPECT_EQ(quoted_for_log("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"");
  EXPECT_EQ(quoted_for_log(""), "\"\"");
}

// Beyond ASCII, whole characters pass; C1 controls (one-character CSI, OSC, ...) and every byte
// that is not part of valid UTF-8 are escaped, so neither reaches a terminal as itself.
TEST(LogText, C1ControlsAndBrokenUtf8Escaped) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"Boat\xc2\x9b" "2J", "Boat\\u009b2J"},                     // U+009B, the one-character CSI
      {"\xc2\x80|\xc2\x9d|\xc2\x9f", "\\u0080|\\u009d|\\u009f"},  // the first, OSC, the last
      {"\xc2\xa0\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80", "\xc2\xa0\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80"},  // U+00A0 on
      {"raw\x9b[2J", "raw\\x9b[2J"},                                // a lone C1 byte
      {"\xff\xfe", "\\xff\\xfe"},                                  // never valid
      {"cut\xe2\x80", "cut\\xe2\\x80"},                            // a sequence cut short
      {"\xc0\xaf|\xed\xa0\x80", "\\xc0\\xaf|\\xed\\xa0\\x80"},        // overlong, surrogate
      {"\xe2\x80" "A", "\\xe2\\x80A"},                             // cut short before ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_for_log(c.text), c.escaped) << c.escaped;
    EXPECT_EQ(fmt::format("{}", for_log(c.text)), c.escaped);
    EXPECT_EQ(quoted_for_log(c.text), "\"" + c.escaped + "\"");
    EXPECT_TRUE(is_valid_utf8(escape_for_log(c.text))) << c.escaped;
  }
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
