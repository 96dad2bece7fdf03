#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/ascii_text.h"

namespace base {
namespace {

TEST(AsciiText, FoldsOnlyAsciiLettersAndTrimsOnlyAsciiBlanks) {
  EXPECT_EQ(ascii_lower(std::string_view("MP4 Tvd3 _Z@[")), "mp4 tvd3 _z@[");
  // Bytes outside ASCII (here the UTF-8 of "Ä") are left as they are.
  EXPECT_EQ(ascii_lower(std::string_view("\xC3\x84X")), "\xC3\x84x");
  EXPECT_EQ(ascii_lower('Q'), 'q');
  EXPECT_EQ(ascii_lower('@'), '@');

  EXPECT_TRUE(ascii_equal_ignore_case("AMBA Spherical Video", "amba spherical VIDEO"));
  EXPECT_FALSE(ascii_equal_ignore_case("tvd3", "tvd"));
  EXPECT_FALSE(ascii_equal_ignore_case("\xC3\x84", "\xC3\xA4"));
  EXPECT_TRUE(ascii_equal_ignore_case("", ""));

  EXPECT_EQ(trim_ascii_blanks(" \t\r\n\f\v a b \v\f\n\r\t "), "a b");
  EXPECT_EQ(trim_ascii_blanks(" \t "), "");
  EXPECT_EQ(trim_ascii_blanks(""), "");
  // A no-break space is not an ASCII blank.
  EXPECT_EQ(trim_ascii_blanks("\xC2\xA0x "), "\xC2\xA0x");
}

}  // namespace
}  // namespace base
