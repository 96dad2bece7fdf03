/*
 * Plain helpers behind the state file's value readers: float narrowing, the unknown-word failure
 * with word lookup, and the null check for words without data.
 */
#include "tavio/state/value_readers.h"

#include <fmt/format.h>

#include <limits>

namespace tavio::state {

float to_f32(double d) {
  // Checked first, because converting a double outside float's range is undefined behaviour; NaN
  // fails both tests and is cast as it is.
  constexpr double max = std::numeric_limits<float>::max();
  if (d > max) return std::numeric_limits<float>::infinity();
  if (d < -max) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

void fail_unknown_word(std::string_view found, std::span<const std::string_view> words) {
  std::string expected;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) expected += ", ";
    // For found x and words a, b the failure reads: unknown variant `x`, expected one of `a`, `b`.
    expected += fmt::format("`{}`", words[i]);
  }
  base::json::fail(fmt::format("unknown variant `{}`, expected one of {}", found, expected));
}

std::size_t word_index(std::string_view text, std::span<const std::string_view> words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == text) return i;
  }
  fail_unknown_word(text, words);
}

void read_unit_value(TextSource& s) {
  if (s.consume_null()) return;
  s.positioned([&] {
    // The whole value is read only to name its type in the failure, which is reported at that
    // value's position.
    const base::json::JsonValue found = s.read_any();
    base::json::fail_invalid_type(base::json::describe(found), "unit variant");
  });
}

}  // namespace tavio::state
