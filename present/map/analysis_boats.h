#pragma once
// Looking a boat up among the analysed boats by key. The analysis model's boat records carry
// `key` and `channel_names`; these helpers need nothing else of them.

#include <string>
#include <string_view>
#include <vector>

namespace present {

// The channel names of the first boat with this key, or null when no boat has it.
template <class Boats>
const std::vector<std::string>* channel_names_of(const Boats& boats, std::string_view key) {
  for (const auto& boat : boats) {
    if (boat.key == key) return &boat.channel_names;
  }
  return nullptr;
}

}  // namespace present
