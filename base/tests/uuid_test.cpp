#include "base/uuid.h"

#include <gtest/gtest.h>

#include <regex>

TEST(Uuid, VersionFourLowerCase) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::string a = base::uuid_v4();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, base::uuid_v4());
  auto zeros = [](std::span<uint8_t> out) { std::fill(out.begin(), out.end(), 0xFF); };
  EXPECT_EQ(base::uuid_v4(zeros), "ffffffff-ffff-4fff-bfff-ffffffffffff");
}
