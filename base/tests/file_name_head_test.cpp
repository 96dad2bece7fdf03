#include "base/file_name_head.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(FileNameHead, KeepsWhatFitsAndCutsBeforeACharacterThatDoesNot) {
  const std::string a240(240, 'a');
  const std::string boat = "\xE2\x9B\xB5";  // three bytes
  struct Case {
    std::string name;
    std::size_t added;
    std::string head;
  };
  const Case cases[] = {
      {"race.tvd3", 52, "race.tvd3"},
      {"", 52, ""},
      {a240 + "bbbbb", 10, a240 + "bbbbb"},           // exactly 255 with the added parts
      {a240 + "bbbbbb", 10, a240 + "bbbbb"},          // one byte over
      {a240 + boat + "cc", 12, a240 + boat},          // the character ends at the limit
      {a240 + "b" + boat, 12, a240 + "b"},            // its last byte would be cut
      {a240 + "bb" + boat, 12, a240 + "bb"},          // its last two bytes would be cut
      {a240 + "\xC3\xB6\xC3\xB6", 12, a240 + "\xC3\xB6"},  // a two-byte character split
      {a240 + "\xF0\x9F\x8C\x8A", 12, a240},          // a four-byte character split after three
      // Bytes that are no UTF-8 are cut one by one; a sequence cut short stays as it was.
      {a240 + "b\xFF\xFF\xFF", 12, a240 + "b\xFF\xFF"},
      {a240 + "b\x80\x80\x80", 12, a240 + "b\x80\x80"},
      {a240 + "\xE2\x9B" + "bb", 12, a240 + "\xE2\x9B" "b"},
      {std::string(300, 'a'), 255, ""},
      {std::string(300, 'a'), 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(std::min<std::size_t>(240, c.name.size())) + " beside " + std::to_string(c.added));
    const std::string_view head = base::file_name_head(c.name, c.added);
    EXPECT_EQ(std::string(head), c.head);
    EXPECT_LE(head.size() + std::min<std::size_t>(c.added, 255), base::kFileNameMaxBytes);
  }
}

}  // namespace
