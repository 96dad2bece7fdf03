#pragma once
// Looking a boat up among the analysed boats by key. A boat record carries `key` and the
// channel names it offers: `calculable` on the analysis model's boats (stored and derivable
// channels), `channel_names` on plainer records; these helpers need nothing else of them.

#include <string>
#include <string_view>
#include <vector>

namespace present {

// The channel names a boat offers, read in place.
template <class Boat>
const std::vector<std::string>& offered_channels(const Boat& boat) {
  if constexpr (requires { boat.calculable; }) {
    return boat.calculable;
  } else {
    return boat.channel_names;
  }
}

// The channel names of the first boat with this key, or null when no boat has it.
template <class Boats>
const std::vector<std::string>* channel_names_of(const Boats& boats, std::string_view key) {
  for (const auto& boat : boats) {
    if (boat.key == key) return &offered_channels(boat);
  }
  return nullptr;
}

}  // namespace present
