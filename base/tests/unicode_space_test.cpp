#include "base/unicode_space.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeSpace, TrimsBothEndsOnly) {
  EXPECT_EQ(base::trim_unicode_white_space(" \t\n a b \r"), "a b");
  EXPECT_EQ(base::trim_unicode_white_space("\u00a0\u2003x\u3000\u0085"), "x");
  EXPECT_EQ(base::trim_unicode_white_space("   "), "");
  EXPECT_EQ(base::trim_unicode_white_space(""), "");
  // Not white space: the zero-width space, and bytes that are not UTF-8.
  EXPECT_EQ(base::trim_unicode_white_space("\u200bx"), "\u200bx");
  EXPECT_EQ(base::trim_unicode_white_space("\xa0x\xc2"), "\xa0x\xc2");
}

}  // namespace
