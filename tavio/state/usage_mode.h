#pragma once
// Whether and how usage sessions are reported, and the words that name the mode.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavio {

enum class UsageMode : std::uint8_t { Auto, Development, Off };

// The written word: "auto", "development" or "off".
std::string_view usage_mode_word(UsageMode mode);

// Trimmed and ASCII lower-cased: "", "0", "no", "off", "false" are off; "1", "on", "yes",
// "auto", "true" are auto; "dev", "development" are development; anything else is none.
std::optional<UsageMode> parse_usage_mode(std::string_view text);

}  // namespace tavio
