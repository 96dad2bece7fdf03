#pragma once
// Value readers of the state file beyond the plain JSON types: words and tagged values (one of
// a fixed list of words, written as the bare word, or read from an object whose single member
// is named by the word, with the value null for a word without data; words compare byte for
// byte), 32-bit floats and arrays of a fixed length.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/json/record.h"
#include "present/layout/pane_options.h"

namespace tavio::state {

using base::json::TextSource;

// The nearest 32-bit float; beyond the float's range, an infinity of the sign.
float to_f32(double d);

// Fails with the text naming `found` and every accepted word in order.
[[noreturn]] void fail_unknown_word(std::string_view found, std::span<const std::string_view> words);

// The index of `text` among `words`, or the unknown-word failure.
std::size_t word_index(std::string_view text, std::span<const std::string_view> words);

// Takes a null, or fails with the wrong-type text naming what stands there.
void read_unit_value(TextSource& s);

// Reads one of `words`: a bare word goes to `bare(index)`, an object's single member to
// `member(index, source)`, which reads the member's value. Anything else fails with the
// wrong-type text against `expectation`.
template <class Bare, class Member>
void read_tagged(TextSource& s, std::span<const std::string_view> words, std::string_view expectation,
                 Bare&& bare, Member&& member) {
  using base::json::JsonKind;
  if (s.peek_kind() == JsonKind::String) {
    s.positioned([&] {
      const std::string text = s.read_string();
      bare(word_index(text, words));
    });
    return;
  }
  s.read_struct(
      expectation,
      [&](TextSource::MapAccess& map) {
        std::string_view key;
        if (!map.next_key(key)) base::json::fail_invalid_length(0, "a map with a single member");
        const std::size_t index = word_index(key, words);
        map.read_value([&](TextSource& v) { member(index, v); });
        if (map.next_key(key)) base::json::fail_invalid_length(2, "a map with a single member");
      },
      [&](TextSource::SeqAccess&) { base::json::fail_invalid_type(base::json::found_sequence(), expectation); });
}

// A plain word of an enumeration whose words are listed in present::EnumWords.
template <class E>
E read_word(TextSource& s) {
  const auto& words = present::EnumWords<E>::words;
  E out{};
  auto pick = [&](std::size_t index) { out = static_cast<E>(index); };
  read_tagged(s, words, "a word", pick, [&](std::size_t index, TextSource& v) {
    read_unit_value(v);
    pick(index);
  });
  return out;
}

}  // namespace tavio::state

namespace base::json {

template <class E>
  requires(std::is_enum_v<E> && requires { present::EnumWords<E>::words; })
struct JsonReader<E> {
  static E read(TextSource& s) { return tavio::state::read_word<E>(s); }
};

// A 32-bit float member: any JSON number, rounded to the nearest 32-bit float; beyond the
// float's range it becomes an infinity of its sign.
template <>
struct JsonReader<float> {
  static float read(TextSource& s) { return tavio::state::to_f32(number_from(s.read_number("f32"))); }
};

}  // namespace base::json

namespace base::json {

// Exactly N elements: fewer fails with the count found, more fails at the first one over.
template <class T, std::size_t N>
struct JsonReader<std::array<T, N>> {
  static std::array<T, N> read(TextSource& s) {
    static const std::string expectation = "an array of length " + std::to_string(N);
    return s.positioned([&] {
      std::array<T, N> out{};
      std::size_t n = 0;
      s.read_seq(expectation, [&](TextSource& e) {
        if (n == N) fail_invalid_length(N + 1, expectation);
        out[n++] = JsonReader<T>::read(e);
      });
      if (n < N) fail_invalid_length(n, expectation);
      return out;
    });
  }
};

}  // namespace base::json
