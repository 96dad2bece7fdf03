#include "present/export/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace present {
namespace {

TEST(ReadAhead, ItemsArriveInOrderThenTheEnd) {
  int next = 0;
  ReadAhead<int> ahead("test-ahead", 2, [&next]() -> std::optional<int> {
    if (next == 50) return std::nullopt;
    return next++;
  });
  for (int i = 0; i < 50; ++i) {
    const std::optional<int> item = ahead.next();
    ASSERT_TRUE(item.has_value()) << i;
    EXPECT_EQ(*item, i);
  }
  EXPECT_FALSE(ahead.next().has_value());
  EXPECT_EQ(ahead.failure(), "");
}

TEST(ReadAhead, AReaderThatStopsEarlyStopsTheThreadWithinItsDepth) {
  // An endless maker: dropping the reader must end the thread (the destructor joins it), and
  // it makes no more than the items taken, the ones waiting and the one it was making.
  std::atomic<int> made{0};
  {
    ReadAhead<int> ahead("test-ahead", 1, [&made]() -> std::optional<int> { return made++; });
    EXPECT_EQ(ahead.next(), 0);
    EXPECT_EQ(ahead.next(), 1);
  }
  EXPECT_LE(made.load(), 4);
}

TEST(ReadAhead, AThrowingMakerEndsTheItemsWithItsReason) {
  int next = 0;
  ReadAhead<int> ahead("test-ahead", 1, [&next]() -> std::optional<int> {
    if (next == 2) throw std::runtime_error("decoder blew up");
    return next++;
  });
  EXPECT_EQ(ahead.next(), 0);
  EXPECT_EQ(ahead.next(), 1);
  EXPECT_FALSE(ahead.next().has_value());
  EXPECT_EQ(ahead.failure(), "decoder blew up");
}

}  // namespace
}  // namespace present
