/*
 * Checks the byte-to-text helpers: lossy UTF-8 decoding, strict UTF-8 decoding, Latin-1 widening
 * and trimming. Each case runs the lossy and strict decoders together so that they must agree on
 * which inputs are broken.
 */
#include "datasource/media/text.h"

#include <gtest/gtest.h>

namespace datasource {
namespace {
namespace media_text_test {

ByteView bytes_of(std::string_view s) { return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

TEST(MediaText, LossyUtf8ReplacesEachBrokenSequenceOnce) {
  // r is the sequence the lossy decoder writes for each broken sequence, so the expected outputs
  // count exactly how many replacements a given input gets.
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"Caf\xE9", "Caf" + r},
      {"\xE2\x82", r},                        // cut three-byte sequence
      {"\xE2\x82x", r + "x"},
      {"\xF0\x28\x8C\xBC", r + "(" + r + r},  // bad second byte
      {"\xED\xA0\x80", r + r + r},            // surrogate
      {"\xC0\xAF", r + r},                    // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},    // past U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(bytes_of(c.in)), c.out) << c.in;
    // Strict decoding must succeed exactly when lossy decoding left the input unchanged.
    EXPECT_EQ(utf8_strict(bytes_of(c.in)).has_value(), c.in == c.out) << c.in;
  }
}

TEST(MediaText, Latin1AndTrimming) {
  EXPECT_EQ(latin1_to_utf8(bytes_of("a\xE9\xA0z")), "a\xC3\xA9\xC2\xA0z");
  // The explicit length 10 keeps the two trailing NULs, which the literal alone would cut off at
  // the first NUL.
  EXPECT_EQ(trim_nuls_and_space(std::string(" \xC2\xA0name \0\0", 10)), "name");
  // Only NULs at the outer ends are trimmed; a NUL between other characters stays.
  EXPECT_EQ(trim_nuls_and_space(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace media_text_test
}  // namespace
}  // namespace datasource
