#pragma once
// The menu bar's item ids and the actions they stand for. A menu click and the matching
// keystroke both come here, so they always produce the same action.

#include <array>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "tavio/app/core/action.h"

namespace tavio {

// A number as the ids and item texts write it.
struct NumberText {
  double value;
  std::string_view text;
};

inline constexpr std::array<NumberText, 10> PLAYBACK_RATES{{{0.1, "0.1"},
                                                            {0.25, "0.25"},
                                                            {0.5, "0.5"},
                                                            {1, "1"},
                                                            {1.25, "1.25"},
                                                            {1.5, "1.5"},
                                                            {2, "2"},
                                                            {3, "3"},
                                                            {5, "5"},
                                                            {10, "10"}}};

inline constexpr std::array<NumberText, 7> OVERLAY_SCALES{
    {{0.25, "0.25"}, {0.5, "0.5"}, {0.75, "0.75"}, {1, "1"}, {1.25, "1.25"}, {1.5, "1.5"}, {2, "2"}}};

// The action of a menu id (compared byte for byte); "recent.N" opens entry N of `recent`.
// None for every other id.
std::optional<Action> action_for_menu_id(std::string_view id, const std::vector<std::string>& recent);

}  // namespace tavio
