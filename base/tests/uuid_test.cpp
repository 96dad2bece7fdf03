#include "base/uuid.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <regex>

TEST(Uuid, VersionFourLowerCase) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::string a = base::uuid_v4();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, base::uuid_v4());
  auto zeros = [](std::span<uint8_t> out) { std::fill(out.begin(), out.end(), 0xFF); };
  EXPECT_EQ(base::uuid_v4(zeros), "ffffffff-ffff-4fff-bfff-ffffffffffff");
}

namespace {

// A source that hands out one byte a call and is interrupted every other call.
ssize_t trickling_source(void* buffer, size_t, unsigned int) {
  static int calls = 0;
  if (++calls % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  *static_cast<uint8_t*>(buffer) = static_cast<uint8_t>(calls);
  return 1;
}

ssize_t failing_source(void*, size_t, unsigned int) {
  errno = ENOSYS;
  return -1;
}

}  // namespace

TEST(Uuid, ShortReadsAndInterruptionsAreReadOn) {
  std::array<uint8_t, 4> bytes{};
  base::random_bytes_from(trickling_source, bytes);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{1, 3, 5, 7}));
}

// Without the kernel's random source no key is made from anything weaker: the process ends.
TEST(UuidDeathTest, AFailingRandomSourceEndsTheProcessWithALogLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::array<uint8_t, 16> bytes{};
  EXPECT_EXIT(base::random_bytes_from(failing_source, bytes), ::testing::KilledBySignal(SIGABRT),
              "\\[tavio\\] the system's random source failed \\(Function not implemented\\); the program cannot go "
              "on without it");
}
