/*
 * Checks is_off_word and env_flag_truthy: the off words match in any letter case once surrounding
 * whitespace is trimmed, while an absent, empty or blank value is false and any other text, even
 * an unknown word, is true.
 */
#include "tavio/platform/env_flag.h"

#include <gtest/gtest.h>

namespace tavio::platform {
namespace {

TEST(EnvFlag, OffWordsAreTrimmedAndTakenInAnyCase) {
  for (const char* text : {"0", "no", " OFF ", "False", "\t0\n"}) {
    EXPECT_TRUE(is_off_word(text)) << text;
    EXPECT_FALSE(env_flag_truthy(text)) << text;
  }
  for (const char* text : {"", "  ", "offf", "1", "yes", "maybe"}) EXPECT_FALSE(is_off_word(text)) << text;
  EXPECT_FALSE(env_flag_truthy(std::nullopt));
  EXPECT_FALSE(env_flag_truthy(""));
  EXPECT_FALSE(env_flag_truthy("   "));
  EXPECT_TRUE(env_flag_truthy("1"));
  EXPECT_TRUE(env_flag_truthy(" true "));
  EXPECT_TRUE(env_flag_truthy("maybe"));
}

}  // namespace
}  // namespace tavio::platform
