#pragma once
// The lines a system message box shows. Neither SDL's box nor zenity's (told not to wrap)
// breaks a line by itself, and a box as wide as its longest line runs off the screen for a long
// reason such as a path: the text is broken into lines short enough for any screen first.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavio::platform {

// Characters in the longest line of a message box: a sentence fits, and in the boxes' fonts a
// line takes well under a 1024-pixel screen.
inline constexpr std::size_t kMessageLineCharacters = 80;

// The text with every line longer than `characters` broken: at its last space that keeps the
// line within them (the space gives way to the break), else (a word as long as a line) after
// that many characters. Line breaks of the text stay; characters count as one whatever their
// bytes, and a break never falls inside one.
std::string wrap_message_text(std::string_view text, std::size_t characters = kMessageLineCharacters);

}  // namespace tavio::platform
