/*
 * Tests that a thread name is cut to at most 15 bytes without splitting a multi-byte UTF-8
 * character, and that naming the calling thread stores that cut form as the system's name for it.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>

#include "base/thread_name.h"

namespace base {
namespace {

TEST(ThreadNameTest, CutsAtFifteenBytesOnACharacterBoundary) {
  const struct {
    const char* name;
    const char* cut;
  } cases[] = {
      {"", ""},
      {"short", "short"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"audio-decode:Bow camera", "audio-decode:Bo"},
      {"audio-decode:\xC3\xA9t\xC3\xA9", "audio-decode:\xC3\xA9"},
      // "é" at bytes 14 and 15 would not fit whole.
      {"audio-decode:x\xC3\xA9", "audio-decode:x"},
      // A four-byte character starting at offset 13.
      {"audio-decode:\xF0\x9F\x8E\xA5", "audio-decode:"},
  };
  // "audio-decode:" takes 13 bytes, so a two-byte character at offset 13 ends at byte 15 and
  // stays; one at offset 14 would need a 16th byte and is dropped.
  for (const auto& c : cases) EXPECT_EQ(cut_thread_name(c.name), c.cut) << c.name;
}

TEST(ThreadNameTest, NamesTheCallingThread) {
  std::string seen;
  std::thread([&] {
    name_current_thread("audio-decode:Starboard");
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    seen = buffer;
  }).join();
  EXPECT_EQ(seen, "audio-decode:St");
}

}  // namespace
}  // namespace base
