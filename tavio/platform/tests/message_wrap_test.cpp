// The lines a message box is given: long lines broken at spaces, words longer than a line cut,
// never inside a character.

#include "tavio/platform/message_wrap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/utf8.h"

namespace tavio::platform {
namespace {

TEST(MessageWrap, LongLinesBreakAtSpacesAndLongWordsAreCut) {
  struct Case {
    std::string text;
    std::string lines;  // at ten characters a line
  };
  const Case cases[] = {
      {"", ""},
      {"ten chars.", "ten chars."},
      {"a few words for a box", "a few\nwords for\na box"},
      {"0123456789 next", "0123456789\nnext"},  // the space right after a full line
      {"first line\n\nsecond line is longer", "first line\n\nsecond\nline is\nlonger"},
      {"create /r/rrrrrrrrrrrrrrrrrrrrrrrr.tvd3: too long",
       "create\n/r/rrrrrrr\nrrrrrrrrrr\nrrrrrrr.tv\nd3: too\nlong"},
      // Characters of two, three and four bytes count as one each.
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\n\u00e9\u00e9"},
      {"\u26f5\u26f5\u26f5\u26f5\u26f5 \U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A",
       "\u26f5\u26f5\u26f5\u26f5\u26f5\n\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A"},
      {" leading space and more", " leading\nspace and\nmore"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_message_text(c.text, 10), c.lines) << c.text;
}

// A save that failed for a document of a long name: every line of its box within a line's
// characters, nothing of the text lost but the spaces that became breaks.
TEST(MessageWrap, ASaveFailureOfALongNameFitsItsLines) {
  const std::string folder = "/home/skipper/races/2024/";
  const std::string name = std::string(200, 'r') + "\u00e9\u00e9\u00e9" + std::string(44, 's') + ".tvd3";
  const std::string text = folder + name + "\n\ncreate " + folder + "." + name + ".orvansave-0123: Permission denied";
  const std::string wrapped = wrap_message_text(text);
  std::istringstream split(wrapped);
  int lines = 0;
  for (std::string line; std::getline(split, line); ++lines) {
    EXPECT_LE(base::utf8_code_points(line).size(), kMessageLineCharacters) << wrapped;
  }
  EXPECT_GE(lines, 9) << wrapped;
  std::string without_breaks = wrapped, original = text;
  std::erase(without_breaks, '\n');
  std::erase(without_breaks, ' ');
  std::erase(original, '\n');
  std::erase(original, ' ');
  EXPECT_EQ(without_breaks, original);
}

}  // namespace
}  // namespace tavio::platform
