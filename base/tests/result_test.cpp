/*
 * half yields v / 2 for even input and an error naming the odd value. The test checks both Result
 * outcomes and that a default Status is ok.
 */
#include "base/result.h"

#include <gtest/gtest.h>

namespace {

base::Result<int> half(int v) {
  if (v % 2) return base::make_error("odd: " + std::to_string(v));
  return v / 2;
}

TEST(Result, HoldsValueOrError) {
  auto a = half(4);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(*a, 2);
  auto b = half(3);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), "odd: 3");
  base::Status s = base::make_error("x");
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(base::Status{}.ok());
}

}  // namespace
